// The SerDes tool (a user program outside the system) on /dev/serdestool_dev, as a user process:
// it lays out the 64-byte ioctl header and the 120-byte command record in its own memory by their
// published offsets (tool_layout.h), issues the ioctl and reads the reply header and text back. A session
// keeps one reply buffer and a running text offset that it passes as cur_field_id, so appended text lands
// behind what it already holds.
#ifndef SERLANE_TOOL_CLIENT_H
#define SERLANE_TOOL_CLIENT_H

#include <cstdint>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "serdes_tool/tool_layout.h"

namespace tool {

// The command record, field by field.
struct Cmd {
    std::uint32_t chip_id = 0;
    std::uint32_t start_sds_id = 0;
    std::uint32_t sds_num = 0;
    std::uint32_t direction = 0;
    std::string field_name;    // up to 64 bytes at offset 16, copied as given
    std::uint32_t fw_len = 0;  // the firmware variant of the same 64 bytes
    std::uint32_t fw_type = 0;
    std::uint64_t fw_buff = 0;
    std::uint32_t cur_field_id = 0;
    std::uint32_t dump_log_type = 0;
    std::uint32_t cmd_type = 0;
    std::uint32_t chnl_sel = 0;
    std::uint32_t tap1_type = 0;
    std::uint32_t macro_id = 0;
    std::uint32_t init_param = 0;
    std::uint32_t val0 = 0;
    std::uint32_t rw = 0;
    std::int32_t ret_val = 0;

    std::vector<std::uint8_t> encode() const;
};

struct Reply {
    long ret = 0;
    std::uint32_t str_len = 0;
    std::uint32_t result_offset = 0;
    std::uint32_t value = 0;
    std::int32_t status = 0;  // the handler's status, which the driver puts in the record's ret_val
    std::string text;  // what arrived of this call's text: [cur_field_id, min(result_offset, buffer end))
};

class Client {
  public:
    explicit Client(hk::UserProcess &proc, std::uint32_t out_len = kReplyBuffLen);

    // Opens the device; returns the fd or -errno.
    int open(const std::string &path = "/dev/serdestool_dev");
    int close();

    // One ioctl with the record copied in in_len bytes and an out_len-byte reply buffer; the reply
    // header is cleared first. The raw record bytes may be given instead of a Cmd.
    Reply call(unsigned iotype, const Cmd &cmd, std::int32_t in_len = kRecordLen);
    Reply call_raw(unsigned iotype, const std::vector<std::uint8_t> &record, std::int32_t in_len,
                   std::int32_t out_len);
    long call_arg(unsigned iotype, std::uint64_t arg);

    // Session call: cur_field_id is the end of the text held so far; on success the held text grows
    // by what arrived.
    Reply next(unsigned iotype, Cmd cmd);
    const std::string &held() const { return held_; }

    void clear();                                   // zeroes the whole reply buffer
    std::vector<std::uint8_t> reply_bytes() const;  // the whole reply buffer
    std::uint64_t in_addr() const { return in_; }
    std::uint64_t out_addr() const { return out_; }
    std::uint32_t out_len() const { return out_len_; }

  private:
    hk::UserProcess &proc_;
    std::uint32_t out_len_;
    int fd_ = -1;
    std::uint64_t msg_;
    std::uint64_t in_;
    std::uint64_t out_;
    std::string held_;
};

}  // namespace tool

#endif
