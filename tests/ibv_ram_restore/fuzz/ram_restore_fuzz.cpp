// libFuzzer target: the configuration records of two backup disks through the restore driver's
// reading, choice and checks and on into the data copy and its checksum check, on a small NV memory.
//
// Input: byte 0 flags (bit 0/1: fix record 0/1's TotalCrc, bit 2: forced restore, bit 3: a second
// disk, bit 4: record 0 only in the second copy), byte 1 the NV memory size in MiB (even, 2 to 64),
// then the leading bytes of record 0 and record 1 (the input split in two; the rest of each record
// is zero). Data the records point at reads back as a pattern of the LBA.
#include <ZelRamRestore.h>

#include <Library/RamBackupLib.h>
#include <ibv_test/temp_dir.h>
#include <uefi_host/platform.h>
#include <x86_board/board.h>
#include <x86_board/ram_backup_board.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kRecordPrefix = 0x42C + 4 * 128;  // header, entries and the first slots
constexpr std::uint64_t kMaxNv = 64ull << 20;

struct Machine {
    ibv_test::TempDir dir;
    uefi_host::Platform platform;
    x86_board::X86Board board{platform};
    std::unique_ptr<x86_board::RamBackupBoard> backup;

    Machine() {
        x86_board::RamBackupDescription d;
        d.image_dir = dir.path();
        d.nv_zero_dir = dir.path();
        d.nv_memory_size = kMaxNv;
        d.system_disk = false;
        backup = std::make_unique<x86_board::RamBackupBoard>(board, d);
        platform.images().add_dxe_entry(ZelRamRestoreEntry, "ZelRamRestore");
        // Data at the first entry LBAs: a byte pattern, so the copy and the checksums see non-zero data.
        std::vector<std::uint8_t> pattern(1 << 20);
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            pattern[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        for (unsigned port = 0; port < 2; ++port) {
            backup->backup_disk(port)->poke(0x100000ull * 512, pattern.data(), pattern.size());
        }
    }
};

Machine &TheMachine() {
    static Machine machine;
    return machine;
}

std::vector<std::uint8_t> Record(const std::uint8_t *bytes, std::size_t size, bool fix_crc) {
    std::vector<std::uint8_t> r(sizeof(RAM_BACKUP_CONFIG_DATA), 0);
    std::memcpy(r.data(), bytes, size < kRecordPrefix ? size : kRecordPrefix);
    if (fix_crc) {
        auto *cfg = reinterpret_cast<RAM_BACKUP_CONFIG_DATA *>(r.data());
        UINT64 signature = cfg->Signature;
        cfg->Signature = RAM_BACKUP_SIGNATURE;  // over the signed form, as the backup driver writes it
        cfg->TotalCrc = RamBackupCalcTotalCrc(cfg);
        cfg->Signature = signature;
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    Machine &m = TheMachine();
    const std::uint8_t flags = data[0];
    const std::uint64_t nv_size = (static_cast<std::uint64_t>((data[1] % 32) + 1) * 2) << 20;
    const std::size_t half = (size - 2) / 2;
    const auto rec0 = Record(data + 2, half, (flags & 1) != 0);
    const auto rec1 = Record(data + 2 + half, size - 2 - half, (flags & 2) != 0);
    const std::vector<std::uint8_t> blank(sizeof(RAM_BACKUP_CONFIG_DATA), 0);

    auto *disk0 = m.backup->backup_disk(0);
    auto *disk1 = m.backup->backup_disk(1);
    disk0->poke(4096ull * 512, ((flags & 16) != 0 ? blank : rec0).data(), blank.size());
    disk0->poke(8192ull * 512, rec0.data(), rec0.size());
    const auto &second = (flags & 8) != 0 ? rec1 : blank;
    disk1->poke(4096ull * 512, second.data(), second.size());
    disk1->poke(8192ull * 512, second.data(), second.size());

    std::memset(&mRamRestorePrivateData, 0, sizeof(mRamRestorePrivateData));
    m.platform.power_on();
    m.platform.pcd().set(x86_board::kZelPlatformTokenSpace, 0x10003000, nv_size);
    m.platform.run_dxe();
    if ((flags & 4) != 0) {
        static int force_protocol;
        EFI_HANDLE handle = nullptr;
        m.platform.dxe().install_protocol(&handle, gEfiForceRestoreProtocolGuid, &force_protocol);
    }
    m.platform.ready_to_boot();
    m.platform.reboot();
    m.backup->lose_power();
    // One machine for the whole run: what it recorded of this input goes.
    m.platform.debug().clear();
    m.platform.images().clear_results();
    m.board.cpld().clear_log();
    m.board.root_port().clear_log();
    m.board.bmc().clear_requests();
    m.board.bmc().clear_event_lines();
    for (auto *disk : {disk0, disk1}) {
        disk->clear_access_log();
        disk->clear_journal();
    }
    return 0;
}
