// The tool device of serlane loaded as a module: created at load, answering a tool process, removed
// at unload.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <regex>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"
#include "serdes_tool/tool_client.h"

namespace {

TEST(ToolModule, LoadCreatesTheDeviceAndUnloadRemovesIt) {
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    ASSERT_EQ(kernel.insmod("ksafemem"), 0);
    ASSERT_EQ(kernel.insmod("serlane", "chipn=2"), 0) << hk::log_text();
    EXPECT_TRUE(std::regex_search(
        hk::log_text(), std::regex("^register_tool_dev: [0-9]+ Register serdestool_dev to system, ok!\n")))
        << hk::log_text();
    std::optional<hk::DevNode> node = kernel.node("/dev/serdestool_dev");
    ASSERT_TRUE(node.has_value());
    EXPECT_EQ(node->mode & 0777, 0600u);

    hk::UserProcess proc;
    tool::Client client(proc);
    ASSERT_GE(client.open(), 0);
    tool::Cmd c;
    c.chip_id = 1;
    tool::Reply map = client.call(tool::kMap, c);
    EXPECT_EQ(map.ret, 0);
    EXPECT_NE(map.text, "");
    c.chip_id = 2;
    EXPECT_EQ(client.call(tool::kMap, c).ret, -1);
    EXPECT_EQ(client.call(23, tool::Cmd{}).ret, 1);
    hk::UserProcess user(1000, 1000);
    EXPECT_EQ(user.open("/dev/serdestool_dev", O_RDWR), -EACCES);

    // The module may only go once no file of its device is open.
    EXPECT_EQ(client.close(), 0);
    hk::clear_log();
    ASSERT_EQ(kernel.rmmod("serlane"), 0);
    EXPECT_TRUE(std::regex_search(
        hk::log_text(), std::regex("prdct0_serdes_module_exit: [0-9]+ unregister g_serdestool_cdev ok!\n$")))
        << hk::log_text();
    EXPECT_FALSE(kernel.node("/dev/serdestool_dev").has_value());
}

}  // namespace
