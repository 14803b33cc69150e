// arm-server fails a run by statuses, not by words: a tool command whose ioctl broke or whose
// handler reported a non-zero status is named on a failure line and the run exits 1, whatever its
// reply says; a module or image missing from or damaged in the install fails its load or the
// firmware step with one line, never a crash or a silent skip.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"
#include "elf_fields.h"
#include "file_kinds.h"

namespace {

namespace fs = std::filesystem;
using roads::LinkToNothing;
using roads::run;
using roads::RunResult;
using roads::Socket;

struct ToolCase {
    const char *name;
    const char *command;
    int status;
    const char *lines;  // printed in this order, the kernel log lines between them aside
};

class ArmServerToolStatusTest : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ArmServerToolStatusTest, IsJudgedByTheIoctlResultAndTheHandlersStatus) {
    const ToolCase &c = GetParam();
    RunResult r = run(std::string("--tool '") + c.command + "'");
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.lines), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ArmServerToolStatusTest,
    ::testing::Values(
        ToolCase{"GoodRead", "POWER cmd_type=1 start_sds_id=36", 0,
                 "arm-server: tool POWER cmd_type=1 start_sds_id=36: ioctl 0, reply 34 bytes: lane[36] power "
                 "status "
                 "is:power up\n"},
        // The reply reads like a good one; the handler's status says the lane does not exist.
        ToolCase{"LanePastTheChipsLanes", "POWER cmd_type=1 start_sds_id=68", 1,
                 "arm-server: tool POWER cmd_type=1 start_sds_id=68: ioctl 0, status 0x121, reply 36 bytes: "
                 "lane[68] "
                 "power status is:power down\narm-server: failed: tool POWER cmd_type=1 start_sds_id=68\n"},
        ToolCase{
            "UnknownSubCommand", "MAININFO val0=4", 1,
            "arm-server: tool MAININFO val0=4: ioctl 0, status 0x1, reply 24 bytes: Invalid maininfo subcmd\n"
            "arm-server: failed: tool MAININFO val0=4\n"},
        ToolCase{
            "FirmwareUpgradeOfAMacroTheChipLacks", "FW rw=0x10000 macro_id=20", 1,
            "arm-server: tool FW rw=0x10000 macro_id=20: ioctl 0, status 0x1, reply 38 bytes: chip0,macro20 "
            "upgrade firmware FAILED\narm-server: failed: tool FW rw=0x10000 macro_id=20\n"},
        ToolCase{"AdaptationOfAColdLane", "ADAPT start_sds_id=36 sds_num=1 cmd_type=0", 1,
                 "macro5 ds0 ctle_dfe adapt fail\narm-server: failed: tool ADAPT start_sds_id=36 sds_num=1 "
                 "cmd_type=0\n"},
        // No text came back, so the ioctl fails too; the status still arrives.
        ToolCase{"SetOnALaneTheChipLacks", "TXCFG rw=0x10000 cmd_type=1 start_sds_id=200 sds_num=1", 1,
                 "ioctl 1, status 0x5, reply 0 bytes: (no text)\narm-server: failed: tool TXCFG rw=0x10000 "
                 "cmd_type=1 "
                 "start_sds_id=200 sds_num=1\n"},
        // A leading 0 is decimal: lane 36, not (octal) lane 30.
        ToolCase{
            "LeadingZeroIsDecimal", "POWER cmd_type=01 start_sds_id=036", 0,
            "arm-server: tool POWER cmd_type=01 start_sds_id=036: ioctl 0, reply 34 bytes: lane[36] power "
            "status is:power up\n"},
        ToolCase{"ChipPastTheSockets", "POWER cmd_type=1 chip_id=1", 1,
                 "arm-server: tool POWER cmd_type=1 chip_id=1: ioctl -1, reply 0 bytes: (no text)\n"
                 "arm-server: failed: tool POWER cmd_type=1 chip_id=1\n"}),
    [](const ::testing::TestParamInfo<ToolCase> &i) { return std::string(i.param.name); });

// Every good command runs even after one failed; each failed one has its line.
TEST(ArmServerToolStatus, EachFailedCommandIsNamedAndTheOthersRun) {
    RunResult r =
        run("--tool 'MAININFO val0=4' --tool 'POWER cmd_type=1 start_sds_id=36' --tool 'MAININFO val0=5'");
    EXPECT_EQ(r.status, 1);
    const std::size_t first = r.out.find("arm-server: failed: tool MAININFO val0=4\n");
    const std::size_t good = r.out.find("lane[36] power status is:power up\n");
    const std::size_t last = r.out.find("arm-server: failed: tool MAININFO val0=5\n");
    ASSERT_NE(last, std::string::npos) << r.out;
    EXPECT_LT(first, good);
    EXPECT_LT(good, last);
}

// Replaces path with a FIFO that has no writer.
void Fifo(const std::string &path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

struct InstallCase {
    const char *name;
    std::function<void(const std::string &lib)> spoil;  // on a copy of lib/modules and lib/firmware
    const char *lines;
};

class ArmServerInstallTest : public ::testing::TestWithParam<InstallCase> {};

TEST_P(ArmServerInstallTest, DamagedInstallFailsItsStepWithOneLine) {
    const InstallCase &c = GetParam();
    ibv_test::TempDir dir;
    const std::string lib = dir.path() + "/lib";
    for (const char *sub : {"/modules", "/firmware"}) {
        fs::create_directories(lib + sub);
        fs::copy(std::string(PLATFORM_BINARY_DIR) + "/lib" + sub, lib + sub);
    }
    c.spoil(lib);
    RunResult r = run("--module-dir " + lib + "/modules");
    EXPECT_EQ(r.status, 1) << r.out;
    for (std::size_t at = 0; (at = r.out.find(lib, at)) != std::string::npos;) {
        r.out.replace(at, lib.size(), "LIB");
    }
    const std::size_t at = r.out.find(c.lines);
    ASSERT_NE(at, std::string::npos) << r.out;
    // The failure line is the run's last word: no road runs after it.
    EXPECT_EQ(r.out.find("road "), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Install, ArmServerInstallTest,
    ::testing::Values(
        InstallCase{
            "ModuleMissing", [](const std::string &lib) { fs::remove(lib + "/modules/pcxep.ko"); },
            "arm-server: insmod pcxep : No such file or directory (-2)\narm-server: failed: insmod pcxep\n"},
        InstallCase{
            "ModuleTruncated",
            [](const std::string &lib) { fs::resize_file(lib + "/modules/serlane.ko", 8192); },
            "arm-server: insmod serlane chipn=1: LIB/modules/serlane.ko is truncated: 8192 bytes, its "
            "segments need "},
        InstallCase{"ModuleIsADirectory",
                    [](const std::string &lib) {
                        fs::remove(lib + "/modules/serlane.ko");
                        fs::create_directory(lib + "/modules/serlane.ko");
                    },
                    "/modules/serlane.ko is a directory\narm-server: failed: insmod serlane chipn=1\n"},
        // Opened without waiting for a writer.
        InstallCase{"ModuleIsAFifo", [](const std::string &lib) { Fifo(lib + "/modules/pcxbase.ko"); },
                    "/modules/pcxbase.ko is a FIFO, not a regular file\n"
                    "arm-server: failed: insmod pcxbase env_chips=1\n"},
        // The open fails on these, before it could look: named all the same, not left to the load's ENOENT.
        InstallCase{
            "ModuleIsASocket", [](const std::string &lib) { Socket(lib + "/modules/pcxbase.ko"); },
            "arm-server: insmod pcxbase env_chips=1: LIB/modules/pcxbase.ko is a socket, not a regular "
            "file\n"
            "arm-server: failed: insmod pcxbase env_chips=1\n"},
        InstallCase{
            "ModuleIsALinkToNothing",
            [](const std::string &lib) { LinkToNothing(lib + "/modules/pcxbase.ko"); },
            "arm-server: insmod pcxbase env_chips=1: LIB/modules/pcxbase.ko is a symbolic link to none, "
            "which does not exist\n"
            "arm-server: failed: insmod pcxbase env_chips=1\n"},
        InstallCase{"TableVolumeMissing",
                    [](const std::string &lib) { fs::remove(lib + "/firmware/AcpiTables.fv"); },
                    "/firmware/AcpiTables.fv cannot be read: No such file or directory\n"
                    "arm-server: failed: firmware step\n"},
        InstallCase{"TableVolumeTruncated",
                    [](const std::string &lib) { fs::resize_file(lib + "/firmware/AcpiTables.fv", 4096); },
                    "/firmware/AcpiTables.fv is truncated: 4096 bytes, its header says "},
        InstallCase{"TableVolumeIsNoVolume",
                    [](const std::string &lib) { fs::resize_file(lib + "/firmware/AcpiTables.fv", 16); },
                    "/firmware/AcpiTables.fv is not a firmware volume (16 bytes)\n"
                    "arm-server: failed: firmware step\n"},
        InstallCase{
            "TableVolumeIsAFifo", [](const std::string &lib) { Fifo(lib + "/firmware/AcpiTables.fv"); },
            "/firmware/AcpiTables.fv is a FIFO, not a regular file\narm-server: failed: firmware step\n"},
        InstallCase{
            "FirmwareImageIsAFifo", [](const std::string &lib) { Fifo(lib + "/firmware/SocAcpiFixup.efi"); },
            "/firmware/SocAcpiFixup.efi is a FIFO, not a regular file\narm-server: failed: firmware step\n"},
        InstallCase{"TableVolumeIsASocket",
                    [](const std::string &lib) { Socket(lib + "/firmware/AcpiTables.fv"); },
                    "arm-server: firmware: LIB/firmware/AcpiTables.fv is a socket, not a regular file\n"
                    "arm-server: failed: firmware step\n"},
        InstallCase{
            "TableVolumeIsALinkToNothing",
            [](const std::string &lib) { LinkToNothing(lib + "/firmware/AcpiTables.fv"); },
            "arm-server: firmware: LIB/firmware/AcpiTables.fv is a symbolic link to none, which does not "
            "exist\n"
            "arm-server: failed: firmware step\n"},
        InstallCase{"FirmwareImageIsASocket",
                    [](const std::string &lib) { Socket(lib + "/firmware/SocAcpiFixup.efi"); },
                    "arm-server: firmware: LIB/firmware/SocAcpiFixup.efi is a socket, not a regular file\n"
                    "arm-server: failed: firmware step\n"},
        InstallCase{
            "FirmwareImageIsALinkToNothing",
            [](const std::string &lib) { LinkToNothing(lib + "/firmware/SocAcpiFixup.efi"); },
            "arm-server: firmware: LIB/firmware/SocAcpiFixup.efi is a symbolic link to none, which does "
            "not exist\n"
            "arm-server: failed: firmware step\n"},
        InstallCase{"FirmwareImageTruncated",
                    [](const std::string &lib) { fs::resize_file(lib + "/firmware/SocAcpiFixup.efi", 4096); },
                    "/firmware/SocAcpiFixup.efi is truncated: 4096 bytes, its segments need "},
        // What the dynamic loader would trust, damaged: refused before anything of it is mapped.
        InstallCase{
            "ModuleProgramHeaderType",
            [](const std::string &lib) { roads::SetProgramHeaderType(lib + "/modules/pcxbase.ko", 1, 8); },
            "arm-server: insmod pcxbase env_chips=1: LIB/modules/pcxbase.ko is damaged: program header 1: "
            "type 0x8 is not one the dynamic loader knows\n"
            "arm-server: failed: insmod pcxbase env_chips=1\n"},
        InstallCase{
            "ModulePltRelocationKind",
            [](const std::string
                   &lib) { roads::SetDynamicEntry(lib + "/modules/pcxbase.ko", DT_PLTREL, DT_REL); },
            "arm-server: insmod pcxbase env_chips=1: LIB/modules/pcxbase.ko is damaged: its procedure "
            "linkage relocations are of kind 17, not 7 (with addends) as on x86-64\n"
            "arm-server: failed: insmod pcxbase env_chips=1\n"},
        InstallCase{
            "FirmwareImageProgramHeaderType",
            [](const std::string
                   &lib) { roads::SetProgramHeaderType(lib + "/firmware/SocAcpiFixup.efi", 1, 8); },
            "arm-server: firmware: LIB/firmware/SocAcpiFixup.efi is damaged: program header 1: type 0x8 "
            "is not one the dynamic loader knows\narm-server: failed: firmware step\n"}),
    [](const ::testing::TestParamInfo<InstallCase> &i) { return std::string(i.param.name); });

}  // namespace
