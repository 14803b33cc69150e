// The interrupt handler of managed functions, run in hard-IRQ context on the root port's record:
// which sources it silences with which configuration writes, what it answers, and its log limits.
#include <vclock/clock.h>

#include <algorithm>
#include <ostream>

#include "pcxagent_record_fixture.h"

// Last: the kernel headers define macros (current) that host headers must not see.
#include "pcie_kacp_irq.h"

namespace {

using namespace pcxagent_test;  // record fixture, its registers and captured lines

struct ConfigWrite {
    std::uint64_t offset;
    unsigned width;
    std::uint64_t value;
    bool operator==(const ConfigWrite &) const = default;
};

void PrintTo(const ConfigWrite &w, std::ostream *os) {
    *os << std::hex << "{0x" << w.offset << "/" << w.width << " = 0x" << w.value << "}";
}

class PcxagentIrq : public pcxagent_test::RootPortRecord {
  protected:
    PcxagentIrq() {
        info.name = "rc_uio";
        info.irq = 77;
        info.priv = &rec;
        // Port enables as user space leaves them: presence and button interrupts, DPC trigger and
        // interrupt, root-port error interrupts, reporting on.
        port.poke(kSlotCtrl, 0x0009);
        port.poke(kDpcCtrlDword, 0x000B0000u);
        port.poke(kRootErrCmd, 0x7);
        port.poke(0x04, 0x0547);
        port.poke(kDevCtrl, 0x000F);
        port.clear_log();
        // The handler's log limiters live as long as the module: past the longest window, each
        // starts a fresh burst whatever an earlier case printed.
        advance_jiffies(kLongestWindow + 1);
    }

    irqreturn_t fire() {
        struct Call {
            uio_info *info;
            irqreturn_t ret;
        } call{&info, IRQ_NONE};
        hk::run_in_irq(
            [](void *p) {
                auto *c = static_cast<Call *>(p);
                c->ret = PCIE_CP_UioIrqhandler(static_cast<int>(c->info->irq), c->info);
            },
            &call);
        return call.ret;
    }

    // Configuration writes the handler made, as offsets into the port's configuration space.
    std::vector<ConfigWrite> writes() {
        std::vector<ConfigWrite> out;
        for (const hwbus::Access &a : port.log()) {
            if (a.is_write) {
                out.push_back({a.addr & 0xFFF, a.width, a.value});
            }
        }
        return out;
    }

    // Lines above debug level (the register operations log each write at debug level).
    static std::vector<CapturedLine> above_debug() {
        std::vector<CapturedLine> out;
        for (const CapturedLine &l : lines()) {
            if (l.first < 4) {
                out.push_back(l);
            }
        }
        return out;
    }

    static void advance_jiffies(unsigned long j) { vclock::Clock::instance().sleep_for(j * 4 * vclock::kMs); }

    static constexpr unsigned long kLongestWindow = 300000;  // jiffies: the AER lines' window
    uio_info info{};
};

TEST_F(PcxagentIrq, DpcAndPresenceChangeAreBothSilenced) {
    port.poke(kDpcStatus, 0x1);
    port.poke(kSlotCtrl, 0x00080009u);  // presence detect changed
    EXPECT_EQ(fire(), IRQ_HANDLED);
    EXPECT_EQ(writes(), (std::vector<ConfigWrite>{
                            {0x04, 2, 0x0447},               // SERR# off
                            {0x3E, 2, 0x0000},               // bridge SERR# off
                            {kDevCtrl, 2, 0x0000},           // reporting enables off
                            {kDpcCtrlDword + 2, 2, 0x0000},  // DPC trigger and interrupt off
                            {kSlotCtrl, 2, 0x0001},          // presence interrupt off
                        }));
    EXPECT_EQ(port.peek(kRootErrCmd), 0x7u);  // root-port interrupts untouched
    EXPECT_EQ(above_debug(), (std::vector<CapturedLine>{{3, "[Dev (0:0.0) gen dpc irq.]"},
                                                        {3, "[Dev (0:0.0) gen present change irq.]"}}));
}

TEST_F(PcxagentIrq, ButtonWithRootPortAerSilencesButtonAndRootErrorInterrupts) {
    port.poke(kSlotCtrl, 0x00010009u);  // attention button pressed
    port.poke(kRootErrStatus, 0x4);
    EXPECT_EQ(fire(), IRQ_HANDLED);
    EXPECT_EQ(lo(kSlotCtrl), 0x0008);
    EXPECT_EQ(port.peek(kRootErrCmd), 0x0u);
    EXPECT_EQ(lo(kDevCtrl), 0x0u);
    EXPECT_EQ(hi(kDpcCtrlDword), 0x000B);  // DPC did not fire: left on
    std::vector<CapturedLine> got = lines();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), (CapturedLine{3, "[Dev (0:0.0) btn press irq.]"}));
    EXPECT_NE(std::find(got.begin(), got.end(), CapturedLine{3, "[RC port (0:0.0)  aer irq.]"}), got.end());
}

TEST_F(PcxagentIrq, RootPortAerAloneIsHandled) {
    port.poke(kRootErrStatus, 0x1);
    EXPECT_EQ(fire(), IRQ_HANDLED);
    EXPECT_EQ(port.peek(kRootErrCmd), 0x0u);
    EXPECT_EQ(lo(kSlotCtrl), 0x0009);
}

TEST_F(PcxagentIrq, NothingSetIsNotOursAndLogsOncePerWindow) {
    advance_jiffies(150001);
    EXPECT_EQ(fire(), IRQ_NONE);
    EXPECT_EQ(fire(), IRQ_NONE);
    advance_jiffies(149999);
    EXPECT_EQ(fire(), IRQ_NONE);
    const CapturedLine line{2, "[Dev (0:0.0) not supported irq vec:77]"};
    EXPECT_EQ(lines(), (std::vector<CapturedLine>{line}));
    advance_jiffies(2);
    EXPECT_EQ(fire(), IRQ_NONE);
    EXPECT_EQ(lines(), (std::vector<CapturedLine>{line, line}));
    EXPECT_TRUE(writes().empty());
}

TEST_F(PcxagentIrq, AFailedDpcDisableIsNotReported) {
    port.poke(kDpcStatus, 0x1);
    port.poke(kSlotCtrl, 0x00080009u);
    // The three reporting writes go through, the DPC Control write is dropped.
    hk::ScopedFault fault(hk::FaultSite::PciWriteConfig, 4);
    EXPECT_EQ(fire(), IRQ_NONE);
    EXPECT_EQ(hi(kDpcCtrlDword), 0x000B);
    EXPECT_EQ(lo(kSlotCtrl), 0x0009);  // stopped before the presence source
    EXPECT_EQ(lines().back(), (CapturedLine{1, "[Dev (0:0.0) disable dpc interrupt failed.]"}));
}

TEST_F(PcxagentIrq, FiredSourcesStayOffAndTheLimiterNeverSkipsTheDisable) {
    for (int i = 0; i < 5; ++i) {
        port.poke(kSlotCtrl, 0x00080009u);
        EXPECT_EQ(fire(), IRQ_HANDLED);
        EXPECT_EQ(lo(kSlotCtrl), 0x0001) << i;
    }
    std::size_t printed = 0;
    for (const CapturedLine &l : lines()) {
        printed += l.second == "[Dev (0:0.0) gen present change irq.]" ? 1 : 0;
    }
    EXPECT_EQ(printed, 3u);
}

TEST_F(PcxagentIrq, NullPrivateIsNotOurs) {
    info.priv = nullptr;
    EXPECT_EQ(fire(), IRQ_NONE);
    EXPECT_TRUE(writes().empty());
}

// Each source's line through its own limiter: n lines in a burst, then silence until the window has
// passed since the last printed one. The source is raised again before every interrupt.
struct SourceLimit {
    const char *source;
    std::uint32_t status_reg;
    std::uint32_t status;
    CapturedLine line;
    unsigned long window;  // jiffies
    std::size_t n;
};

TEST_F(PcxagentIrq, EachSourceLineKeepsItsOwnWindowAndCount) {
    const SourceLimit rows[] = {
        {"dpc", kDpcStatus, 0x1, {3, "[Dev (0:0.0) gen dpc irq.]"}, 2250, 3},
        {"button", kSlotCtrl, 0x00010009u, {3, "[Dev (0:0.0) btn press irq.]"}, 2250, 3},
        {"root port aer", kRootErrStatus, 0x1, {3, "[RC port (0:0.0)  aer irq.]"}, 300000, 2},
    };
    for (const SourceLimit &r : rows) {
        auto fire_source = [&] {
            port.poke(kSlotCtrl, 0x0009);
            port.poke(kDpcCtrlDword, 0x000B0000u);
            port.poke(kRootErrCmd, 0x7);
            port.poke(kDevCtrl, 0x000F);
            port.poke(r.status_reg, r.status);
            EXPECT_EQ(fire(), IRQ_HANDLED) << r.source;
            port.poke(r.status_reg, r.status_reg == kSlotCtrl ? 0x0009u : 0u);
        };
        auto printed = [&] {
            std::vector<CapturedLine> got = lines();
            return static_cast<std::size_t>(std::count(got.begin(), got.end(), r.line));
        };
        advance_jiffies(r.window + 1);  // whatever ran before, a fresh burst
        pcxagent_test::clear_captured_lines();
        for (std::size_t i = 0; i < r.n + 2; ++i) {
            fire_source();
        }
        EXPECT_EQ(printed(), r.n) << r.source;
        advance_jiffies(r.window);
        fire_source();
        EXPECT_EQ(printed(), r.n) << r.source << ": still within the window";
        advance_jiffies(1);
        fire_source();
        EXPECT_EQ(printed(), r.n + 1) << r.source << ": one jiffy past it";
    }
}

}  // namespace
