/*
 * Builds driver requests as raw little-endian bytes and runs them through a simulated process's
 * ioctl. Cmd::encode lays out the record; call_raw copies it and the message into buffers mapped
 * in that process, issues the ioctl and decodes the reply. The three mapped buffers are reused by
 * later calls, so a reply must be read before the next one. open has to come first, since the
 * calls use fd_.
 */
#include "serdes_tool/tool_client.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>

namespace tool {
namespace {

void put32(std::vector<std::uint8_t> &b, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first whatever the host's order: 0x11223344 is stored as 44 33 22 11.
        b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void put64(std::vector<std::uint8_t> &b, std::size_t off, std::uint64_t v) {
    put32(b, off, static_cast<std::uint32_t>(v));
    put32(b, off + 4, static_cast<std::uint32_t>(v >> 32));
}

std::uint32_t get32(const std::vector<std::uint8_t> &b, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // Widened before the shift, as a byte promoted to int would reach the sign bit when
        // shifted by 24.
        v |= static_cast<std::uint32_t>(b[off + i]) << (8 * i);
    }
    return v;
}

}  // namespace

std::vector<std::uint8_t> Cmd::encode() const {
    std::vector<std::uint8_t> b(kRecordLen, 0);
    put32(b, kCmdChipId, chip_id);
    put32(b, kCmdStartSdsId, start_sds_id);
    put32(b, kCmdSdsNum, sds_num);
    put32(b, kCmdDirection, direction);
    // A name and the firmware fields are alternatives: with a name set, fw_len, fw_type and
    // fw_buff are not written. A shorter name is followed by the record's zeros; one of
    // kFieldNameLen bytes or more fills the field with no NUL.
    if (!field_name.empty()) {
        std::memcpy(&b[kCmdFieldName], field_name.data(),
                    std::min<std::size_t>(field_name.size(), kFieldNameLen));
    } else {
        put32(b, kCmdFwLen, fw_len);
        put32(b, kCmdFwType, fw_type);
        put64(b, kCmdFwBuff, fw_buff);
    }
    put32(b, kCmdCurFieldId, cur_field_id);
    put32(b, kCmdDumpLogType, dump_log_type);
    put32(b, kCmdCmdType, cmd_type);
    put32(b, kCmdChnlSel, chnl_sel);
    put32(b, kCmdTap1Type, tap1_type);
    put32(b, kCmdMacroId, macro_id);
    put32(b, kCmdInitParam, init_param);
    put32(b, kCmdVal0, val0);
    put32(b, kCmdRw, rw);
    put32(b, kCmdRetVal, static_cast<std::uint32_t>(ret_val));
    return b;
}

Client::Client(hk::UserProcess &proc, std::uint32_t out_len)
    : proc_(proc),
      out_len_(out_len),
      msg_(proc.map(kMsgLen)),
      in_(proc.map(kRecordLen)),
      out_(proc.map(out_len)) {}

int Client::open(const std::string &path) {
    fd_ = proc_.open(path, O_RDWR);
    return fd_;
}

int Client::close() {
    int ret = proc_.close(fd_);
    fd_ = -1;
    return ret;
}

long Client::call_arg(unsigned iotype, std::uint64_t arg) {
    return proc_.ioctl(fd_, iotype, arg);
}

Reply Client::call_raw(unsigned iotype, const std::vector<std::uint8_t> &record, std::int32_t in_len,
                       std::int32_t out_len) {
    std::vector<std::uint8_t> msg(kMsgLen, 0);
    put32(msg, kMsgInLen, static_cast<std::uint32_t>(in_len));
    put32(msg, kMsgOutLen, static_cast<std::uint32_t>(out_len));
    std::memcpy(&msg[kMsgDeviceName], "serdes", 6);
    put64(msg, kMsgInBuff, in_);
    put64(msg, kMsgOutBuff, out_);
    proc_.poke(msg_, msg.data(), msg.size());
    proc_.poke(in_, record.data(), std::min<std::size_t>(record.size(), kRecordLen));
    // Clears the old head, so a call that writes no reply does not show the previous call's
    // lengths and value.
    const std::uint8_t no_head[kHeadLen] = {};
    proc_.poke(out_, no_head, sizeof(no_head));

    Reply r;
    r.ret = proc_.ioctl(fd_, iotype, msg_);
    std::vector<std::uint8_t> head = proc_.peek(out_, kHeadLen);
    r.str_len = get32(head, kReplyStrLen);
    r.result_offset = get32(head, kReplyResultOffset);
    r.value = get32(head, kReplyValue);
    // The status comes back in the input record, not in the reply head.
    r.status = static_cast<std::int32_t>(get32(proc_.peek(in_ + kCmdRetVal, 4), 0));
    std::uint32_t start = get32(record, kCmdCurFieldId);
    // Offsets count from the end of the head. With cur_field_id 100 and result_offset 250, 150
    // bytes are read from kHeadLen + 100; the clamp keeps the read inside the output buffer.
    std::uint32_t end =
        std::min<std::uint32_t>(r.result_offset, static_cast<std::uint32_t>(out_len) - kHeadLen);
    if (r.ret == 0 && end > start) {
        std::vector<std::uint8_t> text = proc_.peek(out_ + kHeadLen + start, end - start);
        r.text.assign(text.begin(), text.end());
    }
    return r;
}

Reply Client::call(unsigned iotype, const Cmd &cmd, std::int32_t in_len) {
    return call_raw(iotype, cmd.encode(), in_len, static_cast<std::int32_t>(out_len_));
}

Reply Client::next(unsigned iotype, Cmd cmd) {
    // Resumes after the text already held: once 300 bytes are kept, the next call asks from 300. A
    // failed call adds nothing, so repeating it asks from the same place.
    cmd.cur_field_id = static_cast<std::uint32_t>(held_.size());
    Reply r = call(iotype, cmd);
    if (r.ret == 0) {
        held_ += r.text;
    }
    return r;
}

void Client::clear() {
    std::vector<std::uint8_t> zero(out_len_, 0);
    proc_.poke(out_, zero.data(), zero.size());
}

std::vector<std::uint8_t> Client::reply_bytes() const {
    return proc_.peek(out_, out_len_);
}

}  // namespace tool
