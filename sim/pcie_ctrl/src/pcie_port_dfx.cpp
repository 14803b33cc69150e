// The diagnostic side of a root port: LTSSM tracer ring, MAC loopback, idle status, AER error
// insertion and the TL clock gates.
#include <array>
#include <mutex>

#include "sim/pcie_ctrl.h"
#include "vclock/clock.h"

namespace sim {
namespace {

// A power of two, so on_trace_raddr can mask a read address with kTraceEntries - 1 instead of
// checking its range.
constexpr unsigned kTraceEntries = 64;
constexpr std::uint64_t kMacLoopback = kPcieMac + 0x4;     // 0 enter loopback, 9:8 check state
constexpr std::uint64_t kMacTracerCtrl = kPcieMac + 0x50;  // 0 recapture, 1 capture mode
constexpr std::uint64_t kMacLinkInfo = kPcieMac + 0x60;    // 29:24 LTSSM state
constexpr std::uint64_t kMacTraceLow = kPcieMac + 0x84;
constexpr std::uint64_t kMacTraceWaddr = kPcieMac + 0x88;  // 5:0 next write, 6 rolled back
constexpr std::uint64_t kMacTraceHigh = kPcieMac + 0x2A0;
constexpr std::uint64_t kMacTraceReady = kPcieMac + 0x2A4;
constexpr std::uint64_t kMacTraceRaddr = kPcieMac + 0x2F8;
constexpr std::uint64_t kTlAerInsertUncor = kPcieTl + 0x2A4;
constexpr std::uint64_t kTlAerInsertCor = kPcieTl + 0x2A8;
constexpr std::uint64_t kRpAerUncorStatus = kPcieRp + 0x104;
constexpr std::uint64_t kRpAerCorStatus = kPcieRp + 0x110;
// Each register serves eight ports, four bits apiece with the low three in use: port 11 is in the
// second register at bits 14:12.
constexpr std::uint64_t kOdrIdle[3] = {kPcieApIobRxOdr + 0x1A0, kPcieApIobRxOdr + 0x5A0,
                                       kPcieApIobRxOdr + 0x9A0};
constexpr std::uint64_t kIobTxSlvStatus = kPcieApIobTx + 0x220C;
constexpr std::uint64_t kTlClkOpen01 = kPcieSubctrl + 0x3C8;
constexpr std::uint64_t kTlClkClose01 = kPcieSubctrl + 0x3CC;
constexpr std::uint64_t kTlClkOpen2 = kPcieSubctrl + 0x3D0;
constexpr std::uint64_t kTlClkClose2 = kPcieSubctrl + 0x3D4;
constexpr unsigned kLtssmLoopbackActive = 0x39;
constexpr vclock::Nanos kLoopbackDelay = 2000000;  // 2 ms

}  // namespace

// One per port. Everything below the mutex is read and written under it. The mutex is not
// recursive, so it must be released before a call to trace_ltssm or move_ltssm, which lock it
// again.
struct PcieController::PortDfx {
    std::mutex mutex;  // the ring; written by bus hooks and the test face
    std::array<std::uint64_t, kTraceEntries> ring{};
    unsigned waddr = 0;
    // Set when the 64th entry since the last recapture is stored; from then on the oldest entry is
    // at waddr, not at slot 0.
    bool rolled = false;
    bool never_ready = false;
    bool loopback_never = false;
    bool in_loopback = false;
    // LTSSM state saved when loopback is accepted; leaving puts it back.
    unsigned before_loopback = 0;
};

// The alive flag and the per-port state are created before the hooks are registered, because the
// hooks index dfx_. Out of reset every port reads idle and every clock gate open.
void PcieController::init_dfx() {
    alive_ = std::make_shared<std::atomic<bool>>(true);
    dfx_ = std::shared_ptr<PortDfx[]>(new PortDfx[kPciePortsPerChip]);
    set_reset(kOdrIdle[0], 0x77777777);
    set_reset(kOdrIdle[1], 0x77777777);
    set_reset(kOdrIdle[2], 0x7777);
    set_reset(kIobTxSlvStatus, (1u << kPciePortsPerChip) - 1);
    set_reset(kTlClkOpen01, 0xFFFFFFFF);
    set_reset(kTlClkClose01, 0xFFFFFFFF);
    set_reset(kTlClkOpen2, 0xFFFF);
    set_reset(kTlClkClose2, 0xFFFF);
    // Trigger register first, then the open register of its pair and whether the write opens
    // gates. The pair is keyed by its open register because on_tl_clock finds the close register
    // from it.
    const std::pair<std::uint64_t, std::pair<std::uint64_t, bool>> gates[] = {
        {kTlClkOpen01, {kTlClkOpen01, true}},
        {kTlClkClose01, {kTlClkOpen01, false}},
        {kTlClkOpen2, {kTlClkOpen2, true}},
        {kTlClkClose2, {kTlClkOpen2, false}}};
    for (const auto &gate : gates) {
        // The hook captures this copy by value; the gates table is gone once init_dfx returns.
        const std::pair<std::uint64_t, bool> what = gate.second;
        regs_->on_write(gate.first, [this, what](std::uint32_t w) {
            on_tl_clock(what.first, what.second, w);
            evaluate_links();
        });
    }
    for (unsigned p = 0; p < kPciePortsPerChip; ++p) {
        std::uint64_t win = pcie_port_window(p);
        regs_->set_read_only(win + kMacTraceWaddr, 0xFFFFFFFF);
        regs_->set_self_clearing(win + kMacTracerCtrl, 1);
        regs_->on_write(win + kMacTraceRaddr, [this, p](std::uint32_t w) { on_trace_raddr(p, w); });
        regs_->on_write(win + kMacTracerCtrl, [this, p](std::uint32_t w) { on_trace_recap(p, w); });
        regs_->on_write(win + kMacLoopback, [this, p](std::uint32_t w) { on_enter_loopback(p, w); });
        // Inserted bits are ORed into the status register with nothing cleared, so successive
        // insertions accumulate.
        regs_->on_write(win + kTlAerInsertUncor,
                        [this, win](std::uint32_t w) { regs_->update(win + kRpAerUncorStatus, 0, w); });
        regs_->on_write(win + kTlAerInsertCor,
                        [this, win](std::uint32_t w) { regs_->update(win + kRpAerCorStatus, 0, w); });
    }
}

// Stores one entry and publishes the write pointer while still holding the lock, so the register
// matches the ring. The 64th entry goes to slot 63 and the register becomes 0x40 (pointer 0,
// rolled back); the 65th makes it 0x41.
void PcieController::trace_ltssm(unsigned port, std::uint64_t entry) {
    PortDfx &d = dfx_[port];
    std::lock_guard<std::mutex> g(d.mutex);
    d.ring[d.waddr] = entry;
    d.waddr = (d.waddr + 1) % kTraceEntries;
    d.rolled = d.rolled || d.waddr == 0;
    regs_->poke(pcie_port_window(port) + kMacTraceWaddr, d.waddr | (d.rolled ? 1u << 6 : 0u));
}

void PcieController::move_ltssm(unsigned port, unsigned state) {
    std::uint64_t info = pcie_port_window(port) + kMacLinkInfo;
    regs_->update(info, 0x3Fu << 24, (state & 0x3F) << 24);
    // The entry carries the state and the rate the link runs at (speed code - 1).
    std::uint32_t speed = (regs_->peek(info) >> 8) & 0xF;
    // State 0x39 at speed code 3 is stored as 0x39 | 2 << 10 = 0x839. Speed code 0 is stored as
    // rate 0, the same as code 1, so the subtraction cannot wrap.
    trace_ltssm(port, (state & 0x3F) | (static_cast<std::uint64_t>(speed != 0 ? speed - 1 : 0) & 3) << 10);
}

// Serves one ring entry per read address: copies it under the lock, loads both data halves, then
// drops ready and arms it to come back after reads of the ready register. Address bits above 5:0
// are ignored, so 0x45 reads slot 5.
void PcieController::on_trace_raddr(unsigned port, std::uint32_t wrote) {
    PortDfx &d = dfx_[port];
    std::uint64_t win = pcie_port_window(port);
    std::uint64_t entry;
    bool never;
    {
        std::lock_guard<std::mutex> g(d.mutex);
        entry = d.ring[wrote & (kTraceEntries - 1)];
        never = d.never_ready;
    }
    regs_->poke(win + kMacTraceLow, static_cast<std::uint32_t>(entry));
    regs_->poke(win + kMacTraceHigh, static_cast<std::uint32_t>(entry >> 32));
    regs_->poke(win + kMacTraceReady, 0);
    // A new read address replaces any arrival still pending for the previous one.
    regs_->value_after_reads(win + kMacTraceReady, never ? ~0u : 2u, never ? 0u : 1u);
}

void PcieController::on_trace_recap(unsigned port, std::uint32_t wrote) {
    // A write that leaves bit 0 clear, such as one that only sets the capture mode, must not wipe
    // the ring.
    if ((wrote & 1) == 0) {
        return;
    }
    PortDfx &d = dfx_[port];
    std::lock_guard<std::mutex> g(d.mutex);
    d.ring.fill(0);
    d.waddr = 0;
    d.rolled = false;
    regs_->poke(pcie_port_window(port) + kMacTraceWaddr, 0);
}

// Entry is taken only from outside loopback and with the port's first-lane bit set in the core's
// global register: port 11 tests bit 6 of core 1. It completes kLoopbackDelay later, while leaving
// acts at once. Repeated writes of the same value change nothing, so before_loopback is never
// overwritten with the loopback state.
void PcieController::on_enter_loopback(unsigned port, std::uint32_t wrote) {
    PortDfx &d = dfx_[port];
    std::uint64_t win = pcie_port_window(port);
    unsigned first_lane = 2 * (port % 8);
    bool enter = (wrote & 1) != 0;
    bool masked = (regs_->peek(pcie_core_global(port / 8) + 0x14) >> first_lane & 1) != 0;
    // These carry the decision out of the locked block, since move_ltssm takes the same mutex
    // through trace_ltssm.
    unsigned restore = 0;
    bool leave = false;
    {
        std::lock_guard<std::mutex> g(d.mutex);
        if (enter && !d.in_loopback && masked && !d.loopback_never) {
            d.in_loopback = true;
            d.before_loopback = (regs_->peek(win + kMacLinkInfo) >> 24) & 0x3F;
        } else if (!enter && d.in_loopback) {
            d.in_loopback = false;
            restore = d.before_loopback;
            leave = true;
        } else {
            return;
        }
    }
    if (leave) {
        // Leaving before the delay has run takes this path too, and traces the saved state again
        // although the LTSSM never reached loopback.
        regs_->update(win + kMacLoopback, 3u << 8, 0);
        move_ltssm(port, restore);
        return;
    }
    // The callback holds its own reference to the flag, so it can test it before touching any
    // member even when the controller has gone in the meantime.
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    vclock::Clock::instance().after(kLoopbackDelay, [this, alive, port, win] {
        if (!alive->load()) {
            return;
        }
        {
            std::lock_guard<std::mutex> g(dfx_[port].mutex);
            // The port may have left loopback during the delay; completing now would undo the
            // restored state.
            if (!dfx_[port].in_loopback) {
                return;
            }
        }
        // The LTSSM moves before the check state reads 2, so software that polls 9:8 finds the
        // loopback state already in place.
        move_ltssm(port, kLtssmLoopbackActive);
        regs_->update(win + kMacLoopback, 3u << 8, 2u << 8);
    });
}

// Idle is shown as ones in both places, so pending traffic clears bits. Port 11 uses bits 14:12 of
// the second ODR register and bit 11 of the IOB TX status.
void PcieController::set_traffic_pending(unsigned port, bool pending) {
    unsigned pos = port % 8;
    regs_->update(kOdrIdle[port / 8], 7u << (4 * pos), pending ? 0 : 7u << (4 * pos));
    regs_->update(kIobTxSlvStatus, 1u << port, pending ? 0 : 1u << port);
}

// Both registers of a pair read back the resulting gate, whichever was written. With all gates
// open, writing 0xF to the close register leaves 0xFFFFFFF0 in both.
void PcieController::on_tl_clock(std::uint64_t open_reg, bool open, std::uint32_t wrote) {
    std::uint64_t close_reg = open_reg + 4;
    // The written register holds the mask now; the other one of the pair still holds the gate.
    std::uint32_t gate = regs_->peek(open ? close_reg : open_reg);
    gate = open ? (gate | wrote) : (gate & ~wrote);
    regs_->poke(open_reg, gate);
    regs_->poke(close_reg, gate);
}

// Cores 0 and 1 share a word and it is returned whole; picking out a core's bits is left to the
// caller.
std::uint32_t PcieController::tl_clock_gate(unsigned core) const {
    return regs_->peek(core < 2 ? kTlClkOpen01 : kTlClkOpen2);
}

// Looked at when a read address is written, so a ready already armed still arrives.
void PcieController::fault_trace_never_ready(unsigned port, bool on) {
    std::lock_guard<std::mutex> g(dfx_[port].mutex);
    dfx_[port].never_ready = on;
}

// Blocks new entries only: a loopback already accepted still completes, and leaving still works.
void PcieController::fault_loopback_never(unsigned port, bool on) {
    std::lock_guard<std::mutex> g(dfx_[port].mutex);
    dfx_[port].loopback_never = on;
}

}  // namespace sim
