// The PCIe port reset road of arm-server over the real serlane: chip 0's root port 0 reset (its
// SerDes lanes re-initialised from the plans serlane saved at load from what firmware left), port 4
// powered off and then reset again, as a recovery service's module calls pcxbase.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"
#include "open_counter.h"

namespace {

std::vector<std::string> lines_of(const std::string &out) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) {
            end = out.size();
        }
        lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// pcxbase's INFO line of function fn with text, whatever its source line number.
std::string info(const std::string &fn, const std::string &text) {
    return "PCX Base: \\[INFO\\]: " + fn + ": [0-9]+: " + text;
}

std::string road(const std::string &text) {
    return "arm-server: road pcie-reset: " + text;
}

// Each pattern matches a whole line, in this order (other lines may come between).
void expect_lines_in_order(const std::vector<std::string> &lines, const std::vector<std::string> &patterns,
                           const std::string &out) {
    std::size_t at = 0;
    for (const std::string &p : patterns) {
        const std::regex re(p);
        while (at < lines.size() && !std::regex_match(lines[at], re)) {
            ++at;
        }
        ASSERT_LT(at, lines.size()) << "no line " << p << " in order\n" << out;
        ++at;
    }
}

class ArmServerPcieReset : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { result = roads::run("--chips 1 --road pcie-reset"); }
    static roads::RunResult result;
};
roads::RunResult ArmServerPcieReset::result;

TEST_F(ArmServerPcieReset, Port0ResetReinitialisesMacro5AndRestoresTheLoadTimeConfiguration) {
    ASSERT_EQ(result.status, 0) << result.out;
    std::vector<std::string> want = {
        road("chip 0 port 0 reset, port 4 power-off, port 4 reset, through /sys/pcxreset"),
        info("pcie_port_reset", "port id: 0 start reset flow"),
        info("pcie_port_reset", "port id: 0 start establish_link"),
    };
    // The controller de-reset re-initialises each lane of the port from the plan saved at load.
    for (unsigned lane = 0; lane < 8; ++lane) {
        want.push_back("chip0 par_init0 m5d" + std::to_string(lane) +
                       " init to 13\\(2500000\\) \\(cs0, ref0, init_type 0,6\\)");
    }
    for (const std::string &w : {info("pcie_establish_link", "establish link finish"),
                                 info("pcie_port_reset", "port id: 0 start restore config"),
                                 road("port_reset port 0: ret 0, status 0x2222222222222222"),
                                 road("port 0 fill-back registers: 19 of 19 at their load-time values")}) {
        want.push_back(w);
    }
    expect_lines_in_order(lines_of(result.out), want, result.out);
    EXPECT_EQ(result.out.find("not init before"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("logic dereset fail"), std::string::npos) << result.out;
}

TEST_F(ArmServerPcieReset, Port4PowerOffDownsMacro6AndItsNextResetBreaksQuickly) {
    ASSERT_EQ(result.status, 0) << result.out;
    std::vector<std::string> want = {road("port 0 fill-back registers: 19 of 19 at their load-time values"),
                                     road("port_poweroff port 4: ret 0, status 0x5555555555555555")};
    for (unsigned lane = 44; lane < 52; ++lane) {
        want.push_back(road("lane " + std::to_string(lane) + ": lane\\[" + std::to_string(lane) +
                            "\\] power status is:power down"));
    }
    for (const std::string &w :
         {road("subsystem control 0x39C: 0xFF00"), road("subsystem control 0x3BC: 0xFF00"),
          info("pcie_check_port_poweroff_status", "power backup , reset quick break"),
          road("port_reset port 4: ret 0, status 0x5555555555555555")}) {
        want.push_back(w);
    }
    expect_lines_in_order(lines_of(result.out), want, result.out);
    // Every lane powered down without a failure.
    EXPECT_EQ(result.out.find("ds_powerdown FAIL!"), std::string::npos) << result.out;
}

// The kernel's lines as printed carry their virtual time: never going back, and port 0's reset
// waits its 10 ms pause before establishing the link.
TEST_F(ArmServerPcieReset, KernelLinesCarryTheirVirtualTime) {
    ASSERT_EQ(result.status, 0) << result.out;
    const std::regex stamped(R"(^\[ *([0-9]+)\.([0-9]{6})\] (.*)$)");
    long long last = -1, reset_flow = -1, establish = -1;
    unsigned count = 0;
    for (const std::string &line : lines_of(result.printed)) {
        std::smatch m;
        if (!std::regex_match(line, m, stamped)) {
            continue;
        }
        const long long us = std::stoll(m[1]) * 1000000 + std::stoll(m[2]);
        EXPECT_GE(us, last) << line;
        last = us;
        ++count;
        const std::string text = m[3];
        if (std::regex_match(text, std::regex(info("pcie_port_reset", "port id: 0 start reset flow")))) {
            reset_flow = us;
        } else if (std::regex_match(text,
                                    std::regex(info("pcie_port_reset", "port id: 0 start establish_link")))) {
            establish = us;
        }
    }
    EXPECT_GT(count, 100u) << result.printed;
    ASSERT_GE(reset_flow, 0) << result.printed;
    ASSERT_GE(establish, 0) << result.printed;
    EXPECT_GE(establish - reset_flow, 10000) << result.printed;
}

TEST_F(ArmServerPcieReset, OnlyThatRoadRunsAndNotBesideToolCommands) {
    EXPECT_EQ(result.out.find("arm-server: road serdes-tool"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("arm-server: road pcxagent"), std::string::npos) << result.out;
    roads::RunResult both =
        roads::run("--chips 1 --road pcie-reset --tool \"POWER cmd_type=1 start_sds_id=36\"");
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.out, "arm-server: --road pcie-reset runs alone, not with --tool\n");
    roads::RunResult other = roads::run("--chips 1 --road nosuch");
    EXPECT_EQ(other.status, 2);
}

// The pre-boot kernel that plays the firmware's SerDes bring-up and the platform's kernel load one
// install: each module file is opened once in the run. On a copy of the install, so that no other
// run's loads are counted.
TEST(ArmServerPcieResetInstall, OpensEachModuleFileOnce) {
    namespace fs = std::filesystem;
    ibv_test::TempDir dir;
    for (const char *sub : {"/modules", "/firmware"}) {
        fs::copy(std::string(PLATFORM_BINARY_DIR) + "/lib" + sub, dir.path() + sub);
    }
    const char *const loaded[] = {"ksafemem", "serlane",  "pcxbase", "pcieinf_knl", "bsp_knl",
                                  "pcieport", "pcxagent", "pcxep",   "pcxreset_knl"};
    roads::OpenCounter counter;
    std::map<std::string, int> once;
    for (const char *module : loaded) {
        counter.watch(dir.path() + "/modules/" + module + ".ko");
        once[std::string(module) + ".ko"] = 1;
    }

    const roads::RunResult r =
        roads::run("--chips 1 --road pcie-reset --module-dir " + dir.path() + "/modules");

    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(counter.opens(), once);
}

}  // namespace
