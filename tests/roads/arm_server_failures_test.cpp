// arm-server fails a run by statuses, not by words: a tool command whose ioctl broke or whose
// handler reported a non-zero status is named on a failure line and the run exits 1, whatever its
// reply says; a module or image missing from or damaged in the install fails its load or the
// firmware step with one line, never a crash or a silent skip.
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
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

// Gives the first loadable segment past the file's start a size that wraps past the end of the
// address space, to just after the file's start.
void WrapSegmentSize(const std::string &path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    Elf64_Ehdr eh{};
    file.read(reinterpret_cast<char *>(&eh), sizeof(eh));
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph{};
        const auto at = static_cast<std::streamoff>(eh.e_phoff + i * sizeof(ph));
        file.seekg(at);
        file.read(reinterpret_cast<char *>(&ph), sizeof(ph));
        if (ph.p_type == PT_LOAD && ph.p_offset > 0) {
            ph.p_filesz = UINT64_MAX - ph.p_offset + 17;
            file.seekp(at);
            file.write(reinterpret_cast<const char *>(&ph), sizeof(ph));
            return;
        }
    }
    FAIL() << path << " has no loadable segment past its start";
}

// Writes bytes over the file at offset.
void Poke(const std::string &path, std::streamoff offset, std::initializer_list<unsigned char> bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    for (unsigned char b : bytes) {
        f.put(static_cast<char>(b));
    }
    ASSERT_TRUE(f.good()) << path;
}

// Adds by to the byte at offset: a sum over it then changes by exactly by.
void Bump(const std::string &path, std::streamoff offset, unsigned char by) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(offset);
    const int b = f.get();
    f.seekp(offset);
    f.put(static_cast<char>(b + by));
    ASSERT_TRUE(f.good()) << path;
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
    const std::string lib = roads::CopyOfTheInstall(dir.path());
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
        // Checked whole before the firmware runs: a damaged volume is named with what and where,
        // never taken as one with fewer tables and a step that succeeds. The volume: its header (72
        // bytes), then the tables' file, its first section at 96.
        InstallCase{
            "TableVolumeHeaderChecksum",
            [](const std::string &lib) { Bump(lib + "/firmware/AcpiTables.fv", 51, 1); },
            "arm-server: firmware: LIB/firmware/AcpiTables.fv: header: checksum fails: the header sums "
            "to 0x0100, not 0\n"
            "arm-server: failed: firmware step\n"},
        InstallCase{"TableVolumeFileName",
                    [](const std::string &lib) { Bump(lib + "/firmware/AcpiTables.fv", 72, 0x10); },
                    "arm-server: firmware: LIB/firmware/AcpiTables.fv: file 0: header checksum fails: the "
                    "header sums to 0x10, not 0\n"
                    "arm-server: failed: firmware step\n"},
        InstallCase{"TableVolumeFileSizePastTheVolume",
                    [](const std::string &lib) {
                        Poke(lib + "/firmware/AcpiTables.fv", 92, {0xFF, 0xFF, 0xFF});
                    },
                    "arm-server: firmware: LIB/firmware/AcpiTables.fv: file 0: size 0xFFFFFF runs past the "
                    "volume\n"
                    "arm-server: failed: firmware step\n"},
        InstallCase{"TableVolumeFileState",
                    [](const std::string &lib) { Poke(lib + "/firmware/AcpiTables.fv", 95, {0x03}); },
                    "arm-server: firmware: LIB/firmware/AcpiTables.fv: file 0: state 0x03 is not a written "
                    "file's\n"
                    "arm-server: failed: firmware step\n"},
        InstallCase{"TableVolumeSectionPastItsFile",
                    [](const std::string &lib) {
                        Poke(lib + "/firmware/AcpiTables.fv", 96, {0x24, 0x00, 0xFF});
                    },
                    "arm-server: firmware: LIB/firmware/AcpiTables.fv: file 0: section 0: size 0xFF0024 runs "
                    "past its file\n"
                    "arm-server: failed: firmware step\n"},
        InstallCase{"TableVolumeSectionType",
                    [](const std::string &lib) { Poke(lib + "/firmware/AcpiTables.fv", 99, {0x42}); },
                    "arm-server: firmware: LIB/firmware/AcpiTables.fv: file 0: section 0: type 0x42 is not a "
                    "section type\n"
                    "arm-server: failed: firmware step\n"},
        // Refused by its size before any of it is read: a disk image picked by mistake costs nothing.
        InstallCase{
            "TableVolumeHuge",
            [](const std::string
                   &lib) { fs::resize_file(lib + "/firmware/AcpiTables.fv", std::uintmax_t{20} << 30); },
            "arm-server: firmware: LIB/firmware/AcpiTables.fv holds 21474836480 bytes, more than the "
            "16777216 a table volume holds\n"
            "arm-server: failed: firmware step\n"},
        InstallCase{
            "TableVolumeOneByteOverTheMost",
            [](const std::string &
                   lib) { fs::resize_file(lib + "/firmware/AcpiTables.fv", (std::uintmax_t{16} << 20) + 1); },
            "arm-server: firmware: LIB/firmware/AcpiTables.fv holds 16777217 bytes, more than the "
            "16777216 a table volume holds\n"
            "arm-server: failed: firmware step\n"},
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
        // The segment's end does not fit in 64 bits: it lies past the file, not at its start.
        InstallCase{"FirmwareImageSegmentSizeWraps",
                    [](const std::string &lib) { WrapSegmentSize(lib + "/firmware/SocAcpiFixup.efi"); },
                    " bytes, its segments need 18446744073709551615\narm-server: failed: firmware step\n"},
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
            "is not one the dynamic loader knows\narm-server: failed: firmware step\n"},
        // An image that imports what no firmware provides never runs: the load says why.
        InstallCase{"FirmwareImageImportsACLibraryFunction",
                    [](const std::string &lib) {
                        fs::copy_file(
                            std::string(PLATFORM_BINARY_DIR) + "/tests/uefi_core/HostTestOutsideMallocDxe.efi",
                            lib + "/firmware/SocAcpiFixup.efi", fs::copy_options::overwrite_existing);
                    },
                    "arm-server: firmware: LIB/firmware/SocAcpiFixup.efi did not load: it imports malloc, "
                    "which neither its libraries nor the service tables provide\n"
                    "arm-server: failed: firmware step\n"},
        InstallCase{"FirmwareImageMissing",
                    [](const std::string &lib) { fs::remove(lib + "/firmware/SocAcpiFixup.efi"); },
                    "arm-server: firmware: LIB/firmware/SocAcpiFixup.efi cannot be read: No such file or "
                    "directory\narm-server: failed: firmware step\n"}),
    [](const ::testing::TestParamInfo<InstallCase> &i) { return std::string(i.param.name); });

// A name the loader looks up (an entry point, every defined symbol through the GNU hash table),
// damaged so that a lookup misses it or the call lands in no function: refused before the file is
// loaded, the file and the symbol named, never a crash, a silent skip or a road that waits on it.
struct LookupCase {
    const char *name;
    const char *file;  // under lib
    const char *said;  // what the line that names the file says first: "insmod NAME PARAMS", "firmware"
    const char *step;  // as its failure line names it
    // Damages the file at path; the words that follow "is damaged: ".
    std::function<std::string(const std::string &path)> spoil;
};

std::string EntryChanged(const std::string &path, const std::string &name,
                         const std::function<void(Elf64_Sym &)> &change, const std::string &words) {
    const std::uint64_t i = roads::ChangeDynamicSymbol(path, name, change);
    return "symbol " + std::to_string(i) + " (" + name + "): the loader calls it, yet it is " + words;
}

class ArmServerLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ArmServerLookupTest, RefusedBeforeLoadingWithOneLine) {
    const LookupCase &c = GetParam();
    ibv_test::TempDir dir;
    const std::string lib = roads::CopyOfTheInstall(dir.path());
    const std::string words = c.spoil(lib + c.file);
    RunResult r = run("--module-dir " + lib + "/modules");
    EXPECT_EQ(r.status, 1) << r.out;
    for (std::size_t at = 0; (at = r.out.find(lib, at)) != std::string::npos;) {
        r.out.replace(at, lib.size(), "LIB");
    }
    const std::string lines = std::string("arm-server: ") + c.said + ": LIB" + c.file +
                              " is damaged: " + words + "\narm-server: failed: " + c.step + "\n";
    EXPECT_NE(r.out.find(lines), std::string::npos) << lines << "\n" << r.out;
    EXPECT_EQ(r.out.find("crashed"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("road "), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Install, ArmServerLookupTest,
    ::testing::Values(
        // The chain of pcxagent's one bucket ends at init_module: its record and exit are never found,
        // and the PCI agent road would wait on a module that never set itself up.
        LookupCase{"ModuleHashChainCut", "/modules/pcxagent.ko", "insmod pcxagent ", "insmod pcxagent",
                   [](const std::string &path) {
                       const std::uint64_t next = roads::CutHighestHashChain(path);
                       return "symbol " + std::to_string(next) + " (" + roads::DynamicSymbolName(path, next) +
                              "): its GNU hash table does not lead to it";
                   }},
        LookupCase{"ModuleInitAbsolute", "/modules/pcxbase.ko", "insmod pcxbase env_chips=1",
                   "insmod pcxbase env_chips=1",
                   [](const std::string &path) {
                       return EntryChanged(
                           path, "init_module", [](Elf64_Sym &s) { s.st_shndx = SHN_ABS; },
                           "in no section of the file (index 0xfff1)");
                   }},
        LookupCase{"ModuleInitUntypedAtTheDynamicTable", "/modules/pcxbase.ko", "insmod pcxbase env_chips=1",
                   "insmod pcxbase env_chips=1",
                   [](const std::string &path) {
                       const std::uint64_t dynamic = roads::DynamicSegmentAddress(path);
                       return EntryChanged(
                           path, "init_module",
                           [dynamic](Elf64_Sym &s) {
                               s.st_info = ELF64_ST_INFO(ELF64_ST_BIND(s.st_info), STT_NOTYPE);
                               s.st_value = dynamic;
                           },
                           "of type 0, not a function");
                   }},
        // Into the middle of its first instruction: what the bytes there make would run, and end the
        // load with a code that is not the cause, or the run by a fault.
        LookupCase{"ModuleInitMovedByOneByte", "/modules/ksafemem.ko", "insmod ksafemem ", "insmod ksafemem",
                   [](const std::string &path) {
                       std::uint64_t moved = 0;
                       const std::uint64_t i = roads::ChangeDynamicSymbol(
                           path, "init_module", [&moved](Elf64_Sym &s) { moved = ++s.st_value; });
                       char at[24];
                       std::snprintf(at, sizeof(at), "0x%llx", static_cast<unsigned long long>(moved));
                       return "symbol " + std::to_string(i) +
                              " (init_module): the loader calls it, yet it is at " + at +
                              ", where no function of its unwind table begins";
                   }},
        LookupCase{"ModuleBloomShift32", "/modules/pcxagent.ko", "insmod pcxagent ", "insmod pcxagent",
                   [](const std::string &path) {
                       roads::SetBloomShift(path, 32);
                       return std::string(
                           "its GNU hash table's bloom shift 32 leaves nothing of its 32-bit hash");
                   }},
        LookupCase{"ModuleBloomShift64", "/modules/pcxagent.ko", "insmod pcxagent ", "insmod pcxagent",
                   [](const std::string &path) {
                       roads::SetBloomShift(path, 64);
                       return std::string(
                           "its GNU hash table's bloom shift 64 leaves nothing of its 32-bit hash");
                   }},
        LookupCase{"FirmwareImageEntryAbsolute", "/firmware/SocAcpiFixup.efi", "firmware", "firmware step",
                   [](const std::string &path) {
                       return EntryChanged(
                           path, "_ModuleEntryPoint", [](Elf64_Sym &s) { s.st_shndx = SHN_ABS; },
                           "in no section of the file (index 0xfff1)");
                   }}),
    [](const ::testing::TestParamInfo<LookupCase> &i) { return std::string(i.param.name); });

// The host kernel's copy of a module that cannot be written in the run's directory fails that
// module's load with the system's reason and where, and no copy goes outside the run: here a file
// size limit with room for what the run writes before serlane (the firmware image's copy,
// ksafemem's) but not for serlane, its signal ignored as a shell can start a run.
TEST(ArmServerModuleCopy, ACopyThatCannotBeWrittenFailsItsLoadWithTheSystemsReason) {
    ibv_test::TempDir dir;
    fs::create_directory(dir.path() + "/tmp");
    const std::string lib = std::string(PLATFORM_BINARY_DIR) + "/lib";
    const std::uintmax_t before = std::max(fs::file_size(lib + "/firmware/SocAcpiFixup.efi"),
                                           fs::file_size(lib + "/modules/ksafemem.ko"));
    // In 512-byte blocks, as the shell takes them; twice that (a shell that counts KiB) still too
    // little for serlane.
    const std::uintmax_t blocks = before / 512 + 1;
    ASSERT_LT(2 * blocks * 512, fs::file_size(lib + "/modules/serlane.ko"));

    const RunResult r = roads::run_command("trap '' XFSZ; ulimit -f " + std::to_string(blocks) +
                                           " && env TMPDIR=" + dir.path() + "/tmp " + PLATFORM_BINARY_DIR +
                                           "/bin/arm-server --chips 1 2>&1");

    EXPECT_EQ(r.status, 1) << r.out;
    std::string out = r.out;
    for (const auto &[from, to] : {std::pair<std::string, std::string>{dir.path(), "D"}, {lib, "LIB"}}) {
        for (std::size_t at = 0; (at = out.find(from, at)) != std::string::npos;) {
            out.replace(at, from.size(), to);
        }
    }
    out = std::regex_replace(out, std::regex(R"((arm-server-|hostkernel\.)[A-Za-z0-9]{6})"), "$1XXXXXX");
    const std::string lines =
        "arm-server: insmod ksafemem : ok (0)\n"
        "arm-server: insmod serlane chipn=1: LIB/modules/serlane.ko cannot be copied into "
        "D/tmp/arm-server-XXXXXX/hostkernel.XXXXXX: File too large\n"
        "arm-server: failed: insmod serlane chipn=1\n"
        "arm-server: loaded: ksafemem\n";
    ASSERT_GE(out.size(), lines.size()) << out;
    EXPECT_EQ(out.substr(out.size() - lines.size()), lines) << out;
    EXPECT_TRUE(fs::is_empty(dir.path() + "/tmp"));
}

}  // namespace
