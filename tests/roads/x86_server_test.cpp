// The x86-server runner end to end: backup images prepared in its state directory come back into
// NV memory at the first boot, and the used records are not restored again at the next run.
#include "x86_server_backup_disks.h"
#include "x86_server_run.h"

#include <backup_image_writer.h>
#include <ibv_test/temp_dir.h>
#include <ram_restore_fixture.h>
#include <x86_board/nv_memory.h>
#include <x86_board/sata_disk.h>

#include "../tls_cert/cert_factory.h"
#include "../tls_cert/check_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ram_restore_test;

class X86ServerRoad : public ::testing::Test {
  protected:
    void PrepareDoubleBackup(const NvContent &content, std::uint64_t disk_nv_size = kNvSize) {
        ::PrepareDoubleBackup(state.path(), content, disk_nv_size);
    }
    ibv_test::TempDir state;
};

TEST_F(X86ServerRoad, RestoresPreparedDisksOnceAndDumpsTheNvMemory) {
    const NvContent content = SampleContent(7);
    PrepareDoubleBackup(content);
    const std::string dump = state.path() + "/out.img";

    RunnerOutput first = X86Server("--state " + state.path() + " --disks 2 --dump-nv " + dump);
    ASSERT_EQ(first.status, 0);
    ASSERT_FALSE(first.lines.empty());
    EXPECT_EQ(first.lines[0], "x86-server: boot 1");
    char address[160];
    std::snprintf(address, sizeof(address),
                  "bmc-event 1 BIOS,[BBU]RAM Resotre NV-Memory address: 0x%llx, NV-Memory size: 0x%llx,",
                  static_cast<unsigned long long>(x86_board::NvMemory::kPreferredBase),
                  static_cast<unsigned long long>(kNvSize));
    EXPECT_EQ(Events(first),
              (std::vector<std::string>{
                  "bmc-event 1 BIOS,[BBU]Current node is ready for RAM Backup,",
                  "bmc-event 1 BIOS,[BBU]---Start to execute RAM Restore procedures---,",
                  "bmc-event 1 BIOS,[BBU]This is a double valid HDD RAM Restore,",
                  "bmc-event 1 BIOS,[BBU]RAM Restore is successful. Total time: N s,", address}));

    // The dump is the NV memory: the prepared chunks, zero elsewhere, kept sparse.
    int fd = ::open(dump.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), kNvSize);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_blocks) * 512, 3 * 4096u);
    for (const auto &[offset, bytes] : content) {
        std::vector<std::uint8_t> got(bytes.size());
        ASSERT_EQ(::pread(fd, got.data(), got.size(), static_cast<off_t>(offset)),
                  static_cast<ssize_t>(got.size()));
        EXPECT_EQ(got, bytes) << "at " << offset;
    }
    ::close(fd);

    RunnerOutput second = X86Server("--state " + state.path() + " --disks 2");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(Events(second),
              (std::vector<std::string>{
                  "bmc-event 1 BIOS,[BBU]Current node is ready for RAM Backup,",
                  "bmc-event 1 BIOS,[BBU]---Start to execute RAM Restore procedures---,",
                  "bmc-event 1 BIOS,[BBU]There isn't valid or newer data in HDD, stop RAM Restore,"}));
}

// Blocks of the dump file that hold data.
std::uint64_t AllocatedBytes(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : ~0ull;
}

// A warm reset keeps the NV memory; a power loss drops it, and the RAM backup brings it back. One
// row per event: each is two 8 GiB boots.
class X86ServerNvEventRoad : public X86ServerRoad, public ::testing::WithParamInterface<const char *> {};

TEST_P(X86ServerNvEventRoad, NvMemorySurvivesAWarmResetButNotAPowerLoss) {
    const std::string event = GetParam();
    PrepareDoubleBackup(SampleContent(9));
    const std::string dump = state.path() + "/out-" + event + ".img";
    RunnerOutput r =
        X86Server("--state " + state.path() + " --boots 2 --event " + event + " --dump-nv " + dump);
    ASSERT_EQ(r.status, 0);
    const auto events = Events(r);
    const std::string restored = "bmc-event 1 BIOS,[BBU]RAM Restore is successful. Total time: N s,";
    if (event == "warm") {
        ASSERT_EQ(events.size(), 8u);
        EXPECT_EQ(events[7],
                  "bmc-event 1 BIOS,[BBU]There isn't valid or newer data in HDD, stop RAM Restore,");
        EXPECT_EQ(std::count(events.begin(), events.end(), restored), 1);
    } else {
        // The second boot restored what the AC loss's backup saved.
        EXPECT_EQ(std::count(events.begin(), events.end(), restored), 2);
    }
    // After the last boot: kept by the warm reset, gone with the power (its backup is on the disks).
    EXPECT_EQ(AllocatedBytes(dump), event == "warm" ? 3 * 4096u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Events, X86ServerNvEventRoad, ::testing::Values("warm", "ac"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             return std::string(i.param);
                         });

TEST_F(X86ServerRoad, FailedRestoreIsAFailedStep) {
    PrepareDoubleBackup(SampleContent(8), 16ull << 30);
    RunnerOutput r = X86Server("--state " + state.path() + " --disks 2 --nv-size 16");
    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(
        r.lines.back(),
        "x86-server: failed: boot 1: RAM restore: This is a double valid HDD RAM Restore; NV-Memory size is "
        "changed. RAM Restore won't be executed; RAM Restore is failed: Invalid NV-Memory size");
    const auto events = Events(r);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2],
              "bmc-event 1 BIOS,[BBU]NV-Memory size is changed. RAM Restore won't be executed,");
    EXPECT_EQ(events.back(),
              "bmc-event 1 BIOS,[BBU]RAM Restore is failed: Invalid NV-Memory size. Total time: N s,");
}

// A failed restore ends the run before the OS: the event never fires, so no backup overwrites the
// disks (they end as after a run that has no event at all), and the NV memory is still dumped.
TEST_F(X86ServerRoad, FailedRestoreEndsTheRunBeforeTheEventAndKeepsTheDisks) {
    auto disks_after = [this](const std::string &event) {
        std::filesystem::remove_all(state.path());
        std::filesystem::create_directories(state.path());
        PrepareDoubleBackup(SampleContent(8), 16ull << 30);
        const std::string dump = state.path() + "/dump.img";
        RunnerOutput r = X86Server("--state " + state.path() + " --nv-size 16 --dump-nv " + dump + event);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(r.lines.empty());
        if (!r.lines.empty()) {
            EXPECT_EQ(
                r.lines.back(),
                "x86-server: failed: boot 1: RAM restore: This is a double valid HDD RAM Restore; NV-Memory "
                "size is changed. RAM Restore won't be executed; RAM Restore is failed: Invalid NV-Memory "
                "size")
                << event;
        }
        EXPECT_EQ(Events(r).back(),
                  "bmc-event 1 BIOS,[BBU]RAM Restore is failed: Invalid NV-Memory size. Total time: N s,");
        EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), "x86-server: node off"), 0) << event;
        struct stat st {};
        EXPECT_EQ(::stat(dump.c_str(), &st), 0);
        EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), 16ull << 30);
        return std::vector<std::string>{FileContents(state.path() + "/backup-port0.img"),
                                        FileContents(state.path() + "/backup-port1.img")};
    };
    const auto without_event = disks_after("");
    const auto with_ac = disks_after(" --event ac");
    EXPECT_TRUE(with_ac == without_event);
}

// A disk whose records (both copies) fail their CRC: the restore takes the other disk's alone, which
// says it was made on both, and fails; the line names the disk and each check that failed, as the
// restore's lines to the BMC do, each once.
TEST_F(X86ServerRoad, FailedRestoreNamesTheDiskAndTheCheck) {
    PrepareDoubleBackup(SampleContent(6));
    for (const std::uint64_t lba : {4096u, 8192u}) {
        std::fstream disk(state.path() + "/backup-port1.img",
                          std::ios::binary | std::ios::in | std::ios::out);
        disk.seekp(static_cast<std::streamoff>(lba * 512 + 0x100));
        disk.put('\x5A');
    }

    RunnerOutput r = X86Server("--state " + state.path());

    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(
        r.lines.back(),
        "x86-server: failed: boot 1: RAM restore: Port 1 Config data total crc check failed; RAM Restore "
        "HddExistLast check failed: Only one disk is valid but its HddExistLasts is 3; RAM Restore is "
        "failed: No valid RAM Backup config data in Hdd");
}

// A variable file of the state directory: attributes (u32 little-endian), then the data.
void WriteVariableFile(const std::string &state, const std::string &file, std::uint32_t attributes,
                       const std::vector<std::uint8_t> &data) {
    std::filesystem::create_directories(state + "/variables");
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(attributes >> (8 * i));
    }
    bytes.append(data.begin(), data.end());
    std::ofstream(state + "/variables/" + file, std::ios::binary) << bytes;
}

// The restore is judged by what it leaves as its result, not by the words of a BMC line: a stored
// certificate named like a failed restore puts those words in an event of the same boot, the
// restore succeeds, and the run goes on to the OS.
TEST_F(X86ServerRoad, ABmcLineThatReadsLikeAFailedRestoreDoesNotEndTheRun) {
    PrepareDoubleBackup(SampleContent(5));
    ibv_test::TempDir certs;
    tls_test::CertSpec spec;
    spec.common_name = "RAM Restore is failed";
    spec.end = tls_test::DayText(2030, 12, 1, -10);
    const tls_test::Cert cert = tls_test::MakeCert(certs.path(), spec);
    const std::uint8_t owner[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    WriteVariableFile(state.path(), "FD2340D0-3DAB-4349-A6C7-3B4F12B48EAE-TlsCaCertificate.var", 3,
                      tls_test::X509List(cert.der, owner));

    RunnerOutput r = X86Server("--state " + state.path() + " --sel-time " +
                               std::to_string(tls_test::kSel20301201) + " --event ac");
    EXPECT_EQ(r.status, 0);
    const auto events = Events(r);
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         "bmc-event 0 BIOS, RAM Restore is failed Certificate has expired 10 days,"
                         "EvtCode:21700BE1\\n"),
              1);
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         "bmc-event 1 BIOS,[BBU]RAM Restore is successful. Total time: N s,"),
              1);
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), "x86-server: node off"), 1);
}

// NV memory marked by an uncorrectable error: the restore abandons the backup, which is a failed
// restore. The run ends before the OS; the disks keep their records, and the mark is consumed.
TEST_F(X86ServerRoad, UceMarkedNvMemoryIsAFailedRestoreThatKeepsTheDisks) {
    PrepareDoubleBackup(SampleContent(4));
    std::vector<std::uint8_t> info(23, 0);
    info[0] = 1;  // UceInNvMem
    const std::string info_file = "7A4CA160-69E2-49E5-BF0D-B5D668C83939-RamBackupInfo.var";
    WriteVariableFile(state.path(), info_file, 7, info);
    const std::vector<std::string> disks = {FileContents(state.path() + "/backup-port0.img"),
                                            FileContents(state.path() + "/backup-port1.img")};

    RunnerOutput r = X86Server("--state " + state.path() + " --event ac");
    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(
        r.lines.back(),
        "x86-server: failed: boot 1: RAM restore: UCE occurred in NV-Memory during last running time, RAM "
        "Backup data will be abandoned; RAM Restore is failed: UCE occurred in NV-Memory");
    ASSERT_FALSE(Events(r).empty());
    EXPECT_EQ(Events(r).back(),
              "bmc-event 1 BIOS,[BBU]RAM Restore is failed: UCE occurred in NV-Memory. Total time: N s,");
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), "x86-server: node off"), 0);
    EXPECT_EQ(FileContents(state.path() + "/backup-port0.img"), disks[0]);
    EXPECT_EQ(FileContents(state.path() + "/backup-port1.img"), disks[1]);
    const std::string kept = FileContents(state.path() + "/variables/" + info_file);
    // Its file: size, data offset, attributes, then UceInNvMem.
    ASSERT_EQ(kept.substr(0, 9), "27:0+" + std::string("\x07\0\0\0", 4));
    EXPECT_EQ(kept[9], '\0');
}

// The runner's lines of one kind, in order.
std::vector<std::string> LinesStartingWith(const RunnerOutput &r, const std::string &prefix) {
    std::vector<std::string> out;
    for (const auto &line : r.lines) {
        if (line.rfind(prefix, 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

TEST(X86ServerPei, LinkUpAfterTwoRetrainsAndTheBoardTypeQuery) {
    // A leading 0 is still decimal: 017 is 0x11.
    RunnerOutput r = X86Server("--disks 0 --slot-id 6 --board-type 017 --link-up-after 2");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(LinesStartingWith(r, "bmc-request 30 93 E1 B4 00 27"),
              std::vector<std::string>{"bmc-request 30 93 E1 B4 00 27 58 00 06 00 02"});
    EXPECT_EQ(
        LinesStartingWith(r, "dbg [Retrain Q50] "),
        (std::vector<std::string>{"dbg [Retrain Q50] Get Slot ID from CPLD: 0x6\\n",
                                  "dbg [Retrain Q50] Get Board Type from BMC: 0x11\\n",
                                  "dbg [Retrain Q50] Check Data Link Layer Link Active: Fail\\n",
                                  "dbg [Retrain Q50] Check Link Status: Fail, Start to Retrain Link...\\n",
                                  "dbg [Retrain Q50] Retrain Link Count: 0x1\\n",
                                  "dbg [Retrain Q50] Check Data Link Layer Link Active: Fail\\n",
                                  "dbg [Retrain Q50] Check Link Status: Fail\\n",
                                  "dbg [Retrain Q50] Retrain Link Count: 0x2\\n",
                                  "dbg [Retrain Q50] Check Link Status: Pass\\n"}));
    EXPECT_EQ(LinesStartingWith(r, "dbg BiosVersion: "),
              std::vector<std::string>{"dbg BiosVersion: 5.28.0001\\n"});
}

TEST(X86ServerPei, FdmRecordsOfTheTwoSocketBoard) {
    RunnerOutput r = X86Server("--disks 0");
    ASSERT_EQ(r.status, 0);
    const auto fdm = LinesStartingWith(r, "bmc-request 30 92 E1 B4 00 17");
    // The PEI records come first; the DXE driver's type 5 records follow them.
    ASSERT_GT(fdm.size(), 3u);
    for (std::size_t i = 3; i < fdm.size(); ++i) {
        EXPECT_EQ(fdm[i].rfind("bmc-request 30 92 E1 B4 00 17 05 ", 0), 0u) << fdm[i];
    }
    EXPECT_EQ(fdm[0].rfind(
                  "bmc-request 30 92 E1 B4 00 17 01 39 02 00 00 15 2A 3F 54 69 00 80 95 AA BF D4 E9 00", 0),
              0u);
    // The board's Setup has every RAS switch off.
    EXPECT_EQ(fdm[1], "bmc-request 30 92 E1 B4 00 17 02 08 00 00 00 00 00 00 00 FF");
    EXPECT_EQ(fdm[2], "bmc-request 30 92 E1 B4 00 17 03 01 05");
    // The super-I/O module asked the BMC for a recovery request once.
    EXPECT_EQ(LinesStartingWith(r, "bmc-request 3E C0"), std::vector<std::string>{"bmc-request 3E C0 08 16"});
}

TEST(X86ServerPei, OtherSlotAsksNothingAndNeverIsThreeRetrains) {
    RunnerOutput other = X86Server("--disks 0 --slot-id 1 --link-up-after never");
    ASSERT_EQ(other.status, 0);
    EXPECT_TRUE(LinesStartingWith(other, "bmc-request 30 93 E1 B4 00 27").empty());
    EXPECT_EQ(LinesStartingWith(other, "dbg [Retrain Q50] ").size(), 1u);

    RunnerOutput never = X86Server("--disks 0 --link-up-after never --boots 2");
    ASSERT_EQ(never.status, 0);
    EXPECT_EQ(LinesStartingWith(never, "dbg [Retrain Q50] Retrain Link Count: ").size(), 6u);
}

TEST(X86Server, HelpAndRefusedOptions) {
    RunnerOutput help = X86Server("--help");
    EXPECT_EQ(help.status, 0);
    ASSERT_FALSE(help.lines.empty());
    EXPECT_EQ(help.lines[0].rfind("usage: x86-server", 0), 0u);
    for (const char *args :
         {"--nv-size 12", "--disks 3", "--event off", "--boots 0", "--frobnicate x", "--state", "--slot-id 8",
          "--board-type 0x100", "--link-up-after sometimes", "--link-up-after -1"}) {
        RunnerOutput r = X86Server(args);
        EXPECT_EQ(r.status, 2) << args;
    }
}

// The lines that start with prefix, in order.
std::vector<std::string> LinesStarting(const RunnerOutput &r, const std::string &prefix) {
    std::vector<std::string> out;
    for (const auto &line : r.lines) {
        if (line.rfind(prefix, 0) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

TEST_F(X86ServerRoad, WatchdogOnAFaultNodeFlushesEveryProcessorAndResetsCold) {
    RunnerOutput healthy = X86Server("--state " + state.path() + " --disks 0 --watchdog");
    ASSERT_EQ(healthy.status, 0);
    EXPECT_EQ(LinesStarting(healthy, "dbg [FlushCache.cpp]"),
              (std::vector<std::string>{"dbg [FlushCache.cpp] Executing FlushCache BspNumber:0x1\\n",
                                        "dbg [FlushCache.cpp] Executing FlushCache ApNumber:0x2\\n",
                                        "dbg [FlushCache.cpp] Executing FlushCache ApNumber:0x3\\n",
                                        "dbg [FlushCache.cpp] Executing FlushCache ApNumber:0x4\\n"}));
    EXPECT_TRUE(LinesStarting(healthy, "reset ").empty());

    RunnerOutput faulty = X86Server("--state " + state.path() + " --disks 0 --cpld 0x6A=1 --watchdog");
    ASSERT_EQ(faulty.status, 0);
    EXPECT_EQ(LinesStarting(faulty, "reset "), std::vector<std::string>{"reset cold"});
}

// A cold reset the firmware asks for between two boots of one run ends the first as a full reset
// does: the NV memory the state held is gone at the second boot. Without it the reboot keeps it.
struct ResetCase {
    const char *name;
    const char *args;
    std::vector<std::string> resets;
    bool kept;
};

class X86ServerResetBetweenBoots : public X86ServerRoad, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(X86ServerResetBetweenBoots, DropsTheNvMemoryOnlyWhenCold) {
    const ResetCase &c = GetParam();
    const NvContent content = SampleContent(5);
    WriteNvImage(state.path() + "/nv-memory.img", content);
    const std::uint64_t held = AllocatedBytes(state.path() + "/nv-memory.img");
    ASSERT_GT(held, 0u);
    const std::string dump = state.path() + "/out.img";

    RunnerOutput r =
        X86Server("--state " + state.path() + " --disks 0 --boots 2 --dump-nv " + dump + " " + c.args);

    ASSERT_EQ(r.status, 0) << (r.lines.empty() ? "" : r.lines.back());
    EXPECT_EQ(LinesStarting(r, "reset "), c.resets);
    EXPECT_EQ(AllocatedBytes(dump), c.kept ? held : 0u);
    EXPECT_EQ(AllocatedBytes(state.path() + "/nv-memory.img"), c.kept ? held : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Resets, X86ServerResetBetweenBoots,
    ::testing::Values(
        ResetCase{"NoneAsked", "", {}, true},
        // The watchdog on a fault node asks for a cold reset at each boot.
        ResetCase{"ColdAskedByTheWatchdog", "--cpld 0x6A=1 --watchdog", {"reset cold", "reset cold"}, false}),
    [](const ::testing::TestParamInfo<ResetCase> &i) { return std::string(i.param.name); });

// An image that fails is named with its status as the firmware's own lines name one: a Setup
// variable one byte longer than the board's form makes the RAM backup driver's read of it fail, and
// the line names the variable.
TEST_F(X86ServerRoad, ImageThatFailsNamesItsStatus) {
    ASSERT_EQ(X86Server("--state " + state.path() + " --disks 0").status, 0);
    const std::string setup = state.path() + "/variables/A04A27F4-DF00-4D42-B552-39511302113D-Setup.var";
    ASSERT_TRUE(std::filesystem::exists(setup));
    std::ofstream(setup, std::ios::binary | std::ios::app) << '\0';

    RunnerOutput r = X86Server("--state " + state.path() + " --disks 0");

    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(),
              "x86-server: failed: boot 1: image ZelRamBackup returned Buffer Too Small "
              "(0x8000000000000005): variable "
              "Setup (A04A27F4-DF00-4D42-B552-39511302113D) holds 1142 bytes, 1141 were asked for");
}

TEST_F(X86ServerRoad, PprListIsStoredOnceAndTheNextBootFindsItDone) {
    RunnerOutput first = X86Server("--state " + state.path() + " --disks 0 --ppr");
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(LinesStarting(first, "reset "), std::vector<std::string>{"reset cold"});
    struct stat st {};
    const std::string var = state.path() + "/variables/6A159D4F-6E6B-4523-AEB5-F7AF1C444B0F-PprAddress.var";
    ASSERT_EQ(::stat(var.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4 + 772);

    // The CPLD keeps its bitmap over the reset; the runner's board is new each run.
    RunnerOutput second = X86Server("--state " + state.path() + " --disks 0 --ppr --cpld 0xDFF2=0xFE");
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(LinesStarting(second, "dbg Already Done PPR"),
              std::vector<std::string>{"dbg Already Done PPR OemPprBitMap:0xfe\\n"});
    EXPECT_TRUE(LinesStarting(second, "reset ").empty());
}

TEST(X86Server, RefusedCpldSettings) {
    for (const char *args :
         {"--cpld 0x6A", "--cpld 0x6A=0x100", "--cpld 0x10000=1", "--cpld =1", "--cpld 6=x"}) {
        RunnerOutput r = X86Server(args);
        EXPECT_EQ(r.status, 2) << args;
    }
}

// After the firmware's last boot, the Linux side loads the board-support agent and its road runs.
TEST(X86ServerLinux, BrdagentRoadWritesAndReadsACpldRegister) {
    RunnerOutput r = X86Server("--disks 0");
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> road = LinesStartingWith(r, "x86-server: ");
    auto at = std::find(road.begin(), road.end(), "x86-server: insmod ksafemem : ok (0)");
    ASSERT_NE(at, road.end());
    EXPECT_EQ(
        std::vector<std::string>(at, road.end()),
        (std::vector<std::string>{
            "x86-server: insmod ksafemem : ok (0)",
            "x86-server: insmod bsp_knl : ok (0)",
            "x86-server: insmod brdagent : ok (0)",
            "x86-server: road brdagent: open /dev/brdagent: fd 3",
            "x86-server: road brdagent: writecpldreg 0x10 0x1ff: ret 0, \"cpldreg addr 0x10 value 0x1ff\", "
            "cpld 0x10 = 0xff",
            "x86-server: road brdagent: readcpldreg 0x10: ret 0, \"cpldreg addr 0x10 value 0xff\"",
            "x86-server: road brdagent: ioctl number 171: ret -1",
        }));
    // The kernel log as it is written, behind its virtual time as arm-server shows it: the road's
    // warning, then, after the road's last line, the unload lines.
    std::vector<std::size_t> kernel;
    static const std::regex stamp(R"(^\[ *[0-9]+\.[0-9]{6}\] )");
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
        if (std::regex_search(r.lines[i], stamp)) {
            kernel.push_back(i);
        }
    }
    auto with = [&](const std::string &text) {
        for (std::size_t i : kernel) {
            if (r.lines[i].find(text) != std::string::npos) {
                return i;
            }
        }
        return r.lines.size();
    };
    const std::size_t warn =
        with("][8000540004060003][USRBSP_WARN][Invalid cmd nr 0xab][BSP][BSP_IOCTL_Distribut,");
    ASSERT_LT(warn, r.lines.size());
    EXPECT_EQ(r.lines[warn].substr(r.lines[warn].size() - 12), "[MARLOW_BSP]");
    const std::size_t last_step =
        std::find(r.lines.begin(), r.lines.end(), "x86-server: road brdagent: ioctl number 171: ret -1") -
        r.lines.begin();
    EXPECT_LT(warn, last_step);
    const std::size_t unload = with("Unregister ukapi interface finished.");
    ASSERT_LT(unload, r.lines.size());
    EXPECT_GT(unload, last_step);
}

}  // namespace

namespace {

const std::vector<std::string> kBootGuardEvents = {
    "bmc-event 0 BIOS,Boot Guard IBB Verify Success!,EvtCode:21700BE0",
    "bmc-event 0 BIOS,Boot Guard Post-IBB Verify Success!,EvtCode:21700BE0"};

TEST(X86ServerPei, BootGuardVerifiesFvMainAndReportsBothLines) {
    RunnerOutput r = X86Server("--disks 0");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(LinesStartingWith(r, "bmc-event 0 BIOS,Boot Guard"), kBootGuardEvents);
    EXPECT_EQ(
        LinesStartingWith(r, "bmc-request 30 92 E1 B4 00 0F 00 42 49 4F 53 2C 42 6F 6F 74 20 47").size(), 2u);
    EXPECT_EQ(LinesStartingWith(r, "dbg [BootGuard] FvMain HASH verify PASS.\\n").size(), 1u);
    EXPECT_TRUE(LinesStartingWith(r, "perf ").empty()) << "no measurement unless asked";
}

TEST(X86ServerPei, PerfPrintsTheFvHashMeasurement) {
    RunnerOutput r = X86Server("--disks 0 --perf");
    ASSERT_EQ(r.status, 0);
    const auto lines = LinesStartingWith(r, "perf ");
    ASSERT_EQ(lines.size(), 1u);
    unsigned long long start = 0;
    unsigned long long end = 0;
    char token[16] = {};
    char module[16] = {};
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "perf %15s %15s %llu %llu", token, module, &start, &end), 4)
        << lines[0];
    EXPECT_STREQ(token, "FvHash");
    EXPECT_STREQ(module, "-");
    EXPECT_GE(end, start);
}

TEST(X86ServerPei, TamperedFvMainIsReportedAsPostIbbFail) {
    RunnerOutput r = X86Server("--disks 0 --tamper-fvmain");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(
        LinesStartingWith(r, "bmc-event 0 BIOS,Boot Guard"),
        (std::vector<std::string>{kBootGuardEvents[0],
                                  "bmc-event 0 BIOS,Boot Guard Post-IBB Verify Fail!,EvtCode:21700BE1"}));
    EXPECT_EQ(LinesStartingWith(r, "dbg [BootGuard] WARNING: Enter Recovery Mode.\\n").size(), 1u);
}

TEST_F(X86ServerRoad, FlashFromTheToolBootsAndItsFacesShow) {
    const std::string tool = std::string(PLATFORM_BINARY_DIR) + "/bin/x86-flash-build";
    const std::string sm3 = state.path() + "/sm3.bin";
    const std::string set1 = state.path() + "/set1.bin";
    ASSERT_EQ(std::system((tool + " --hash sm3 --out " + sm3).c_str()), 0);
    ASSERT_EQ(std::system((tool + " --ibb-set-type 1 --out " + set1).c_str()), 0);
    EXPECT_NE(std::system((tool + " --hash sha999 --out " + sm3 + " 2>/dev/null").c_str()), 0);

    RunnerOutput good = X86Server("--disks 0 --flash " + sm3);
    ASSERT_EQ(good.status, 0);
    EXPECT_EQ(LinesStartingWith(good, "bmc-event 0 BIOS,Boot Guard"), kBootGuardEvents);
    EXPECT_EQ(LinesStartingWith(good, "dbg [BootGuard] OBB. (").size(), 1u);
    EXPECT_TRUE(LinesStartingWith(good, "x86-server: flash: ").empty());

    RunnerOutput no_set = X86Server("--disks 0 --flash " + set1);
    ASSERT_EQ(no_set.status, 0);
    EXPECT_EQ(LinesStartingWith(no_set, "x86-server: flash: "),
              std::vector<std::string>{"x86-server: flash: " + set1 +
                                       ": the Boot Policy Manifest has no IBB element of set type 0"});
    EXPECT_EQ(LinesStartingWith(no_set, "dbg [BootGuard] Fail to get the instance number of Ibb.\\n").size(),
              1u);
    EXPECT_EQ(LinesStartingWith(no_set, "bmc-event 0 BIOS,Boot Guard Post-IBB Verify Fail!").size(), 1u);

    RunnerOutput short_flash = X86Server("--disks 0 --flash " + state.path() + "/missing.bin");
    EXPECT_EQ(short_flash.status, 1);
}

// A flash whose FIT cannot be walked: the Boot Guard module finds no manifest and its ASSERT fails
// the boot, named on the run's last line; no later boot runs. What the image lacks is said before it
// boots.
struct FlashCase {
    const char *name;
    const char *build;                                    // x86-flash-build's options
    std::function<void(std::vector<char> &flash)> spoil;  // the 16 MiB image it built
    const char *problem;
};

class X86ServerBrokenFitTest : public ::testing::TestWithParam<FlashCase> {};

void SetFitPointer(std::vector<char> &flash, std::uint32_t address) {
    for (int i = 0; i < 4; ++i) {
        flash[flash.size() - 0x40 + i] = static_cast<char>(address >> (8 * i));
    }
}

TEST_P(X86ServerBrokenFitTest, FirmwareAssertFailsTheBoot) {
    ibv_test::TempDir dir;
    const std::string file = dir.path() + "/flash.bin";
    ASSERT_EQ(std::system((std::string(PLATFORM_BINARY_DIR) + "/bin/x86-flash-build " + GetParam().build +
                           " --out " + file)
                              .c_str()),
              0);
    // Read in one go: a byte at a time through a stream iterator took seconds of a case under the
    // sanitizers.
    std::vector<char> flash(std::filesystem::file_size(file));
    {
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in.read(flash.data(), static_cast<std::streamsize>(flash.size())));
    }
    ASSERT_EQ(flash.size(), 16u << 20);
    if (GetParam().spoil) {
        GetParam().spoil(flash);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(flash.data(), static_cast<std::streamsize>(flash.size()));

    RunnerOutput r = X86Server("--disks 0 --boots 2 --flash " + file);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LinesStartingWith(r, "x86-server: flash: "),
              std::vector<std::string>{"x86-server: flash: " + file + ": " + GetParam().problem});
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(),
              "x86-server: failed: boot 1: ASSERT "
              "IbvDriversPkg/BootGuardReportPei/BootGuardReportPei.cpp(128): !EFI_ERROR (Status)");
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), "x86-server: boot 2"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Flash, X86ServerBrokenFitTest,
    ::testing::Values(FlashCase{"FitPointerZero", "", [](std::vector<char> &f) { SetFitPointer(f, 0); },
                                "the FIT pointer 0x00000000 lies outside the flash"},
                      FlashCase{"FitPointerPastTheFlash", "",
                                [](std::vector<char> &f) { SetFitPointer(f, 0xFFFFFFF8); },
                                "the FIT pointer 0xFFFFFFF8 lies outside the flash"},
                      FlashCase{"AllZero", "", [](std::vector<char> &f) { std::fill(f.begin(), f.end(), 0); },
                                "the FIT pointer 0x00000000 lies outside the flash"},
                      FlashCase{"RandomBytes", "",
                                [](std::vector<char> &f) {
                                    std::mt19937 random(7);
                                    for (char &b : f) {
                                        b = static_cast<char>(random());
                                    }
                                },
                                "no FIT header at 0xFF1771F4, where the FIT pointer points"},
                      FlashCase{"FitCountZero", "--fit-count 0", nullptr,
                                "the FIT header at 0xFFF00000 announces 0 entries, not 1 to 16"},
                      FlashCase{"FitEndsBeforeTheManifest", "--fit-count 4", nullptr,
                                "the FIT at 0xFFF00000 has no Boot Policy Manifest entry"}),
    [](const ::testing::TestParamInfo<FlashCase> &i) { return std::string(i.param.name); });

}  // namespace
