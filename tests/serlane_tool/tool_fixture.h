// serlane's core, lane layer, tool device and commands linked into the test over the host kernel
// and the simulated SoC, as after a module load with chipn=1: chip 0 initialised and the tool
// device registered; a root tool process holds the device open.
#ifndef SERLANE_TOOL_FIXTURE_H
#define SERLANE_TOOL_FIXTURE_H

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "chip0_serdes.h"
#include "chip_serdes_dfx.h"
#include "hostkernel/harness.h"
#include "serdestool_dev.h"
#include "sim/arm_soc.h"
#include "serdes_tool/tool_client.h"

namespace serlane_test {

class ToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(chip0_serdes_base_addr_init(CHIP_VER_CS), 0u);
        ASSERT_EQ(chip0_serdes_software_init(0, 0, nullptr, 0), 0u);
        ASSERT_EQ(register_tool_dev(), 0);
        ASSERT_GE(client.open(), 0);
        hk::clear_log();
    }

    void TearDown() override {
        unregister_tool_dev("ToolTest", 0);
        (void)chip0_serdes_software_uninit(0);
        chip0_serdes_base_addr_free();
        EXPECT_EQ(kernel.live_allocations(), 0u);
    }

    static bool LogHas(const std::string &needle) { return hk::log_text().find(needle) != std::string::npos; }
    // Check and failure lines carry source lines, which are the implementation's.
    static bool LogMatches(const std::string &pattern) {
        return std::regex_search(hk::log_text(), std::regex(pattern));
    }

    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    hk::UserProcess proc;
    tool::Client client{proc};
};

// A query or set key and a sink of its own, for the dispatchers.
struct Dfx {
    TAVIX_SERDES_INFO_CMD_S key{};
    char text[10228] = {};
    TAVIX_SERDES_LOGOUT_S sink{10228, text, 0, 0};

    Dfx(u32 type, u32 start, u32 num, u32 value = 0) {
        key.cmd_para.start_sds_id = start;
        key.cmd_para.sds_num = num;
        key.cmd_type = type;
        sink.value = value;
    }
    u32 Query() { return chip_serdes_info_query_cmd(&key, &sink); }
    u32 Set() { return chip_serdes_info_set_cmd(&key, &sink); }
    std::string Text() const { return std::string(text, sink.result_offset); }
};

}  // namespace serlane_test

#endif
