// serlane loaded into the host kernel as insmod does it: the chipn parameter, the version line,
// the mapped windows and saved-state blocks, and unwinding of every failed load.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

namespace {

// Four chips by eleven macros by two windows, 88 in all. The tests expect this number whatever
// chipn is, because the load maps the windows of all four chips even when it initialises fewer.
constexpr std::size_t kWindows = 4 * 11 * 2;

// Copies the texts out and drops the levels, so a caller can clear the kernel log and still
// compare against lines it took earlier.
std::vector<std::string> LogTexts() {
    std::vector<std::string> out;
    for (const hk::LogLine &l : hk::log_lines()) {
        out.push_back(l.text);
    }
    return out;
}

// Counts log lines that end in the suffix, so " mutex_init" finds the line of every macro while
// "chip1_macro0 mutex_init" finds that of one.
std::size_t CountLines(const std::string &suffix) {
    std::size_t n = 0;
    for (const std::string &t : LogTexts()) {
        // The length test comes first because the subtraction is unsigned and would wrap for a
        // text shorter than the suffix.
        n += t.size() >= suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0;
    }
    return n;
}

// The version line and the empty line its text's own line end leaves behind.
bool HasVersionLine(const std::string &line) {
    const std::vector<hk::LogLine> lines = hk::log_lines();
    // Writing the bound as i + 1 keeps an empty log from wrapping and guarantees a following line
    // to look at. A version line that is the very last line therefore does not count as found.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].text == line) {
            // The first matching text decides the result; later duplicates are not looked at.
            // Level 4 is the kernel's warning level.
            return lines[i].level == 4 && lines[i + 1].text.empty();
        }
    }
    return false;
}

class SerlaneModule : public ::testing::Test {
  protected:
    explicit SerlaneModule(sim::ChipVersion v = sim::ChipVersion::Cs)
        : soc(v), kernel(soc.bus(), PLATFORM_MODULE_DIR) {}

    // ksafemem is loaded ahead of serlane in every test, and its log lines are dropped so that
    // they cannot enter the counts. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(kernel.insmod("ksafemem"), 0);
        hk::clear_log();
    }

    // Nothing of serlane is left: not loaded, no window mapped, no block allocated, no chip set up.
    void ExpectNothingLeft() {
        // The mapping and allocation counts cover the whole kernel, so zero also requires that
        // ksafemem, which stays loaded, holds none.
        EXPECT_FALSE(kernel.loaded("serlane"));
        EXPECT_EQ(kernel.live_mappings(), 0u);
        EXPECT_EQ(kernel.live_allocations(), 0u);
    }

    // The SoC is declared before the kernel because the kernel is constructed on its bus; members
    // are destroyed in reverse, so the bus outlives the kernel.
    sim::ArmSoc soc;
    hk::Kernel kernel;
};

class ChipCount : public SerlaneModule, public ::testing::WithParamInterface<unsigned> {};

// With chipn=0 the load still succeeds and maps all the windows, but allocates no block and prints
// no mutex line. With chipn=3 it allocates 3 blocks and prints 33 mutex lines.
TEST_P(ChipCount, LoadsMapsEveryWindowAndInitialisesChipnChips) {
    const unsigned n = GetParam();
    ASSERT_EQ(kernel.insmod("serlane", "chipn=" + std::to_string(n)), 0) << hk::log_text();
    EXPECT_TRUE(kernel.loaded("serlane"));
    EXPECT_TRUE(HasVersionLine("chipn=" + std::to_string(n) + "P, chip_ver=CS")) << hk::log_text();
    EXPECT_EQ(kernel.live_mappings(), kWindows);
    EXPECT_EQ(kernel.live_allocations(), n);  // one saved-state block per chip
    EXPECT_EQ(CountLines(" mutex_init"), 11 * n);
    // For zero chips n - 1 would wrap, and there is no last macro to look for.
    if (n > 0) {
        std::string last = "chip" + std::to_string(n - 1) + "_macro10 mutex_init";
        EXPECT_EQ(CountLines(last), 1u);
    }
    EXPECT_EQ(kernel.rmmod("serlane"), 0);
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Chipn, ChipCount, ::testing::Values(0u, 1u, 2u, 3u, 4u));

TEST_F(SerlaneModule, ChipnParameterDefaultsToOneChip) {
    ASSERT_EQ(kernel.insmod("serlane"), 0);
    std::optional<hk::ModuleParam> p = kernel.param("serlane", "chipn");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->value, "1");
    EXPECT_EQ(p->mode, 0644u);
    EXPECT_EQ(p->description, ".e.g. 1:1P; 2:2P; 3:3P; 4:4P");
    EXPECT_TRUE(HasVersionLine("chipn=1P, chip_ver=CS"));
    EXPECT_EQ(kernel.live_allocations(), 1u);
}

TEST_F(SerlaneModule, FiveChipsFailTheLoadBeforeAnythingIsSetUp) {
    // The missing version line and the untouched identification block show that the count is
    // rejected before the chip version is read.
    EXPECT_EQ(kernel.insmod("serlane", "chipn=5"), -1);
    ExpectNothingLeft();
    EXPECT_EQ(CountLines("chip_ver=CS"), 0u);
    EXPECT_TRUE(soc.id_block0().log().empty());
}

TEST_F(SerlaneModule, ReloadStartsFromFreshState) {
    ASSERT_EQ(kernel.insmod("serlane", "chipn=2"), 0);
    ASSERT_EQ(kernel.rmmod("serlane"), 0);
    hk::clear_log();
    ASSERT_EQ(kernel.insmod("serlane", "chipn=3"), 0);
    EXPECT_TRUE(HasVersionLine("chipn=3P, chip_ver=CS"));
    // Three blocks and not five: the two of the first load were freed and the second load counted
    // from zero.
    EXPECT_EQ(kernel.live_allocations(), 3u);
}

// A failed load undoes the tool device's registration and reports it with the very line module
// exit prints.
TEST_F(SerlaneModule, AFailedLoadReportsTheToolDeviceRemovalAsModuleExitDoes) {
    ASSERT_EQ(kernel.insmod("serlane"), 0);
    hk::clear_log();
    ASSERT_EQ(kernel.rmmod("serlane"), 0);
    const std::vector<std::string> exit_lines = LogTexts();
    ASSERT_FALSE(exit_lines.empty());
    // The regular expression accepts any number, but the failed loads below are compared with this
    // whole string, so they must print the same number too.
    const std::string removal = exit_lines.back();
    EXPECT_TRUE(std::regex_match(
        removal, std::regex("prdct0_serdes_module_exit: [0-9]+ unregister g_serdestool_cdev ok!")))
        << removal;

    // An empty site means no injected fault. The third mapping is the first macro window, as two
    // identification mappings come before it, and the first allocation is the only chip's block.
    const struct {
        const char *what;
        const char *params;
        std::optional<hk::FaultSite> site;
        int nth;
    } cases[] = {
        {"chipn above 4", "chipn=5", std::nullopt, 0},
        {"failed window mapping", "chipn=1", hk::FaultSite::Ioremap, 3},
        {"failed saved-state block", "chipn=1", hk::FaultSite::Kmalloc, 1},
    };
    for (const auto &c : cases) {
        hk::clear_log();
        {
            // The fault lives only in this inner scope, so it is gone before the log is examined
            // and cannot leak into the next case.
            std::optional<hk::ScopedFault> fault;
            if (c.site) {
                fault.emplace(*c.site, c.nth);
            }
            EXPECT_EQ(kernel.insmod("serlane", c.params), -1) << c.what;
        }
        const std::vector<std::string> lines = LogTexts();
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ(lines.back(), removal) << c.what << "\n" << hk::log_text();
        EXPECT_FALSE(kernel.node("/dev/serdestool_dev").has_value()) << c.what;
    }
}

struct VersionCase {
    sim::ChipVersion version;
    const char *text;
};
// Test names carry the version's text, not the case's bytes (a pointer changes from run to run).
void PrintTo(const VersionCase &c, std::ostream *os) {
    *os << c.text;
}

class ChipVersion : public SerlaneModule, public ::testing::WithParamInterface<VersionCase> {
  protected:
    // GetParam is static in the test library and its value is set before the fixture is
    // constructed, so it can be used while the base class is still being initialised.
    ChipVersion() : SerlaneModule(GetParam().version) {}
};

TEST_P(ChipVersion, VersionLineNamesTheDetectedChip) {
    ASSERT_EQ(kernel.insmod("serlane", "chipn=2"), 0);
    EXPECT_TRUE(HasVersionLine(std::string("chipn=2P, chip_ver=") + GetParam().text)) << hk::log_text();
    EXPECT_EQ(kernel.live_mappings(), kWindows);
}

INSTANTIATE_TEST_SUITE_P(Versions, ChipVersion,
                         ::testing::Values(VersionCase{sim::ChipVersion::Es, "ES"},
                                           VersionCase{sim::ChipVersion::Cs, "CS"},
                                           VersionCase{sim::ChipVersion::CsLite, "VTA1 Lite"}));

// On a CS chip the first two mappings are the identification registers, then the 88 windows.
class FailedMapping : public SerlaneModule, public ::testing::WithParamInterface<int> {};

TEST_P(FailedMapping, UnwindsEverything) {
    hk::ScopedFault fault(hk::FaultSite::Ioremap, GetParam());
    EXPECT_EQ(kernel.insmod("serlane", "chipn=4"), -1);
    ExpectNothingLeft();
    // All windows are mapped before any chip's software state is set up, so a failure at any
    // mapping leaves no mutex line.
    EXPECT_EQ(CountLines(" mutex_init"), 0u);
}

// 1 and 2 hit the identification registers, 3 the first window and 90 the last, since 2 + 88 = 90.
// 47 fails with 44 windows already mapped.
INSTANTIATE_TEST_SUITE_P(Nth, FailedMapping, ::testing::Values(1, 2, 3, 4, 47, 89, 90));

TEST_F(SerlaneModule, FailedSavedStateAllocationStillTriesEveryChipThenUnwinds) {
    hk::ScopedFault fault(hk::FaultSite::Kmalloc, 2);  // chip 1's block
    EXPECT_EQ(kernel.insmod("serlane", "chipn=3"), -1);
    ExpectNothingLeft();
    // The load goes on to chip 2 after chip 1 has failed and reports the error only at the end;
    // chip 1 itself stops before its first mutex.
    EXPECT_EQ(CountLines("chip2_macro10 mutex_init"), 1u);
    EXPECT_EQ(CountLines("chip1_macro0 mutex_init"), 0u);
}

}  // namespace
