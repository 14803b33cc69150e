// The RAM backup hardware: sparse SATA disk images, their block I/O handles, the NV memory.
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/BlockIo.h>
#include <ibv_test/temp_dir.h>
#include <uefi_host/machine_memory.h>
#include <uefi_host/platform.h>
#include <vclock/clock.h>
#include <x86_board/board.h>
#include <x86_board/ram_backup_board.h>

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>
#include <string>
#include <vector>

namespace {

using x86_board::SataDisk;

constexpr std::uint64_t kGiB = 1ull << 30;

TEST(SataDisk, ZeroBlocksStayHolesAndDataReadsBack) {
    ibv_test::TempDir dir;
    SataDisk disk(dir.path() + "/d.img", 0x10000);
    std::vector<std::uint8_t> data(3 * 4096, 0);
    data[4096 + 7] = 0x5A;  // only the middle 4 KiB block holds data
    ASSERT_TRUE(disk.write(8, data.size(), data.data()));
    EXPECT_EQ(disk.allocated_bytes(), 4096u);

    std::vector<std::uint8_t> back(data.size(), 0xEE);
    ASSERT_TRUE(disk.read(8, back.size(), back.data()));
    EXPECT_EQ(back, data);

    // Overwriting the block with zeros punches it out again.
    std::vector<std::uint8_t> zeros(4096, 0);
    ASSERT_TRUE(disk.write(16, zeros.size(), zeros.data()));
    EXPECT_EQ(disk.allocated_bytes(), 0u);
}

TEST(SataDisk, RunsOfZeroBlocksBetweenDataBecomeHolesAndTheDataStays) {
    ibv_test::TempDir dir;
    SataDisk disk(dir.path() + "/d.img", 0x10000);
    std::vector<std::uint8_t> full(8 * 4096, 0x77);
    ASSERT_TRUE(disk.write(0, full.size(), full.data()));
    ASSERT_EQ(disk.allocated_bytes(), 8 * 4096u);

    // Data in blocks 0, 1 and 5, the last byte of block 7; zero runs 2-4 and 6.
    std::vector<std::uint8_t> mixed(8 * 4096, 0);
    for (std::size_t block : {0u, 1u, 5u}) {
        std::memset(mixed.data() + block * 4096, static_cast<int>(block + 1), 4096);
    }
    mixed.back() = 0x3C;
    ASSERT_TRUE(disk.write(0, mixed.size(), mixed.data()));
    EXPECT_EQ(disk.allocated_bytes(), 4 * 4096u);
    std::vector<std::uint8_t> back(mixed.size(), 0xEE);
    ASSERT_TRUE(disk.read(0, back.size(), back.data()));
    EXPECT_EQ(back, mixed);
}

TEST(SataDisk, FaultsFailTheirTransfersAndAreLogged) {
    ibv_test::TempDir dir;
    SataDisk disk(dir.path() + "/d.img", 0x1000);
    std::vector<std::uint8_t> buf(1024, 0x11);
    disk.fail_next_reads(2);
    disk.fail_next_writes(1);
    disk.fail_next_flushes(1);
    disk.add_bad_lba(100);
    EXPECT_FALSE(disk.read(0, 512, buf.data()));
    EXPECT_FALSE(disk.read(0, 512, buf.data()));
    EXPECT_TRUE(disk.read(0, 512, buf.data()));
    EXPECT_FALSE(disk.write(0, 512, buf.data()));
    EXPECT_TRUE(disk.write(0, 512, buf.data()));
    EXPECT_FALSE(disk.flush());
    EXPECT_TRUE(disk.flush());
    EXPECT_FALSE(disk.read(99, 1024, buf.data()));     // covers sector 100
    EXPECT_FALSE(disk.read(0x1000, 512, buf.data()));  // past the end
    using Op = SataDisk::Op;
    const std::vector<std::tuple<Op, std::uint64_t, std::uint64_t, bool>> want = {
        {Op::Read, 0, 512, false},  {Op::Read, 0, 512, false},   {Op::Read, 0, 512, true},
        {Op::Write, 0, 512, false}, {Op::Write, 0, 512, true},   {Op::Flush, 0, 0, false},
        {Op::Flush, 0, 0, true},    {Op::Read, 99, 1024, false}, {Op::Read, 0x1000, 512, false}};
    std::vector<std::tuple<Op, std::uint64_t, std::uint64_t, bool>> got;
    for (const auto &a : disk.access_log()) {
        got.emplace_back(a.op, a.lba, a.bytes, a.ok);
    }
    EXPECT_EQ(got, want);
}

// An image the host will not open leaves a disk whose every transfer fails, as a dead disk's would;
// the process goes on and the disk names why.
TEST(SataDisk, AnImageThatCannotBeOpenedFailsEveryTransferAndIsNamed) {
    ibv_test::TempDir dir;
    const std::string image = dir.path() + "/missing/d.img";
    SataDisk disk(image, 0x1000);
    EXPECT_EQ(disk.io_error(), image + ": open: No such file or directory");
    std::vector<std::uint8_t> buf(512, 0x11);
    EXPECT_FALSE(disk.write(0, 512, buf.data()));
    EXPECT_FALSE(disk.read(0, 512, buf.data()));
    EXPECT_FALSE(disk.flush());
    std::vector<bool> ok;
    for (const auto &a : disk.access_log()) {
        ok.push_back(a.ok);
    }
    EXPECT_EQ(ok, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(disk.journal().empty());
    EXPECT_EQ(disk.allocated_bytes(), 0u);
}

TEST(SataDisk, TransfersTakeVirtualTime) {
    ibv_test::TempDir dir;
    SataDisk disk(dir.path() + "/d.img", 0x10000);
    std::vector<std::uint8_t> buf(2 << 20);
    const auto start = vclock::Clock::instance().now();
    ASSERT_TRUE(disk.read(0, buf.size(), buf.data()));
    EXPECT_EQ(vclock::Clock::instance().now() - start,
              SataDisk::kCommandNanos + (2ull << 20) * vclock::kSec / SataDisk::kBytesPerSecond);
}

class RamBackupBoardTest : public ::testing::Test {
  protected:
    ibv_test::TempDir dir;
    uefi_host::Platform platform;
    x86_board::X86Board board{platform};
    x86_board::RamBackupBoard backup{board, Description()};

    x86_board::RamBackupDescription Description() {
        x86_board::RamBackupDescription d;
        d.image_dir = dir.path();
        d.nv_zero_dir = dir.path();
        d.backup_partitions = {{0x800, 0x800}};
        return d;
    }
};

TEST_F(RamBackupBoardTest, HoleReadOverZeroMemoryWritesNothing) {
    SataDisk *disk = backup.backup_disk(0);
    ASSERT_NE(disk, nullptr);
    std::uint8_t *nv = backup.nv_memory().data();
    ASSERT_EQ(backup.nv_memory().written_bytes(), 0u);
    ASSERT_TRUE(disk->read(0x100000, 2 << 20, nv));
    EXPECT_EQ(backup.nv_memory().written_bytes(), 0u);

    // Over memory holding data, a hole read zeroes it.
    nv[5] = 0x77;
    ASSERT_TRUE(disk->read(0x100000, 4096, nv));
    EXPECT_EQ(nv[5], 0);
}

// A hole read shorter than a page, or starting inside one, still zeroes every written page it covers.
TEST_F(RamBackupBoardTest, HoleReadsZeroTheWrittenPagesTheyCover) {
    struct Row {
        const char *name;
        std::uint64_t written;  // the byte set before the read
        std::uint64_t at;
        std::uint64_t bytes;
    };
    const Row rows[] = {
        {"one sector over a written page", 5, 0, 512},
        {"from mid-page into a written page", 4096 + 100, 2048, 4096},
    };
    SataDisk *disk = backup.backup_disk(0);
    ASSERT_NE(disk, nullptr);
    auto &nv = backup.nv_memory();
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        nv.lose_power();
        nv.data()[r.written] = 0x77;
        ASSERT_TRUE(disk->read(0x100000, r.bytes, nv.data() + r.at));
        EXPECT_EQ(std::vector<std::uint8_t>(nv.data(), nv.data() + 3 * 4096),
                  std::vector<std::uint8_t>(3 * 4096));
    }
}

TEST_F(RamBackupBoardTest, NvMemoryDropsItsDataOnPowerLoss) {
    auto &nv = backup.nv_memory();
    EXPECT_EQ(nv.size(), 8 * kGiB);
    nv.data()[nv.size() - 1] = 0xA5;
    EXPECT_EQ(nv.data()[nv.size() - 1], 0xA5);
    EXPECT_EQ(nv.written_bytes(), 4096u);
    backup.lose_power();
    EXPECT_EQ(nv.data()[nv.size() - 1], 0);
    EXPECT_EQ(nv.written_bytes(), 0u);
}

// Where the zero file lives: shared memory, an unnamed file in a directory, or shared memory again
// when the directory cannot hold one.
enum class ZeroDir { None, Temp, Missing };

class NvMemoryTest : public ::testing::TestWithParam<ZeroDir> {
  protected:
    std::string ZeroDirPath() const {
        switch (GetParam()) {
            case ZeroDir::None:
                return "";
            case ZeroDir::Temp:
                return dir.path();
            case ZeroDir::Missing:
                return dir.path() + "/missing";
        }
        return "";
    }
    ibv_test::TempDir dir;
};

// What the page map reports is what was written, whatever was read around it, and the host memory
// the range holds follows it: a read of untouched memory costs nothing on any host. The range is
// 2 MiB-aligned, so huge pages can map it, and the zero file leaves no name behind.
TEST_P(NvMemoryTest, ListsTheRunsOfWrittenPagesAndReadsAllocateNothing) {
    x86_board::NvMemory nv(x86_board::NvMemory::kChunk * 4, ZeroDirPath());
    EXPECT_EQ(nv.base() % (2u << 20), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    const std::uint8_t *read_only = nv.data();
    unsigned sum = 0;
    for (std::uint64_t at = 0; at < nv.size(); at += 4096) {
        sum += read_only[at];
    }
    EXPECT_EQ(sum, 0u);
    EXPECT_EQ(nv.written_bytes(), 0u);

    nv.data()[0x1000] = 1;                           // page 1
    nv.data()[0x2FFF] = 2;                           // page 2, joins page 1
    nv.data()[x86_board::NvMemory::kChunk - 1] = 3;  // the last page of the first chunk ...
    nv.data()[x86_board::NvMemory::kChunk] = 0;      // ... and the first of the next: zero, but written
    nv.data()[nv.size() - 4096] = 4;                 // the range's last page
    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    nv.for_each_written(
        [&runs](std::uint64_t offset, std::uint64_t bytes) { runs.emplace_back(offset, bytes); });
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
        {0x1000, 0x2000}, {x86_board::NvMemory::kChunk - 4096, 0x2000}, {nv.size() - 4096, 4096}};
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(nv.written_bytes(), 5u * 4096);
    // A page next to a written one still reads zero, and a written one its own bytes only.
    EXPECT_EQ(nv.data()[0x3000], 0);
    EXPECT_EQ(nv.data()[0x1001], 0);
    EXPECT_TRUE(nv.reads_zero(nv.data() + 0x3000, 4096));
    EXPECT_FALSE(nv.reads_zero(nv.data() + 0x2000, 4096));

    nv.lose_power();
    EXPECT_EQ(nv.data()[0x1000], 0);
    EXPECT_EQ(nv.data()[nv.size() - 4096], 0);
    EXPECT_EQ(nv.written_bytes(), 0u);
}

// The process's open descriptors (the count's own listing among them, every time).
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

// The NV memory holds two descriptors while it lives, its zero file and the page map, and none once
// it is gone, also when the host refuses its range: runs on one machine make and drop it again.
TEST_P(NvMemoryTest, HoldsTheZeroFileAndThePageMapOpenWhileItLivesAndNothingAfter) {
    const std::size_t before = OpenDescriptors();
    {
        x86_board::NvMemory nv(x86_board::NvMemory::kChunk, ZeroDirPath());
        EXPECT_EQ(OpenDescriptors(), before + 2);
    }
    EXPECT_EQ(OpenDescriptors(), before);

    x86_board::NvMemory::HostCalls refused;
    refused.reserve = [](void *, std::uint64_t) {
        errno = ENOMEM;
        return MAP_FAILED;
    };
    EXPECT_THROW(x86_board::NvMemory(x86_board::NvMemory::kChunk, ZeroDirPath(), refused), std::system_error);
    EXPECT_EQ(OpenDescriptors(), before);
}

std::string ZeroDirName(const ::testing::TestParamInfo<ZeroDir> &where) {
    switch (where.param) {
        case ZeroDir::None:
            return "InSharedMemory";
        case ZeroDir::Temp:
            return "InADirectory";
        case ZeroDir::Missing:
            return "InAMissingDirectory";
    }
    return "";
}

INSTANTIATE_TEST_SUITE_P(ZeroFile, NvMemoryTest,
                         ::testing::Values(ZeroDir::None, ZeroDir::Temp, ZeroDir::Missing), ZeroDirName);

// A page counts as written by its page-map entry: a private copy, resident or swapped out; the zero
// file's pages only were read. The entries are fed in, as no swap can be relied on.
TEST(NvMemory, PagesAreWrittenByTheirPageMapEntryResidentOrSwappedOut) {
    using x86_board::NvMemory;
    constexpr std::uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62, kFilePage = 1ull << 61;
    struct Row {
        const char *name;
        std::uint64_t entry;
        bool written;
    };
    const Row rows[] = {
        {"untouched", 0, false},
        {"read: the zero file's page", kPresent | kFilePage | 0x1234, false},
        {"written, resident", kPresent | (1ull << 56) | 0x5678, true},
        {"written, swapped out", kSwapped | (0x9ABull << 5) | 1, true},
    };
    std::uint64_t first_page = 0;
    NvMemory::HostCalls host;
    // Row i is page 2 i of the range, so that no two rows make one run.
    host.read_page_map = [&](std::uint64_t first, std::uint64_t count, std::uint64_t *entries) {
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t page = first + i - first_page;
            entries[i] = page % 2 == 0 && page / 2 < std::size(rows) ? rows[page / 2].entry : 0;
        }
        return true;
    };
    NvMemory nv(NvMemory::kChunk, "", host);
    first_page = nv.base() / NvMemory::kPage;

    std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
    nv.for_each_written(
        [&runs](std::uint64_t offset, std::uint64_t bytes) { runs.emplace_back(offset, bytes); });
    std::vector<std::pair<std::uint64_t, std::uint64_t>> want_runs;
    std::vector<bool> reads_zero, want_reads_zero;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        if (rows[i].written) {
            want_runs.emplace_back(2 * i * NvMemory::kPage, NvMemory::kPage);
        }
        reads_zero.push_back(nv.reads_zero(nv.data() + 2 * i * NvMemory::kPage, NvMemory::kPage));
        want_reads_zero.push_back(!rows[i].written);
    }
    EXPECT_EQ(runs, want_runs);
    EXPECT_EQ(reads_zero, want_reads_zero);
}

// Where the preferred base is taken, the range is cut 2 MiB-aligned from wherever the host reserves,
// however that reservation is aligned itself.
TEST(NvMemory, AnUnalignedFallbackReservationStillHoldsTheWholeAlignedRange) {
    using x86_board::NvMemory;
    std::vector<void *> hints;
    std::uint64_t reserved = 0, reserved_end = 0;
    NvMemory::HostCalls host;
    host.reserve = [&](void *hint, std::uint64_t bytes) -> void * {
        hints.push_back(hint);
        if (hint != nullptr) {
            errno = EEXIST;
            return MAP_FAILED;
        }
        // bytes starting one page past a 2 MiB boundary: cut from a larger reservation.
        const std::uint64_t spare = 2 * NvMemory::kHugePage;
        void *p = mmap(nullptr, bytes + spare, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            return MAP_FAILED;
        }
        const auto start = reinterpret_cast<std::uint64_t>(p);
        reserved = ((start + NvMemory::kHugePage - 1) & ~(NvMemory::kHugePage - 1)) + NvMemory::kPage;
        munmap(p, reserved - start);
        munmap(reinterpret_cast<void *>(reserved + bytes), start + spare - reserved);
        reserved_end = reserved + bytes;
        return reinterpret_cast<void *>(reserved);
    };
    NvMemory nv(NvMemory::kChunk, "", host);
    EXPECT_EQ(hints, (std::vector<void *>{reinterpret_cast<void *>(NvMemory::kPreferredBase), nullptr}));
    EXPECT_EQ(nv.base() % NvMemory::kHugePage, 0u);
    EXPECT_GE(nv.base(), reserved);
    EXPECT_LE(nv.base() + nv.size(), reserved_end);
}

TEST(NvMemory, SizeNotAWholeNumberOfChunksIsRefused) {
    EXPECT_THROW(x86_board::NvMemory(x86_board::NvMemory::kChunk + 4096), std::system_error);
}

TEST_F(RamBackupBoardTest, MachineMemoryHoldsTheNvMemoryAndThisBootsAllocations) {
    platform.enter_phase(uefi_host::Phase::Dxe);
    const std::uint64_t nv = backup.nv_memory().base();
    EXPECT_TRUE(uefi_host::machine_memory_contains(platform, nv, 8 * kGiB));
    EXPECT_TRUE(uefi_host::machine_memory_contains(platform, nv + 8 * kGiB - 4096, 4096));
    EXPECT_FALSE(uefi_host::machine_memory_contains(platform, nv + 8 * kGiB - 4096, 4097));
    EFI_PHYSICAL_ADDRESS pages = 0;
    ASSERT_EQ(gBS->AllocatePages(AllocateAnyPages, EfiReservedMemoryType, 2, &pages), EFI_SUCCESS);
    EXPECT_TRUE(uefi_host::machine_memory_contains(platform, pages + 0x1000, 0x1000));
    EXPECT_FALSE(uefi_host::machine_memory_contains(platform, pages + 0x1000, 0x1001));
    void *pool = AllocatePool(100);
    EXPECT_TRUE(uefi_host::machine_memory_contains(platform, reinterpret_cast<std::uint64_t>(pool), 100));
    int host_only = 0;
    EXPECT_FALSE(
        uefi_host::machine_memory_contains(platform, reinterpret_cast<std::uint64_t>(&host_only), 4));
    FreePool(pool);
    EXPECT_FALSE(uefi_host::machine_memory_contains(platform, reinterpret_cast<std::uint64_t>(pool), 100));
}

TEST_F(RamBackupBoardTest, PcdsSetupAndCpldFollowTheDescription) {
    platform.enter_phase(uefi_host::Phase::Dxe);
    EXPECT_EQ(platform.pcd().value(x86_board::kZelPlatformTokenSpace, 0x10003000), 8 * kGiB);
    EXPECT_EQ(platform.pcd().value(x86_board::kZelPlatformTokenSpace, 0x10003001), backup.nv_memory().base());
    EXPECT_EQ(board.cpld().reg(0x7B), 1);
    EXPECT_EQ(board.cpld().reg(0x79), 0x40);
    bool found = false;
    for (const auto &v : platform.variables().records()) {
        if (v.name == u"Setup") {
            found = true;
            ASSERT_EQ(v.data.size(), 1141u);
            EXPECT_EQ(v.data[980], 1);
            EXPECT_EQ(v.data[981], 0);
            EXPECT_EQ(v.data[982], 0);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(RamBackupBoardTest, BlockIoHandlesInPortOrderWithPartitionsAndTheSystemDisk) {
    platform.enter_phase(uefi_host::Phase::Dxe);
    UINTN count = 0;
    EFI_HANDLE *handles = nullptr;
    ASSERT_EQ(gBS->LocateHandleBuffer(ByProtocol, &gEfiBlockIoProtocolGuid, nullptr, &count, &handles),
              EFI_SUCCESS);
    std::vector<std::u16string> texts;
    std::vector<bool> partitions;
    for (UINTN i = 0; i < count; ++i) {
        EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
        EFI_BLOCK_IO_PROTOCOL *io = nullptr;
        ASSERT_EQ(
            gBS->HandleProtocol(handles[i], &gEfiDevicePathProtocolGuid, reinterpret_cast<VOID **>(&path)),
            EFI_SUCCESS);
        ASSERT_EQ(gBS->HandleProtocol(handles[i], &gEfiBlockIoProtocolGuid, reinterpret_cast<VOID **>(&io)),
                  EFI_SUCCESS);
        CHAR16 *text = ConvertDevicePathToText(path, FALSE, FALSE);
        texts.emplace_back(reinterpret_cast<const char16_t *>(text));
        FreePool(text);
        partitions.push_back(io->Media->LogicalPartition != FALSE);
    }
    FreePool(handles);
    const std::vector<std::u16string> want = {
        u"PciRoot(0x0)/Pci(0x11,0x5)/Sata(0x0,0xFFFF,0x0)",
        u"PciRoot(0x0)/Pci(0x11,0x5)/Sata(0x0,0xFFFF,0x0)/HD(1,MBR,0x0,0x800,0x800)",
        u"PciRoot(0x0)/Pci(0x11,0x5)/Sata(0x1,0xFFFF,0x0)",
        u"PciRoot(0x0)/Pci(0x11,0x5)/Sata(0x1,0xFFFF,0x0)/HD(1,MBR,0x0,0x800,0x800)",
        u"PciRoot(0x0)/Pci(0x17,0x0)/Sata(0x0,0xFFFF,0x0)",
    };
    EXPECT_EQ(texts, want);
    EXPECT_EQ(partitions, (std::vector<bool>{false, true, false, true, false}));
}

TEST_F(RamBackupBoardTest, PartitionReadsLandAtTheirOffsetAndBlockIoChecksRequests) {
    platform.enter_phase(uefi_host::Phase::Dxe);
    UINTN count = 0;
    EFI_HANDLE *handles = nullptr;
    ASSERT_EQ(gBS->LocateHandleBuffer(ByProtocol, &gEfiBlockIoProtocolGuid, nullptr, &count, &handles),
              EFI_SUCCESS);
    EFI_BLOCK_IO_PROTOCOL *part = nullptr;
    ASSERT_EQ(gBS->HandleProtocol(handles[1], &gEfiBlockIoProtocolGuid, reinterpret_cast<VOID **>(&part)),
              EFI_SUCCESS);
    FreePool(handles);
    std::uint8_t sector[512];
    std::memset(sector, 0x3C, sizeof(sector));
    ASSERT_EQ(part->WriteBlocks(part, 1, 2, sizeof(sector), sector), EFI_SUCCESS);
    EXPECT_EQ(backup.backup_disk(0)->peek((0x800 + 2) * 512, 1)[0], 0x3C);
    EXPECT_EQ(part->ReadBlocks(part, 2, 0, 512, sector), EFI_MEDIA_CHANGED);
    EXPECT_EQ(part->ReadBlocks(part, 1, 0, 100, sector), EFI_BAD_BUFFER_SIZE);
    EXPECT_EQ(part->ReadBlocks(part, 1, 0x800, 512, sector), EFI_INVALID_PARAMETER);
    backup.backup_disk(0)->fail_next_reads(1);
    EXPECT_EQ(part->ReadBlocks(part, 1, 0, 512, sector), EFI_DEVICE_ERROR);
}

}  // namespace

namespace {

// The SATA controllers as the firmware finds them: PCI configuration, then the HBA at BAR5.
TEST(RamBackupBoardSata, ControllersAnswerInPciConfigurationAndAtTheirAbar) {
    for (bool raid : {false, true}) {
        SCOPED_TRACE(raid ? "raid" : "ahci");
        ibv_test::TempDir dir;
        uefi_host::Platform platform;
        x86_board::X86Board board{platform};
        x86_board::RamBackupDescription d;
        d.image_dir = dir.path();
        d.nv_zero_dir = dir.path();
        d.backup_ports = {false, true};
        d.secondary_sata_raid = raid;
        x86_board::RamBackupBoard backup{board, d};
        auto &pci = platform.pci();
        const std::uint64_t sata = sim::PciFunction::address(0, 0x11, 5);
        EXPECT_EQ(pci.read(sata + 0x0A, 2), raid ? 0x0104u : 0x0106u);
        EXPECT_EQ(pci.read(sata + 0x09, 1), raid ? 0x00u : 0x01u);
        EXPECT_EQ(pci.read(sata + 0x9C, 4), raid ? 0x10000u : 0u);
        pci.write(sata + 0x24, 4, 0xFFFFFFFF);
        EXPECT_EQ(pci.read(sata + 0x24, 4), 0xFFFFE000u);
        pci.write(sata + 0x24, 4, x86_board::RamBackupBoard::kSecondaryAbar);
        const std::uint64_t abar = pci.read(sata + 0x24, 4) & ~0x1FFFull;
        EXPECT_EQ(platform.mmio().read(abar + 0x10, 4), 0x00010300u);
        EXPECT_EQ(platform.mmio().read(abar + 0x100 + 0x28, 4), 0u);      // port 0: empty
        EXPECT_EQ(platform.mmio().read(abar + 0x180 + 0x28, 4), 0x133u);  // port 1: a disk
        const std::uint64_t primary = sim::PciFunction::address(0, 0x17, 0);
        EXPECT_EQ(pci.read(primary + 0x0A, 2), 0x0106u);
        EXPECT_EQ(pci.read(primary + 0x24, 4), x86_board::RamBackupBoard::kPrimaryAbar);
    }
}

}  // namespace
