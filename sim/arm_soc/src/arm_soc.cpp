/*
 * Builds a simulated SoC from register windows and places them on one bus. The address functions
 * turn a chip version, chip and macro number into a bus address. The constructor uses them to map
 * the windows of the present chips, then adds two identification blocks shared by the whole SoC.
 * The SoC owns the windows through unique_ptr while the bus receives raw pointers, so a window
 * must not be replaced once mapped.
 */
#include "sim/arm_soc.h"

#include <stdexcept>
#include <string>

namespace sim {

std::uint64_t chip_stride(ChipVersion v) {
    return v == ChipVersion::Es ? 0x400000000000ULL : 0x200000000000ULL;
}

// Macros 0 to 3 lie in one address range and the rest in another, so the index restarts at macro
// 4. Macro 5 of chip 1 on an ES part is at 0x400000000000 + 0x148400000 + one window.
std::uint64_t serdes_base(ChipVersion v, unsigned chip, unsigned macro) {
    std::uint64_t base =
        macro < 4 ? 0x100200000ULL + macro * kSerdesWindow : 0x148400000ULL + (macro - 4) * kSerdesWindow;
    return chip * chip_stride(v) + base;
}

std::uint64_t cfg_base(ChipVersion v, unsigned chip, unsigned macro) {
    return chip * chip_stride(v) + 0x200200000ULL + macro * kCfgWindow;
}

std::uint64_t misc_base(ChipVersion v, unsigned chip) {
    return chip * chip_stride(v) + kSocMiscBase;
}

ArmSoc::ArmSoc(ChipVersion v, unsigned chips, const PcieBoard &pcie_board) : version_(v), chips_(chips) {
    if (chips == 0 || chips > kChips) {
        throw std::invalid_argument("arm-soc: " + std::to_string(chips) + " chips (1 to " +
                                    std::to_string(kChips) + ")");
    }
    for (unsigned c = 0; c < chips; ++c) {
        Chip &chip = chip_[c];
        std::string tag = "chip" + std::to_string(c);
        for (unsigned m = 0; m < kMacros; ++m) {
            std::string macro = tag + ".macro" + std::to_string(m);
            chip.serdes[m] = std::make_unique<RegisterFile>(macro + ".serdes", kSerdesWindow);
            chip.cfg[m] = std::make_unique<RegisterFile>(macro + ".cfg", kCfgWindow);
            apply_macro_reset_values(*chip.serdes[m], *chip.cfg[m], m, v);
            bus_.map(serdes_base(v, c, m), kSerdesWindow, chip.serdes[m].get(), chip.serdes[m]->name());
            bus_.map(cfg_base(v, c, m), kCfgWindow, chip.cfg[m].get(), chip.cfg[m]->name());
        }
        chip.misc = std::make_unique<RegisterFile>(tag + ".soc-misc", kSocMiscSize);
        bus_.map(misc_base(v, c), kSocMiscSize, chip.misc.get(), chip.misc->name());
        chip.pcie = std::make_unique<PcieController>(bus_, c, pcie_board);
    }
    id0_ = std::make_unique<RegisterFile>("chip-id0", 0x2000);
    id1_ = std::make_unique<RegisterFile>("chip-id1", 0x1000);
    // ES parts carry 0x20 in the byte at offset 8; CS parts another revision code.
    id0_->set_reset(0x8, v == ChipVersion::Es ? 0x20 : 0x30);
    // The field sits in bits 15:12, so CsLite reads 0x4000 and the other versions, ES included,
    // read 0x1000.
    id1_->set_reset(0x224, v == ChipVersion::CsLite ? (4u << 12) : (1u << 12));
    id0_->set_read_only(0x8, 0xffffffff);
    id1_->set_read_only(0x224, 0xffffffff);
    bus_.map(kIdBlock0, 0x2000, id0_.get(), "chip-id0");
    bus_.map(kIdBlock1, 0x1000, id1_.get(), "chip-id1");
}

ArmSoc::~ArmSoc() = default;

void ArmSoc::clear_logs() {
    // Stops at chips_, because the constructor creates windows for those chips only.
    for (unsigned c = 0; c < chips_; ++c) {
        Chip &chip = chip_[c];
        for (unsigned m = 0; m < kMacros; ++m) {
            chip.serdes[m]->clear_log();
            chip.cfg[m]->clear_log();
        }
        chip.misc->clear_log();
        chip.pcie->clear_log();
    }
    id0_->clear_log();
    id1_->clear_log();
}

// Bounds the index by the chips built, not by kChips: with one chip, present(1) throws.
ArmSoc::Chip &ArmSoc::present(unsigned chip) {
    if (chip >= chips_) {
        throw std::out_of_range("arm-soc: chip " + std::to_string(chip) + " of " + std::to_string(chips_));
    }
    return chip_[chip];
}

}  // namespace sim
