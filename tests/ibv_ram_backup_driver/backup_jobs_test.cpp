// The backup's jobs on processor threads over 64 MiB NvLocations: two disks written side by side,
// the failover when one port lags or fails, the 64 GiB rule, one disk with a failing entry, the
// watchdog job, the BMC's shutdown retries and the cold reset.
#include "backup_job_fixture.h"

#include <Library/SmmServicesTableLib.h>
#include <Library/TimerLib.h>
#include <Library/ZelCommonLib.h>
#include <ZelPlatformPcd.h>

#include "vclock/clock.h"

#include <uefi_host/interleaving.h>

#include <atomic>
#include <cstring>

namespace ram_backup_job_test {
namespace {

constexpr std::uint64_t kHalfLba = kNvSize / 1024;

vclock::Nanos Now() {
    return vclock::Clock::instance().now();
}

// As the restore driver takes a record: signed and its header checksum matching. A record whose
// header this backup did not update keeps a stale checksum.
bool RestoreTakes(const RAM_BACKUP_CONFIG_DATA &r) {
    return r.Signature == RAM_BACKUP_SIGNATURE && RamBackupTotalCrcMatches(&r);
}

// Commands issued on the port (slot 0 set in PxCI) while an earlier one still ran: no engine stop
// (PxCMD.ST cleared) came between them.
unsigned CommandsIssuedOverARunningOne(x86_board::AhciHba &hba, unsigned port) {
    using Hba = x86_board::AhciHba;
    unsigned over = 0;
    bool running = false;
    for (const hwbus::Access &a : hba.regs().log()) {
        if (!a.is_write) {
            continue;
        }
        if (a.addr == Hba::port_reg(port, Hba::kPxCi) && (a.value & 1) != 0) {
            over += running ? 1 : 0;
            running = true;
        } else if (a.addr == Hba::port_reg(port, Hba::kPxCmd) && (a.value & Hba::kCmdSt) == 0) {
            running = false;
        }
    }
    return over;
}

// A port's grace for the other is its own write time in whole seconds: NvLocations of 512 MiB, the
// least that takes a port a whole second (1.07 s at the disks' 500 MB/s).
TEST_F(BackupJobTest, TwoDisksHoldOneNvLocationEachWithEqualVersionsAndMatchingChecksums) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "1 GiB of checksums and disk writes outlasts a minute under ThreadSanitizer; the "
                    "jobs' threads race in the tests beside it, over 128 MiB";
#endif
    Boot({.disks = {true, true}, .nv_size = 1ull << 30});
    Layout();
    mRamBackupPrivate.Cfg[0]->BackupVersion = 4;
    mRamBackupPrivate.Cfg[1]->BackupVersion = 7;
    RunWriteProcedures();
    for (unsigned port = 0; port < 2; ++port) {
        RAM_BACKUP_CONFIG_DATA r = Record(port);
        EXPECT_EQ(+r.Signature, RAM_BACKUP_SIGNATURE);
        EXPECT_EQ(+r.HddExistLast, 3u);
        EXPECT_EQ(+r.BackupVersion, 8u);
        EXPECT_EQ(+r.NvLocationCnt, 1u);
        EXPECT_EQ(+r.StoreDataSize, nv_size / 2);
        EXPECT_EQ(+r.Entry[0].NvLocation, port);
        EXPECT_EQ(+r.Entry[0].StartLba, RAM_BACKUP_DATA_START_LBA);
        EXPECT_TRUE(RamBackupTotalCrcMatches(&r));
        EXPECT_EQ(
            +r.OneMbCrc[16],
            CalculateWordCrc32(nv->data() + port * nv_size / 2 + 16 * RAM_BACKUP_ONE_MB, RAM_BACKUP_ONE_MB));
        RAM_BACKUP_CONFIG_DATA second = Record(port, RAM_BACKUP_CONFIG_SECOND_LBA);
        EXPECT_EQ(std::memcmp(&r, &second, sizeof(r)), 0);
        EXPECT_TRUE(DiskHoldsNvLocation(port, RAM_BACKUP_DATA_START_LBA, port));
        EXPECT_EQ(mRamBackupPrivate.Result.Standby[port], 0u);
    }
}

TEST_F(BackupJobTest, PortShortOfItsHalfIsAbortedAndTheOtherTakesOverItsNvLocation) {
    Boot({.disks = {true, true}});
    Layout();
    // Port 1 is set up (its IDENTIFY answered), then its first data chunk never completes.
    ASSERT_EQ(AhciStandbyImmediate(1), EFI_SUCCESS);
    hba->commands_never_complete(1, true);
    hba->regs().clear_log();
    RunWriteProcedures();
    RAM_BACKUP_CONFIG_DATA r = Record(0);
    EXPECT_EQ(+r.NvLocationCnt, 2u);
    EXPECT_EQ(+r.HddExistLast, 1u);
    EXPECT_EQ(+r.StoreDataSize, kNvSize);
    EXPECT_EQ(+r.Entry[1].NvLocation, 1u);
    EXPECT_EQ(+r.Entry[1].StartLba, RAM_BACKUP_DATA_START_LBA + kHalfLba);
    EXPECT_TRUE(RamBackupTotalCrcMatches(&r));
    EXPECT_EQ(+r.OneMbCrc[64 + 16],
              CalculateWordCrc32(nv->data() + kNvSize / 2 + 16 * RAM_BACKUP_ONE_MB, RAM_BACKUP_ONE_MB));
    EXPECT_TRUE(DiskHoldsNvLocation(0, RAM_BACKUP_DATA_START_LBA + kHalfLba, 1));
    // Only port 0's record was rewritten.
    EXPECT_EQ(Image(1, RAM_BACKUP_CONFIG_PRIMARY_LBA, 512), std::vector<std::uint8_t>(512, 0));
    EXPECT_EQ(mRamBackupDisks.HddExist, 1u);
    EXPECT_EQ(mRamBackupDisks.HddCount, 1u);
    EXPECT_EQ(mRamBackupPrivate.Result.PortWrite[1], EFI_ABORTED);
    EXPECT_EQ(mRamBackupPrivate.Result.PortWrite[0], 0u);
    EXPECT_EQ(BbuLinesWith("Try to write data to the other Port"),
              (std::vector<std::string>{"BIOS,[BBU]Port 1 NV-Memory data write timeout or failed. Try to "
                                        "write data to the other Port,"}));
    // Port 1's stuck transfer ended (its engine stopped) before the failover's STANDBY reached it.
    EXPECT_EQ(CommandsIssuedOverARunningOne(*hba, 1), 0u);
}

TEST_F(BackupJobTest, At64GiBNoPortTakesOverAndTheSummaryShowsOnlyTheSurvivor) {
    Boot({.disks = {true, true}, .size_pcd = 64ull << 30});
    Layout();
    // Port 1 is set up (its IDENTIFY answered), then its first data chunk never completes.
    ASSERT_EQ(AhciStandbyImmediate(1), EFI_SUCCESS);
    hba->commands_never_complete(1, true);
    RunWriteProcedures();
    RAM_BACKUP_CONFIG_DATA r = Record(0);
    EXPECT_EQ(+r.NvLocationCnt, 1u);
    EXPECT_EQ(+r.HddExistLast, 1u);
    EXPECT_EQ(mRamBackupPrivate.Result.PortWrite[1], EFI_ABORTED);
    EXPECT_EQ(BbuLinesWith("won't write data"),
              (std::vector<std::string>{
                  "BIOS,[BBU]Port 1 NV-Memory data write timeout or failed, but the system won't "
                  "write data to the other Portdue to NV-Memory size is 64GB,"}));
    board.bmc().clear_requests();
    ReportRamBackupSummary();
    EXPECT_EQ(BbuLinesWith("Write NvLocation").size(), 1u);
    EXPECT_EQ(BbuLinesWith("Write NvLocation 0 data to Port 0: [Success]").size(), 1u);
    EXPECT_TRUE(BbuLinesWith("to Port 1").empty());
}

TEST_F(BackupJobTest, OneDiskWhoseFirstEntryFailsKeepsTheSecondWithHalfTheSize) {
    Boot({.disks = {true, false}});
    Layout();
    hba->fail_writes(0, 1, 4);  // the first chunk and its three retries
    RunWriteProcedures();
    RAM_BACKUP_CONFIG_DATA r = Record(0);
    EXPECT_EQ(+r.NvLocationCnt, 1u);
    EXPECT_EQ(+r.StoreDataSize, kNvSize / 2);
    EXPECT_EQ(+r.HddExistLast, 1u);
    EXPECT_TRUE(RamBackupTotalCrcMatches(&r));
    EXPECT_EQ(mRamBackupPrivate.Result.PortWrite[0], 0u);
    EXPECT_EQ(mRamBackupPrivate.Result.NvLocationWrite[0], EFI_TIMEOUT);
    EXPECT_TRUE(DiskHoldsNvLocation(0, RAM_BACKUP_DATA_START_LBA + kHalfLba, 1));
}

// NvLocation 1's checksums never arrive: its job could not start, or it is still running when the
// configuration writes go out. Port 1's data is on its disk, but its record's header is not updated
// (unsigned), so no restore takes data whose checksums are missing; port 0's record is signed.
enum class CrcFault { CannotStart, Late };

class MissingChecksumTest : public BackupJobTest, public ::testing::WithParamInterface<CrcFault> {};

TEST_P(MissingChecksumTest, LeavesItsRecordUnsigned) {
    Boot({.disks = {true, true}});
    Layout();
    // Both data writes succeed here; the ports must not take each other over (a failover would wait
    // for the same missing checksums). As when both end together, the takeover is already claimed.
    mRamBackupPrivate.TakeoverClaim = 2;
    if (GetParam() == CrcFault::CannotStart) {
        // Processor 2 is halted: the second checksum job cannot start there.
        ASSERT_EQ(gSmst->SmmStartupThisAp(SleepAp, 2, nullptr), EFI_SUCCESS);
        mRamBackupPrivate.UsableCpuIdx = 1;
        EXPECT_EQ(DispatchCrcCalculationToAp(), EFI_SUCCESS);
        EXPECT_EQ(mRamBackupPrivate.Result.Crc[1], static_cast<std::uint64_t>(EFI_NOT_READY));
    } else {
        // Only NvLocation 0's job runs; NvLocation 1's is still busy when the waits run out.
        CalculateNvLocationCrcAp(const_cast<UINT8 *>(&mNvLocationIndex[0]));
        mRamBackupPrivate.UsableCpuIdx = 3;
    }
    const vclock::Nanos start = Now();
    DispatchNvMemWriteToAp();
    DispatchConfigDataWriteToAp();
    CheckProceduresStatus();
    platform.smm().wait_processors_idle();
    if (GetParam() == CrcFault::Late) {
        EXPECT_GE(Now() - start, 160 * vclock::kSec) << "the configuration writes waited for the checksums";
        EXPECT_EQ(mRamBackupPrivate.Result.Crc[1], ~0ull);
    }
    EXPECT_EQ(mRamBackupPrivate.Result.PortWrite[0], 0u);
    EXPECT_EQ(mRamBackupPrivate.Result.PortWrite[1], 0u);
    EXPECT_TRUE(DiskHoldsNvLocation(1, RAM_BACKUP_DATA_START_LBA, 1));
    EXPECT_FALSE(RestoreTakes(Record(1)));
    EXPECT_EQ(mRamBackupPrivate.Result.ConfigWrite[1][1], 0u) << "the record went out, its header stale";
    RAM_BACKUP_CONFIG_DATA signed_record = Record(0);
    EXPECT_TRUE(RestoreTakes(signed_record));
    EXPECT_EQ(+signed_record.HddExistLast, 3u);
    board.power_off();  // ends a halted processor
    platform.smm().wait_processors_idle();
}

INSTANTIATE_TEST_SUITE_P(Faults, MissingChecksumTest,
                         ::testing::Values(CrcFault::CannotStart, CrcFault::Late),
                         [](const ::testing::TestParamInfo<CrcFault> &p) {
                             return p.param == CrcFault::CannotStart ? "JobCannotStart" : "JobLate";
                         });

// Port 1 stalls, port 0 takes its NvLocation over, but NvLocation 1's checksums never come: after
// 30 s the takeover gives up with EFI_ABORTED, adds no entry, and port 0's record stays unsigned.
TEST_F(BackupJobTest, FailoverWhoseChecksumsNeverComeIsAborted) {
    Boot({.disks = {true, true}});
    Layout();
    ASSERT_EQ(AhciStandbyImmediate(1), EFI_SUCCESS);
    hba->commands_never_complete(1, true);
    CalculateNvLocationCrcAp(const_cast<UINT8 *>(&mNvLocationIndex[0]));
    mRamBackupPrivate.UsableCpuIdx = 3;
    std::vector<vclock::Nanos> takeover_write_end;
    hba->after_write([&](unsigned port, unsigned) {
        if (port == 0) {
            takeover_write_end.push_back(Now());
        }
    });
    DispatchNvMemWriteToAp();
    platform.smm().wait_processors_idle();
    const vclock::Nanos end = Now();
    EXPECT_EQ(mRamBackupPrivate.Result.PortWrite[0], static_cast<std::uint64_t>(EFI_ABORTED));
    EXPECT_EQ(mRamBackupPrivate.Result.PortWrite[1], static_cast<std::uint64_t>(EFI_ABORTED));
    EXPECT_TRUE(DiskHoldsNvLocation(0, RAM_BACKUP_DATA_START_LBA + kHalfLba, 1));
    ASSERT_FALSE(takeover_write_end.empty());
    EXPECT_GE(end - takeover_write_end.back(), 30 * vclock::kSec);
    EXPECT_EQ(mRamBackupPrivate.Cfg[0]->NvLocationCnt, 1u);
    EXPECT_EQ(mRamBackupPrivate.Cfg[0]->StoreDataSize, kNvSize / 2);
    DispatchConfigDataWriteToAp();
    CheckProceduresStatus();
    platform.smm().wait_processors_idle();
    EXPECT_FALSE(RestoreTakes(Record(0)));
    EXPECT_FALSE(RestoreTakes(Record(1)));
}

// Both disks fail their first data chunk at once: neither takes the other over, both drop out,
// the procedures end without waiting out any bound, and no record is signed.
TEST_F(BackupJobTest, BothPortsFailingAtOnceSignNothing) {
    Boot({.disks = {true, true}});
    Layout();
    hba->fail_writes(0, 1, 4);  // the first chunk and its three retries
    hba->fail_writes(1, 1, 4);
    const vclock::Nanos start = Now();
    RunWriteProcedures();
    EXPECT_LT(Now() - start, 160 * vclock::kSec);
    for (unsigned port = 0; port < 2; ++port) {
        EXPECT_EQ(mRamBackupPrivate.Result.PortWrite[port], static_cast<std::uint64_t>(EFI_TIMEOUT)) << port;
        EXPECT_EQ(mRamBackupPrivate.Result.NvLocationWrite[port], static_cast<std::uint64_t>(EFI_TIMEOUT))
            << port;
        EXPECT_EQ(mRamBackupPrivate.Cfg[port]->NvLocationCnt, 0u) << port;
        EXPECT_FALSE(RestoreTakes(Record(port))) << port;
    }
    EXPECT_EQ(mRamBackupDisks.HddExist, 0u);
    EXPECT_EQ(mRamBackupDisks.HddCount, 0u);
    EXPECT_TRUE(BbuLinesWith("Try to write data to the other Port").empty());
    EXPECT_TRUE(BbuLinesWith("Wait all procedures done has timed out").empty());
}

// Both ports drop out at once, and one port's job is held between its read of a disk byte and its
// write of that byte until the other port has dropped out: the held write must not put back what
// the other took away. One case per byte; the held port is whichever reads the byte first.
enum class HeldAt { HddCount, HddExist };

void PrintTo(HeldAt held, std::ostream *os) {
    *os << (held == HeldAt::HddCount ? "HddCount" : "HddExist");
}

class SimultaneousDropTest : public BackupJobTest, public ::testing::WithParamInterface<HeldAt> {};

TEST_P(SimultaneousDropTest, LosesNoDrop) {
    Boot({.disks = {true, true}});
    Layout();
    hba->fail_writes(0, 1, 4);  // the first chunk and its three retries
    hba->fail_writes(1, 1, 4);
    const volatile void *held_at =
        GetParam() == HeldAt::HddCount ? &mRamBackupDisks.HddCount : &mRamBackupDisks.HddExist;
    const volatile void *results[] = {&mRamBackupPrivate.Result.PortWrite[0],
                                      &mRamBackupPrivate.Result.PortWrite[1]};
    // A job posts its port's result right after its drop; the held one has not posted yet.
    auto other_dropped = [] {
        for (UINT64 &slot : mRamBackupPrivate.Result.PortWrite) {
            if (std::atomic_ref<UINT64>(slot).load() != RAM_BACKUP_SLOT_PENDING) {
                return true;
            }
        }
        return false;
    };
    std::atomic<unsigned> holds{0};
    std::atomic<bool> released{false};
    {
        uefi_host::ScopedInterlockedHook hold([&](const volatile void *address) {
            vclock::Clock &clock = vclock::Clock::instance();
            if (address == results[0] || address == results[1]) {
                clock.notify();
            } else if (address == held_at && holds.fetch_add(1) == 0) {
                released = clock.wait_until(other_dropped, clock.now() + 60 * vclock::kSec,
                                            [] { return std::string("the other port's drop"); });
            }
        });
        for (unsigned port = 0; port < 2; ++port) {
            EXPECT_EQ(
                gSmst->SmmStartupThisAp(WriteNvMemToHddAp, 1 + port, const_cast<UINT16 *>(&mPortIndex[port])),
                EFI_SUCCESS);
        }
        platform.smm().wait_processors_idle();
    }
    ASSERT_GE(holds.load(), 1u) << "no port read the byte through an interlocked operation";
    EXPECT_TRUE(released.load()) << "the other port did not drop out while one was held";
    EXPECT_EQ(mRamBackupDisks.HddCount, 0u);
    EXPECT_EQ(mRamBackupDisks.HddExist, 0u);
    for (unsigned port = 0; port < 2; ++port) {
        EXPECT_EQ(mRamBackupPrivate.Result.PortWrite[port], static_cast<std::uint64_t>(EFI_TIMEOUT)) << port;
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, SimultaneousDropTest, ::testing::Values(HeldAt::HddCount, HeldAt::HddExist),
                         [](const ::testing::TestParamInfo<HeldAt> &p) {
                             return "HeldAt" + ::testing::PrintToString(p.param);
                         });

TEST_F(BackupJobTest, JobThatCannotStartLeavesItsStatusSoNoWaitRunsOut) {
    Boot({.disks = {true, true}, .cpus = 8});
    Layout();
    // Processor 3 is halted: the second data-write job cannot start there.
    ASSERT_EQ(gSmst->SmmStartupThisAp(SleepAp, 4, nullptr), EFI_SUCCESS);
    mRamBackupPrivate.UsableCpuIdx = 3;
    EXPECT_EQ(DispatchNvMemWriteToAp(), EFI_NOT_READY);
    EXPECT_EQ(mRamBackupPrivate.Result.PortWrite[1], EFI_NOT_READY);
    EXPECT_EQ(
        BbuLinesWith("Dispatch Port"),
        (std::vector<std::string>{"BIOS,[BBU]Dispatch Port 0 NV-Memory data write procedure: [Success],",
                                  "BIOS,[BBU]Dispatch Port 1 NV-Memory data write procedure: [Not Ready],"}));
    board.power_off();  // ends the halted processor
    platform.smm().wait_processors_idle();
}

// The restore driver could not reserve the AHCI pool: the backup stops at its first procedure,
// before any checksum job runs over the NV memory, and the BMC learns why.
TEST_F(BackupJobTest, WithoutTheAhciPoolTheBackupStopsAtItsInitialisation) {
    Boot({.disks = {true, true}});
    Layout();
    platform.pcd().set(x86_board::kZelPlatformTokenSpace, _PCD_TOKEN_PcdRamBackupAhciPoolAddr, 0);
    board.bmc().clear_requests();
    // The handler runs on the processor that took the SMI and ends with the node's power-off.
    ASSERT_EQ(gSmst->SmmStartupThisAp(
                  [](VOID *) { RamBackupEnableCallback(nullptr, nullptr, nullptr, nullptr); }, 2, nullptr),
              EFI_SUCCESS);
    platform.smm().wait_processors_idle();
    EXPECT_TRUE(mRamBackupPrivate.Terminated);
    EXPECT_TRUE(board.powered_off());
    auto lines = BbuLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"BIOS,[BBU]---Start to execute RAM Backup procedures---,",
                                        "BIOS,[BBU]This is a normal power off RAM Backup,",
                                        "BIOS,[BBU]Init AHCI driver failed,"}));
    EXPECT_TRUE(BbuLinesWith("CRC").empty());
    EXPECT_TRUE(BbuLinesWith("Dispatch").empty());
    for (unsigned port = 0; port < 2; ++port) {
        EXPECT_TRUE(disks[port]->journal().empty()) << "port " << port;
        EXPECT_EQ(mRamBackupPrivate.Result.Crc[port], ~0ull) << "no checksum job ran";
    }
}

TEST_F(BackupJobTest, WatchdogIsFedAtOnceThenEveryTenSecondsAtMost48Times) {
    Boot({.disks = {true, false}});
    vclock::Nanos start = Now();
    mRamBackupPrivate.WatchdogRunning = TRUE;
    ASSERT_EQ(gSmst->SmmStartupThisAp(FeedCpldWatchdogAp, 1, nullptr), EFI_SUCCESS);
    platform.smm().wait_processors_idle();
    auto times = board.cpld().watchdog_feed_times();
    ASSERT_EQ(times.size(), 48u);
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(times[i] - start, i * 10 * vclock::kSec) << i;
    }
    EXPECT_EQ(Now() - start, 480 * vclock::kSec);
    EXPECT_EQ(mRamBackupPrivate.FeedCount, 48u);
    EXPECT_FALSE(mRamBackupPrivate.WatchdogRunning);
    EXPECT_EQ(BbuLinesWith("Maximum times"),
              (std::vector<std::string>{"BIOS,[BBU]Maximum times of feeding CPLD watchdog are reached,"}));
}

TEST_F(BackupJobTest, FinishEndsTheWatchdogJobBeforeThePowerOff) {
    Boot({.disks = {true, false}});
    mRamBackupPrivate.WatchdogRunning = TRUE;
    vclock::Nanos start = Now();
    ASSERT_EQ(gSmst->SmmStartupThisAp(FeedCpldWatchdogAp, 1, nullptr), EFI_SUCCESS);
    MicroSecondDelay(25'000'000);
    mRamBackupPrivate.CurrentType = RAM_BACKUP_TYPE_NORMAL_OFF;
    // The end of the backup runs on the processor that took the SMI; the BMC accepts the shutdown.
    ASSERT_EQ(gSmst->SmmStartupThisAp([](VOID *) { FinishRamBackup(); }, 2, nullptr), EFI_SUCCESS);
    platform.smm().wait_processors_idle();
    auto times = board.cpld().watchdog_feed_times();
    ASSERT_EQ(times.size(), 4u);  // three by the job, then the one before the first shutdown request
    EXPECT_EQ(times[2] - start, 20 * vclock::kSec);
    EXPECT_GE(times[3] - start, 25 * vclock::kSec);  // the job ends within 1 ms of the finished flag
    EXPECT_LE(times[3] - start, 25 * vclock::kSec + 2 * vclock::kMs);
    EXPECT_FALSE(mRamBackupPrivate.WatchdogRunning);
    EXPECT_TRUE(board.powered_off());
    EXPECT_EQ(board.bmc().shutdown_requests(), 1u);
    EXPECT_EQ(BbuLinesWith("Feed CPLD watchdog when power down[0]").size(), 1u);
    EXPECT_TRUE(BbuLinesWith("havn't").empty());  // the BMC's power-off stopped the processor first
    EXPECT_TRUE(board.pm_io().sleep_entries().empty());
}

TEST_F(BackupJobTest, RefusedShutdownsEndWithTheSelfPowerOffAfterTenMinutes) {
    Boot({.disks = {true, false}});
    board.bmc().fail_next(0x30, 0x93, 0x56, 120);
    vclock::Nanos start = Now();
    PowerOffNodeByBmc();
    EXPECT_EQ(board.bmc().requests_for(0x30, 0x93, 0x56).size(), 120u);
    EXPECT_EQ(Now() - start, 610 * vclock::kSec);
    EXPECT_EQ(BbuLinesWith("Maximum retry times").size(), 1u);
    EXPECT_EQ(
        BbuLinesWith("havn't been powered off by BMC"),
        (std::vector<std::string>{"BIOS,[BBU]Current node havn't been powered off by BMC. BIOS will execute "
                                  "power off by itself,"}));
    EXPECT_EQ(board.pm_io().sleep_entries(), (std::vector<unsigned>{7}));
    EXPECT_EQ(board.smi_control().value() & (1u << 4), 0u);
    EXPECT_TRUE(board.powered_off());
    // Node variant 2 feeds the CPLD before every second try.
    EXPECT_EQ(board.cpld().watchdog_feeds(), 60u);
}

TEST_F(BackupJobTest, ColdResetBackupWritesTheResetPortAndHalts) {
    Boot({.disks = {true, false}});
    mRamBackupPrivate.CurrentType = RAM_BACKUP_TYPE_UCE_COLD_RESET;
    ASSERT_EQ(gSmst->SmmStartupThisAp([](VOID *) { FinishRamBackup(); }, 2, nullptr), EFI_SUCCESS);
    platform.smm().wait_processors_idle();
    std::vector<std::uint64_t> writes;
    for (const auto &a : board.reset_control().log()) {
        if (a.is_write) {
            writes.push_back(a.value);
        }
    }
    EXPECT_EQ(writes, (std::vector<std::uint64_t>{0x02, 0x0E}));
    EXPECT_TRUE(platform.smm().processors_stopped());
    EXPECT_TRUE(board.bmc().requests_for(0x30, 0x93, 0x56).empty());
}

// A power loss before the OS started, after this boot's restore: the used records go back signed,
// no data is written, and the node is switched off.
TEST_F(BackupJobTest, RestoredButNoOsReSignsTheRecordsAndWritesNoData) {
    Boot({.disks = {true, true}});
    Layout();
    for (unsigned port = 0; port < 2; ++port) {
        RAM_BACKUP_CONFIG_DATA *cfg = mRamBackupPrivate.Cfg[port];
        cfg->HddExistLast = 3;
        cfg->BackupVersion = 5;
        cfg->NvLocationCnt = 1;
        cfg->StoreDataSize = kNvSize / 2;
        cfg->TotalCrc = RamBackupCalcTotalCrc(cfg);
        cfg->Signature = 0;  // consumed by the restore
    }
    mRamBackupPrivate.Cfg[0]->RestoreSuccessFlag = 1;
    board.bmc().clear_requests();
    EXPECT_EQ(InitRamBackupConfigData(), EFI_UNSUPPORTED);
    platform.smm().wait_processors_idle();
    for (unsigned port = 0; port < 2; ++port) {
        RAM_BACKUP_CONFIG_DATA r = Record(port);
        EXPECT_EQ(+r.Signature, RAM_BACKUP_SIGNATURE);
        EXPECT_TRUE(RamBackupTotalCrcMatches(&r));
        EXPECT_EQ(+r.BackupVersion, 5u);  // the header was not updated
        EXPECT_EQ(std::memcmp(&r, mRamBackupPrivate.Cfg[port], sizeof(r)), 0);
        for (const auto &w : disks[port]->journal()) {
            EXPECT_LT(w.lba, RAM_BACKUP_DATA_START_LBA) << "no data write";
        }
    }
    EXPECT_EQ(
        BbuLinesWith("Memory has been retrained"),
        (std::vector<std::string>{
            "BIOS,[BBU]Memory has been retrained. RAM Restore is successful but has not entered OS.,"}));
    EXPECT_EQ(BbuLinesWith("won't be executed this time").size(), 1u);

    // The OS reached, or the platform's boot mode 10, lets the backup go on.
    mRamBackupPrivate.OsReached = TRUE;
    EXPECT_TRUE(CheckRamBackupOsReached());
    mRamBackupPrivate.OsReached = FALSE;
    board.set_memory_boot_mode(10);
    EXPECT_TRUE(CheckRamBackupOsReached());
}

}  // namespace
}  // namespace ram_backup_job_test
