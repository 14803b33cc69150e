// Link training of a root port: the link comes up once everything it needs is there and goes as
// soon as one of them goes. Re-evaluated on each write that can change one of the conditions.
#include <mutex>

#include "sim/pcie_ctrl.h"
#include "vclock/clock.h"

namespace sim {
namespace {

constexpr std::uint64_t kLinkInfo = kPcieMac + 0x60;
constexpr std::uint64_t kDebugPipe8 = kPcieMac + 0x24C;
constexpr std::uint64_t kTlClkOpen01 = kPcieSubctrl + 0x3C8;
constexpr std::uint64_t kTlClkOpen2 = kPcieSubctrl + 0x3D0;
constexpr vclock::Nanos kTrainTime = 1000000;  // 1 ms from the last condition to L0
// Detect, polling and configuration on the way to L0, as the tracer records them.
constexpr unsigned kTrainStates[] = {0x02, 0x03, 0x06, 0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x10};

// Lanes of a link-mode strap code (1 x2, 2 x4, 3 x8, 4 x16; others x1).
constexpr unsigned kLanesOfCode[8] = {1, 2, 4, 8, 16, 1, 1, 1};

}  // namespace

// The mutex guards the port entries and the probe. It is not recursive, so callers release it
// before they call link_ready or evaluate_link.
struct PcieController::Links {
    std::mutex mutex;
    struct Port {
        bool attached = false;
        // True while a completion event is pending, so repeated evaluations queue no second one.
        bool training = false;
        unsigned speed = 0;
        unsigned width = 0;
    } ports[kPciePortsPerChip];
    std::function<bool(unsigned)> lanes_powered;
};

// Board ports already show a trained link through their reset values, so this only records the
// endpoint and the speed and width to train to. Ports outside the board start unattached with
// speed and width 0.
void PcieController::init_links(const PcieBoard &board) {
    links_ = std::make_shared<Links>();
    for (const PcieBoardPort &p : board.ports) {
        Links::Port &l = links_->ports[p.port];
        l.attached = true;
        l.speed = p.max_speed & 0xF;
        l.width = p.max_width & 0x3F;
    }
    for (unsigned core = 0; core < 3; ++core) {
        regs_->on_write(pcie_core_global(core) + 0x4, [this, core](std::uint32_t) { evaluate_links(core); });
    }
    regs_->on_write(kPcieGlobal + 0x48, [this](std::uint32_t) { evaluate_links(); });
}

void PcieController::attach_endpoint(unsigned port, bool attached) {
    {
        std::lock_guard<std::mutex> g(links_->mutex);
        links_->ports[port].attached = attached;
    }
    // Outside the lock above, because link_ready takes the same mutex.
    evaluate_link(port);
}

void PcieController::set_lanes_powered(std::function<bool(unsigned)> probe) {
    {
        std::lock_guard<std::mutex> g(links_->mutex);
        links_->lanes_powered = std::move(probe);
    }
    evaluate_links();
}

bool PcieController::link_up(unsigned port) const {
    return (regs_->peek(pcie_port_window(port) + kLinkInfo) >> 16 & 1) != 0;
}

bool PcieController::link_ready(unsigned port) {
    unsigned pos = port % 8;
    std::uint64_t cg = pcie_core_global(port / 8);
    // Enable and soft reset use bit 2 x position within the core, the valid bitmap one bit per
    // port of the chip: port 12 needs bit 8 set in 0x4, bit 8 clear in 0x0 and bit 12 set in the
    // bitmap.
    if ((regs_->peek(cg + 0x4) >> (2 * pos) & 1) == 0 || (regs_->peek(kPcieGlobal + 0x48) >> port & 1) == 0 ||
        (regs_->peek(cg + 0x0) >> (2 * pos) & 1) != 0) {
        return false;
    }
    // One bit per lane, moved to the port's first lane: port 12 as x4 gives 0xF, tested as 0xF00
    // in the lane resets. A single held lane is enough to refuse the link.
    std::uint64_t lanes = (1ULL << strap_lanes(port)) - 1;
    if ((regs_->peek(cg + 0xBC) & (lanes << (2 * pos))) != 0) {
        return false;
    }
    // The first register covers ports 0 to 15 at two bits a port, so port 12 starts at bit 24;
    // core 2 starts again at bit 0 of its own register. Every lane of the port must be open.
    std::uint64_t gate =
        port < 16 ? regs_->peek(kTlClkOpen01) >> (2 * port) : regs_->peek(kTlClkOpen2) >> (2 * (port - 16));
    if ((gate & lanes) != lanes) {
        return false;
    }
    std::function<bool(unsigned)> powered;
    {
        std::lock_guard<std::mutex> g(links_->mutex);
        if (!links_->ports[port].attached) {
            return false;
        }
        // Copied here and called after the lock is gone, so a probe that comes back into the link
        // functions does not deadlock.
        powered = links_->lanes_powered;
    }
    return !powered || powered(port);
}

unsigned PcieController::strap_lanes(unsigned port) const {
    unsigned pos = port % 8;
    std::uint64_t cg = pcie_core_global(port / 8);
    // Port 14 is position 6, so its code sits in bits 18:16 of 0xB8; code 2 gives 4 lanes. The
    // mask keeps the index inside the eight entries.
    return kLanesOfCode[regs_->peek(cg + (pos < 4 ? 0xB4 : 0xB8)) >> (8 * (pos % 4)) & 7];
}

void PcieController::evaluate_link(unsigned port) {
    bool ready = link_ready(port);
    // A missing condition takes the link down at once, whereas coming up waits for the scheduled
    // event.
    if (!ready) {
        if (link_up(port)) {
            drop_link(port);
        }
        return;
    }
    if (link_up(port)) {
        return;
    }
    {
        std::lock_guard<std::mutex> g(links_->mutex);
        if (links_->ports[port].training) {
            return;
        }
        links_->ports[port].training = true;
    }
    // The event holds its own reference to the flag, so it can still test it after the controller
    // is gone and return before touching any member.
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    vclock::Clock::instance().after(kTrainTime, [this, alive, port] {
        if (!alive->load()) {
            return;
        }
        Links::Port l;
        {
            std::lock_guard<std::mutex> g(links_->mutex);
            // Cleared before the recheck, so a port that fails it can be scheduled again by a
            // later evaluation.
            links_->ports[port].training = false;
            l = links_->ports[port];
        }
        // Conditions may have changed during the wait, so they are tested again before anything is
        // shown.
        if (!link_ready(port) || link_up(port)) {
            return;
        }
        std::uint64_t info = pcie_port_window(port) + kLinkInfo;
        // Speed and width go in first (0x408 for speed 4, x8) and the link-up bit last, so a
        // reader that sees link up also finds the final LTSSM state, speed, width and receivers.
        regs_->update(info, 0xFu << 8 | 0x3Fu, l.speed << 8 | l.width);
        for (unsigned s : kTrainStates) {
            move_ltssm(port, s);
        }
        regs_->update(pcie_port_window(port) + kDebugPipe8, 0xFFFFu, receivers_detected(l.width));
        regs_->update(info, 0, 1u << 16);
    });
}

void PcieController::evaluate_links(int core) {
    for (unsigned p = 0; p < kPciePortsPerChip; ++p) {
        // With core 2 this picks ports 16 to 19; a negative core picks every port.
        if (core < 0 || p / 8 == static_cast<unsigned>(core)) {
            evaluate_link(p);
        }
    }
}

}  // namespace sim
