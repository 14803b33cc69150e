// libFuzzer target: arbitrary IDENTIFY DEVICE data through the write path's set-up
// (GetAtaDeviceInfo) and one write. No input may crash it, and no write command may reach past the
// capacity the IDENTIFY data reported.
//
// Input: bytes 0-7 the LBA, 8-11 the byte count (masked to 4 MiB), then up to 512 bytes of
// IDENTIFY data (the rest zero).
#include "../ahci_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using ram_backup_ahci_test::AhciMachine;

AhciMachine &Machine() {
    static std::unique_ptr<AhciMachine> m = [] {
        auto made = std::make_unique<AhciMachine>();
        made->MakeMachine({0x100000});
        made->EnterSmm();
        if (AhciInitRamBackupDisks() != EFI_SUCCESS) {
            std::abort();
        }
        return made;
    }();
    return *m;
}

std::uint64_t Le(const std::uint8_t *p, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    }
    return v;
}

// The capacity the data reports, read as the ATA standard gives it.
std::uint64_t ReportedSectors(const std::uint16_t *w) {
    std::uint64_t lba48 =
        (w[83] & 0x400) != 0
            ? (static_cast<std::uint64_t>(w[100]) | static_cast<std::uint64_t>(w[101]) << 16 |
               static_cast<std::uint64_t>(w[102]) << 32 | static_cast<std::uint64_t>(w[103]) << 48)
            : 0;
    return lba48 > 0x0FFFFFFF ? lba48
                              : (static_cast<std::uint64_t>(w[60]) | static_cast<std::uint64_t>(w[61]) << 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 12) {
        return 0;
    }
    AhciMachine &m = Machine();
    const std::uint64_t lba = Le(data, 8);
    const std::uint64_t bytes = Le(data + 8, 4) & 0x3FFFFF;
    std::uint16_t words[256] = {};
    std::memcpy(words, data + 12, std::min<std::size_t>(size - 12, sizeof words));
    for (unsigned i = 0; i < 256; ++i) {
        m.hba->override_identify_word(0, i, words[i]);
    }
    std::memset(m.pool->data(), 0, 16);  // the port is set up again for this input
    AhciWriteToPort(RAM_BACKUP_SATA_CONTROLLER, 0, lba, m.data->address(), bytes);
    const std::uint64_t sectors = ReportedSectors(words);
    for (const auto &c : m.hba->commands()) {
        if ((c.command == 0x35 || c.command == 0xCA) && (c.lba >= sectors || c.count > sectors - c.lba)) {
            std::abort();
        }
    }
    // One machine for the whole run: what it recorded of this input goes.
    m.hba->clear_commands();
    m.hba->regs().clear_log();
    m.disks[0]->clear_access_log();
    m.disks[0]->clear_journal();
    m.platform.debug().clear();
    return 0;
}
