// The per-site line limiter of pcxagent on virtual time, for each window and count the module's
// sites use: N lines in a row, then silence until W jiffies have passed since the last printed one.
#include <gtest/gtest.h>

#include <vclock/clock.h>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

// Last: the kernel headers define macros (current) that host headers must not see.
#include "pciemgt_log.h"

namespace {

struct LimitRow {
    unsigned long window;
    int n;
};

// The sites of the management logging interface: shared memory, mapping, interrupt sources
// (DPC/presence/button, root-port AER, unknown) and the attention-indicator read.
constexpr LimitRow kRows[] = {{15000, 1}, {15000, 1}, {2250, 3}, {300000, 2}, {150000, 1}, {900000, 1}};

void advance_jiffies(unsigned long j) {
    vclock::Clock::instance().sleep_for(j * 4 * vclock::kMs);
}

TEST(PcxagentLimit, NLinesInARowThenOneWindowAfterTheLastPrinted) {
    sim::ArmSoc soc(sim::ChipVersion::Cs, 1);
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    for (const LimitRow &r : kRows) {
        PCIEMGT_LIMIT_S limit = {ATOMIC_INIT(r.n), 0};
        int printed = 0;
        for (int i = 0; i < r.n + 3; ++i) {
            printed += PCIEMGT_LimitAllows(&limit, r.window, r.n);
        }
        EXPECT_EQ(printed, r.n) << r.window;
        // Calls while silent do not move the window: it counts from the last printed line.
        advance_jiffies(r.window);
        EXPECT_FALSE(PCIEMGT_LimitAllows(&limit, r.window, r.n)) << r.window;
        advance_jiffies(1);
        EXPECT_TRUE(PCIEMGT_LimitAllows(&limit, r.window, r.n)) << r.window;
        // A fresh burst: n - 1 more lines, then silence.
        printed = 0;
        for (int i = 0; i < r.n + 2; ++i) {
            printed += PCIEMGT_LimitAllows(&limit, r.window, r.n);
        }
        EXPECT_EQ(printed, r.n - 1) << r.window;
    }
}

void limited_in_irq(void *arg) {
    auto *limit = static_cast<PCIEMGT_LIMIT_S *>(arg);
    (void)PCIEMGT_LimitAllows(limit, 2250, 3);
}

TEST(PcxagentLimit, MayRunInHardInterruptContext) {
    sim::ArmSoc soc(sim::ChipVersion::Cs, 1);
    hk::Kernel kernel(soc.bus(), PLATFORM_MODULE_DIR);
    PCIEMGT_LIMIT_S limit = {ATOMIC_INIT(3), 0};
    hk::run_in_irq(limited_in_irq, &limit);
    EXPECT_EQ(atomic_read(&limit.counter), 2);
}

}  // namespace
