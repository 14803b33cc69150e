// PCH GPIO pads on the MMIO bus: one 16-byte block per pad (DW0 at +0, DW1 at +4) at
// GPIO_MMIO_BASE + group * 0x400 + pad * 0x10, as the host GPIO library addresses them.
// DW0: bit 0 TX state, bit 1 RX state (read-only: the pin level while the receiver is enabled),
// bit 8 TX disable, bit 9 RX disable, bits 12:10 pad mode, bits 20:17 interrupt routes (NMI, SMI,
// SCI, IOxAPIC). Pads 0 to 0x37 per group; at group offset 0x380 the GPI SMI status of pads 0 to
// 31 (write 1 to clear). A pad routed to SMI latches its status when its line falls (the board's
// GPI lines are active low) and then raises the SMI through on_gpi_smi().
//
// Test face: add_pad() with its level, set_level(), dw0(), gpi_smi_status(), the access log, and
// the fault hook fail_pad() after which the pad's registers read as all ones.
#ifndef X86_BOARD_GPIO_H
#define X86_BOARD_GPIO_H

#include <hwbus/bus.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace x86_board {

class GpioPads : public hwbus::Device {
  public:
    static constexpr std::uint64_t kBase = 0xFD6E0000;
    static constexpr std::uint64_t kSize = 0x10 * 0x400;  // groups 0 to 15
    static constexpr std::uint64_t kGroupStride = 0x400;
    static constexpr std::uint64_t kPadLimit = 0x38;
    static constexpr std::uint64_t kGpiSmiStatus = 0x380;

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    void add_pad(std::uint32_t pad, bool level);
    void set_level(std::uint32_t pad, bool level);
    std::uint32_t dw0(std::uint32_t pad) const;
    std::uint32_t gpi_smi_status(std::uint32_t group) const;
    void on_gpi_smi(std::function<void()> fn) { on_gpi_smi_ = std::move(fn); }
    void fail_pad(std::uint32_t pad) { failed_.insert(pad & 0xFFFFFF); }
    const std::vector<hwbus::Access> &log() const { return log_; }

  private:
    struct Pad {
        bool level = false;
        std::uint32_t dw0 = 0x00000100;  // receiver on, transmitter off, GPIO mode
        std::uint32_t dw1 = 0;
    };
    Pad *pad_at(std::uint64_t offset, std::uint32_t *key);
    std::uint32_t dw0_value(const Pad &pad) const;

    std::map<std::uint32_t, Pad> pads_;  // key: group << 16 | pad
    std::uint32_t gpi_smi_status_[16] = {};
    std::function<void()> on_gpi_smi_;
    std::set<std::uint32_t> failed_;
    std::vector<hwbus::Access> log_;
};

}  // namespace x86_board

#endif
