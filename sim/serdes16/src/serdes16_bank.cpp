#include "sim/serdes16_bank.h"

namespace sim {

namespace {

// Configuration-window words of the 16G-class pins: bit 0 for PWRDB and GRSTB, bit n for lane n.
constexpr std::uint64_t kPwrdbPin = 0x2A14;
constexpr std::uint64_t kGrstbPin = 0x2A18;
constexpr std::uint64_t kLrstbPins = 0x2A20;
// Lanes of macros 4 to 10.
constexpr unsigned kLaneCount[kSerdes16Macros] = {4, 8, 8, 4, 8, 4, 4};

}  // namespace

Serdes16Bank::Serdes16Bank(ArmSoc &soc) : soc_(soc) {
    for (unsigned c = 0; c < soc.chips(); ++c) {
        for (unsigned i = 0; i < kSerdes16Macros; ++i) {
            const unsigned m = kSerdes16First + i;
            RegisterFile &plain = soc.serdes(c, m);
            RegisterFile &cfg = soc.cfg(c, m);
            auto model = std::make_unique<Serdes16Macro>(plain.name(), kLaneCount[i]);
            model->set_pwrdb_pin(cfg.peek(kPwrdbPin) & 1u);
            model->set_grstb_pin(cfg.peek(kGrstbPin) & 1u);
            model->set_lrstb_pins(cfg.peek(kLrstbPins));
            Serdes16Macro *p = model.get();
            cfg.on_write(kPwrdbPin, [p](std::uint32_t v) { p->set_pwrdb_pin(v & 1u); });
            cfg.on_write(kGrstbPin, [p](std::uint32_t v) { p->set_grstb_pin(v & 1u); });
            cfg.on_write(kLrstbPins, [p](std::uint32_t v) { p->set_lrstb_pins(v); });
            soc.bus().unmap(&plain);
            soc.bus().map(serdes_base(soc.version(), c, m), kSerdesWindow, p, plain.name());
            models_[c][i] = std::move(model);
        }
    }
}

Serdes16Bank::~Serdes16Bank() {
    for (unsigned c = 0; c < soc_.chips(); ++c) {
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
