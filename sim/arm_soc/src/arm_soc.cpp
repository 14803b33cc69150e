#include "sim/arm_soc.h"

#include <string>

namespace sim {

std::uint64_t chip_stride(ChipVersion v)
{
    return v == ChipVersion::Es ? 0x400000000000ULL : 0x200000000000ULL;
}

std::uint64_t serdes_base(ChipVersion v, unsigned chip, unsigned macro)
{
    std::uint64_t base = macro < 4 ? 0x100200000ULL + macro * kSerdesWindow : 0x148400000ULL + (macro - 4) * kSerdesWindow;
    return chip * chip_stride(v) + base;
}

std::uint64_t cfg_base(ChipVersion v, unsigned chip, unsigned macro)
{
    return chip * chip_stride(v) + 0x200200000ULL + macro * kCfgWindow;
}

ArmSoc::ArmSoc(ChipVersion v) : version_(v)
{
    for (unsigned c = 0; c < kChips; ++c) {
        for (unsigned m = 0; m < kMacros; ++m) {
            std::string tag = "chip" + std::to_string(c) + ".macro" + std::to_string(m);
            serdes_[c][m] = std::make_unique<RegisterFile>(tag + ".serdes", kSerdesWindow);
            cfg_[c][m] = std::make_unique<RegisterFile>(tag + ".cfg", kCfgWindow);
            apply_macro_reset_values(*serdes_[c][m], *cfg_[c][m], m, v);
            bus_.map(serdes_base(v, c, m), kSerdesWindow, serdes_[c][m].get(), serdes_[c][m]->name());
            bus_.map(cfg_base(v, c, m), kCfgWindow, cfg_[c][m].get(), cfg_[c][m]->name());
        }
    }
    id0_ = std::make_unique<RegisterFile>("chip-id0", 0x2000);
    id1_ = std::make_unique<RegisterFile>("chip-id1", 0x1000);
    // ES parts carry 0x20 in the byte at offset 8; CS parts another revision code.
    id0_->set_reset(0x8, v == ChipVersion::Es ? 0x20 : 0x30);
    id1_->set_reset(0x224, v == ChipVersion::CsLite ? (4u << 12) : (1u << 12));
    id0_->set_read_only(0x8, 0xffffffff);
    id1_->set_read_only(0x224, 0xffffffff);
    bus_.map(kIdBlock0, 0x2000, id0_.get(), "chip-id0");
    bus_.map(kIdBlock1, 0x1000, id1_.get(), "chip-id1");
}

ArmSoc::~ArmSoc() = default;

}  // namespace sim
