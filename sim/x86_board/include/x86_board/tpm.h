// The board's discrete TPM at 0xFED40000 (locality 0 of the TIS/PTP FIFO interface): the access
// register with its locality grant, the status register, the data FIFO, the interface id (a
// TPM 2.0 reports the PTP FIFO interface, a TPM 1.2 or TCM reads all ones there) and the vendor and
// device ids. Commands are answered big-endian from the profile: TPM 2.0 GetCapability of the
// manufacturer and firmware-version properties and SelfTest; TPM 1.2 ContinueSelfTest and the
// version GetCapability. No TPM: nothing is mapped and every register reads all ones.
//
// Bus face: this device on the MMIO bus (map() does it). Test face: the profile, the commands seen,
// and fault hooks per command code.
#ifndef X86_BOARD_TPM_H
#define X86_BOARD_TPM_H

#include <hwbus/bus.h>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace x86_board {

class Tpm : public hwbus::Device {
  public:
    static constexpr std::uint64_t kBase = 0xFED40000;
    static constexpr std::uint64_t kSize = 0x1000;
    static constexpr std::uint32_t kAccess = 0x000;
    static constexpr std::uint32_t kStatus = 0x018;
    static constexpr std::uint32_t kDataFifo = 0x024;
    static constexpr std::uint32_t kInterfaceId = 0x030;
    static constexpr std::uint32_t kVendorId = 0xF00;
    static constexpr std::uint32_t kDeviceId = 0xF02;

    enum class Kind { Tpm12, Tpm20, Tcm };
    struct Profile {
        Kind kind = Kind::Tpm20;
        std::uint16_t vendor_id = 0x15D1;
        std::uint16_t device_id = 0x001B;
        std::array<std::uint8_t, 4> manufacturer = {0x49, 0x46, 0x58, 0x00};  // "IFX"
        std::uint32_t firmware_version_1 = 0x00070055;
        std::uint32_t firmware_version_2 = 0x00000000;
        std::array<std::uint8_t, 4> version = {1, 2, 0, 0};  // TPM 1.2 / TCM GetCapability version
        bool self_test_passes = true;
    };
    static Profile Tpm12Profile();
    static Profile Tpm20Profile() { return Profile{}; }
    static Profile TcmProfile();

    explicit Tpm(Profile profile = Tpm20Profile()) : profile_(profile) {}

    // Bus face.
    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    // Test face.
    const Profile &profile() const { return profile_; }
    // Every command received, as sent.
    std::vector<std::vector<std::uint8_t>> commands() const;
    // Faults for a command code: it answers with a failure return code, with a wrong tag, or with a
    // 12-byte response.
    enum class Fault { None, Failure, WrongTag, ShortResponse };
    void set_fault(std::uint32_t command_code, Fault fault);
    // Every command is answered with exactly these bytes (a TPM that sends anything at all); empty
    // returns to the profile's answers.
    void answer_every_command_with(std::vector<std::uint8_t> response);

  private:
    std::vector<std::uint8_t> execute(const std::vector<std::uint8_t> &command);
    std::vector<std::uint8_t> answer_tpm2(std::uint32_t code, const std::vector<std::uint8_t> &command);
    std::vector<std::uint8_t> answer_tpm12(std::uint32_t code, const std::vector<std::uint8_t> &command);

    Profile profile_;
    mutable std::mutex mutex_;
    bool locality_active_ = false;
    bool ready_ = false;
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> out_;
    std::size_t out_pos_ = 0;
    std::vector<std::vector<std::uint8_t>> commands_;
    std::map<std::uint32_t, Fault> faults_;
    std::vector<std::uint8_t> forced_response_;
};

}  // namespace x86_board

#endif
