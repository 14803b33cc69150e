// The x86-server runner's setup change on the socket pages: question 0x7010 to 5 runs benchmark
// preset 5, and the save leaves the storages as variable files in the state directory. Its input
// files each opened once.
#include "arm_server_run.h"
#include "open_counter.h"

#include <ibv_test/temp_dir.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using roads::OpenCounter;

std::vector<std::uint8_t> VariableData(const std::string &state, const std::string &file) {
    std::ifstream in(fs::path(state) / "variables" / file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return bytes.size() < 4 ? std::vector<std::uint8_t>{}
                            : std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end());
}

std::vector<int> At(const std::vector<std::uint8_t> &data, std::initializer_list<std::size_t> offsets) {
    std::vector<int> out;
    for (std::size_t o : offsets) {
        out.push_back(o < data.size() ? data[o] : -1);
    }
    return out;
}

TEST(X86ServerSetupRoad, PresetFiveReachesTheStoredStorages) {
    ibv_test::TempDir dir;
    const std::string state = dir.path() + "/state";
    auto r = roads::run_command(std::string(PLATFORM_BINARY_DIR) + "/bin/x86-server --state " + state +
                                " --setup-change 0x7010=5 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("setup-change 0x7010=0x5\n"), std::string::npos);
    EXPECT_NE(r.out.find("dbg SocketSetpCallbackRoutine Index = 6. QuestionId = 5.\\n\n"), std::string::npos);
    const auto pm =
        VariableData(state, "A1047342-BDBA-4DAE-A67A-40979B65C7F8-SocketPowerManagementConfig.var");
    ASSERT_EQ(pm.size(), 510u);
    EXPECT_EQ(At(pm, {14, 15, 12, 81, 82, 464, 465}), (std::vector<int>{1, 0, 2, 2, 7, 1, 0x28}));
    EXPECT_EQ(At(VariableData(state, "2B9B22DE-2AD4-4ABC-957D-5F18C504A05C-SocketMpLinkConfig.var"), {32}),
              (std::vector<int>{4}));
    const auto setup = VariableData(state, "A04A27F4-DF00-4D42-B552-39511302113D-Setup.var");
    ASSERT_EQ(setup.size(), 1141u);
    EXPECT_EQ(At(setup, {427, 429, 959}), (std::vector<int>{1, 1, 1}));
}

// Each input is checked and read (the NV memory image loaded) through one open, so what takes its
// place meanwhile is never opened. The flash of zeros fails the first boot, after all three were used.
TEST(X86ServerInputs, EachIsOpenedOnce) {
    ibv_test::TempDir dir;
    const std::string d = dir.path();
    std::ofstream(d + "/flash.bin").flush();
    fs::resize_file(d + "/flash.bin", 16 << 20);
    std::ofstream(d + "/nv.img") << std::string(4096, 'n');
    std::ofstream(d + "/script") << "# nothing to do\n";
    OpenCounter counter;
    for (const char *file : {"/flash.bin", "/nv.img", "/script"}) {
        counter.watch(d + file);
    }

    auto r = roads::run_command(std::string(PLATFORM_BINARY_DIR) + "/bin/x86-server --state " + d +
                                "/state --disks 0 --flash " + d + "/flash.bin --load-nv " + d +
                                "/nv.img --setup " + d + "/script 2>&1");

    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, ::testing::EndsWith("x86-server: failed: boot 1: ASSERT "
                                           "IbvDriversPkg/BootGuardReportPei/BootGuardReportPei.cpp(128): "
                                           "!EFI_ERROR (Status)\n"));
    // The image was loaded: the state's NV memory holds it.
    std::ifstream nv(d + "/state/nv-memory.img", std::ios::binary);
    std::string first(4096, '\0');
    nv.read(first.data(), static_cast<std::streamsize>(first.size()));
    EXPECT_EQ(first, std::string(4096, 'n'));
    EXPECT_EQ(counter.opens(), (std::map<std::string, int>{{"flash.bin", 1}, {"nv.img", 1}, {"script", 1}}));
}

// A killed run's cut backup mark is checked and read through one open: the run finishes that backup
// (and fails at its boot, on the flash of zeros).
TEST(X86ServerInputs, TheCutBackupMarkIsOpenedOnce) {
    ibv_test::TempDir dir;
    const std::string d = dir.path();
    fs::create_directories(d + "/state");
    std::ofstream(d + "/flash.bin").flush();
    fs::resize_file(d + "/flash.bin", 16 << 20);
    std::ofstream(d + "/state/nv-memory.img").flush();
    fs::resize_file(d + "/state/nv-memory.img", std::uint64_t{8} << 30);
    std::ofstream(d + "/state/backup-cut") << "1\n";
    OpenCounter counter;
    counter.watch(d + "/state/backup-cut");

    auto r = roads::run_command(std::string(PLATFORM_BINARY_DIR) + "/bin/x86-server --state " + d +
                                "/state --disks 0 --flash " + d + "/flash.bin 2>&1");

    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, ::testing::EndsWith("x86-server: failed: finish the cut RAM backup: ASSERT "
                                           "IbvDriversPkg/BootGuardReportPei/BootGuardReportPei.cpp(128): "
                                           "!EFI_ERROR (Status)\n"));
    EXPECT_EQ(counter.opens(), (std::map<std::string, int>{{"backup-cut", 1}}));
}

TEST(X86ServerSetupRoad, ABadChangeIsAUsageError) {
    auto r =
        roads::run_command(std::string(PLATFORM_BINARY_DIR) + "/bin/x86-server --setup-change 0x7010 2>&1");
    EXPECT_EQ(r.status, 2);
}

}  // namespace
