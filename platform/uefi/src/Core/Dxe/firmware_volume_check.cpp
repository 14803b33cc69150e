// The whole check of a volume image before it is published: every header and every size the
// volume protocol's reads rely on, so a damaged volume is named rather than read as one with fewer
// files or sections.
#include <uefi_host/firmware_volume.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "firmware_volume_walk.h"

namespace uefi_host {
namespace {

using fv_walk::Size24;

constexpr std::size_t kBlockMapAt = offsetof(EFI_FIRMWARE_VOLUME_HEADER, BlockMap);
// The header with one block map entry and the entry that ends the map.
constexpr std::size_t kLeastHeader = kBlockMapAt + 2 * sizeof(EFI_FV_BLOCK_MAP_ENTRY);

// The section types the volume format defines; any other is damage.
constexpr std::uint8_t kSectionTypes[] = {0x01, 0x02, 0x03, 0x10, 0x11, 0x12, 0x13, 0x14,
                                          0x15, 0x16, 0x17, 0x18, 0x19, 0x1B, 0x1C};

// The states a written file settles in, erase polarity taken out: its data valid, marked for an
// update, or deleted. Any other is a file cut short while it was written, or damage.
constexpr std::uint8_t kDataValid =
    EFI_FILE_HEADER_CONSTRUCTION | EFI_FILE_HEADER_VALID | EFI_FILE_DATA_VALID;
constexpr std::uint8_t kMarkedForUpdate = kDataValid | EFI_FILE_MARKED_FOR_UPDATE;
constexpr std::uint8_t kDeleted = kMarkedForUpdate | EFI_FILE_DELETED;

std::string Format(const char *format, unsigned long long a, unsigned long long b = 0) {
    char text[128];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

std::uint8_t Sum8(const std::uint8_t *p, std::size_t n) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum = static_cast<std::uint8_t>(sum + p[i]);
    }
    return sum;
}

bool AllErased(const std::uint8_t *p, std::size_t n, std::uint8_t erased) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != erased) {
            return false;
        }
    }
    return true;
}

std::string CheckHeader(const std::uint8_t *data, const EFI_FIRMWARE_VOLUME_HEADER &fv) {
    if (fv.HeaderLength < kLeastHeader || fv.HeaderLength % 2 != 0 || fv.HeaderLength > fv.FvLength) {
        return Format(": header: length %llu is not an even length from 72 to the volume's %llu",
                      fv.HeaderLength, fv.FvLength);
    }
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < fv.HeaderLength; i += 2) {
        sum = static_cast<std::uint16_t>(sum + (data[i] | data[i + 1] << 8));
    }
    if (sum != 0) {
        return Format(": header: checksum fails: the header sums to 0x%04llX, not 0", sum);
    }
    std::uint64_t covered = 0;
    for (std::size_t at = kBlockMapAt;; at += sizeof(EFI_FV_BLOCK_MAP_ENTRY)) {
        if (at + sizeof(EFI_FV_BLOCK_MAP_ENTRY) > fv.HeaderLength) {
            return ": header: block map has no end inside the header";
        }
        EFI_FV_BLOCK_MAP_ENTRY entry;
        std::memcpy(&entry, data + at, sizeof(entry));
        if (entry.NumBlocks == 0 && entry.Length == 0) {
            break;
        }
        const std::uint64_t blocks = std::uint64_t{entry.NumBlocks} * entry.Length;
        if (blocks > fv.FvLength - covered) {
            return Format(": header: block map covers more than the volume's %llu bytes", fv.FvLength);
        }
        covered += blocks;
    }
    if (covered != fv.FvLength) {
        return Format(": header: block map covers %llu bytes, the volume %llu", covered, fv.FvLength);
    }
    return {};
}

std::string CheckSections(const std::uint8_t *file, std::size_t file_size) {
    std::string problem;
    fv_walk::Sections(0, file_size, [&](std::size_t index, std::size_t s) -> std::size_t {
        const std::string where = Format(": section %llu: ", index);
        if (s + sizeof(EFI_COMMON_SECTION_HEADER) > file_size) {
            problem = where + "header runs past its file";
            return 0;
        }
        const std::size_t len = Size24(file + s);
        if (len < sizeof(EFI_COMMON_SECTION_HEADER)) {
            problem = where + Format("size 0x%llX is less than its header", len);
        } else if (len > file_size - s) {
            problem = where + Format("size 0x%llX runs past its file", len);
        } else if (std::memchr(kSectionTypes, file[s + 3], sizeof(kSectionTypes)) == nullptr) {
            problem = where + Format("type 0x%02llX is not a section type", file[s + 3]);
        }
        return problem.empty() ? len : 0;
    });
    return problem;
}

std::string CheckFile(const std::uint8_t *file, std::size_t room, bool erased_is_one) {
    if (room < sizeof(EFI_FFS_FILE_HEADER)) {
        return ": header runs past the volume";
    }
    EFI_FFS_FILE_HEADER h;
    std::memcpy(&h, file, sizeof(h));
    const std::size_t size = Size24(h.Size);
    if (size < sizeof(h)) {
        return Format(": size 0x%llX is less than its header", size);
    }
    if (size > room) {
        return Format(": size 0x%llX runs past the volume", size);
    }
    const std::uint8_t state = erased_is_one ? static_cast<std::uint8_t>(~h.State) : h.State;
    if (state != kDataValid && state != kMarkedForUpdate && state != kDeleted) {
        return Format(": state 0x%02llX is not a written file's", h.State);
    }
    // The header sums to zero with its state and data checksum taken as zero.
    const std::uint8_t sum = static_cast<std::uint8_t>(Sum8(file, sizeof(h)) - h.State - h.FileChecksum);
    if (sum != 0) {
        return Format(": header checksum fails: the header sums to 0x%02llX, not 0", sum);
    }
    if ((h.Attributes & FFS_ATTRIB_CHECKSUM) != 0) {
        const std::uint8_t data_sum =
            static_cast<std::uint8_t>(Sum8(file + sizeof(h), size - sizeof(h)) + h.FileChecksum);
        if (data_sum != 0) {
            return Format(": data checksum fails: the data sums to 0x%02llX, not 0", data_sum);
        }
    }
    // A deleted file is never read; raw and pad files hold bytes, not sections.
    if (state == kDeleted || h.Type == EFI_FV_FILETYPE_RAW || h.Type == EFI_FV_FILETYPE_FFS_PAD) {
        return {};
    }
    return CheckSections(file, size);
}

}  // namespace

std::string check_firmware_volume(const std::uint8_t *data, std::size_t size) {
    EFI_FIRMWARE_VOLUME_HEADER fv{};
    if (size < sizeof(fv)) {
        return Format(" is not a firmware volume (%llu bytes)", size);
    }
    std::memcpy(&fv, data, sizeof(fv));
    if (fv.Signature != EFI_FVH_SIGNATURE) {
        return " is not a firmware volume (no _FVH signature)";
    }
    if (fv.FvLength > size) {
        return Format(" is truncated: %llu bytes, its header says %llu", size, fv.FvLength);
    }
    if (std::string problem = CheckHeader(data, fv); !problem.empty()) {
        return problem;
    }
    const bool erased_is_one = (fv.Attributes & EFI_FVB2_ERASE_POLARITY) != 0;
    const std::uint8_t erased = erased_is_one ? 0xFF : 0x00;
    std::string problem;
    // Which file of each name the reads take, decided as they decide it.
    std::vector<std::pair<EFI_GUID, fv_walk::NameChoice>> names;
    fv_walk::Files(fv.HeaderLength, fv.FvLength, [&](std::size_t index, std::size_t off) -> std::size_t {
        // Erased bytes to the end are the volume's free space.
        if (AllErased(data + off, fv.FvLength - off, erased)) {
            return 0;
        }
        problem = CheckFile(data + off, fv.FvLength - off, erased_is_one);
        if (!problem.empty()) {
            problem = Format(": file %llu", index) + problem;
            return 0;
        }
        EFI_FFS_FILE_HEADER h;
        std::memcpy(&h, data + off, sizeof(h));
        auto name = std::find_if(names.begin(), names.end(), [&h](const auto &n) {
            return std::memcmp(&n.first, &h.Name, sizeof(h.Name)) == 0;
        });
        if (name == names.end()) {
            name = names.insert(names.end(), {h.Name, {}});
        }
        name->second.Add(index,
                         fv_walk::StateOf(erased_is_one ? static_cast<std::uint8_t>(~h.State) : h.State));
        return Size24(h.Size);
    });
    if (!problem.empty()) {
        return problem;
    }
    for (const auto &[name, choice] : names) {
        std::size_t first = 0;
        std::size_t second = 0;
        if (choice.Choose(&first, &second) == fv_walk::NameChoice::kTwo) {
            return fv_walk::TwoFiles(first, second, name);
        }
    }
    return {};
}

}  // namespace uefi_host
