// x86-server's NV memory as part of its state: what one run leaves, the next boot holds, whichever
// events end the runs and wherever a run is killed.
#include "x86_server_backup_disks.h"
#include "x86_server_run.h"

#include <ibv_test/temp_dir.h>
#include <ram_restore_fixture.h>

#include <Library/RamBackupLib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <regex>
#include <vector>
#include <string>

namespace {

namespace fs = std::filesystem;
using ram_restore_test::SampleContent;

constexpr char kIdentical[] = "x86-server: NV memory identical";

std::string LastLine(const RunnerOutput &r) {
    return r.lines.empty() ? "" : r.lines.back();
}

// One state directory through runs that end every way: each boot that reaches the OS finds the data
// of the first backup, until the last run backs it up again.
TEST(X86ServerNvState, EveryRunOnOneStateKeepsTheBackedUpData) {
    ibv_test::TempDir state;
    PrepareBackedUpState(state.path(), SampleContent(6));
    const std::string s = "--state " + state.path() + " ";

    // Without --event the machine stays on: its restored NV memory stays with the state.
    RunnerOutput r = X86Server(s);
    ASSERT_EQ(r.status, 0) << LastLine(r);
    EXPECT_TRUE(fs::exists(state.path() + "/nv-memory.img"));
    for (const char *event : {"warm", "button", "s5", "ac"}) {
        r = X86Server(s + "--event " + event);
        EXPECT_EQ(r.status, 0) << event;
        EXPECT_EQ(LastLine(r), kIdentical) << event;
    }
    // The node is off and its NV memory gone: the disks hold it, and the next boot restores it.
    EXPECT_FALSE(fs::exists(state.path() + "/nv-memory.img"));
    r = X86Server(s + "--event warm --boots 2");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(LastLine(r), kIdentical);
}

// Started with its standard streams closed, as a launcher that closes its descriptors starts it, a
// run on a backed-up state never takes a file of the state (the state directory, a disk image, the
// NV memory) for a standard stream: its output is a failure said on standard error, where that is
// open, after the run saved the state, and the next boot holds the data.
struct ClosedStreamsCase {
    const char *name;
    const char *redirect;  // of x86-server's standard streams
    const char *err;       // its standard error, whole
};

class X86ServerClosedStreams : public ::testing::TestWithParam<ClosedStreamsCase> {};

TEST_P(X86ServerClosedStreams, KeepTheStoredData) {
    const ClosedStreamsCase &c = GetParam();
    ibv_test::TempDir state;
    PrepareBackedUpState(state.path(), SampleContent(9));
    const std::string s = "--state " + state.path() + " ";

    const RunnerOutput closed = RunCommand("sh -c 'exec " + std::string(PLATFORM_BINARY_DIR) +
                                           "/bin/x86-server " + s + "--event ac " + c.redirect + "'");
    EXPECT_EQ(closed.status, 1);
    std::string err;
    for (const std::string &line : closed.lines) {
        err += line + "\n";
    }
    EXPECT_EQ(err, c.err);

    const RunnerOutput next = X86Server(s + "--event warm");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(LastLine(next), kIdentical);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, X86ServerClosedStreams,
    ::testing::Values(ClosedStreamsCase{"InputAndOutput", "<&- >&-",
                                        "x86-server: failed: standard output: Bad file descriptor\n"},
                      ClosedStreamsCase{"AllThree", "<&- >&- 2>&-", ""}),
    [](const ::testing::TestParamInfo<ClosedStreamsCase> &i) { return std::string(i.param.name); });

// Killed just before its N-th write to a backup disk, a two-boot AC road leaves a state whose next
// boot holds the data. The writes, in order: 4 by the first boot's restore (the used records), the
// AC loss's backup, 4 by the second boot's restore, the second backup.
// x86-server run with the kill point `point` set to `write`. A run killed by SIGKILL cannot remove
// its run directory: it makes it in a directory of the case's, which goes when the run has ended.
RunnerOutput X86ServerKilledAt(unsigned write, const std::string &args,
                               const char *point = "X86_SERVER_KILL_AT_DISK_WRITE") {
    ibv_test::TempDir run_dirs;
    const char *tmpdir_before = std::getenv("TMPDIR");
    const std::string kept = tmpdir_before != nullptr ? tmpdir_before : "";
    ::setenv("TMPDIR", run_dirs.path().c_str(), 1);
    ::setenv(point, std::to_string(write).c_str(), 1);
    RunnerOutput killed = X86Server(args);
    ::unsetenv(point);
    if (tmpdir_before != nullptr) {
        ::setenv("TMPDIR", kept.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    return killed;
}

class X86ServerKilledRun : public ::testing::TestWithParam<unsigned> {};

TEST_P(X86ServerKilledRun, NextBootHoldsTheData) {
    ibv_test::TempDir state;
    PrepareBackedUpState(state.path(), SampleContent(7));
    const std::string s = "--state " + state.path() + " ";
    const RunnerOutput killed = X86ServerKilledAt(GetParam(), s + "--event ac --boots 2");
    ASSERT_EQ(killed.status, 128 + SIGKILL) << LastLine(killed);  // as the shell reports it

    const RunnerOutput next = X86Server(s + "--event warm");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(LastLine(next), kIdentical);
}

INSTANTIATE_TEST_SUITE_P(AtWrite, X86ServerKilledRun, ::testing::Values(1u, 4u, 40000u, 69927u));

// The AC loss's backup on a state holding a backup, write by write: the boot's restore unsigns each
// disk's two records (4 block I/O writes), then each port writes its 4 GiB NvLocation, then its two
// records. A disk of an 8 GiB NV memory (0x1100800 sectors) fits 28-bit LBAs, so the backup's AHCI
// commands carry at most 240 sectors: 34953 data writes a port, 3 a record.
constexpr std::uint64_t kCommandBytes = 240 * RAM_BACKUP_SECTOR_SIZE;
constexpr unsigned kRestoreWrites = 4;
constexpr unsigned kDataWrites = 2 * (((4ull << 30) + kCommandBytes - 1) / kCommandBytes);
constexpr unsigned kRecordWrites =
    2 * 2 * ((sizeof(RAM_BACKUP_CONFIG_DATA) + kCommandBytes - 1) / kCommandBytes);
constexpr unsigned kFirstRecordWrite = kRestoreWrites + kDataWrites + 1;
static_assert(kFirstRecordWrite == 69911 && kRecordWrites == 12);

constexpr char kFinished[] = "x86-server: finished the RAM backup a killed run had cut";

// A run killed (SIGKILL) at the write-th time it reaches the kill point (by default just before a
// write to a backup disk); its status checked.
void RunKilledAt(unsigned write, const std::string &args,
                 const char *point = "X86_SERVER_KILL_AT_DISK_WRITE") {
    const RunnerOutput killed = X86ServerKilledAt(write, args, point);
    EXPECT_EQ(killed.status, 128 + SIGKILL) << write << ": " << LastLine(killed);
}

// The lines of the next run up to its first boot: the finished backup's line just before it.
std::string LineBeforeFirstBoot(const RunnerOutput &r) {
    const auto boot = std::find(r.lines.begin(), r.lines.end(), "x86-server: boot 1");
    return boot == r.lines.begin() || boot == r.lines.end() ? "" : *std::prev(boot);
}

// Killed in the middle of the backup's record writes, the node is still on its battery: the next run
// finishes that backup first, and its boot holds the data, whichever records had landed.
class X86ServerBackupCutInItsRecords : public ::testing::TestWithParam<unsigned> {};

TEST_P(X86ServerBackupCutInItsRecords, NextRunFinishesTheBackupAndItsBootHoldsTheData) {
    ibv_test::TempDir state;
    PrepareBackedUpState(state.path(), SampleContent(8));
    const std::string s = "--state " + state.path() + " ";
    RunKilledAt(GetParam(), s + "--event ac");
    ASSERT_EQ(FileContents(state.path() + "/backup-cut"), "2:0+1\n");  // an AC loss's backup, type 1

    const RunnerOutput next = X86Server(s + "--event warm");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(LineBeforeFirstBoot(next), kFinished);
    EXPECT_EQ(LastLine(next), kIdentical);
    EXPECT_FALSE(fs::exists(state.path() + "/backup-cut"));
}

INSTANTIATE_TEST_SUITE_P(AtWrite, X86ServerBackupCutInItsRecords,
                         ::testing::Range(kFirstRecordWrite, kFirstRecordWrite + kRecordWrites));

// The run that finishes a cut backup is killed in that backup's records too: the mark stays, and the
// run after it finishes the backup again. The finishing boot restores nothing, so its record writes
// follow the data at once.
TEST(X86ServerNvState, RunKilledWhileFinishingACutBackupLeavesItToTheNext) {
    ibv_test::TempDir state;
    PrepareBackedUpState(state.path(), SampleContent(9));
    const std::string s = "--state " + state.path() + " ";
    // Each run killed before the sixth of its backup's record writes.
    for (const unsigned write : {kFirstRecordWrite + 5, kDataWrites + 6}) {
        RunKilledAt(write, s + "--event ac");
        ASSERT_EQ(FileContents(state.path() + "/backup-cut"), "2:0+1\n") << write;
    }
    const RunnerOutput next = X86Server(s + "--event warm");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(LineBeforeFirstBoot(next), kFinished);
    EXPECT_EQ(LastLine(next), kIdentical);
}

// The run that finishes a cut backup on a node whose backup driver does not run (the CPLD says it
// has no RAM backup): the driver leaves the backup unfinished, so the run fails on it and keeps the
// NV memory (the only whole copy of the loaded data: the backup was cut at its first disk write)
// and the mark for a run that can finish it.
struct UnfinishedCase {
    const char *name;
    const char *cut_event;  // the event of the run killed at its backup's first disk write
    const char *cpld;       // keeps the driver off
    const char *mark;       // the mark's contents, as FileContents shows them
};

class X86ServerCutBackupLeftUnfinished : public ::testing::TestWithParam<UnfinishedCase> {};

TEST_P(X86ServerCutBackupLeftUnfinished, FailsTheRunAndKeepsTheNvMemory) {
    const UnfinishedCase &c = GetParam();
    ibv_test::TempDir dir;
    ibv_test::TempDir state;
    WriteNvImage(dir.path() + "/nv.img", SampleContent(12));
    const std::string s = "--state " + state.path() + " ";
    RunKilledAt(1, s + "--load-nv " + dir.path() + "/nv.img --event " + c.cut_event);
    const std::string nv = FileContents(state.path() + "/nv-memory.img");
    ASSERT_EQ(FileContents(state.path() + "/backup-cut"), c.mark);

    const RunnerOutput r = X86Server(s + "--cpld " + c.cpld);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(LastLine(r),
              "x86-server: failed: finish the cut RAM backup: the backup driver left it unfinished");
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), "x86-server: boot 1"), 0);
    // Compared whole, named only: the image holds the loaded data.
    EXPECT_TRUE(FileContents(state.path() + "/nv-memory.img") == nv) << "nv-memory.img changed";
    EXPECT_EQ(FileContents(state.path() + "/backup-cut"), c.mark);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, X86ServerCutBackupLeftUnfinished,
    ::testing::Values(UnfinishedCase{"AcLossOnAComputeNode", "ac", "0x7B=0", "2:0+1\n"},
                      UnfinishedCase{"PowerButtonWithoutTheNodeInfo", "button", "0x79=0", "2:0+2\n"}),
    [](const ::testing::TestParamInfo<UnfinishedCase> &i) { return std::string(i.param.name); });

// Killed while it writes the mark of its backup, before the mark's text is in it (no disk write of
// the backup yet): the next run finds no mark, not a spoiled one, and its boot holds the data.
TEST(X86ServerNvState, RunKilledWhileWritingTheCutMarkLeavesNoMark) {
    ibv_test::TempDir state;
    PrepareBackedUpState(state.path(), SampleContent(10));
    const std::string s = "--state " + state.path() + " ";
    RunKilledAt(1, s + "--event ac", "X86_SERVER_KILL_IN_CUT_MARK");
    EXPECT_FALSE(fs::exists(state.path() + "/backup-cut"));

    const RunnerOutput next = X86Server(s + "--event warm");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(LineBeforeFirstBoot(next), "");
    EXPECT_EQ(LastLine(next), kIdentical);
}

// A backup made on one disk names that disk alone in its records: a run with both disks restores
// it, the second disk's new image holding no record.
TEST(X86ServerNvState, BackupOnOneDiskComesBackWithTwo) {
    ibv_test::TempDir dir;
    ibv_test::TempDir state;
    WriteNvImage(dir.path() + "/nv.img", SampleContent(11));
    const std::string s = "--state " + state.path() + " ";
    const RunnerOutput first = X86Server(s + "--disks 1 --load-nv " + dir.path() + "/nv.img --event ac");
    ASSERT_EQ(first.status, 0) << LastLine(first);

    const RunnerOutput next = X86Server(s + "--disks 2 --event warm");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(LastLine(next), kIdentical);
}

}  // namespace

namespace {

// The state's file system fills at the AC loss's backup: the run fails with one line naming what
// could not be written, the disks are not written over, and the NV memory's data stays in the
// state, so the next boot holds it. The state lives on a small file system of a private mount
// namespace, where both runs happen.
TEST(X86ServerNvState, FileSystemThatFillsAtTheBackupFailsTheRunAndTheDataStays) {
    ibv_test::TempDir dir;
    const std::string state = dir.path() + "/state";
    const std::string image = dir.path() + "/nv.img";
    fs::create_directories(state);
    // 2 MiB of data: the state's NV image and its copy fit in 5 MiB; the image saved once more
    // before the backup's first write does not.
    ram_restore_test::NvContent content;
    content[0] = std::vector<std::uint8_t>(2 << 20);
    for (std::size_t i = 0; i < content[0].size(); ++i) {
        content[0][i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    WriteNvImage(image, content);
    const std::string bin = std::string(PLATFORM_BINARY_DIR) + "/bin/x86-server --state " + state;
    // The state is listed after the failed run, each file as "state NAME": a failed save leaves no
    // temporary file behind.
    const std::string script = "mount -t tmpfs -o size=5m tmpfs " + state + " || exit 97; " + bin +
                               " --load-nv " + image + " --event ac; echo status $?; LC_ALL=C ls -A " +
                               state + " | sed \"s/^/state /\"; mount -o remount,size=64m " + state + " && " +
                               bin + " --event warm; echo status $?";
    const RunnerOutput r = RunCommand("unshare -Urm sh -c '" + script + "'");
    std::vector<std::string> ends;
    std::vector<std::string> listed;
    for (std::size_t i = 1; i < r.lines.size(); ++i) {
        if (r.lines[i].rfind("status ", 0) == 0) {
            ends.push_back(std::regex_replace(r.lines[i - 1], std::regex(state), "S"));
            ends.push_back(r.lines[i]);
        } else if (r.lines[i].rfind("state ", 0) == 0) {
            listed.push_back(r.lines[i]);
        }
    }
    if (r.status == 97 || ends.empty()) {
        GTEST_SKIP() << "no private tmpfs here: " << LastLine(r);
    }
    EXPECT_EQ(ends, (std::vector<std::string>{
                        "x86-server: failed: boot 1: save NV memory before a backup disk write: "
                        "cannot write S/nv-memory.img: No space left on device",
                        "status 1", kIdentical, "status 0"}));
    EXPECT_EQ(listed, (std::vector<std::string>{"state backup-port0.img", "state backup-port1.img",
                                                "state bmc-events.log", "state nv-expected.img",
                                                "state nv-memory.img", "state system.img"}));
}

}  // namespace
