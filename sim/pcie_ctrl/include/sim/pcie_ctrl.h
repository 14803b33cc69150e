// The PCIe root-complex controller of one chip, at chip << 45 on the SoC's bus.
//
// Bus face: four windows over one register space (offsets from the chip's controller base
// 0x148000000): subsystem control (0x70000, 4 KiB), APB (0x200000, 2 MiB: AP blocks, the
// global block, three core-global blocks with their twenty port windows, and the PCS blocks at
// 0x3C0000, reached by the same registers through either address), NVMe (0x800000) and virtio
// (0xA00000), 2 MiB each. Addresses between the windows belong to nobody.
//
// Device behaviour: reset values from the board description (what firmware left: valid ports,
// link modes, link capabilities, receive credits, trained links); read-only link-mode straps;
// write-1-to-clear AER status, DL error-counter bytes, PCS 0x101C/0x104C and MAC interrupt status;
// a port soft reset (core-global 0x0 bits 15:0, bit 2 x port position) or PCS lane soft reset
// (core-global 0xBC bits 15:0) restores the port's or lane's registers to reset values and drops
// the port's link.
//
// Test face: the one register file behind all windows (peek, poke, hooks), its ordered access
// log with absolute addresses, and the offset helpers below.
#ifndef SIM_PCIE_CTRL_H
#define SIM_PCIE_CTRL_H

#include <cstdint>
#include <memory>
#include <vector>

#include "hwbus/bus.h"
#include "sim/register_file.h"

namespace sim {

constexpr unsigned kPciePortsPerChip = 20;
constexpr std::uint64_t kPcieCtrlBase = 0x148000000ULL;  // chip 0
constexpr std::uint64_t kPcieCtrlSpan = 0xC00000ULL;

// Offsets from the controller base.
constexpr std::uint64_t kPcieSubctrl = 0x70000;
constexpr std::uint64_t kPcieApb = 0x200000;
constexpr std::uint64_t kPciePcs = 0x3C0000;
constexpr std::uint64_t kPcieNvme = 0x800000;
constexpr std::uint64_t kPcieVirtio = 0xA00000;
constexpr std::uint64_t kPcieApIobTx = kPcieApb + 0x0;
constexpr std::uint64_t kPcieApIobRxOdr = kPcieApb + 0x6400;
constexpr std::uint64_t kPcieApMg = kPcieApb + 0x8000;
constexpr std::uint64_t kPcieGlobal = kPcieApb + 0x20000;

// Port blocks within a port window.
constexpr std::uint64_t kPcieTl = 0x0;
constexpr std::uint64_t kPcieRp = 0x1000;
constexpr std::uint64_t kPcieDl = 0x2000;
constexpr std::uint64_t kPcieMac = 0x3000;

constexpr std::uint64_t pcie_chip_base(unsigned chip) { return kPcieCtrlBase + (static_cast<std::uint64_t>(chip) << 45); }
constexpr std::uint64_t pcie_core_global(unsigned core) { return kPcieApb + 0x80000ULL * (core + 1); }
constexpr std::uint64_t pcie_port_window(unsigned port_in_chip)
{
    return pcie_core_global(port_in_chip / 8) + 0x4000 + (port_in_chip % 8) * 0x8000ULL;
}
constexpr std::uint64_t pcie_pcs(unsigned core) { return kPciePcs + 0x10000ULL * core; }

// What firmware left on one root port. Ports not listed are not valid and have no link.
struct PcieBoardPort {
    unsigned port;       // port in chip, 0 to 19
    unsigned link_mode;  // strap code: 1 x2, 2 x4, 3 x8, 4 x16
    unsigned max_speed;  // Link Capabilities speed code
    unsigned max_width;  // Link Capabilities width
    // Receive credits of virtual channel 0: ph pd nph npd cplh cpld.
    std::uint32_t credits[6];
};

struct PcieBoard {
    std::vector<PcieBoardPort> ports;
};

// The board the machines carry unless told otherwise.
const PcieBoard &default_pcie_board();

class PcieController {
public:
    PcieController(hwbus::Bus &bus, unsigned chip, const PcieBoard &board = default_pcie_board());
    ~PcieController();
    PcieController(const PcieController &) = delete;
    PcieController &operator=(const PcieController &) = delete;

    unsigned chip() const { return chip_; }
    // Offsets from the controller base.
    RegisterFile &regs() { return *regs_; }
    std::uint32_t peek(std::uint64_t offset) const { return regs_->peek(offset); }
    void poke(std::uint64_t offset, std::uint32_t value) { regs_->poke(offset, value); }
    // Every access through any window, in order, with its physical address.
    std::vector<hwbus::Access> log() const;
    void clear_log() { regs_->clear_log(); }
    // The port-valid bitmap the board gives this chip.
    std::uint32_t valid_ports() const { return valid_; }

private:
    class Window;
    void set_reset(std::uint64_t offset, std::uint32_t value);
    void restore(std::uint64_t offset, std::uint64_t size);
    void drop_link(unsigned port_in_chip);
    void on_port_reset(unsigned core, std::uint32_t wrote);
    void on_lane_reset(unsigned core, std::uint32_t wrote);

    hwbus::Bus &bus_;
    unsigned chip_;
    std::uint32_t valid_ = 0;
    std::unique_ptr<RegisterFile> regs_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> resets_;  // sorted by offset once built
};

}  // namespace sim

#endif
