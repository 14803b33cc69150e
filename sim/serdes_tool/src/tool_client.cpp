#include "serdes_tool/tool_client.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>

namespace tool {
namespace {

void Put32(std::vector<std::uint8_t> &b, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void Put64(std::vector<std::uint8_t> &b, std::size_t off, std::uint64_t v) {
    Put32(b, off, static_cast<std::uint32_t>(v));
    Put32(b, off + 4, static_cast<std::uint32_t>(v >> 32));
}

std::uint32_t Get32(const std::vector<std::uint8_t> &b, std::size_t off) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= static_cast<std::uint32_t>(b[off + i]) << (8 * i);
    }
    return v;
}

}  // namespace

std::vector<std::uint8_t> Cmd::Encode() const {
    std::vector<std::uint8_t> b(kRecordLen, 0);
    Put32(b, 0, chip_id);
    Put32(b, 4, start_sds_id);
    Put32(b, 8, sds_num);
    Put32(b, 12, direction);
    if (!field_name.empty()) {
        std::memcpy(&b[16], field_name.data(), std::min<std::size_t>(field_name.size(), 64));
    } else {
        Put32(b, 16, fw_len);
        Put32(b, 20, fw_type);
        Put64(b, 24, fw_buff);
    }
    Put32(b, 80, cur_field_id);
    Put32(b, 84, dump_log_type);
    Put32(b, 88, cmd_type);
    Put32(b, 92, chnl_sel);
    Put32(b, 96, tap1_type);
    Put32(b, 100, macro_id);
    Put32(b, 104, init_param);
    Put32(b, 108, val0);
    Put32(b, 112, rw);
    Put32(b, 116, static_cast<std::uint32_t>(ret_val));
    return b;
}

Client::Client(hk::UserProcess &proc, std::uint32_t out_len)
    : proc_(proc),
      out_len_(out_len),
      msg_(proc.map(64)),
      in_(proc.map(kRecordLen)),
      out_(proc.map(out_len)) {}

int Client::Open(const std::string &path) {
    fd_ = proc_.open(path, O_RDWR);
    return fd_;
}

int Client::Close() {
    int ret = proc_.close(fd_);
    fd_ = -1;
    return ret;
}

long Client::CallArg(unsigned iotype, std::uint64_t arg) {
    return proc_.ioctl(fd_, iotype, arg);
}

Reply Client::CallRaw(unsigned iotype, const std::vector<std::uint8_t> &record, std::int32_t in_len,
                      std::int32_t out_len) {
    std::vector<std::uint8_t> msg(64, 0);
    Put32(msg, 0, static_cast<std::uint32_t>(in_len));
    Put32(msg, 4, static_cast<std::uint32_t>(out_len));
    std::memcpy(&msg[12], "serdes", 6);
    Put64(msg, 48, in_);
    Put64(msg, 56, out_);
    proc_.poke(msg_, msg.data(), msg.size());
    proc_.poke(in_, record.data(), std::min<std::size_t>(record.size(), kRecordLen));
    const std::uint8_t no_head[kHeadLen] = {};
    proc_.poke(out_, no_head, sizeof(no_head));

    Reply r;
    r.ret = proc_.ioctl(fd_, iotype, msg_);
    std::vector<std::uint8_t> head = proc_.peek(out_, kHeadLen);
    r.str_len = Get32(head, 0);
    r.result_offset = Get32(head, 4);
    r.value = Get32(head, 8);
    r.status = static_cast<std::int32_t>(Get32(proc_.peek(in_ + 116, 4), 0));
    std::uint32_t start = Get32(record, 80);
    std::uint32_t end =
        std::min<std::uint32_t>(r.result_offset, static_cast<std::uint32_t>(out_len) - kHeadLen);
    if (r.ret == 0 && end > start) {
        std::vector<std::uint8_t> text = proc_.peek(out_ + kHeadLen + start, end - start);
        r.text.assign(text.begin(), text.end());
    }
    return r;
}

Reply Client::Call(unsigned iotype, const Cmd &cmd, std::int32_t in_len) {
    return CallRaw(iotype, cmd.Encode(), in_len, static_cast<std::int32_t>(out_len_));
}

Reply Client::Next(unsigned iotype, Cmd cmd) {
    cmd.cur_field_id = static_cast<std::uint32_t>(held_.size());
    Reply r = Call(iotype, cmd);
    if (r.ret == 0) {
        held_ += r.text;
    }
    return r;
}

void Client::Clear() {
    std::vector<std::uint8_t> zero(out_len_, 0);
    proc_.poke(out_, zero.data(), zero.size());
}

std::vector<std::uint8_t> Client::ReplyBytes() const {
    return proc_.peek(out_, out_len_);
}

}  // namespace tool
