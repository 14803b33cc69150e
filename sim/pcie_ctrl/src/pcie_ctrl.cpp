/*
 * Models one chip's root-complex controller as a single register file seen through several bus
 * windows. The constructor turns the board into reset values, installs the write hooks and maps
 * the windows last, so no bus access meets a half-built controller. Reset hooks compare each write
 * with the bits held before, restore the affected registers from resets_ and drop the link;
 * evaluate_links then checks what the write means for the core's ports. Destruction first disarms
 * scheduled events, then unmaps the windows.
 */
#include "sim/pcie_ctrl.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace sim {
namespace {

constexpr std::uint64_t kLinkInfo = kPcieMac + 0x60;     // bit 16 link up, 29:24 LTSSM, 11:8 speed, 5:0 width
constexpr std::uint64_t kDebugPipe8 = kPcieMac + 0x24C;  // 15:0 receiver detected, per lane of the port
constexpr std::uint32_t kLtssmL0 = 0x10;                 // ltssm_l0 in the state table
constexpr unsigned kLanesPerCore = 16;
constexpr std::uint64_t kLaneBlock = 0x80;

}  // namespace

// One bus window onto the controller's register space.
class PcieController::Window : public hwbus::Device {
  public:
    // The window adds its own start to each bus offset, so the register file works in controller
    // offsets: offset 0x10 of the NVMe window becomes 0x800010. It only borrows the register file,
    // which must outlive it.
    Window(RegisterFile &regs, std::uint64_t at) : regs_(regs), at_(at) {}
    std::uint64_t read(std::uint64_t offset, unsigned width) override {
        return regs_.read(at_ + offset, width);
    }
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override {
        regs_.write(at_ + offset, width, value);
    }
    bool accepts(std::uint64_t offset, unsigned width) const override {
        return regs_.accepts(at_ + offset, width);
    }

  private:
    RegisterFile &regs_;
    std::uint64_t at_;
};

PcieController::PcieController(hwbus::Bus &bus, unsigned chip, const PcieBoard &board)
    : bus_(bus),
      chip_(chip),
      regs_(std::make_unique<RegisterFile>("chip" + std::to_string(chip) + ".pcie", kPcieCtrlSpan)) {
    for (const PcieBoardPort &p : board.ports) {
        // Checked before the port number is used as a shift count or address. A throw here leaves
        // nothing on the bus, since mapping comes last.
        if (p.port >= kPciePortsPerChip) {
            throw std::invalid_argument("pcie board: port " + std::to_string(p.port));
        }
        valid_ |= 1u << p.port;
        std::uint64_t win = pcie_port_window(p.port);
        unsigned core = p.port / 8;
        // Link-mode strap of position k: the per-port field of bit 2k (0xB4 for positions 0-3,
        // 0xB8 for 4-7, one byte each).
        unsigned pos = p.port % 8;
        std::uint64_t strap = pcie_core_global(core) + (pos < 4 ? 0xB4 : 0xB8);
        unsigned shift = 8 * (pos % 4);
        // Ports of one core share strap registers, so each field is merged into what earlier ports
        // left. On the default board, port 12 puts code 2 at bit 0 of 0xB8 and port 14 puts code 2
        // at bit 16, giving 0x00020002.
        set_reset(strap, (regs_->peek(strap) & ~(7u << shift)) | ((p.link_mode & 7) << shift));
        // Firmware left each board port enabled as a root port (bit 2 x position of the core's
        // port-enable and mode-select fields).
        std::uint64_t core_base = pcie_core_global(core);
        set_reset(core_base + 0x4, regs_->peek(core_base + 0x4) | 1u << (2 * pos));
        set_reset(core_base + 0x80, regs_->peek(core_base + 0x80) | 1u << (2 * pos));
        set_reset(win + kPcieRp + 0x4C, (p.max_width & 0x3F) << 4 | (p.max_speed & 0xF));
        set_reset(win + kPcieRp + 0x70, p.max_speed & 0xF);
        // A x16 port of speed code 4 starts as 0x10010410: LTSSM 0x10, link up, speed 4, width
        // 0x10.
        set_reset(win + kLinkInfo,
                  1u << 16 | kLtssmL0 << 24 | (p.max_speed & 0xF) << 8 | (p.max_width & 0x3F));
        set_reset(win + kDebugPipe8, receivers_detected(p.max_width));
        // Each credit register carries the data credits in its upper half and the header credits
        // in its lower half, so ph 0x7F with pd 0x400 gives 0x0400007F.
        set_reset(win + kPcieTl + 0xB1C, p.credits[1] << 16 | p.credits[0]);
        set_reset(win + kPcieTl + 0xB20, p.credits[3] << 16 | p.credits[2]);
        set_reset(win + kPcieTl + 0xB24, p.credits[5] << 16 | p.credits[4]);
    }
    set_reset(kPcieGlobal + 0x48, valid_);
    for (unsigned core = 0; core < 3; ++core) {
        regs_->set_read_only(pcie_core_global(core) + 0xB4, 0xFFFFFFFF);
        regs_->set_read_only(pcie_core_global(core) + 0xB8, 0xFFFFFFFF);
        // The reset acts first, then the links are evaluated: a rising bit drops its port here,
        // while a falling bit lets evaluate_links start training again.
        regs_->on_write(pcie_core_global(core) + 0x0, [this, core](std::uint32_t w) {
            on_port_reset(core, w);
            evaluate_links(static_cast<int>(core));
        });
        regs_->on_write(pcie_core_global(core) + 0xBC, [this, core](std::uint32_t w) {
            on_lane_reset(core, w);
            evaluate_links(static_cast<int>(core));
        });
        for (unsigned lane = 0; lane < kLanesPerCore; ++lane) {
            std::uint64_t lb = pcie_pcs(core) + 0x1000 + lane * kLaneBlock;
            regs_->set_write_1_to_clear(lb + 0x1C, 0xFFFFFFFF);
            regs_->set_write_1_to_clear(lb + 0x4C, 0xFFFFFFFF);
        }
    }
    for (unsigned p = 0; p < kPciePortsPerChip; ++p) {
        std::uint64_t win = pcie_port_window(p);
        regs_->set_write_1_to_clear(win + kPcieRp + 0x104, 0xFFFFFFFF);  // AER uncorrectable status
        regs_->set_write_1_to_clear(win + kPcieRp + 0x110, 0xFFFFFFFF);  // AER correctable status
        regs_->set_write_1_to_clear(win + kPcieDl + 0x50, 0xFF);         // LCRC error count
        regs_->set_write_1_to_clear(win + kPcieDl + 0x54, 0xFF);         // DCRC error count
        regs_->set_write_1_to_clear(win + kPcieMac + 0x54, 0xFFFFFFFF);  // MAC interrupt status
    }
    init_dfx();
    init_links(board);
    // set_reset appends in board order, but restore does a binary search, so the list has to be in
    // offset order before the first reset can arrive.
    std::sort(resets_.begin(), resets_.end());

    std::uint64_t base = pcie_chip_base(chip);
    const std::pair<std::uint64_t, std::uint64_t> windows[] = {
        {kPcieSubctrl, 0x1000}, {kPcieApb, 0x200000}, {kPcieNvme, 0x200000}, {kPcieVirtio, 0x200000}};
    for (const auto &[at, size] : windows) {
        // The bus keeps the raw pointer; holding each window by unique_ptr keeps its address fixed
        // when the vector grows.
        windows_.push_back(std::make_unique<Window>(*regs_, at));
        bus_.map(base + at, size, windows_.back().get(), regs_->name());
    }
}

PcieController::~PcieController() {
    *alive_ = false;
    // Unmapped while the register file still exists, because the windows refer to it.
    for (auto &w : windows_) {
        bus_.unmap(w.get());
    }
}

std::vector<hwbus::Access> PcieController::log() const {
    std::vector<hwbus::Access> out = regs_->log();
    for (hwbus::Access &a : out) {
        a.addr += pcie_chip_base(chip_);
    }
    return out;
}

void PcieController::set_reset(std::uint64_t offset, std::uint32_t value) {
    regs_->set_reset(offset, value);
    // A linear search, as the list is still unsorted during construction. Replacing a match keeps
    // one entry per offset, so a register built up over several ports, such as core 1's port
    // enables, ends with its final value.
    auto it =
        std::find_if(resets_.begin(), resets_.end(), [offset](const auto &r) { return r.first == offset; });
    if (it != resets_.end()) {
        it->second = value;
    } else {
        resets_.emplace_back(offset, value);
    }
}

// Back to reset values: registers the board set get theirs, every other one 0.
void PcieController::restore(std::uint64_t offset, std::uint64_t size) {
    for (std::uint64_t r = offset; r < offset + size; r += 4) {
        regs_->poke(r, 0);
    }
    // Values are unsigned, so the pair (offset, 0) sorts no later than any entry at offset, and
    // the search cannot skip a register at the very start of the range.
    for (auto it = std::lower_bound(resets_.begin(), resets_.end(), std::make_pair(offset, 0u));
         it != resets_.end() && it->first < offset + size; ++it) {
        regs_->poke(it->first, it->second);
    }
}

void PcieController::drop_link(unsigned port_in_chip) {
    // Clears LTSSM state, speed and width together with the link-up bit. The receiver bits below
    // go too, but the upper half of that register is kept.
    regs_->poke(pcie_port_window(port_in_chip) + kLinkInfo, 0);
    std::uint64_t pipe8 = pcie_port_window(port_in_chip) + kDebugPipe8;
    regs_->poke(pipe8, regs_->peek(pipe8) & ~0xFFFFu);
}

std::uint32_t PcieController::receivers_detected(unsigned width) {
    // Width 8 gives 0xFF. Widths of 16 and more are capped at the 16 bits of the field, which also
    // keeps the shift count in range.
    return width >= 16 ? 0xFFFFu : (1u << width) - 1;
}

// A soft reset acts as its bit rises: rewriting a bit that is already held changes nothing.
void PcieController::on_port_reset(unsigned core, std::uint32_t wrote) {
    // With 0x1 held, writing 0x11 leaves only 0x10 rising, so position 2 is reset and position 0
    // is left alone. Storing the whole value lets a released bit rise again later.
    std::uint32_t rising = wrote & ~held_port_reset_[core];
    held_port_reset_[core] = wrote;
    // Core 2 has four ports, 16 to 19.
    unsigned ports = core < 2 ? 8 : 4;
    for (unsigned pos = 0; pos < ports; ++pos) {
        if ((rising >> (2 * pos) & 1) != 0) {
            unsigned port = core * 8 + pos;
            restore(pcie_port_window(port), 0x4000);
            // Must follow restore, which puts back a board port's reset values and with them a
            // link shown as up.
            drop_link(port);
        }
    }
}

void PcieController::on_lane_reset(unsigned core, std::uint32_t wrote) {
    std::uint32_t rising = wrote & ~held_lane_reset_[core];
    held_lane_reset_[core] = wrote;
    for (unsigned lane = 0; lane < kLanesPerCore; ++lane) {
        if ((rising >> lane & 1) != 0) {
            restore(pcie_pcs(core) + 0x1000 + lane * kLaneBlock, kLaneBlock);
            // Positions start two lanes apart, so lane 5 of core 0 maps to port 2. A wider port
            // that covers the lane is caught by evaluate_links afterwards, as link_ready tests all
            // of a port's lanes.
            unsigned port = core * 8 + lane / 2;
            // Lanes 8 to 15 of core 2 would give ports 20 to 23, which do not exist.
            if (port < kPciePortsPerChip) {
                drop_link(port);
            }
        }
    }
}

}  // namespace sim
