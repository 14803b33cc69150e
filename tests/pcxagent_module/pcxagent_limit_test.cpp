// pcxagent's limited log lines, each driven through the path that prints it (shared-memory
// allocation and mapping, the managed root port's interrupt sources through its MSI, the slot's
// attention file): a site prints at most N lines in a row, then stays silent until W jiffies have
// passed since its last printed line, and no site shares its limiter with another.
#include <regex>

#include <vclock/clock.h>

#include "pcxagent_fixture.h"

namespace {

constexpr unsigned kVector = hk::pci::kMsiVectorBase;
constexpr std::uint32_t kSlotCtrl = sim::kRootPortExp + 0x18;  // Slot Status in bits 31:16
constexpr std::uint32_t kDevCtrl = sim::kRootPortExp + 0x08;
constexpr std::uint32_t kDpcCtrlDword = sim::kRootPortDpc + 0x04;  // DPC Control in bits 31:16
constexpr std::uint32_t kDpcStatus = sim::kRootPortDpc + 0x08;
constexpr std::uint32_t kRootErrCmd = sim::kRootPortAer + 0x2C;
constexpr std::uint32_t kRootErrStatus = sim::kRootPortAer + 0x30;
const std::string kAttention = "/sys/bus/pci/slots/5/attention";

struct Site;

class PcxagentLimit : public PcxagentTest, public ::testing::WithParamInterface<Site> {
  protected:
    void SetUp() override {
        PcxagentTest::SetUp();
        ASSERT_EQ(op(0x1C, kRootPort), 0);
        ASSERT_EQ(op(0x13, kRootPort), 0);
        struct {
            std::uint32_t bdf, reserved;
            char name[16];
        } slot{kRootPort, 0, "5"};
        ASSERT_EQ(op(0x20, slot), 0);
        ASSERT_EQ(alloc(1, 1, 4096), 0);  // the block the mapping site maps
        // Past every window: the allocation line above is old news for its limiter.
        advance_jiffies(900001);
        hk::clear_log();
    }

    static void advance_jiffies(unsigned long j) { vclock::Clock::instance().sleep_for(j * 4 * vclock::kMs); }

    sim::PciFunction &port() { return pci.function(0, 0, 0); }

    // The port as user space leaves it between interrupts: sources clear, their enables on.
    void rearm() {
        port().poke(kSlotCtrl, 0x0009);
        port().poke(kDpcStatus, 0);
        port().poke(kDpcCtrlDword, 0x000B0000u);
        port().poke(kRootErrStatus, 0);
        port().poke(kRootErrCmd, 0x7);
        port().poke(kDevCtrl, 0x000F);
    }

    void interrupt(std::uint32_t reg, std::uint32_t value, int handled) {
        rearm();
        if (reg != 0) {
            port().poke(reg, value);
        }
        EXPECT_EQ(hk::raise_irq(kVector), handled);
        rearm();
    }

  public:
    // Alternately a new block and the block just made again: "alloc shm" and "have alloced" lines.
    void allocate() {
        std::uint32_t block = again_ ? next_block_ - 1 : next_block_++;
        again_ = !again_;
        EXPECT_EQ(alloc(2, block, 4096), 0);
    }
    void map() {
        std::int64_t a = proc.mmap(fd, 4096, shm_offset(1, 1));
        ASSERT_GT(a, 0);
        proc.munmap(static_cast<std::uint64_t>(a));
    }
    void dpc() { interrupt(kDpcStatus, 0x1, 1); }
    void presence() { interrupt(kSlotCtrl, 0x00080009u, 1); }
    void button() { interrupt(kSlotCtrl, 0x00010009u, 1); }
    void root_port_aer() { interrupt(kRootErrStatus, 0x1, 1); }
    void unknown() { interrupt(0, 0, 0); }
    void attention() {
        port().poke(kSlotCtrl, 0x0040);  // indicator on
        std::string out;
        EXPECT_EQ(proc.read_file(kAttention, &out), 2);
        EXPECT_EQ(out, "1\n");
    }

  private:
    std::uint32_t next_block_ = 0;
    bool again_ = false;
};

struct Site {
    const char *name;
    void (PcxagentLimit::*trigger)();
    const char *line;  // regex of the site's log text, suffix cut
    unsigned long window;
    std::size_t n;
};

void PrintTo(const Site &s, std::ostream *os) {
    *os << s.name;
}

const Site kSites[] = {
    {"allocation", &PcxagentLimit::allocate,
     R"(\[alloc shm\(p 2, b [0-9]+, s 4096, addr [^)]+\)\.\]|\[shm\(p 2, b [0-9]+\) have alloced\.\])", 15000,
     1},
    {"mapping", &PcxagentLimit::map, R"(\[shm\(p 1, b 1, addr [^)]+\) map success\])", 15000, 1},
    {"dpc", &PcxagentLimit::dpc, R"(\[Dev \(0:0\.0\) gen dpc irq\.\])", 2250, 3},
    {"presence", &PcxagentLimit::presence, R"(\[Dev \(0:0\.0\) gen present change irq\.\])", 2250, 3},
    {"button", &PcxagentLimit::button, R"(\[Dev \(0:0\.0\) btn press irq\.\])", 2250, 3},
    {"root_port_aer", &PcxagentLimit::root_port_aer, R"(\[RC port \(0:0\.0\)  aer irq\.\])", 300000, 2},
    {"unknown_source", &PcxagentLimit::unknown, R"(\[Dev \(0:0\.0\) not supported irq vec:4096\])", 150000,
     1},
    {"attention", &PcxagentLimit::attention, R"(\[Dev\(0:0\.0\) read reg:0x40\.\])", 900000, 1},
};

TEST_P(PcxagentLimit, NLinesInARowThenSilenceUntilTheWindowHasPassedSinceTheLastPrintedLine) {
    const Site &site = GetParam();
    auto trigger = [&](std::size_t times) {
        for (std::size_t i = 0; i < times; ++i) {
            (this->*site.trigger)();
        }
    };
    // Every other site silenced first: one that shared this site's limiter leaves it nothing.
    for (const Site &other : kSites) {
        if (std::string(other.name) != site.name) {
            for (std::size_t i = 0; i <= other.n; ++i) {
                (this->*other.trigger)();
            }
        }
    }
    hk::clear_log();
    const std::regex line(site.line);
    auto printed = [&] {
        std::size_t count = 0;
        for (const std::string &t : texts()) {
            count += std::regex_match(t, line) ? 1 : 0;
        }
        hk::clear_log();
        return count;
    };

    trigger(site.n + 2);
    EXPECT_EQ(printed(), site.n) << "a burst";
    advance_jiffies(site.window);
    trigger(1);
    EXPECT_EQ(printed(), 0u) << "exactly the window after the last printed line";
    advance_jiffies(1);
    trigger(1);
    EXPECT_EQ(printed(), 1u) << "one jiffy past it";
    // A new burst, its lines spread out: the window counts from the newest printed line.
    advance_jiffies(site.window - 1);
    trigger(site.n + 1);
    EXPECT_EQ(printed(), site.n - 1) << "the rest of the new burst, still within the window";
    advance_jiffies(2);
    trigger(1);
    EXPECT_EQ(printed(), site.n > 1 ? 0u : 1u) << "two jiffies on";
}

INSTANTIATE_TEST_SUITE_P(Sites, PcxagentLimit, ::testing::ValuesIn(kSites),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

}  // namespace
