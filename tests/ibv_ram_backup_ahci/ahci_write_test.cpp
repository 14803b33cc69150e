// The RAM backup driver's AHCI write path against the HBA model: set-up, chunked writes, refusals,
// recovery, standby.
#include "ahci_fixture.h"

#include <vclock/clock.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace ram_backup_ahci_test {
namespace {

using x86_board::AhciHba;

// Runs the driver's AHCI writes and standby against the controller model and checks status, issued
// commands, register accesses, disk contents and messages. A case makes the machine, enters SMM,
// enumerates the disks with AhciInitRamBackupDisks and then writes; the port itself is set up
// lazily by its first write or standby. Since that set-up leaves a marker in the port's part of
// the pool, later commands skip it. Faults are injected through the model's hooks before the write
// that should meet them.
class AhciWritePathTest : public ::testing::Test, public AhciMachine {};

constexpr std::uint32_t P0 = 0x100;  // port 0's registers

// Reduces the commands to their ATA opcodes in order of issue: 0xEC is IDENTIFY DEVICE, 0x35 WRITE
// DMA EXT, 0xCA WRITE DMA and 0xE0 STANDBY IMMEDIATE.
std::vector<std::uint8_t> WriteCommands(const std::vector<AhciHba::Command> &cmds) {
    std::vector<std::uint8_t> out;
    for (const auto &c : cmds) {
        out.push_back(c.command);
    }
    return out;
}

TEST_F(AhciWritePathTest, FirstWriteSetsThePortUpAndLandsTheRecord) {
    MakeMachine({kDisk480G});
    EnterSmm();
    ASSERT_EQ(AhciInitRamBackupDisks(), EFI_SUCCESS);
    const std::uint64_t buffer = Fill(0x41000, 0x5A);
    // Drops the accesses made so far, so that the log starts with the port set-up.
    hba->regs().clear_log();

    ASSERT_EQ(AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, 4096, buffer, 0x41000), EFI_SUCCESS);

    const auto log = PortLog();
    // Within port 0's part of the pool, the received-FIS area sits at 0x2000 and the command list
    // at 0x3000.
    const std::uint64_t rfis = pool->address() + 0x2000;
    const std::uint64_t list = pool->address() + 0x3000;
    // The order is part of the check: AHCI allows the command list and FIS base addresses to
    // change only while the command engine and FIS reception are off, so the idle and stop checks
    // have to come before the four address writes.
    const std::vector<hwbus::Access> setup = {
        {true, P0 + 0x14, 4, 0},            // PxIE := 0
        {false, P0 + 0x34, 4, 0},           // idle: PxSACT
        {false, P0 + 0x38, 4, 0},           // and PxCI
        {false, P0 + 0x18, 4, 0x04010006},  // engine stop: not running
        {false, P0 + 0x18, 4, 0x04010006},  // FIS reception: already off
        {true, P0 + 0x08, 4, static_cast<std::uint32_t>(rfis)},
        {true, P0 + 0x0C, 4, static_cast<std::uint32_t>(rfis >> 32)},
        {true, P0 + 0x00, 4, static_cast<std::uint32_t>(list)},
        {true, P0 + 0x04, 4, static_cast<std::uint32_t>(list >> 32)},
    };
    // Has to be fatal, because the next line builds a range of this many entries from the log.
    ASSERT_GE(log.size(), setup.size());
    EXPECT_EQ(std::vector<hwbus::Access>(log.begin(), log.begin() + setup.size()), setup);

    const auto cmds = hba->commands();
    ASSERT_EQ(WriteCommands(cmds), (std::vector<std::uint8_t>{0xEC, 0x35}));
    EXPECT_EQ(cmds[1].lba, 4096u);
    // 0x41000 bytes / 512 = 520 sectors, which is 0x208.
    EXPECT_EQ(cmds[1].count, 0x208u);
    EXPECT_EQ(cmds[1].header_dw0, 0x00010045u);  // CFL 5, W, one PRD
    // A PRD holds its byte count minus one, 0x41000 - 1 = 0x40FFF; bit 31 asks for an interrupt on
    // completion.
    EXPECT_EQ(cmds[1].prds, (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{buffer, 0x80040FFFu}}));
    std::uint32_t marker;
    // The first word of the port's part of the pool is the marker for a finished set-up.
    std::memcpy(&marker, pool->data(), 4);
    EXPECT_EQ(marker, 0x12345678u);
    EXPECT_EQ(Image(0, 4096, 0x41000), Buffer(0x41000));
    // The engine is stopped and FIS reception off after the command.
    EXPECT_EQ(hba->port_peek(0, AhciHba::kPxCmd) & 0xC011u, 0u);

    // Set up once: the next write goes straight to its command.
    ASSERT_EQ(AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, 8192, buffer, 0x41000), EFI_SUCCESS);
    // A single 0xEC for two writes shows that the second one did not identify the device again.
    EXPECT_EQ(WriteCommands(hba->commands()), (std::vector<std::uint8_t>{0xEC, 0x35, 0x35}));
}

struct ChunkCase {
    const char *name;
    // The disk's size, not the write's, selects the addressing mode: LBA28 reaches 2^28 sectors,
    // which the 480 GB disk exceeds and the 64 MiB disk does not.
    std::uint64_t sectors;
    std::uint64_t bytes;
    std::uint8_t opcode;
    std::vector<std::uint32_t> counts;
};

class ChunkTest : public AhciWritePathTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkTest, SplitsTheWriteByAddressingMode) {
    const auto &c = GetParam();
    MakeMachine({c.sectors});
    EnterSmm();
    ASSERT_EQ(AhciInitRamBackupDisks(), EFI_SUCCESS);
    const std::uint64_t buffer = Fill(c.bytes, 3);
    ASSERT_EQ(AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, 0x800, buffer, c.bytes), EFI_SUCCESS);
    std::vector<std::uint32_t> counts;
    for (const auto &cmd : hba->commands()) {
        // Leaves out the IDENTIFY that the set-up sends, so that counts holds the data writes
        // alone.
        if (cmd.command != 0xEC) {
            EXPECT_EQ(cmd.command, c.opcode);
            counts.push_back(cmd.count);
        }
    }
    EXPECT_EQ(counts, c.counts);
    EXPECT_EQ(Image(0, 0x800, c.bytes), Buffer(c.bytes));
}

// 64 MiB is 0x20000 sectors, sent as 0xF000 + 0xF000 + 0x2000. The small disk's 0x200 sectors go
// as 240 + 240 + 32, since the 28-bit command has just an 8-bit sector count.
INSTANTIATE_TEST_SUITE_P(
    Table, ChunkTest,
    ::testing::Values(ChunkCase{"Lba48SixtyFourMiB", kDisk480G, 64ull << 20, 0x35, {0xF000, 0xF000, 0x2000}},
                      ChunkCase{"Lba28", kDisk64M, 0x200 * 512, 0xCA, {240, 240, 32}}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(AhciWritePathTest, DeviceWithoutUltraDmaRefusesEveryWrite) {
    MakeMachine({kDisk480G});
    // IDENTIFY word 88 lists the Ultra DMA modes; zero means that the device offers none.
    hba->override_identify_word(0, 88, 0);
    EnterSmm();
    ASSERT_EQ(AhciInitRamBackupDisks(), EFI_SUCCESS);
    EXPECT_EQ(AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, 4096, Fill(4096, 1), 4096), EFI_UNSUPPORTED);
    // The device is identified, and no data command follows the refusal.
    EXPECT_EQ(WriteCommands(hba->commands()), (std::vector<std::uint8_t>{0xEC}));
    EXPECT_EQ(DebugLines("not support DMA"),
              (std::vector<std::string>{"Error: not support DMA transfer.\n"}));
}

// Refused before the port is touched: the set-up ran on an earlier write.
TEST_F(AhciWritePathTest, RefusedRequestsTouchNoPortRegister) {
    struct Row {
        const char *name;
        std::uint64_t lba;
        std::uint64_t offset;
        std::uint64_t bytes;
        EFI_STATUS status;
        const char *text;
    };
    // 1024 bytes are two sectors, so starting at the last sector runs one past the end. In the
    // wrapping row, 0xFFFFFFFFFFFFFFFE + 2 is 0 in 64 bits, and a plain comparison of that sum
    // with the disk size would let it through.
    const Row rows[] = {
        {"past end", kDisk64M - 1, 0, 1024, EFI_INVALID_PARAMETER,
         "[AhciBlockWrite]Error: the size over the LastBlock.\n"},
        {"lba wraps", ~0ull - 1, 0, 1024, EFI_INVALID_PARAMETER,
         "[AhciBlockWrite]Error: the size over the LastBlock.\n"},
        {"unaligned", 0, 4, 512, EFI_INVALID_PARAMETER,
         "[AhciBlockWrite]Error: the Buffer must be align with IoAlign 0x8.\n"},
        {"not whole sectors", 0, 0, 700, EFI_BAD_BUFFER_SIZE,
         "[AhciBlockWrite]Error: the size must be align with block size.\n"},
    };
    MakeMachine({kDisk64M});
    EnterSmm();
    ASSERT_EQ(AhciInitRamBackupDisks(), EFI_SUCCESS);
    // Gets the set-up out of the way; otherwise its register accesses would appear in the first
    // row's log.
    ASSERT_EQ(AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, 0, Fill(512, 1), 512), EFI_SUCCESS);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        hba->regs().clear_log();
        // Cleared for each row, because the message check below expects exactly one line.
        platform.debug().clear();
        EXPECT_EQ(AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, r.lba, data->address() + r.offset, r.bytes),
                  r.status);
        EXPECT_TRUE(PortLog().empty());
        EXPECT_EQ(DebugLines("[AhciBlockWrite]"), std::vector<std::string>{r.text});
    }
    // The one entry is the valid write made before the rows.
    EXPECT_EQ(disks[0]->journal().size(), 1u);
}

TEST_F(AhciWritePathTest, AbortBetweenChunksStopsWithoutRetryAndHalfFlagFollowsTheRest) {
    MakeMachine({kDisk480G});
    EnterSmm();
    ASSERT_EQ(AhciInitRamBackupDisks(), EFI_SUCCESS);
    std::vector<bool> half_at_write;
    // Samples the half flag at each completed write and raises the abort at the third, while a
    // fourth chunk is still to come. The driver then has to notice it between chunks.
    hba->after_write([&](unsigned, unsigned number) {
        half_at_write.push_back(mRamBackupDisks.HalfWritten[0] != 0);
        if (number == 3) {
            mRamBackupDisks.Abort[0] = TRUE;
        }
    });
    // Four full chunks make 120 MiB, which fits in the 128 MiB data buffer.
    const std::uint64_t blocks = 4 * 0xF000;
    EXPECT_EQ(AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, 0x100000, Fill(blocks * 512, 9), blocks * 512),
              EFI_ABORTED);
    EXPECT_EQ(disks[0]->journal(), (std::vector<x86_board::SataDisk::JournalEntry>{
                                       {0x100000, 0xF000}, {0x10F000, 0xF000}, {0x11E000, 0xF000}}));
    // Four chunks: only the rest after chunk 3 (one of four) is below half.
    EXPECT_EQ(half_at_write, (std::vector<bool>{false, false, true}));
    // An abort is not a disk error: neither the error report nor a port reset may follow it.
    EXPECT_TRUE(DebugLines("AccessHdd Status").empty());
    EXPECT_TRUE(DebugLines("PortReset").empty());
}

struct RecoveryCase {
    const char *name;
    unsigned failures;
    EFI_STATUS status;
    // Expected port resets, which also equals the number of failed attempts, as each failure is
    // followed by one reset.
    std::size_t resets;
};

class RecoveryTest : public AhciWritePathTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTest, TaskFileErrorsAreRecoveredByComresetAndRetried) {
    const auto &c = GetParam();
    MakeMachine({kDisk64M});
    EnterSmm();
    ASSERT_EQ(AhciInitRamBackupDisks(), EFI_SUCCESS);
    hba->fail_writes(0, 1, c.failures);
    EXPECT_EQ(AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, 0x10, Fill(0x2000, 4), 0x2000), c.status);
    EXPECT_EQ(DebugLines("the task file status error.").size(), c.resets);
    EXPECT_EQ(DebugLines("Generate PortReset Status:Success.").size(), c.resets);
    std::size_t comresets = 0;
    for (const auto &a : PortLog()) {
        // Counts writes to PxSCTL, offset 0x2C, whose low four bits are 1, the value that starts a
        // COMRESET. The write that ends the reset carries another value and is not counted.
        comresets += a.is_write && a.addr == P0 + 0x2C && (a.value & 0xF) == 1 ? 1 : 0;
    }
    EXPECT_EQ(comresets, c.resets);
    if (c.status == EFI_SUCCESS) {
        EXPECT_EQ(Image(0, 0x10, 0x2000), Buffer(0x2000));
    }
}

// With two failures the third attempt succeeds after two resets. With four, the driver gives up
// after three failed attempts and three resets, so the fourth failure is never met.
INSTANTIATE_TEST_SUITE_P(Table, RecoveryTest,
                         ::testing::Values(RecoveryCase{"TwoFailures", 2, EFI_SUCCESS, 2},
                                           RecoveryCase{"FourFailures", 4, EFI_TIMEOUT, 3}),
                         [](const auto &row) { return std::string(row.param.name); });

struct EnumerationCase {
    const char *name;
    std::vector<std::uint64_t> ports;
    std::vector<std::uint64_t> primary;
    EFI_STATUS status;
    std::uint8_t hdd_exist;
    std::uint8_t hdd_count;
    std::vector<std::uint16_t> port_nums;
};

class EnumerationTest : public AhciWritePathTest, public ::testing::WithParamInterface<EnumerationCase> {};

TEST_P(EnumerationTest, PortsOfTheSecondaryControllerOnly) {
    const auto &c = GetParam();
    MakeMachine(c.ports, c.primary);
    EnterSmm();
    EXPECT_EQ(AhciInitRamBackupDisks(), c.status);
    EXPECT_EQ(mRamBackupDisks.HddExist, c.hdd_exist);
    EXPECT_EQ(mRamBackupDisks.HddCount, c.hdd_count);
    // PortNum has two slots, and one without a disk is expected to hold 0, so HddExist is needed
    // to tell it from port 0.
    EXPECT_EQ(std::vector<std::uint16_t>(mRamBackupDisks.PortNum, mRamBackupDisks.PortNum + 2), c.port_nums);
    if (c.status == EFI_NOT_FOUND) {
        EXPECT_EQ(BbuLines(), (std::vector<std::string>{"BIOS,[BBU]No valid HDD for RAM Backup\n,"}));
    } else {
        EXPECT_TRUE(BbuLines().empty());
    }
}

// With disks on ports 2 and 3, one disk is counted: port 2 lands in slot 1, which gives mask 2,
// and port 3 is not taken.
INSTANTIATE_TEST_SUITE_P(
    Table, EnumerationTest,
    ::testing::Values(EnumerationCase{"Ports0And1", {kDisk64M, kDisk64M}, {}, EFI_SUCCESS, 3, 2, {0, 1}},
                      EnumerationCase{
                          "FirstPortTwo", {0, 0, kDisk64M, kDisk64M}, {}, EFI_SUCCESS, 2, 1, {0, 2}},
                      EnumerationCase{"PrimaryIgnored", {0, 0}, {kDisk64M}, EFI_NOT_FOUND, 0, 0, {0, 0}}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(AhciWritePathTest, WithoutThePoolNothingIsSetUp) {
    MakeMachine({kDisk64M});
    // Publishes 0 as the pool address, which the driver takes as having no pool.
    EnterSmm(false);
    EXPECT_EQ(AhciInitRamBackupDisks(), EFI_NOT_READY);
    EXPECT_EQ(mRamBackupDisks.HddCount, 1u);  // the ports were enumerated all the same
    hba->regs().clear_log();                  // the platform's enumeration read the ports
    EXPECT_EQ(AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, 0, Fill(512, 1), 512), EFI_NOT_READY);
    EXPECT_EQ(AhciStandbyImmediate(0), EFI_NOT_READY);
    EXPECT_TRUE(PortLog().empty());
}

TEST_F(AhciWritePathTest, StandbySetsThePortUpAndStoresItsResult) {
    MakeMachine({kDisk64M, kDisk64M});
    EnterSmm();
    ASSERT_EQ(AhciInitRamBackupDisks(), EFI_SUCCESS);
    EXPECT_EQ(AhciStandbyImmediate(1), EFI_SUCCESS);
    EXPECT_EQ(mRamBackupDisks.StandbyStatus[1], EFI_SUCCESS);
    // Standby as the first command on a port goes through the same set-up as a write, hence the
    // IDENTIFY before it.
    EXPECT_EQ(WriteCommands(hba->commands()), (std::vector<std::uint8_t>{0xEC, 0xE0}));
    std::uint32_t marker;
    // Port 1's part of the pool starts one arena size in. Port 0's marker, read next, stays 0
    // because the set-up is done for each port on its own.
    std::memcpy(&marker, pool->data() + AHCI_ARENA_SIZE, 4);
    EXPECT_EQ(marker, 0x12345678u);
    std::memcpy(&marker, pool->data(), 4);
    EXPECT_EQ(marker, 0u);
}

TEST_F(AhciWritePathTest, FailedSetUpLeavesThePortUnmarkedAndIsTriedAgain) {
    MakeMachine({kDisk64M});
    // In word 106, bit 14 marks the word valid and bit 12 says that words 117 and 118 give the
    // logical sector size. That is 0x0800 = 2048 words, or 4096 bytes.
    hba->override_identify_word(0, 106, 0x5000);  // 4 KiB logical sectors
    hba->override_identify_word(0, 117, 0x0800);
    EnterSmm();
    ASSERT_EQ(AhciInitRamBackupDisks(), EFI_SUCCESS);
    EXPECT_EQ(AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, 0, Fill(512, 1), 512), EFI_UNSUPPORTED);
    std::uint32_t marker;
    std::memcpy(&marker, pool->data(), 4);
    EXPECT_EQ(marker, 0u);
    // With bit 12 clear, word 117 no longer counts and the sectors are 512 bytes again.
    hba->override_identify_word(0, 106, 0x4000);
    EXPECT_EQ(AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, 0, Fill(512, 1), 512), EFI_SUCCESS);
    // The second 0xEC is the repeated set-up, which happens because the failed one left no marker.
    EXPECT_EQ(WriteCommands(hba->commands()), (std::vector<std::uint8_t>{0xEC, 0xEC, 0xCA}));
}

TEST_F(AhciWritePathTest, BusyDeviceAtSetUpIsReportedAndUsed) {
    MakeMachine({kDisk64M});
    hba->busy_at_setup(0, 1000);
    EnterSmm();
    ASSERT_EQ(AhciInitRamBackupDisks(), EFI_SUCCESS);
    // A busy device does not fail the write; the trouble is only reported to the BMC.
    EXPECT_EQ(AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, 0, Fill(512, 1), 512), EFI_SUCCESS);
    EXPECT_EQ(BbuLines(), (std::vector<std::string>{"BIOS,[BBU]There are something wrong at device side!,"}));
}

// The backup writes both disks at once from two processors, each its own port and arena.
TEST_F(AhciWritePathTest, TwoProcessorsWriteOnePortEachAtOnce) {
    MakeMachine({kDisk480G, kDisk480G});
    EnterSmm();
    ASSERT_EQ(AhciInitRamBackupDisks(), EFI_SUCCESS);
    const std::uint64_t bytes = 40ull << 20;
    const std::uint64_t first = Fill(bytes, 0x11, 0);
    // Starts right behind the first 40 MiB and uses another seed, so data that reached the wrong
    // disk would not match.
    const std::uint64_t second = Fill(bytes, 0x77, bytes);
    // A status that no thread has written stays an error and fails the checks below.
    EFI_STATUS status[2] = {EFI_NOT_STARTED, EFI_NOT_STARTED};
    {
        vclock::Thread ap1("ap1", [&] {
            status[0] = AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, 0x100000, first, bytes);
        });
        vclock::Thread ap2("ap2", [&] {
            status[1] = AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 1, 0x100000, second, bytes);
        });
        ap1.join();
        ap2.join();
    }
    EXPECT_EQ(status[0], EFI_SUCCESS);
    EXPECT_EQ(status[1], EFI_SUCCESS);
    EXPECT_EQ(Image(0, 0x100000, bytes), Buffer(bytes, 0));
    EXPECT_EQ(Image(1, 0x100000, bytes), Buffer(bytes, bytes));
    // They ran side by side: the two ports' commands interleave.
    std::vector<unsigned> ports;
    for (const auto &cmd : hba->commands()) {
        if (cmd.command == 0x35) {
            ports.push_back(cmd.port);
        }
    }
    // 40 MiB is 0x14000 sectors, sent as 0xF000 + 0x5000, so two ports make four writes.
    EXPECT_EQ(ports.size(), 4u);
    // Only the two fully serial orders are ruled out; the exact interleaving is left open.
    EXPECT_NE(ports, (std::vector<unsigned>{0, 0, 1, 1}));
    EXPECT_NE(ports, (std::vector<unsigned>{1, 1, 0, 0}));
}

}  // namespace
}  // namespace ram_backup_ahci_test
