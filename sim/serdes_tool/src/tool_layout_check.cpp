// The tool's own layout against the driver's header: a change on either side stops the build.
// Its own source, as the driver's headers define macros (min, max) the C++ library cannot take.
#include "serdes_tool/tool_layout.h"
#include "serdestool_dev.h"

namespace tool {
namespace {

// An ioctl number of the tool and of the driver, each of its own enumeration.
constexpr bool same(unsigned tool_type, unsigned driver_type) {
    // Plain unsigned parameters let enumerators of two unrelated enumerations be compared by
    // value, and constexpr lets the result feed static_assert.
    return tool_type == driver_type;
}

}  // namespace

// The client writes the message at these offsets without seeing the driver's struct, so a moved
// field would put a length or a buffer address in the wrong place. The size check also catches a
// field added at the end.
static_assert(kMsgLen == sizeof(MSG_MODULE_S));
static_assert(kMsgInLen == offsetof(MSG_MODULE_S, inBuffLen));
static_assert(kMsgOutLen == offsetof(MSG_MODULE_S, outBuffLen));
static_assert(kMsgDeviceName == offsetof(MSG_MODULE_S, device_name));
static_assert(kMsgInBuff == offsetof(MSG_MODULE_S, inbuff));
static_assert(kMsgOutBuff == offsetof(MSG_MODULE_S, outbuff));

// Equal sizes mean the zero-filled vector in Cmd::encode covers the whole struct, padding
// included.
static_assert(kRecordLen == sizeof(TAVIX_CMD_S));
static_assert(kCmdChipId == offsetof(TAVIX_CMD_S, chip_id));
static_assert(kCmdStartSdsId == offsetof(TAVIX_CMD_S, start_sds_id));
static_assert(kCmdSdsNum == offsetof(TAVIX_CMD_S, sds_num));
static_assert(kCmdDirection == offsetof(TAVIX_CMD_S, direction));
static_assert(kCmdFieldName == offsetof(TAVIX_CMD_S, FieldName));
// This length bounds the name copy in Cmd::encode; were the driver's array shorter, a long name
// would run into the fields behind it.
static_assert(kFieldNameLen == TAVIX_FIELD_NAME_LEN);
static_assert(kCmdFwLen == offsetof(TAVIX_CMD_S, fw.fw_len));
static_assert(kCmdFwType == offsetof(TAVIX_CMD_S, fw.fw_type));
static_assert(kCmdFwBuff == offsetof(TAVIX_CMD_S, fw.fw_buff));
// Both sides count from this field: the driver is told where to resume, and call_raw takes the
// same value as the start of the new text.
static_assert(kCmdCurFieldId == offsetof(TAVIX_CMD_S, cur_field_id));
static_assert(kCmdDumpLogType == offsetof(TAVIX_CMD_S, dump_log_type));
static_assert(kCmdCmdType == offsetof(TAVIX_CMD_S, cmd_type));
static_assert(kCmdChnlSel == offsetof(TAVIX_CMD_S, chnl_sel));
static_assert(kCmdTap1Type == offsetof(TAVIX_CMD_S, tap1_type));
static_assert(kCmdMacroId == offsetof(TAVIX_CMD_S, macro_id));
static_assert(kCmdInitParam == offsetof(TAVIX_CMD_S, init_param));
static_assert(kCmdVal0 == offsetof(TAVIX_CMD_S, val0));
static_assert(kCmdRw == offsetof(TAVIX_CMD_S, rw));
// Checked for both directions, as encode writes this field and call_raw reads it back after the
// ioctl.
static_assert(kCmdRetVal == offsetof(TAVIX_CMD_S, ret_val));
static_assert(kWrite == TAVIX_RW_TYPE_WRITE);

static_assert(kReplyBuffLen == TAVIX_TOOL_OUT_BUFF_LEN);
// The reply text starts right behind the head, so a wrong length here would shift every text read,
// even with the three field offsets below still correct.
static_assert(kHeadLen == TAVIX_TOOL_HEAD_LEN);
static_assert(kReplyStrLen == offsetof(TAVIX_TOOL_LOGOUT_S, str_len));
static_assert(kReplyResultOffset == offsetof(TAVIX_TOOL_LOGOUT_S, result_offset));
static_assert(kReplyValue == offsetof(TAVIX_TOOL_LOGOUT_S, value));

// Each assertion pairs two request numbers, so a failing line means that either of them may
// differ.
static_assert(same(kPower, IOCTL_TYPE_POWER) && same(kReset, IOCTL_TYPE_RESET));
static_assert(same(kSysReserve, IOCTL_TYPE_SYS_RESERVE) && same(kTxCfg, IOCTL_TYPE_TXCFG));
static_assert(same(kRxCfg, IOCTL_TYPE_RXCFG) && same(kImpedance, IOCTL_TYPE_IMPEDANCE));
static_assert(same(kCdr, IOCTL_TYPE_CDR) && same(kAdapt, IOCTL_TYPE_ADAPT));
static_assert(same(kDravik, IOCTL_TYPE_DRAVIK) && same(kDpm, IOCTL_TYPE_DPM));
static_assert(same(kFw, IOCTL_TYPE_FW) && same(kMap, IOCTL_TYPE_MAP));
static_assert(same(kMainInfo, IOCTL_TYPE_MAININFO) && same(kFreqPlan, IOCTL_TYPE_FREQPLAN));
static_assert(same(kAlos, IOCTL_TYPE_ALOS) && same(kReg, IOCTL_TYPE_REG));
static_assert(same(kVoltage, IOCTL_TYPE_VOLTAGE) && same(kLoop, IOCTL_TYPE_LOOP));
static_assert(same(kPrbs, IOCTL_TYPE_PRBS) && same(kPn, IOCTL_TYPE_PN));
static_assert(same(kEye, IOCTL_TYPE_EYE) && same(kSsc, IOCTL_TYPE_SSC));
// The end marker must directly follow the dump request. A driver request placed between them would
// make IOCTL_TYPE_END differ from kDump + 1 and stop the build, though the tool has no constant
// for it.
static_assert(same(kDump, IOCTL_TYPE_DUMP) && same(kDump + 1, IOCTL_TYPE_END));

}  // namespace tool
