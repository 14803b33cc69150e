/*
 * Swaps behavioural macro models in for the SoC's plain register files and answers whether a root
 * port's lanes have power. The constructor seeds each model from the pin words in its
 * configuration window, hooks later pin writes to it and maps it on the bus. Once
 * drive_pcie_lane_power is called for a chip, a lane power change in a macro notifies the PCIe
 * controller, which can ask back through pcie_lanes_powered. The destructor undoes all of this
 * through the SoC reference, so the SoC must outlive the bank.
 */
#include "sim/serdes16_bank.h"

namespace sim {

namespace {

// Configuration-window words of the 16G-class pins: bit 0 for PWRDB and GRSTB, bit n for lane n.
constexpr std::uint64_t kPwrdbPin = 0x2A14;
constexpr std::uint64_t kGrstbPin = 0x2A18;
constexpr std::uint64_t kLrstbPins = 0x2A20;
// Lanes of macros 4 to 10.
constexpr unsigned kLaneCount[kSerdes16Macros] = {4, 8, 8, 4, 8, 4, 4};

// The SerDes lanes behind a root port's position (p = port in chip, f = (p mod 8) x 2, n lanes):
// the macro and first lane of its first group, and the groups a wider port spills into.
struct LaneGroup {
    unsigned macro, start, lanes;
};
struct PortLanes {
    unsigned macro;
    int start_offset;    // start lane = f + start_offset
    unsigned first_max;  // lanes the first group takes before spilling
    LaneGroup spill[2];  // used when n > first_max; macro 0 ends
};
// Indexed by port in chip. The offset brings f back to a lane of the macro: port 13 has f = 10 and
// offset -8, so it starts at lane 2 of macro 7. Port 8 with 16 lanes takes macro 8 lanes 0 to 7,
// then lanes 0 to 3 of macros 7 and 10.
constexpr PortLanes kPortLanes[] = {
    {5, 0, 8, {{6, 0, 8}, {0, 0, 0}}},
    {5, 0, 8, {{6, 0, 8}, {0, 0, 0}}},
    {5, 0, 8, {{6, 0, 8}, {0, 0, 0}}},
    {5, 0, 8, {{6, 0, 8}, {0, 0, 0}}},
    {6, -8, 8, {}},
    {6, -8, 8, {}},
    {6, -8, 8, {}},
    {6, -8, 8, {}},
    {8, 0, 8, {{7, 0, 4}, {10, 0, 4}}},
    {8, 0, 8, {{7, 0, 4}, {10, 0, 4}}},
    {8, 0, 8, {{7, 0, 4}, {10, 0, 4}}},
    {8, 0, 8, {{7, 0, 4}, {10, 0, 4}}},
    {7, -8, 4, {{10, 0, 4}, {0, 0, 0}}},
    {7, -8, 4, {{10, 0, 4}, {0, 0, 0}}},
    {10, -12, 8, {}},
    {10, -12, 8, {}},
    {4, 0, 4, {{9, 0, 4}, {0, 0, 0}}},
    {4, 0, 4, {{9, 0, 4}, {0, 0, 0}}},
    {9, -4, 8, {}},
    {9, -4, 8, {}},
};
static_assert(sizeof(kPortLanes) / sizeof(kPortLanes[0]) == kPciePortsPerChip);

}  // namespace

Serdes16Bank::Serdes16Bank(ArmSoc &soc) : soc_(soc) {
    for (unsigned c = 0; c < soc.chips(); ++c) {
        for (unsigned i = 0; i < kSerdes16Macros; ++i) {
            const unsigned m = kSerdes16First + i;
            RegisterFile &plain = soc.serdes(c, m);
            RegisterFile &cfg = soc.cfg(c, m);
            auto model = std::make_unique<Serdes16Macro>(plain.name(), kLaneCount[i]);
            // The pins may have been written before the bank existed, so the model takes their
            // present levels first; the hooks only report later writes.
            model->set_pwrdb_pin(cfg.peek(kPwrdbPin) & 1u);
            model->set_grstb_pin(cfg.peek(kGrstbPin) & 1u);
            model->set_lrstb_pins(cfg.peek(kLrstbPins));
            // The hooks and the bus keep this raw pointer; moving the unique_ptr into models_ does
            // not move the model itself.
            Serdes16Macro *p = model.get();
            cfg.on_write(kPwrdbPin, [p](std::uint32_t v) { p->set_pwrdb_pin(v & 1u); });
            cfg.on_write(kGrstbPin, [p](std::uint32_t v) { p->set_grstb_pin(v & 1u); });
            cfg.on_write(kLrstbPins, [p](std::uint32_t v) { p->set_lrstb_pins(v); });
            // The plain file has to leave the window before the model is mapped at the same
            // addresses.
            soc.bus().unmap(&plain);
            soc.bus().map(serdes_base(soc.version(), c, m), kSerdesWindow, p, plain.name());
            models_[c][i] = std::move(model);
        }
    }
}

bool Serdes16Bank::pcie_lanes_powered(unsigned chip, unsigned port) {
    const PortLanes &pl = kPortLanes[port % kPciePortsPerChip];
    const unsigned n = soc_.pcie(chip).strap_lanes(port);
    const unsigned f = (port % 8) * 2;
    const auto covered = [&](unsigned m, unsigned start, unsigned lanes) {
        // Four lanes from lane 4 give the mask 0xF0, and all of its bits must be powered. No lanes
        // give an empty mask, which counts as covered.
        const std::uint32_t want = ((1u << lanes) - 1) << start;
        return (macro(chip, m).powered_lanes() & want) == want;
    };
    // Added as signed numbers because the offset can be negative.
    const unsigned start = static_cast<unsigned>(static_cast<int>(f) + pl.start_offset);
    if (n <= pl.first_max) {
        return covered(pl.macro, start, n);
    }
    bool all = covered(pl.macro, start, pl.first_max);
    for (const LaneGroup &g : pl.spill) {
        if (g.macro != 0) {
            all = all && covered(g.macro, g.start, g.lanes);
        }
    }
    return all;
}

void Serdes16Bank::drive_pcie_lane_power(unsigned chip) {
    PcieController &pcie = soc_.pcie(chip);
    for (auto &m : models_.at(chip)) {
        // Runs outside the macro's lock, so a link evaluation may call powered_lanes on the same
        // macro.
        m->on_lane_power([&pcie] { pcie.lanes_power_changed(); });
    }
    // Tells the destructor which chips have a link to undo.
    drives_pcie_.at(chip) = true;
    pcie.set_lanes_powered([this, chip](unsigned port) { return pcie_lanes_powered(chip, port); });
}

// The models are destroyed after this body, so every listener, pin hook and bus mapping that
// points at them must be gone by its end.
Serdes16Bank::~Serdes16Bank() {
    for (unsigned c = 0; c < soc_.chips(); ++c) {
        if (drives_pcie_[c]) {
            soc_.pcie(c).set_lanes_powered(nullptr);
            for (auto &m : models_[c]) {
                m->on_lane_power(nullptr);
            }
        }
        for (unsigned i = 0; i < kSerdes16Macros; ++i) {
            const unsigned m = kSerdes16First + i;
            RegisterFile &plain = soc_.serdes(c, m);
            soc_.cfg(c, m).on_write(kPwrdbPin, nullptr);
            soc_.cfg(c, m).on_write(kGrstbPin, nullptr);
            soc_.cfg(c, m).on_write(kLrstbPins, nullptr);
            soc_.bus().unmap(models_[c][i].get());
            soc_.bus().map(serdes_base(soc_.version(), c, m), kSerdesWindow, &plain, plain.name());
        }
    }
}

}  // namespace sim
