// The PCH power-management I/O registers at the ACPI I/O base: PM1_STS (16 bits at +0; bit 8 the
// power button's status, write 1 to clear), PM1_EN (16 bits at +2) and PM1_CNT (32 bits at +4;
// SLP_TYP in bits 12:10, SLP_EN bit 13 starts the sleep entry and reads back 0). A sleep entry
// with the sleep SMI enabled (SMI_EN bit 4) and the global SMI enable (bit 0) is trapped: the
// chipset raises the Sx SMI and completes the entry after its handlers return. Sleep type 7 is S5:
// the node switches off. The power button sets its status and raises its SMI under the global
// SMI enable.
//
// Test face: press_power_button(), sleep_entries() (types entered), the access log, and
// on_sleep()/on_sx_smi()/on_power_button_smi() for the board's wiring.
#ifndef X86_BOARD_PM_IO_H
#define X86_BOARD_PM_IO_H

#include "x86_board/smi_control.h"

#include <hwbus/bus.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace x86_board {

class PmIo : public hwbus::Device {
  public:
    static constexpr std::uint64_t kBase = 0x1800;
    static constexpr std::uint64_t kSize = 8;
    static constexpr std::uint16_t kPowerButtonStatus = 1u << 8;
    static constexpr std::uint32_t kSleepEnable = 1u << 13;
    static constexpr unsigned kSleepTypeS5 = 7;

    explicit PmIo(SmiControl &smi) : smi_(smi) {}

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    void press_power_button();
    std::vector<unsigned> sleep_entries() const;
    std::vector<hwbus::Access> log() const;
    std::uint16_t pm1_status() const;
    void on_sleep(std::function<void(unsigned type)> fn) { on_sleep_ = std::move(fn); }
    void on_sx_smi(std::function<void(unsigned type, std::function<void()> complete)> fn) {
        on_sx_smi_ = std::move(fn);
    }
    void on_power_button_smi(std::function<void()> fn) { on_button_smi_ = std::move(fn); }

  private:
    void enter_sleep(unsigned type);

    SmiControl &smi_;
    mutable std::mutex mutex_;
    std::uint16_t status_ = 0;
    std::uint16_t enable_ = 0;
    std::uint32_t control_ = 0;
    std::vector<unsigned> entries_;
    std::vector<hwbus::Access> log_;
    std::function<void(unsigned)> on_sleep_;
    std::function<void(unsigned, std::function<void()>)> on_sx_smi_;
    std::function<void()> on_button_smi_;
};

}  // namespace x86_board

#endif
