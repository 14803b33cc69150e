// The one walk of a volume image that both its whole check and the volume protocol's reads make:
// where the files and the sections start, and which file of a name is read. A volume the check
// passes is read file for file and section for section as it was checked.
#ifndef UEFI_HOST_FIRMWARE_VOLUME_WALK_H
#define UEFI_HOST_FIRMWARE_VOLUME_WALK_H

#include <Pi/PiFirmwareVolume.h>
#include <uefi_host/platform.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace uefi_host::fv_walk {

// Files are 8-byte aligned from the volume's start, the first one after the header; sections are
// 4-byte aligned.
constexpr std::size_t FirstFile(std::size_t header_length) {
    return (header_length + 7) & ~std::size_t{7};
}
constexpr std::size_t NextFile(std::size_t file, std::size_t size) {
    return (file + size + 7) & ~std::size_t{7};
}
constexpr std::size_t NextSection(std::size_t section, std::size_t size) {
    return (section + size + 3) & ~std::size_t{3};
}

inline std::size_t Size24(const std::uint8_t *s) {
    return std::size_t{s[0]} | std::size_t{s[1]} << 8 | std::size_t{s[2]} << 16;
}

// Calls visit(index, offset) at each file's place, from the first to the volume's end; visit
// returns the file's size to go on past it, or 0 to end the walk.
template <class Visit>
void Files(std::size_t header_length, std::size_t volume_length, Visit visit) {
    std::size_t index = 0;
    for (std::size_t off = FirstFile(header_length); off < volume_length; ++index) {
        const std::size_t size = visit(index, off);
        if (size == 0) {
            return;
        }
        off = NextFile(off, size);
    }
}

// Calls visit(index, offset) at each section's place of the file at [file, end); visit returns the
// section's size to go on past it, or 0 to end the walk.
template <class Visit>
void Sections(std::size_t file, std::size_t end, Visit visit) {
    std::size_t index = 0;
    for (std::size_t s = file + sizeof(EFI_FFS_FILE_HEADER); s < end; ++index) {
        const std::size_t size = visit(index, s);
        if (size == 0) {
            return;
        }
        s = NextSection(s, size);
    }
}

// A file's state is the highest of its state bits that is set (erase polarity taken out): its data
// valid, marked for an update and not yet replaced, or gone (deleted, its header found invalid, or
// never written whole).
enum class FileState { Valid, MarkedForUpdate, Gone };

constexpr FileState StateOf(std::uint8_t state) {
    std::uint8_t highest = state;
    while ((highest & (highest - 1)) != 0) {
        highest = static_cast<std::uint8_t>(highest & (highest - 1));
    }
    if (highest == EFI_FILE_DATA_VALID) {
        return FileState::Valid;
    }
    return highest == EFI_FILE_MARKED_FOR_UPDATE ? FileState::MarkedForUpdate : FileState::Gone;
}

// Which of the files of one name is read, told one file at a time in volume order: the one valid
// copy; else the one marked for update (its replacement never written). Two valid copies, or two
// marked ones and no valid one, leave no file to read: the volume is refused, naming both.
class NameChoice {
  public:
    void Add(std::size_t index, FileState state) {
        if (state == FileState::Gone) {
            gone_ = true;
            return;
        }
        Kind &kind = state == FileState::Valid ? valid_ : marked_;
        if (kind.count++ == 0) {
            kind.first = index;
        } else if (kind.count == 2) {
            kind.second = index;
        }
    }
    enum Result { kRead, kNone, kOnlyGone, kTwo };
    // The result, and for kRead the file read, for kTwo the two files that leave none.
    Result Choose(std::size_t *first, std::size_t *second) const {
        const Kind &kind = valid_.count != 0 ? valid_ : marked_;
        if (kind.count == 0) {
            return gone_ ? kOnlyGone : kNone;
        }
        *first = kind.first;
        *second = kind.second;
        return kind.count == 1 ? kRead : kTwo;
    }

  private:
    struct Kind {
        std::size_t count = 0;
        std::size_t first = 0;
        std::size_t second = 0;
    };
    Kind valid_;
    Kind marked_;
    bool gone_ = false;
};

// The text, after the volume's name, for two files of one name that leave none to read.
inline std::string TwoFiles(std::size_t first, std::size_t second, const EFI_GUID &name) {
    return ": files " + std::to_string(first) + " and " + std::to_string(second) + ": two files named " +
           guid_text(name) + ", so neither is read";
}

}  // namespace uefi_host::fv_walk

#endif
