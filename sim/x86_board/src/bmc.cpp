/*
 * Answers IPMI requests from board state held in memory, with scripted faults and answers taking
 * precedence. ipmi_request() takes the lock and calls handle(), which logs the request, tries the
 * scripts in the order they were added and otherwise passes it to answer() and, for OEM requests,
 * answer_oem(). Answers start with a completion code; a transport failure is reported through the
 * EFI status instead. Some OEM commands change the state, such as the event lines, the boot type
 * and the shutdown count, and that count is what triggers the power-off callback.
 */
#include "x86_board/bmc.h"

#include <algorithm>

namespace x86_board {

namespace {

constexpr std::uint8_t kNetFnStorage = 0x0A;
constexpr std::uint8_t kCmdGetSelTime = 0x48;
constexpr std::uint8_t kNetFnOem = 0x30;
constexpr std::uint8_t kNetFnBootOption = 0x3E;
constexpr std::uint8_t kCmdBootOption = 0xC0;
// OEM requests must begin with these three bytes, and OemOk() repeats them after the completion
// code, so the two places have to agree.
const std::vector<std::uint8_t> kIana = {0xE1, 0xB4, 0x00};

// The sub-command follows the three IANA bytes. The result is -1 for other network functions and
// short requests, which matches no script that names a sub-command.
int SubCommandOf(std::uint8_t netfn, const std::vector<std::uint8_t> &request) {
    return netfn == kNetFnOem && request.size() >= 4 ? request[3] : -1;
}

std::vector<std::uint8_t> OemOk() {
    return {Bmc::kCcOk, 0xE1, 0xB4, 0x00};
}

// Does not check bounds: the caller makes sure that at + 1 is inside the data.
std::uint16_t Le16(const std::vector<std::uint8_t> &d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

}  // namespace

// Trailing zeros are dropped so that the same card matches whatever padding follows its data: {3,
// 0xAA, 0, 0} and {3, 0xAA} both give {3, 0xAA}.
std::vector<std::uint8_t> Bmc::card_key(const std::uint8_t *type_and_data, std::size_t size) {
    std::vector<std::uint8_t> key(type_and_data, type_and_data + size);
    while (!key.empty() && key.back() == 0) {
        key.pop_back();
    }
    return key;
}

void Bmc::set_card_board_id(const std::array<std::uint8_t, 18> &descriptor, std::uint8_t id) {
    // The BMC knows a card by its descriptor type and the data bytes the type defines.
    std::uint8_t type = descriptor[1];
    std::vector<std::uint8_t> bytes{type};
    // Type 3 uses descriptor bytes 2 to 17, types 1 and 2 use bytes 2 to 7. Other types are known
    // by the type byte alone, so all cards of such a type share one id.
    std::size_t count = type == 3 ? 16 : (type == 1 || type == 2 ? 6 : 0);
    bytes.insert(bytes.end(), descriptor.begin() + 2, descriptor.begin() + 2 + static_cast<long>(count));
    card_ids_[card_key(bytes.data(), bytes.size())] = id;
}

// A negative sub_command matches any, and times = ~0u never runs out. The caller gets `status` and
// its response buffer is left as it was.
void Bmc::fail_next(std::uint8_t netfn, std::uint8_t cmd, int sub_command, unsigned times,
                    EFI_STATUS status) {
    scripts_.push_back({netfn, cmd, sub_command, times, true, status, 0, {}});
}

// The data follows the completion code unchanged, so a scripted OEM answer has to bring its own
// IANA bytes.
void Bmc::answer_with(std::uint8_t netfn, std::uint8_t cmd, int sub_command, std::uint8_t completion_code,
                      unsigned times, std::vector<std::uint8_t> data) {
    scripts_.push_back(
        {netfn, cmd, sub_command, times, false, EFI_SUCCESS, completion_code, std::move(data)});
}

std::vector<Bmc::Request> Bmc::requests_for(std::uint8_t netfn, std::uint8_t cmd, int sub_command) const {
    std::vector<Request> out;
    for (const Request &r : requests_) {
        if (r.netfn == netfn && r.cmd == cmd &&
            (sub_command < 0 || SubCommandOf(netfn, r.data) == sub_command)) {
            out.push_back(r);
        }
    }
    return out;
}

EFI_STATUS Bmc::ipmi_request(std::uint8_t netfn, std::uint8_t lun, std::uint8_t cmd,
                             const std::vector<std::uint8_t> &request, std::vector<std::uint8_t> &response) {
    EFI_STATUS status;
    bool shutdown_before;
    {
        std::lock_guard<std::recursive_mutex> hold(mutex_);
        unsigned before = shutdown_requests_;
        status = handle(netfn, lun, cmd, request, response);
        // Comparing the count before and after tells whether this very request asked for a
        // shutdown. The callback then runs with the lock released, so it does not hold up other
        // requests.
        shutdown_before = shutdown_requests_ != before;
    }
    if (shutdown_before && power_off_on_shutdown_ && on_power_off_) {
        on_power_off_();
    }
    return status;
}

EFI_STATUS Bmc::handle(std::uint8_t netfn, std::uint8_t lun, std::uint8_t cmd,
                       const std::vector<std::uint8_t> &request, std::vector<std::uint8_t> &response) {
    // Logged first, so requests that fail or go unanswered show up in requests_for() too.
    requests_.push_back({netfn, lun, cmd, request});
    int sub = SubCommandOf(netfn, request);
    for (Script &s : scripts_) {
        // Used-up scripts stay in the list and are skipped. The first match with uses left wins,
        // so two scripts for the same command play one after the other.
        if (s.times == 0 || s.netfn != netfn || s.cmd != cmd ||
            (s.sub_command >= 0 && s.sub_command != sub)) {
            continue;
        }
        if (s.times != ~0u) {
            --s.times;
        }
        if (s.transport_failure) {
            return s.status;
        }
        response = {s.cc};
        response.insert(response.end(), s.data.begin(), s.data.end());
        return EFI_SUCCESS;
    }
    // Tested after the scripts: a scripted answer is given even when the BMC is otherwise not
    // working.
    if (!working_) {
        return EFI_NO_RESPONSE;
    }
    response = answer(netfn, cmd, request);
    return EFI_SUCCESS;
}

std::vector<std::uint8_t> Bmc::answer(std::uint8_t netfn, std::uint8_t cmd,
                                      const std::vector<std::uint8_t> &request) {
    if (netfn == kNetFnStorage && cmd == kCmdGetSelTime) {
        return {kCcOk, static_cast<std::uint8_t>(sel_time_), static_cast<std::uint8_t>(sel_time_ >> 8),
                static_cast<std::uint8_t>(sel_time_ >> 16), static_cast<std::uint8_t>(sel_time_ >> 24)};
    }
    if (netfn == kNetFnBootOption && cmd == kCmdBootOption) {
        if (request.size() < 2 || request[0] != 0x08 || request[1] != 0x16) {
            return {kCcInvalidData};
        }
        return {kCcOk, static_cast<std::uint8_t>(recovery_ ? 1 : 0)};
    }
    if (netfn == kNetFnOem) {
        // The size check also covers answer_oem(), which reads request[3] without a test of its
        // own.
        if (request.size() < 4 || !std::equal(kIana.begin(), kIana.end(), request.begin())) {
            return {kCcInvalidData};
        }
        return answer_oem(cmd, request);
    }
    return {kCcInvalidCommand};
}

std::vector<std::uint8_t> Bmc::answer_oem(std::uint8_t cmd, const std::vector<std::uint8_t> &request) {
    std::uint8_t sub = request[3];
    if (cmd == 0x92 && sub == 0x0F) {
        if (request.size() < 5) {
            return {kCcInvalidData};
        }
        EventLine line;
        line.level = request[4];
        line.raw.assign(request.begin() + 5, request.end());
        // The text ends at the first NUL, or at the end of the data if there is none, while raw
        // keeps all bytes. A 5-byte request gives an empty line.
        auto nul = std::find(line.raw.begin(), line.raw.end(), 0);
        line.text.assign(line.raw.begin(), nul);
        event_lines_.push_back(std::move(line));
        return OemOk();
    }
    // FDM records and current-under reports are taken; nothing on the board reads them back.
    if (cmd == 0x92 && (sub == 0x17 || sub == 0x2C)) {
        return OemOk();
    }
    if (cmd == 0x92 && sub == 0x22) {
        if (request.size() < 5) {
            return {kCcInvalidData};
        }
        // The type and data start at byte 4 and go through the same trimming as in
        // set_card_board_id(), so both sides form equal keys.
        auto it = card_ids_.find(card_key(request.data() + 4, request.size() - 4));
        if (it == card_ids_.end()) {
            return {kCcNotPresent};
        }
        std::vector<std::uint8_t> out = OemOk();
        out.push_back(it->second);
        return out;
    }
    if (cmd == 0x93 && sub == 0x35) {
        if (request.size() < 19) {
            return {kCcInvalidData};
        }
        std::uint16_t parameter = Le16(request, 4);
        // The value is byte 19, hence the stricter size. A 19-byte request is still answered with
        // success but leaves the boot type unchanged, and unknown parameters are accepted in the
        // same way.
        if (parameter == 0x0052 && request.size() >= 20) {
            boot_type_ = request[19];
        } else if (parameter == 0x0037) {
            tpm_info_ = request;
        }
        return OemOk();
    }
    if (cmd == 0x93 && sub == 0x27) {
        if (request.size() < 9 || request[4] != 0x58) {
            return {kCcInvalidData};
        }
        // Byte 5 selects the board type. The answer repeats the 0x58 from byte 4 ahead of the
        // value found.
        auto it = board_types_.find(request[5]);
        if (it == board_types_.end()) {
            return {kCcNotPresent};
        }
        std::vector<std::uint8_t> out = OemOk();
        out.push_back(0x58);
        out.push_back(it->second);
        return out;
    }
    if (cmd == 0x93 && sub == 0x56) {
        // Only counted here; ipmi_request() notices the change and powers off. A scripted answer
        // to this command returns earlier and so causes no shutdown.
        ++shutdown_requests_;
        return OemOk();
    }
    return {kCcInvalidCommand};
}

}  // namespace x86_board
