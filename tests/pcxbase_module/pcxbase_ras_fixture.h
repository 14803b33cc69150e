// The RAS unmask thread's state cleared before each test and the thread stopped after it, with the
// virtual time counted from the test's start.
#ifndef PCXBASE_RAS_FIXTURE_H
#define PCXBASE_RAS_FIXTURE_H

#include <cstdint>
#include <string>

#include "pcie_link_config.h"
#include "pcxbase_regs_fixture.h"
#include "vclock/clock.h"

namespace pcxbase_ras {

constexpr std::uint64_t kCore0 = sim::pcie_core_global(0);
constexpr std::uint64_t kNfeMask0 = kCore0 + pcxbase_reg::kCoreIntNfeMask0;
constexpr std::uint64_t kNfeMask1 = kCore0 + pcxbase_reg::kCoreIntNfeMask1;
constexpr std::uint64_t kApNfe = sim::kPcieApMg + pcxbase_reg::kApMgNfeEna;

}  // namespace pcxbase_ras

class PcxbaseRasFixture : public PcxbaseRecords {
  protected:
    explicit PcxbaseRasFixture(unsigned chips) : PcxbaseRecords(chips) {}
    void SetUp() override {
        PcxbaseRecords::SetUp();
        t0 = vclock::Clock::instance().now();
    }
    void TearDown() override {
        (void)pcie_ras_int_unmask_stop_init();
        PcxbaseRecords::TearDown();
    }
    void sleep_until_ms(long ms) { vclock::Clock::instance().sleep_until(t0 + ms * vclock::kMs); }
    static bool logged(const std::string &text) { return hk::log_text().find(text) != std::string::npos; }

    vclock::Nanos t0 = 0;
};

#endif
