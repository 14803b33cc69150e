// The PCIe root-complex controller of one chip, at chip << 45 on the SoC's bus.
//
// Bus face: four windows over one register space (offsets from the chip's controller base
// 0x148000000): subsystem control (0x70000, 4 KiB), APB (0x200000, 2 MiB: AP blocks, the
// global block, three core-global blocks with their twenty port windows, and the PCS blocks at
// 0x3C0000, reached by the same registers through either address), NVMe (0x800000) and virtio
// (0xA00000), 2 MiB each. Addresses between the windows belong to nobody.
//
// Device behaviour: reset values from the board description (what firmware left: valid ports,
// enabled as root ports, link modes, link capabilities, receive credits, trained links);
// read-only link-mode straps;
// write-1-to-clear AER status, DL error-counter bytes, PCS 0x101C/0x104C and MAC interrupt status;
// a port soft reset (core-global 0x0 bits 15:0, bit 2 x port position) or PCS lane soft reset
// (core-global 0xBC bits 15:0), as its bit rises, restores the port's or lane's registers to reset
// values and drops the port's link.
//
// Test face: the one register file behind all windows (peek, poke, hooks), its ordered access
// log with absolute addresses, and the offset helpers below.
#ifndef SIM_PCIE_CTRL_H
#define SIM_PCIE_CTRL_H

#include <atomic>
#include <cstdint>
#include <functional>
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

constexpr std::uint64_t pcie_chip_base(unsigned chip) {
    return kPcieCtrlBase + (static_cast<std::uint64_t>(chip) << 45);
}
constexpr std::uint64_t pcie_core_global(unsigned core) {
    return kPcieApb + 0x80000ULL * (core + 1);
}
constexpr std::uint64_t pcie_port_window(unsigned port_in_chip) {
    return pcie_core_global(port_in_chip / 8) + 0x4000 + (port_in_chip % 8) * 0x8000ULL;
}
constexpr std::uint64_t pcie_pcs(unsigned core) {
    return kPciePcs + 0x10000ULL * core;
}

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
// The board of arm-server's roads: per chip, root port 0 x8 on SerDes macro 5 and port 4 x8 on
// macro 6, trained by firmware (Gen4 capable, x8 credits).
const PcieBoard &port_reset_road_pcie_board();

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

    // Diagnostics of a port (port in chip):
    // - LTSSM tracer: a 64-entry ring filled as the LTSSM moves. MAC 0x88 gives the next write
    //   address (5:0) and the roll-back flag (6); writing the read address (MAC 0x2F8) loads the
    //   entry into MAC 0x84 (low) and 0x2A0 (high), and data-ready (MAC 0x2A4 bit 0) rises two
    //   reads later; recapture (MAC 0x50 bit 0, self-clearing) empties the ring.
    // - MAC loopback: enter-loopback (MAC 0x4 bit 0) with the port's first lane in the core's
    //   loopback lane mask (core-global 0x14) reaches LTSSM state 0x39 and check state 2 (MAC 0x4
    //   9:8) 2 ms later; leaving it restores the state from before.
    // - Idle status: the order-idle field (7) and the IOB TX slave bit (1) read busy (0) while
    //   traffic is pending.
    // - AER insertion: a bit written to TL 0x2A4 (0x2A8) raises the same bit of the root port's
    //   uncorrectable (correctable) AER status, write-1-to-clear.
    // - TL clock gates: subsystem control 0x3C8/0x3CC (lanes of cores 0 and 1) and 0x3D0/0x3D4
    //   (core 2) open and close lanes; both registers of a pair read the gate (1 = open).
    void move_ltssm(unsigned port, unsigned state);        // sets MAC 0x60 29:24 and traces the move
    void trace_ltssm(unsigned port, std::uint64_t entry);  // one tracer entry, as the MAC writes it
    void set_traffic_pending(unsigned port, bool pending);
    std::uint32_t tl_clock_gate(unsigned core) const;
    // Link training: a port's link trains (the tracer records detect, polling and configuration,
    // then MAC 0x60 shows L0, link up, the board's speed and width) 1 ms after the last of these
    // holds: the port enabled (core-global 0x4) and valid (global 0x48), its soft reset and its
    // PCS lanes' resets released, its lanes' TL clock open, an endpoint attached and its SerDes
    // lanes powered; the link drops when any of them goes. Board ports start trained with an
    // endpoint attached; without a probe the lanes count as powered. A trained link shows a
    // detected receiver on each of its lanes (MAC 0x24C bits 15:0, from lane 0 of the port); a
    // dropped one none. A lane-power probe's owner calls lanes_power_changed() when the answer
    // may have changed.
    void attach_endpoint(unsigned port, bool attached);
    void set_lanes_powered(std::function<bool(unsigned port)> probe);
    bool link_up(unsigned port) const;
    void lanes_power_changed() { evaluate_links(); }
    // Lanes of a port by its link-mode strap (1 x2, 2 x4, 3 x8, 4 x16; others x1).
    unsigned strap_lanes(unsigned port) const;
    // Fault hooks: data-ready never rises; loopback is never reached.
    void fault_trace_never_ready(unsigned port, bool on);
    void fault_loopback_never(unsigned port, bool on);

  private:
    class Window;
    void set_reset(std::uint64_t offset, std::uint32_t value);
    void restore(std::uint64_t offset, std::uint64_t size);
    void drop_link(unsigned port_in_chip);
    void on_port_reset(unsigned core, std::uint32_t wrote);
    void on_lane_reset(unsigned core, std::uint32_t wrote);
    void init_dfx();
    void on_trace_raddr(unsigned port, std::uint32_t wrote);
    void on_trace_recap(unsigned port, std::uint32_t wrote);
    void on_enter_loopback(unsigned port, std::uint32_t wrote);
    void on_tl_clock(std::uint64_t open_reg, bool open, std::uint32_t wrote);
    void init_links(const PcieBoard &board);
    // MAC 0x24C bits 15:0 of a link of this width: the lanes that saw a receiver.
    static std::uint32_t receivers_detected(unsigned width);
    bool link_ready(unsigned port);
    void evaluate_link(unsigned port);
    void evaluate_links(int core = -1);  // every port, or those of one core

    hwbus::Bus &bus_;
    unsigned chip_;
    std::uint32_t valid_ = 0;
    std::unique_ptr<RegisterFile> regs_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> resets_;  // sorted by offset once built
    // Soft-reset bits as last written per core (the hooks run under the register file's order).
    std::uint32_t held_port_reset_[3] = {};
    std::uint32_t held_lane_reset_[3] = {};
    struct PortDfx;
    std::shared_ptr<PortDfx[]> dfx_;            // shared: its deleter is made where PortDfx is complete
    std::shared_ptr<std::atomic<bool>> alive_;  // scheduled model events check it
    struct Links;
    std::shared_ptr<Links> links_;
};

}  // namespace sim

#endif
