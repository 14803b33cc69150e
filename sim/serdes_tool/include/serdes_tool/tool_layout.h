// The bytes the SerDes tool exchanges with /dev/serdestool_dev, as the tool lays them out: the
// 64-byte ioctl header, the 120-byte command record and the reply buffer's 12-byte header, all
// little-endian, and the ioctl numbers (one per command). src/tool_layout_check.cpp holds them to
// the driver's header.
#ifndef SERLANE_TOOL_LAYOUT_H
#define SERLANE_TOOL_LAYOUT_H

#include <cstdint>

namespace tool {

// The ioctl header.
constexpr std::uint32_t kMsgLen = 64;
constexpr std::uint32_t kMsgInLen = 0;
constexpr std::uint32_t kMsgOutLen = 4;
constexpr std::uint32_t kMsgDeviceName = 12;
constexpr std::uint32_t kMsgInBuff = 48;
constexpr std::uint32_t kMsgOutBuff = 56;

// The command record.
constexpr std::uint32_t kRecordLen = 120;
constexpr std::uint32_t kCmdChipId = 0;
constexpr std::uint32_t kCmdStartSdsId = 4;
constexpr std::uint32_t kCmdSdsNum = 8;
constexpr std::uint32_t kCmdDirection = 12;
constexpr std::uint32_t kCmdFieldName = 16;  // 64 bytes, shared with the firmware fields below
constexpr std::uint32_t kFieldNameLen = 64;
constexpr std::uint32_t kCmdFwLen = 16;
constexpr std::uint32_t kCmdFwType = 20;
constexpr std::uint32_t kCmdFwBuff = 24;
constexpr std::uint32_t kCmdCurFieldId = 80;
constexpr std::uint32_t kCmdDumpLogType = 84;
constexpr std::uint32_t kCmdCmdType = 88;
constexpr std::uint32_t kCmdChnlSel = 92;
constexpr std::uint32_t kCmdTap1Type = 96;
constexpr std::uint32_t kCmdMacroId = 100;
constexpr std::uint32_t kCmdInitParam = 104;
constexpr std::uint32_t kCmdVal0 = 108;
constexpr std::uint32_t kCmdRw = 112;
constexpr std::uint32_t kCmdRetVal = 116;
constexpr std::uint32_t kWrite = 0x10000;  // rw of a set

// The reply buffer: the header, then the text.
constexpr std::uint32_t kReplyBuffLen = 0x28000;
constexpr std::uint32_t kHeadLen = 12;
constexpr std::uint32_t kReplyStrLen = 0;
constexpr std::uint32_t kReplyResultOffset = 4;
constexpr std::uint32_t kReplyValue = 8;

enum Iotype : unsigned {
    kPower = 0,
    kReset,
    kSysReserve,
    kTxCfg,
    kRxCfg,
    kImpedance,
    kCdr,
    kAdapt,
    kDravik,
    kDpm,
    kFw,
    kMap,
    kMainInfo,
    kFreqPlan,
    kAlos,
    kReg,
    kVoltage,
    kLoop,
    kPrbs,
    kPn,
    kEye,
    kSsc,
    kDump,
};

}  // namespace tool

#endif
