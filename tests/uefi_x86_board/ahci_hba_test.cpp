// The AHCI HBA model through its registers and the machine's memory, as a driver sees it.
#include <ibv_test/temp_dir.h>
#include <sim/le.h>
#include <uefi_host/machine_memory.h>
#include <uefi_host/platform.h>
#include <vclock/clock.h>
#include <x86_board/ahci_hba.h>
#include <x86_board/sata_disk.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using x86_board::AhciHba;
using x86_board::SataDisk;

constexpr std::uint64_t kAbar = 0x92A04000;
constexpr std::uint64_t kSectors = 0x20000;  // 64 MiB
constexpr std::uint64_t kMemSize = 16 << 20;
// Where the test driver keeps its structures in its memory.
constexpr std::uint64_t kClb = 0x0, kFb = 0x1000, kTable = 0x2000, kData = 0x100000;

// Plays the AHCI driver for the tests: build() lays a command out in memory, start() programs the
// port and issues it, sleep() lets virtual time pass, and the test then reads registers, memory
// and disk. Member order matters, since the disk needs the directory, the HBA needs the platform
// and the disk, and base is taken from mem.
class AhciHbaTest : public ::testing::Test {
  protected:
    uefi_host::Platform platform;
    ibv_test::TempDir dir;
    SataDisk disk{dir.path() + "/d0.img", kSectors};
    AhciHba hba{platform, kAbar, {&disk, nullptr}};
    // Page alignment covers what AHCI asks of the command list (1 KiB), the received FIS area (256
    // bytes) and the command table (128 bytes).
    std::uint8_t *mem = static_cast<std::uint8_t *>(std::aligned_alloc(4096, kMemSize));
    std::uint64_t base = reinterpret_cast<std::uint64_t>(mem);

    void SetUp() override {
        // aligned_alloc leaves the memory unset, and tests that expect no FIS at an offset rely on
        // finding zero there.
        std::memset(mem, 0, kMemSize);
        uefi_host::add_machine_memory(platform, base, kMemSize, "test-driver");
    }
    void TearDown() override {
        // The range is withdrawn before it is freed, so the platform never lists memory that is
        // gone.
        uefi_host::remove_machine_memory(platform, base);
        std::free(mem);
    }
    std::uint32_t rd(std::uint32_t reg) {
        return static_cast<std::uint32_t>(platform.mmio().read(kAbar + reg, 4));
    }
    void wr(std::uint32_t reg, std::uint32_t v) { platform.mmio().write(kAbar + reg, 4, v); }
    std::uint32_t prd(unsigned port, std::uint32_t reg) { return rd(AhciHba::port_reg(port, reg)); }
    void pwr(unsigned port, std::uint32_t reg, std::uint32_t v) { wr(AhciHba::port_reg(port, reg), v); }
    // Moves the virtual clock on which the model's delays run, so tests can check the nanosecond
    // before an event and the event itself.
    static void sleep(vclock::Nanos d) { vclock::Clock::instance().sleep_for(d); }

    // Slot 0 of port 0: header, register FIS and PRDs of at most 4 MiB over the data area.
    void build(std::uint8_t command, std::uint64_t lba, std::uint32_t count, bool write, std::uint32_t bytes,
               std::uint64_t data = 0) {
        // A data address of 0 selects the usual data area; another value points the PRDs
        // elsewhere, even where no memory exists.
        const std::uint64_t data_at = data != 0 ? data : base + kData;
        // Rounds up to whole 4 MiB pieces: 9 MiB needs 3 PRDs, and 0 bytes need none.
        const unsigned prds = (bytes + (4u << 20) - 1) / (4u << 20);
        // The low bits give the FIS length in dwords (5, so 20 bytes), 0x40 marks a write, and the
        // PRD count sits in bits 31:16. A write of 9 MiB gives 0x00030045.
        sim::store_le32(mem + kClb, 5 | (write ? 0x40 : 0) | prds << 16);
        // Clears the transferred byte count, so prdbc() can't return what an earlier command left.
        sim::store_le32(mem + kClb + 4, 0);
        sim::store_le32(mem + kClb + 8, static_cast<std::uint32_t>(base + kTable));
        sim::store_le32(mem + kClb + 12, static_cast<std::uint32_t>((base + kTable) >> 32));
        std::uint8_t *fis = mem + kTable;
        std::memset(fis, 0, 0x80);
        // 0x27 is the host-to-device register FIS, and bit 7 of the next byte marks it as a
        // command rather than a control update.
        fis[0] = 0x27;
        fis[1] = 0x80;
        fis[2] = command;
        // The 48-bit LBA is split around the device byte: bits 23:0 go to bytes 4 to 6 and bits
        // 47:24 to bytes 8 to 10. LBA 0x1000 therefore puts 0x10 in byte 5.
        for (int i = 0; i < 3; ++i) {
            fis[4 + i] = static_cast<std::uint8_t>(lba >> (8 * i));
            fis[8 + i] = static_cast<std::uint8_t>(lba >> (8 * (i + 3)));
        }
        // Selects LBA addressing. The low nibble stays 0, so a test of a 28-bit command that needs
        // LBA bits 27:24 must patch this byte after build().
        fis[7] = 0xE0;
        sim::store_le16(fis + 12, static_cast<std::uint16_t>(count));
        for (unsigned i = 0; i < prds; ++i) {
            std::uint8_t *p = mem + kTable + 0x80 + 16 * i;
            const std::uint64_t at = data_at + i * (4ull << 20);
            // Every PRD but the last is full, and the last takes the rest: 9 MiB splits into 4, 4
            // and 1 MiB.
            const std::uint32_t n = i + 1 < prds ? (4u << 20) : bytes - i * (4u << 20);
            sim::store_le32(p, static_cast<std::uint32_t>(at));
            sim::store_le32(p + 4, static_cast<std::uint32_t>(at >> 32));
            // AHCI stores a PRD's byte count less one, and bit 31 asks for an interrupt on
            // completion. The final 1 MiB piece becomes 0x800FFFFF.
            sim::store_le32(p + 12, (n - 1) | (i + 1 == prds ? 0x80000000u : 0));
        }
    }
    // Issues what build() left in memory. The base addresses go in first, then FIS reception, then
    // the command engine, and only then the slot's bit in PxCI, because AHCI takes commands only
    // while ST is set. Any port passed uses the same structures.
    void start(unsigned port = 0) {
        pwr(port, AhciHba::kPxClb, static_cast<std::uint32_t>(base + kClb));
        pwr(port, AhciHba::kPxClbu, static_cast<std::uint32_t>((base + kClb) >> 32));
        pwr(port, AhciHba::kPxFb, static_cast<std::uint32_t>(base + kFb));
        pwr(port, AhciHba::kPxFbu, static_cast<std::uint32_t>((base + kFb) >> 32));
        pwr(port, AhciHba::kPxCmd, AhciHba::kCmdFre);
        pwr(port, AhciHba::kPxCmd, AhciHba::kCmdFre | AhciHba::kCmdSt);
        pwr(port, AhciHba::kPxCi, 1);
    }
    // The HBA writes the count of bytes it moved into the second dword of the command header.
    std::uint32_t prdbc() { return sim::load_le32(mem + kClb + 4); }
};

TEST_F(AhciHbaTest, ResetValuesOfPresentAndEmptyPorts) {
    struct Row {
        std::uint32_t reg;
        std::uint32_t want;
    };
    // Port 0 has the disk and port 1 is empty. In PxSSTS, 0x133 means device present, 6 Gb/s and
    // interface active; PxTFD 0x50 is a ready device, and signature 0x101 is an ATA disk. PxCMD
    // differs only in bit 16, the cold presence state.
    const Row rows[] = {
        {AhciHba::kCap, 0x81349F05},
        {AhciHba::kGhc, 0x80000000},
        {AhciHba::kPi, 0x3F},
        {AhciHba::kVs, 0x00010300},
        {AhciHba::port_reg(0, AhciHba::kPxCmd), 0x04010006},
        {AhciHba::port_reg(0, AhciHba::kPxTfd), 0x50},
        {AhciHba::port_reg(0, AhciHba::kPxSig), 0x101},
        {AhciHba::port_reg(0, AhciHba::kPxSsts), 0x133},
        {AhciHba::port_reg(1, AhciHba::kPxCmd), 0x04000006},
        {AhciHba::port_reg(1, AhciHba::kPxTfd), 0x7F},
        {AhciHba::port_reg(1, AhciHba::kPxSig), 0xFFFFFFFF},
        {AhciHba::port_reg(1, AhciHba::kPxSsts), 0},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(rd(r.reg), r.want) << std::hex << r.reg;
    }
    // Only whole registers: a byte access is a bus error.
    EXPECT_EQ(platform.mmio().read(kAbar + AhciHba::kVs, 1), 0xFFu);
    // Exactly one error also proves that the whole-register reads above raised none.
    EXPECT_EQ(platform.mmio().errors().size(), 1u);
}

TEST_F(AhciHbaTest, EngineAndFisReceiveFollowTheirEnablesAndCloClearsBusy) {
    pwr(0, AhciHba::kPxCmd, 0x06 | AhciHba::kCmdFre);
    // The mask 0xC011 picks CR, FR, FRE and ST: the two running bits and the two enables they
    // follow. Here only FIS reception is on.
    EXPECT_EQ(prd(0, AhciHba::kPxCmd) & 0xC011u, AhciHba::kCmdFr | AhciHba::kCmdFre);
    pwr(0, AhciHba::kPxCmd, 0x06 | AhciHba::kCmdFre | AhciHba::kCmdSt);
    EXPECT_EQ(prd(0, AhciHba::kPxCmd) & 0xC011u, 0xC011u);
    pwr(0, AhciHba::kPxCmd, 0x06);
    EXPECT_EQ(prd(0, AhciHba::kPxCmd) & 0xC011u, 0u);

    // COMRESET leaves the device busy; CLO drops BSY and DRQ and reads back 0.
    pwr(0, AhciHba::kPxSctl, 1);
    // 0x80 is BSY alone, the state that CLO has to clear below.
    EXPECT_EQ(prd(0, AhciHba::kPxTfd), 0x80u);
    // Besides CLO this writes 1 to the interface control field in bits 31:28; the last check
    // expects both to read back as 0.
    pwr(0, AhciHba::kPxCmd, 0x06 | AhciHba::kCmdClo | 0x10000000);
    EXPECT_EQ(prd(0, AhciHba::kPxTfd), 0u);
    EXPECT_EQ(prd(0, AhciHba::kPxCmd) & (AhciHba::kCmdClo | 0xF0000000u), 0u);
}

TEST_F(AhciHbaTest, ComresetBringsTheLinkBackAfterItsDelayUnlessTheLinkIsDead) {
    pwr(0, AhciHba::kPxSctl, 1);
    EXPECT_EQ(prd(0, AhciHba::kPxSsts), 0u);
    pwr(0, AhciHba::kPxSctl, 0);
    // One nanosecond short of the delay the link must still be down, which pins the moment it
    // returns and not just the fact.
    sleep(AhciHba::kLinkUpNanos - 1);
    EXPECT_EQ(prd(0, AhciHba::kPxSsts), 0u);
    sleep(1);
    EXPECT_EQ(prd(0, AhciHba::kPxSsts), 0x133u);
    EXPECT_EQ(prd(0, AhciHba::kPxTfd), 0x50u);
    // Bit 6 is the port connect change, raised by the link coming back.
    EXPECT_EQ(prd(0, AhciHba::kPxIs), 1u << 6);
    // Writing ones clears these registers. AHCI makes the connect change bit mirror one in PxSERR,
    // so both are written before either is read back.
    pwr(0, AhciHba::kPxIs, 0xFFFFFFFF);
    pwr(0, AhciHba::kPxSerr, 0xFFFFFFFF);
    EXPECT_EQ(prd(0, AhciHba::kPxIs), 0u);
    EXPECT_EQ(prd(0, AhciHba::kPxSerr), 0u);

    hba.link_never_returns(0, true);
    pwr(0, AhciHba::kPxSctl, 1);
    pwr(0, AhciHba::kPxSctl, 0);
    sleep(vclock::kSec);
    EXPECT_EQ(prd(0, AhciHba::kPxSsts), 0u);
}

TEST_F(AhciHbaTest, IdentifyCompletesAfterVirtualTimeWithAPioSetupFis) {
    // Replaces one word of the identify data the host receives; word 88, the Ultra DMA modes, is
    // read back as 0 below.
    hba.override_identify_word(0, 88, 0);
    build(0xEC, 0, 1, false, 512);
    start();
    // Sampled before virtual time moves, to show that the command doesn't complete inside the
    // register write that issues it.
    const std::uint32_t ci_at_once = prd(0, AhciHba::kPxCi);
    sleep(SataDisk::transfer_nanos(512) - 1);
    EXPECT_EQ(ci_at_once, 1u);
    EXPECT_EQ(prd(0, AhciHba::kPxCi), 1u);
    sleep(1);
    EXPECT_EQ(prd(0, AhciHba::kPxCi), 0u);
    EXPECT_EQ(prdbc(), 512u);
    // A PIO data-in command reports through the PIO Setup FIS (type 0x5F) at offset 0x20 of the
    // receive area. The device-to-host register FIS slot at 0x40 must stay untouched.
    EXPECT_EQ(mem[kFb + 0x20], 0x5F);
    EXPECT_EQ(mem[kFb + 0x40], 0);
    EXPECT_EQ(prd(0, AhciHba::kPxIs), AhciHba::kIsPss);
    EXPECT_EQ(rd(AhciHba::kIs), 0u);  // PxIE is 0: no interrupt pending
    const std::uint8_t *w = mem + kData;
    // Identify words are 16 bits wide, so word n lies at byte 2n. Word 83 bit 10 announces 48-bit
    // addressing, words 60 and 100 start the 28-bit and 48-bit sector counts, and word 106 reports
    // plain 512-byte sectors.
    EXPECT_EQ(sim::load_le16(w + 0), 0x0040);
    EXPECT_EQ(sim::load_le16(w + 2 * 83) & 0x400, 0x400);
    EXPECT_EQ(sim::load_le16(w + 2 * 88), 0);
    EXPECT_EQ(sim::load_le32(w + 2 * 60), kSectors);
    EXPECT_EQ(sim::load_le32(w + 2 * 100), kSectors);
    EXPECT_EQ(sim::load_le16(w + 2 * 106), 0x4000);
}

TEST_F(AhciHbaTest, WriteDmaExtLandsInTheImageAndPostsARegisterFis) {
    const std::uint32_t bytes = 9u << 20;  // three PRDs
    for (std::uint32_t i = 0; i < bytes; ++i) {
        mem[kData + i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    build(0x35, 0x1000, bytes / 512, true, bytes);
    start();
    sleep(SataDisk::transfer_nanos(bytes));
    EXPECT_EQ(prd(0, AhciHba::kPxCi), 0u);
    EXPECT_EQ(prdbc(), bytes);
    // 0x34 is the device-to-host register FIS at offset 0x40. Its status byte is at 0x42 and its
    // error byte at 0x43.
    EXPECT_EQ(mem[kFb + 0x40], 0x34);
    EXPECT_EQ(mem[kFb + 0x42], 0x50);
    EXPECT_EQ(prd(0, AhciHba::kPxIs), AhciHba::kIsDhrs);
    EXPECT_EQ(disk.peek(0x1000 * 512, bytes), std::vector<std::uint8_t>(mem + kData, mem + kData + bytes));
    EXPECT_EQ(disk.journal(), (std::vector<SataDisk::JournalEntry>{{0x1000, bytes / 512}}));
    const auto cmds = hba.commands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].command, 0x35);
    EXPECT_EQ(cmds[0].header_dw0, 0x00030045u);
    EXPECT_EQ(cmds[0].prds.back().second, 0x800FFFFFu);  // the last 1 MiB, interrupt on completion
}

TEST_F(AhciHbaTest, Write28BitTakesLbaHighNibbleFromTheDeviceByte) {
    mem[kData] = 0xA5;
    // 0xCA is the 28-bit WRITE DMA, which has no room for the upper LBA bytes that 48-bit commands
    // use.
    build(0xCA, 0x10, 2, true, 1024);
    mem[kTable + 7] = 0xE0 | 0x01;  // LBA bits 27:24 = 1 on a 64 MiB disk: past the end
    start();
    sleep(vclock::kMs);
    // Error 0x04 (abort) sits in bits 15:8 above status 0x51, which is the idle 0x50 plus ERR.
    EXPECT_EQ(prd(0, AhciHba::kPxTfd), 0x0451u);
    mem[kTable + 7] = 0xE0;
    // Dropping ST stops the engine and discards the failed slot, so the same command can be issued
    // again.
    pwr(0, AhciHba::kPxCmd, AhciHba::kCmdFre);
    start();
    sleep(vclock::kMs);
    EXPECT_EQ(prd(0, AhciHba::kPxCi), 0u);
    EXPECT_EQ(disk.peek(0x10 * 512, 1)[0], 0xA5);
    // Entry 0 is the refused attempt: nibble 1 shifted to bit 24 plus 0x10 gives 0x1000010.
    EXPECT_EQ(hba.commands()[0].lba, 0x1000010u);
}

// Commands the device refuses end with its abort: ERR in PxTFD and the register FIS, TFES, PxCI
// kept until the engine stops, nothing written.
TEST_F(AhciHbaTest, AbortsUnknownCommandsWritesPastTheEndAndInjectedFailures) {
    struct Row {
        const char *name;
        std::uint8_t command;
        std::uint64_t lba;
        bool fail_write;
    };
    // Each row asks for two sectors, so the one starting at kSectors - 1 runs a single sector over
    // the end. The injected row is valid in itself and fails only because of fail_writes.
    const Row rows[] = {
        {"read", 0x25, 0, false},
        {"past end", 0x35, kSectors - 1, false},
        {"injected", 0x35, 0, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        if (r.fail_write) {
            hba.fail_writes(0, 1);
        }
        std::memset(mem + kData, 0x77, 1024);
        build(r.command, r.lba, 2, true, 1024);
        start();
        sleep(vclock::kMs);
        EXPECT_EQ(prd(0, AhciHba::kPxCi), 1u);
        EXPECT_EQ(prd(0, AhciHba::kPxTfd), 0x0451u);
        EXPECT_EQ(prd(0, AhciHba::kPxIs), AhciHba::kIsTfes);
        EXPECT_EQ(mem[kFb + 0x42], 0x51);
        EXPECT_EQ(mem[kFb + 0x43], 0x04);
        // Keeping FRE but clearing ST ends the failed command; PxCI must read 0 before the next
        // row issues slot 0 again.
        pwr(0, AhciHba::kPxCmd, AhciHba::kCmdFre);
        EXPECT_EQ(prd(0, AhciHba::kPxCi), 0u);
        // Without this, the next row would find this row's interrupt bits still set.
        pwr(0, AhciHba::kPxIs, 0xFFFFFFFF);
    }
    // Checked after the loop, so it covers all the rows: no write was journaled and the image file
    // took up no space.
    EXPECT_TRUE(disk.journal().empty());
    EXPECT_EQ(disk.allocated_bytes(), 0u);
}

// Lowers the process's file size limit for a scope, SIGXFSZ ignored: a write past it fails with
// EFBIG, as a full file system fails one with ENOSPC.
class FileSizeLimit {
  public:
    // The signal is ignored before the limit drops, because SIGXFSZ by default kills the process.
    // Only the soft limit is lowered, which lets the destructor raise it again without privilege.
    explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    // The limit goes back first, while the signal is still ignored, and the old handler after it.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    // A copy would restore the limit and the handler a second time, possibly after they had been
    // changed again.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

  private:
    rlimit old_{};
    void (*handler_)(int);
};

// The host refusing the image's write is the device's abort, as any failed write; the disk keeps
// the host's reason for the machine to name.
TEST_F(AhciHbaTest, AHostWriteFailureIsTheDevicesAbortAndTheDiskNamesIt) {
    std::memset(mem + kData, 0x77, 1024);
    build(0x35, 0x1000, 2, true, 1024);  // at 2 MiB
    {
        // LBA 0x1000 is byte 2 MiB, past this 1 MiB limit. The scope spans the wait in which the
        // write is carried out and ends before the checks.
        FileSizeLimit limit(1 << 20);
        start();
        sleep(vclock::kMs);
    }
    EXPECT_EQ(prd(0, AhciHba::kPxCi), 1u);
    EXPECT_EQ(prd(0, AhciHba::kPxTfd), 0x0451u);
    EXPECT_EQ(prd(0, AhciHba::kPxIs), AhciHba::kIsTfes);
    EXPECT_EQ(disk.io_error(), dir.path() + "/d0.img: pwrite: File too large");
    EXPECT_TRUE(disk.journal().empty());
    // The access log keeps the failed attempt, while the journal holds only writes that went
    // through.
    ASSERT_EQ(disk.access_log().size(), 1u);
    EXPECT_FALSE(disk.access_log()[0].ok);
}

TEST_F(AhciHbaTest, TheNthWriteFailsForItsCountThenWritesGoThrough) {
    // Fails port 0 from its second write on, for two writes: of LBAs 0 to 3, 1 and 2 abort while 0
    // and 3 land.
    hba.fail_writes(0, 2, 2);
    std::vector<std::uint32_t> tfd;
    for (int i = 0; i < 4; ++i) {
        build(0x35, static_cast<std::uint64_t>(i), 1, true, 512);
        start();
        sleep(vclock::kMs);
        tfd.push_back(prd(0, AhciHba::kPxTfd));
        // Stops the engine, so a slot left pending by an abort is gone before the next start().
        pwr(0, AhciHba::kPxCmd, 0);
    }
    EXPECT_EQ(tfd, (std::vector<std::uint32_t>{0x50, 0x451, 0x451, 0x50}));
    EXPECT_EQ(disk.journal(), (std::vector<SataDisk::JournalEntry>{{0, 1}, {3, 1}}));
}

// The HBA keeps one gather buffer across writes; each write lands exactly its own sectors, whether
// it is shorter than the one before it or longer.
TEST_F(AhciHbaTest, WritesOfChangingLengthLandExactlyTheirOwnSectors) {
    struct Write {
        std::uint64_t lba;
        std::uint32_t sectors;
        std::uint8_t fill;
    };
    // A short write follows a longer one, then one longer than both. Bytes of 0x11 left in the
    // buffer would show up after sector 100.
    const Write writes[] = {{0, 16, 0x11}, {100, 1, 0x22}, {200, 32, 0x33}};
    // 232 sectors reach the end of the last write (200 + 32), so the gaps between writes are
    // compared as zeros too.
    std::vector<std::uint8_t> want(232 * 512, 0);
    std::vector<SataDisk::JournalEntry> journal;
    for (const auto &w : writes) {
        const std::uint32_t bytes = w.sectors * 512;
        std::memset(mem + kData, w.fill, bytes);
        build(0x35, w.lba, w.sectors, true, bytes);
        start();
        sleep(SataDisk::transfer_nanos(bytes));
        EXPECT_EQ(prd(0, AhciHba::kPxTfd), 0x50u);
        EXPECT_EQ(prd(0, AhciHba::kPxCi), 0u);
        pwr(0, AhciHba::kPxCmd, 0);
        std::memset(want.data() + w.lba * 512, w.fill, bytes);
        journal.push_back({w.lba, w.sectors});
    }
    EXPECT_EQ(disk.peek(0, want.size()), want);
    EXPECT_EQ(disk.journal(), journal);
}

TEST_F(AhciHbaTest, NoFisIsPostedWhileFisReceptionIsOff) {
    // 0xE0 is STANDBY IMMEDIATE, which moves no data and so needs no PRDs. The port is programmed
    // by hand below because start() would turn FIS reception on.
    build(0xE0, 0, 0, false, 0);
    pwr(0, AhciHba::kPxClb, static_cast<std::uint32_t>(base + kClb));
    pwr(0, AhciHba::kPxClbu, static_cast<std::uint32_t>((base + kClb) >> 32));
    pwr(0, AhciHba::kPxFb, static_cast<std::uint32_t>(base + kFb));
    pwr(0, AhciHba::kPxFbu, static_cast<std::uint32_t>((base + kFb) >> 32));
    pwr(0, AhciHba::kPxCmd, AhciHba::kCmdSt);
    pwr(0, AhciHba::kPxCi, 1);
    sleep(vclock::kMs);
    EXPECT_EQ(prd(0, AhciHba::kPxCi), 0u);
    // The command completed, yet the register FIS slot still holds the zero from SetUp.
    EXPECT_EQ(mem[kFb + 0x40], 0);
}

TEST_F(AhciHbaTest, DmaOutsideMachineMemoryIsAHostBusFatalError) {
    // The address is 1 TiB, and the test relies on no machine memory being registered there.
    build(0x35, 0, 8, true, 4096, 0x10000000000ull);  // no memory there
    start();
    sleep(vclock::kSec);
    EXPECT_EQ(prd(0, AhciHba::kPxIs), AhciHba::kIsHbfs);
    // The slot stays pending, since the command never completed.
    EXPECT_EQ(prd(0, AhciHba::kPxCi), 1u);
    EXPECT_TRUE(disk.journal().empty());
}

TEST_F(AhciHbaTest, InterfaceErrorsHangsAndBusyAtSetUp) {
    // Fails just the next command and puts 0x400 into PxSERR.
    hba.interface_error_next(0, 0x400);
    build(0x35, 0, 1, true, 512);
    start();
    sleep(vclock::kMs);
    EXPECT_EQ(prd(0, AhciHba::kPxIs), AhciHba::kIsIfs);
    EXPECT_EQ(prd(0, AhciHba::kPxSerr), 0x400u);
    EXPECT_EQ(prd(0, AhciHba::kPxCi), 1u);
    pwr(0, AhciHba::kPxCmd, 0);

    hba.commands_never_complete(0, true);
    // No new build() is needed, because the command is still in memory. Even ten virtual seconds
    // don't complete it; only stopping the engine clears the slot.
    start();
    sleep(10 * vclock::kSec);
    EXPECT_EQ(prd(0, AhciHba::kPxCi), 1u);
    pwr(0, AhciHba::kPxCmd, 0);
    EXPECT_EQ(prd(0, AhciHba::kPxCi), 0u);

    // PxSACT and PxCI each read as busy twice and then as idle, so a driver that polls before
    // set-up sees two busy rounds.
    hba.busy_at_setup(0, 2);
    std::vector<std::uint32_t> seen;
    for (int i = 0; i < 3; ++i) {
        seen.push_back(prd(0, AhciHba::kPxSact));
        seen.push_back(prd(0, AhciHba::kPxCi));
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 1, 1, 1, 0, 0}));
}

TEST(SataDiskJournal, PowerCutLandsKSectorsOfTheNthWriteAndFailsTheRest) {
    ibv_test::TempDir dir;
    SataDisk disk(dir.path() + "/d.img", 0x1000);
    std::vector<std::uint8_t> data(8 * 512, 0x3C);
    // The second write is the one cut, after 3 of its 8 sectors.
    disk.cut_power_at_write(2, 3);
    EXPECT_TRUE(disk.write(0, 512, data.data()));
    // The first argument is a sector number and the second a byte count, so this covers sectors 16
    // to 23.
    EXPECT_FALSE(disk.write(16, data.size(), data.data()));
    EXPECT_FALSE(disk.powered());
    EXPECT_FALSE(disk.write(0, 512, data.data()));
    // The torn write isn't journaled although part of it reached the image, so the journal alone
    // doesn't tell what is on the disk.
    EXPECT_EQ(disk.journal(), (std::vector<SataDisk::JournalEntry>{{0, 1}}));
    std::vector<std::uint8_t> want(8 * 512, 0);
    std::fill(want.begin(), want.begin() + 3 * 512, 0x3C);
    EXPECT_EQ(disk.peek(16 * 512, want.size()), want);
    disk.restore_power();
    EXPECT_TRUE(disk.write(0, 512, data.data()));
}

}  // namespace
