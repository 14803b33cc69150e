#include "restore_result.h"

#include "ram_backup_info.h"

#include <x86_board/board.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace x86_server {

namespace {

// The PCD in which the restore driver publishes its two configuration buffers, one record each.
constexpr UINTN kConfigDataAddrPcd = 0x10003002;
constexpr std::size_t kRecordSize = 0x41000;
constexpr std::size_t kRestoreSuccessFlagOffset = 0x40430;

// The RAM backup and restore drivers' lines to the BMC: this level, this prefix, a closing comma.
constexpr std::uint8_t kRamBackupLineLevel = 1;
constexpr std::string_view kRamBackupLinePrefix = "BIOS,[BBU]";
constexpr std::string_view kRestoreStart = "---Start to execute RAM Restore procedures---";
// The result line: the result, then ". " and what follows it (a force restore, the time).
constexpr std::string_view kRestoreResult = "RAM Restore is ";

}  // namespace

std::string restore_report(const std::vector<x86_board::Bmc::EventLine> &events, std::size_t from) {
    std::vector<std::string> texts;
    for (std::size_t i = from; i < events.size(); ++i) {
        std::string_view text = events[i].text;
        if (events[i].level != kRamBackupLineLevel || !text.starts_with(kRamBackupLinePrefix) ||
            !text.ends_with(',')) {
            continue;
        }
        text = text.substr(kRamBackupLinePrefix.size(), text.size() - kRamBackupLinePrefix.size() - 1);
        if (text == kRestoreStart) {
            continue;
        }
        const bool result = text.starts_with(kRestoreResult);
        if (result) {
            text = text.substr(0, text.find(". "));
        }
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
            texts.emplace_back(text);
        }
        if (result) {
            break;
        }
    }
    std::string report;
    for (const std::string &text : texts) {
        report += (report.empty() ? "" : "; ") + text;
    }
    return report;
}

bool nv_memory_uce_marked(uefi_host::Platform &platform) {
    const std::vector<std::uint8_t> info = ram_backup_info_data(platform);
    return !info.empty() && info[0] == 1;  // UceInNvMem
}

RestoreResult read_restore_result(uefi_host::Platform &platform, bool uce_marked_before) {
    const std::uint64_t address = platform.pcd().value(x86_board::kZelPlatformTokenSpace, kConfigDataAddrPcd);
    if (address == 0) {
        return RestoreResult::NotRun;  // the driver did not load
    }
    const auto *buffers = reinterpret_cast<const std::uint8_t *>(static_cast<std::uintptr_t>(address));
    std::uint32_t success = 0;
    std::memcpy(&success, buffers + kRestoreSuccessFlagOffset, sizeof(success));
    if (success == 1) {
        return RestoreResult::Succeeded;
    }
    // The driver zeroes both buffers when it loads; only a record it took from a disk (and used,
    // whatever came of it) fills one.
    const bool took_record =
        std::any_of(buffers, buffers + 2 * kRecordSize, [](std::uint8_t b) { return b != 0; });
    // A UCE mark is consumed only by a restore that abandons the backup for it.
    const bool abandoned_for_uce = uce_marked_before && !nv_memory_uce_marked(platform);
    return took_record || abandoned_for_uce ? RestoreResult::Failed : RestoreResult::NotRun;
}

}  // namespace x86_server
