/*
 * Builds one macro model per configuration window, feeds it the pin levels written there and swaps
 * it onto the bus in place of the plain register file. The destructor undoes this in the order
 * hooks, model, plain file, so the SoC has to outlive the bank.
 */
#include "sim/serdes30_bank.h"

#include <string>

namespace sim {

namespace {

// Configuration-window words of the 30G-class pins; bit 0 is the pin.
constexpr std::uint64_t kPwrdbPin = 0x2A18;
constexpr std::uint64_t kGrstbPin = 0x2A1C;
// The clock slice's digital version the SoC's register tables give the window (register 0x1000).
constexpr std::uint64_t kCsVersionOffset = 0x2000;
// Lanes of macros 0 to 3.
constexpr unsigned kLaneCount[kSerdes30Macros] = {8, 8, 8, 4};

}  // namespace

Serdes30Bank::Serdes30Bank(ArmSoc &soc) : soc_(soc) {
    for (unsigned c = 0; c < soc.chips(); ++c) {
        for (unsigned m = 0; m < kSerdes30Macros; ++m) {
            RegisterFile &plain = soc.serdes(c, m);
            RegisterFile &cfg = soc.cfg(c, m);
            auto model = std::make_unique<Serdes30Macro>(
                plain.name(), kLaneCount[m], static_cast<std::uint16_t>(plain.peek(kCsVersionOffset)));
            // The current pin levels are copied in first, because the hooks below only pass on
            // values written to the pin words.
            model->set_pwrdb_pin(cfg.peek(kPwrdbPin) & 1u);
            model->set_grstb_pin(cfg.peek(kGrstbPin) & 1u);
            // The hooks keep this raw pointer, which stays valid when the unique_ptr moves into
            // models_.
            Serdes30Macro *p = model.get();
            cfg.on_write(kPwrdbPin, [p](std::uint32_t v) { p->set_pwrdb_pin(v & 1u); });
            cfg.on_write(kGrstbPin, [p](std::uint32_t v) { p->set_grstb_pin(v & 1u); });
            soc.bus().unmap(&plain);
            soc.bus().map(serdes_base(soc.version(), c, m), kSerdesWindow, p, plain.name());
            models_[c][m] = std::move(model);
        }
    }
}

Serdes30Bank::~Serdes30Bank() {
    for (unsigned c = 0; c < soc_.chips(); ++c) {
        for (unsigned m = 0; m < kSerdes30Macros; ++m) {
            RegisterFile &plain = soc_.serdes(c, m);
            // The hooks must go before models_ is destroyed, which happens after this body, or a
            // pin write would reach a dead model.
            soc_.cfg(c, m).on_write(kPwrdbPin, nullptr);
            soc_.cfg(c, m).on_write(kGrstbPin, nullptr);
            soc_.bus().unmap(models_[c][m].get());
            soc_.bus().map(serdes_base(soc_.version(), c, m), kSerdesWindow, &plain, plain.name());
        }
    }
}

}  // namespace sim
