// The board's BMC as the code base's IPMI interface reaches it.
//
// It records every request byte for byte (failed attempts included), answers from its own state
// (SEL time, board types, PCIe card board ids, recovery request) and keeps what the BIOS reported
// (event lines, boot type, TPM information, current-under settings, FDM records, shutdown
// requests). A script can make a command fail at the transport N times or answer with a chosen
// completion code. OEM requests (network function 0x30) must start with the enterprise number
// E1 B4 00; their sub-command is byte 3.
#ifndef X86_BOARD_BMC_H
#define X86_BOARD_BMC_H

#include <uefi_host/platform.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace x86_board {

class Bmc : public uefi_host::IpmiEndpoint {
  public:
    static constexpr std::uint8_t kCcOk = 0x00;
    static constexpr std::uint8_t kCcInvalidCommand = 0xC1;
    static constexpr std::uint8_t kCcInvalidData = 0xCC;
    static constexpr std::uint8_t kCcNotPresent = 0xCB;

    struct Request {
        std::uint8_t netfn;
        std::uint8_t lun;
        std::uint8_t cmd;
        std::vector<std::uint8_t> data;
    };
    struct EventLine {
        std::uint8_t level;
        std::string text;               // up to the first NUL
        std::vector<std::uint8_t> raw;  // the bytes after the level byte, as sent
    };

    EFI_STATUS ipmi_request(std::uint8_t netfn, std::uint8_t lun, std::uint8_t cmd,
                            const std::vector<std::uint8_t> &request,
                            std::vector<std::uint8_t> &response) override;
    bool working() const override { return working_; }

    // --- State the BMC answers from.
    void set_working(bool on) { working_ = on; }
    void set_sel_time(std::uint32_t seconds) { sel_time_ = seconds; }
    void set_board_type(std::uint8_t index, std::uint8_t type) { board_types_[index] = type; }
    // Card board id for a slot descriptor (18 bytes as the board carries it).
    void set_card_board_id(const std::array<std::uint8_t, 18> &descriptor, std::uint8_t id);
    void set_recovery_requested(bool on) { recovery_ = on; }
    // A shutdown request it accepts (OEM 0x93 sub-command 0x56) makes it switch the node off
    // through on_power_off(), unless told not to.
    void set_power_off_on_shutdown(bool on) { power_off_on_shutdown_ = on; }
    void on_power_off(std::function<void()> fn) { on_power_off_ = std::move(fn); }

    // --- Script. sub_command -1 matches any; a failure returns status without an answer.
    void fail_next(std::uint8_t netfn, std::uint8_t cmd, int sub_command, unsigned times,
                   EFI_STATUS status = EFI_TIMEOUT);
    void answer_with(std::uint8_t netfn, std::uint8_t cmd, int sub_command, std::uint8_t completion_code,
                     unsigned times = ~0u, std::vector<std::uint8_t> data = {});

    // --- What the BMC saw and kept.
    const std::vector<Request> &requests() const { return requests_; }
    std::vector<Request> requests_for(std::uint8_t netfn, std::uint8_t cmd, int sub_command = -1) const;
    void clear_requests() { requests_.clear(); }
    const std::vector<EventLine> &event_lines() const { return event_lines_; }
    void clear_event_lines() { event_lines_.clear(); }
    int boot_type() const { return boot_type_; }
    const std::vector<std::uint8_t> &tpm_info() const { return tpm_info_; }
    unsigned shutdown_requests() const { return shutdown_requests_; }

  private:
    struct Script {
        std::uint8_t netfn;
        std::uint8_t cmd;
        int sub_command;
        unsigned times;
        bool transport_failure;
        EFI_STATUS status;
        std::uint8_t cc;
        std::vector<std::uint8_t> data;
    };
    EFI_STATUS handle(std::uint8_t netfn, std::uint8_t lun, std::uint8_t cmd,
                      const std::vector<std::uint8_t> &request, std::vector<std::uint8_t> &response);
    static std::vector<std::uint8_t> card_key(const std::uint8_t *type_and_data, std::size_t size);
    std::vector<std::uint8_t> answer(std::uint8_t netfn, std::uint8_t cmd,
                                     const std::vector<std::uint8_t> &request);
    std::vector<std::uint8_t> answer_oem(std::uint8_t cmd, const std::vector<std::uint8_t> &request);

    bool working_ = true;
    std::uint32_t sel_time_ = 0;
    std::map<std::uint8_t, std::uint8_t> board_types_;
    std::map<std::vector<std::uint8_t>, std::uint8_t> card_ids_;
    bool recovery_ = false;
    std::vector<Script> scripts_;
    std::vector<Request> requests_;
    std::vector<EventLine> event_lines_;
    int boot_type_ = -1;
    std::vector<std::uint8_t> tpm_info_;
    unsigned shutdown_requests_ = 0;
    bool power_off_on_shutdown_ = true;
    std::function<void()> on_power_off_;
    // SMM processors send their lines side by side.
    std::recursive_mutex mutex_;
};

}  // namespace x86_board

#endif
