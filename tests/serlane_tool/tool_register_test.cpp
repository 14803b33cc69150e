// Registration and removal of the tool device, and every failure on the way.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>

#include "hostkernel/harness.h"
#include "serdestool_dev.h"
#include "sim/arm_soc.h"

namespace {

// Each test starts with an empty log and must end with no live kernel allocation, so a test that
// registers the device also has to unregister it before its body ends.
class ToolRegisterTest : public ::testing::Test {
  protected:
    void SetUp() override { hk::clear_log(); }
    void TearDown() override { EXPECT_EQ(kernel.live_allocations(), 0u); }

    // regex_match has to cover the whole log, so one extra or missing line fails the check.
    // Patterns use [0-9]+ where the log prints a number that may change.
    static bool LogIs(const std::string &pattern) {
        return std::regex_match(hk::log_text(), std::regex(pattern));
    }

    // Must stay above kernel, whose initialiser calls soc.bus(); members are built in declaration
    // order and destroyed in reverse.
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_F(ToolRegisterTest, CreatesTheNodeAndRemovesIt) {
    ASSERT_EQ(register_tool_dev(), 0);
    EXPECT_TRUE(LogIs("register_tool_dev: [0-9]+ Register serdestool_dev to system, ok!\n"))
        << hk::log_text();
    EXPECT_TRUE(kernel.node("/dev/serdestool_dev").has_value());
    EXPECT_EQ(if_serdestool_exist(), 1);

    hk::clear_log();
    unregister_tool_dev("prdct0_serdes_module_exit", 42);
    EXPECT_EQ(hk::log_text(), "prdct0_serdes_module_exit: 42 unregister g_serdestool_cdev ok!\n");
    EXPECT_FALSE(kernel.node("/dev/serdestool_dev").has_value());
    EXPECT_EQ(if_serdestool_exist(), 0);

    hk::clear_log();
    unregister_tool_dev("prdct0_serdes_module_exit", 43);  // nothing registered: nothing to do
    EXPECT_EQ(hk::log_text(), "");
}

TEST_F(ToolRegisterTest, AnOpenableNodeIsLeftAlone) {
    ASSERT_EQ(register_tool_dev(), 0);
    hk::clear_log();
    // The repeat call succeeds without a second registration, so the single unregister below is
    // enough to satisfy TearDown.
    EXPECT_EQ(register_tool_dev(), 0);
    EXPECT_TRUE(LogIs("register_tool_dev: [0-9]+ serdestool exists! \n")) << hk::log_text();
    unregister_tool_dev("t", 1);
}

struct RegisterFault {
    const char *name;
    hk::FaultSite site;
    bool error;  // the load fails; a failed node creation only loses the device
    const char *log;
};
// Test names carry the case's name, not its bytes (pointers and padding change from run to run).
void PrintTo(const RegisterFault &c, std::ostream *os) {
    *os << c.name;
}

class ToolRegisterFaultTest : public ToolRegisterTest, public ::testing::WithParamInterface<RegisterFault> {};

TEST_P(ToolRegisterFaultTest, IsUndoneAndLogged) {
    const RegisterFault &f = GetParam();
    // Stays in scope to the end of the body, yet the second registration below is expected to
    // succeed: the test relies on the fault hitting only the first one.
    hk::ScopedFault fault(f.site);
    int ret = register_tool_dev();
    // Compares failure as a yes or no: for Node, ret must be 0 although no device node appears.
    EXPECT_EQ(ret != 0, f.error) << ret;
    // Only this site has its exact code pinned, -14 (-EFAULT); for Region and Cdev any nonzero
    // value passes.
    if (f.site == hk::FaultSite::ClassCreate) {
        EXPECT_EQ(ret, -14);
    }
    EXPECT_TRUE(LogIs(f.log)) << hk::log_text();
    EXPECT_FALSE(kernel.node("/dev/serdestool_dev").has_value());
    hk::clear_log();
    // Must stay silent for Node too, where registration reported success.
    unregister_tool_dev("t", 1);
    EXPECT_EQ(hk::log_text(), "");  // nothing left to remove

    // Everything was released: a second registration succeeds.
    EXPECT_EQ(register_tool_dev(), 0);
    unregister_tool_dev("t", 2);
}

INSTANTIATE_TEST_SUITE_P(
    Points, ToolRegisterFaultTest,
    ::testing::Values(
        RegisterFault{"Region", hk::FaultSite::ChrdevRegion, true,
                      "register_tool_dev: [0-9]+ alloc_chrdev_region fail\\(0x[0-9a-f]+\\)! \n"},
        RegisterFault{"Class", hk::FaultSite::ClassCreate, true,
                      "register_tool_dev: [0-9]+ class create fail! \n"},
        RegisterFault{"Cdev", hk::FaultSite::CdevAdd, true,
                      "register_tool_dev: [0-9]+ cdev_add fail\\(0x[0-9a-f]+\\)! \n"},
        RegisterFault{"Node", hk::FaultSite::DeviceCreate, false,
                      "register_tool_dev: [0-9]+ device_create fail!\n"}),
    [](const ::testing::TestParamInfo<RegisterFault> &i) { return std::string(i.param.name); });

}  // namespace
