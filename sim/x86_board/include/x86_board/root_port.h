// A PCI Express root port (bus 0xC2, device 2, function 0 on the x86 board) with a power-controlled
// slot behind it.
//
// Bus face: its 4 KiB configuration space. Registers with behaviour, 16-bit, in the PCI Express
// capability at 0x40: Link Control 0x50 (bit 5 Retrain Link, self-clearing: reads as 0), Link Status
// 0x52 (read-only: bits 3:0 Current Link Speed, bit 11 Link Training, bit 13 Data Link Layer Link
// Active), Slot Control 0x58 (bit 10 Power Controller Control, 1 = slot power off).
// The link trains when the slot powers on and at each Retrain Link while powered; Link Active rises
// kTrainingTime later on the virtual clock (at once at board power-on), only when that training succeeds, and
// drops with power. Test face: how many Retrain Link requests the link needs before a training succeeds
// (never: std::nullopt), the speed each successful training reaches (a script; its last entry repeats), and
// the configuration access log.
#ifndef X86_BOARD_ROOT_PORT_H
#define X86_BOARD_ROOT_PORT_H

#include <hwbus/bus.h>
#include <vclock/clock.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace x86_board {

class RootPort : public hwbus::Device {
  public:
    static constexpr std::uint8_t kBus = 0xC2;
    static constexpr std::uint8_t kDevice = 2;
    static constexpr std::uint8_t kFunction = 0;
    static constexpr std::uint64_t kConfigSize = 0x1000;
    static constexpr std::uint16_t kLinkControl = 0x50;
    static constexpr std::uint16_t kLinkStatus = 0x52;
    static constexpr std::uint16_t kSlotControl = 0x58;
    static constexpr std::uint16_t kRetrainLink = 1u << 5;
    static constexpr std::uint16_t kLinkTraining = 1u << 11;
    static constexpr std::uint16_t kLinkActive = 1u << 13;
    static constexpr std::uint16_t kPowerOff = 1u << 10;
    static constexpr vclock::Nanos kTrainingTime = 50 * vclock::kMs;

    RootPort();

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    // Retrain Link requests before a training succeeds (0: the link comes up at power-on).
    void set_link_up_after(std::optional<unsigned> retrains) { up_after_ = retrains; }
    void set_speed_script(std::vector<std::uint8_t> speeds) { speeds_ = std::move(speeds); }
    // Power-on of the board: the slot is powered and the link trains from scratch.
    void power_on();

    bool powered() const { return (reg16(kSlotControl) & kPowerOff) == 0; }
    unsigned retrains() const { return retrains_; }
    const std::vector<hwbus::Access> &log() const { return log_; }
    void clear_log() { log_.clear(); }

  private:
    std::uint16_t reg16(std::uint16_t offset) const;
    void set16(std::uint16_t offset, std::uint16_t value);
    std::uint16_t link_status() const;
    void start_training(vclock::Nanos duration);

    std::array<std::uint8_t, kConfigSize> cfg_{};
    std::optional<unsigned> up_after_ = 0;
    std::vector<std::uint8_t> speeds_ = {3};
    unsigned retrains_ = 0;
    unsigned trainings_ok_ = 0;
    bool training_ok_ = false;
    std::uint8_t trained_speed_ = 0;
    vclock::Nanos trained_at_ = 0;
    std::vector<hwbus::Access> log_;
};

}  // namespace x86_board

#endif
