// Firmware volumes of the DXE core: the image layout (build and parse) and the firmware volume 2
// protocol over it (ReadFile, ReadSection; the volume is read-only).
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <uefi_host/firmware_volume.h>

#include "firmware_volume_walk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>

// Builds firmware volume images, looks up files and sections in them, and publishes them through
// the firmware volume 2 protocol. add_firmware_volume queues images in g_pending, FvDxeEntry
// installs each of them during a boot, and g_volumes owns the copies that the protocol functions
// read. A protocol read goes from the protocol pointer to its Volume, then through FindFile to the
// file and, for sections, through ReadSections. find_firmware_file uses the same lookup on a bare
// image, so a check made there and a read at boot choose the same file.
EFI_GUID gEfiFirmwareVolume2ProtocolGuid = {
    0x220E73B6, 0x6BDB, 0x4413, {0x84, 0x05, 0xB9, 0x74, 0xB1, 0x08, 0x61, 0x9A}};
EFI_GUID gEfiFirmwareFileSystem2Guid = {
    0x8C8CE578, 0x8A3D, 0x4F1C, {0x99, 0x35, 0x89, 0x61, 0x85, 0xC3, 0x2D, 0xD3}};

namespace uefi_host {
namespace {

// The header structure already holds one block map entry, and the second is the zero terminator.
// That makes 64 + 8 = 72 bytes, a multiple of 8, which the file alignment in build_firmware_volume
// relies on.
constexpr std::size_t kFvHeaderLength = sizeof(EFI_FIRMWARE_VOLUME_HEADER) + sizeof(EFI_FV_BLOCK_MAP_ENTRY);
constexpr std::uint32_t kBlockSize = 0x1000;

// Stores the size in three bytes, lowest first: 0x012345 becomes 45 23 01. Bits above the 24th are
// dropped, so the size must not exceed 0xFFFFFF.
void PutSize24(UINT8 *s, std::size_t size) {
    s[0] = static_cast<UINT8>(size);
    s[1] = static_cast<UINT8>(size >> 8);
    s[2] = static_cast<UINT8>(size >> 16);
}

// Rounds up, and works only when a is a power of two. Align(13, 8) is (13 + 7) & ~7 = 16, and a
// value already aligned stays as it is.
std::size_t Align(std::size_t v, std::size_t a) {
    return (v + a - 1) & ~(a - 1);
}

// One published volume: the protocol first, so the protocol pointer finds its volume.
struct Volume {
    EFI_FIRMWARE_VOLUME2_PROTOCOL protocol;
    std::vector<std::uint8_t> image;
};

// A list keeps its elements in place as it grows. The address of each protocol member is handed to
// the boot services, so a container that moves its elements would leave them with a stale pointer.
std::list<Volume> g_volumes;
std::vector<std::vector<std::uint8_t>> g_pending;  // images the DXE entry publishes at each boot

// Compares addresses with the published volumes and does not cast the pointer, so an unknown This
// gives null and the read functions answer EFI_INVALID_PARAMETER.
const Volume *VolumeOf(const EFI_FIRMWARE_VOLUME2_PROTOCOL *p) {
    for (const Volume &v : g_volumes) {
        if (&v.protocol == p) {
            return &v;
        }
    }
    return nullptr;
}

// The file of a name the volume protocol reads, walked as the whole check walks the volume.
struct Lookup {
    // offset and size are filled in only for kRead; with the other results they stay 0 and must
    // not be used to index the image.
    fv_walk::NameChoice::Result result = fv_walk::NameChoice::kNone;
    std::size_t offset = 0;  // of the file read
    std::size_t size = 0;
    std::size_t index = 0;  // the file read, the first of two, or the last gone copy
    std::size_t other = 0;  // the second of two
};

// Finds a file by name; kNone also when the volume header is malformed. A file that is free space
// or broken ends the walk.
Lookup FindFile(const std::vector<std::uint8_t> &image, const EFI_GUID &name) {
    Lookup found;
    if (image.size() < kFvHeaderLength) {
        return found;
    }
    EFI_FIRMWARE_VOLUME_HEADER fv;
    std::memcpy(&fv, image.data(), sizeof(fv));
    // Later bounds checks use FvLength and not the vector's size, so FvLength must itself lie
    // within the image. An image longer than its volume is accepted and the rest is ignored.
    if (fv.Signature != EFI_FVH_SIGNATURE || fv.FvLength > image.size() ||
        fv.HeaderLength < kFvHeaderLength || fv.HeaderLength > fv.FvLength) {
        return found;
    }
    const bool erased_is_one = (fv.Attributes & EFI_FVB2_ERASE_POLARITY) != 0;
    fv_walk::NameChoice choice;
    std::size_t last_gone = 0;
    std::vector<std::pair<std::size_t, std::size_t>> places;  // each file's offset and size
    // The callback returns a file's size to move on, or 0 to end the walk.
    fv_walk::Files(fv.HeaderLength, fv.FvLength, [&](std::size_t index, std::size_t off) -> std::size_t {
        if (off + sizeof(EFI_FFS_FILE_HEADER) > fv.FvLength) {
            return 0;
        }
        EFI_FFS_FILE_HEADER h;
        std::memcpy(&h, &image[off], sizeof(h));
        const std::size_t size = fv_walk::Size24(h.Size);
        // When erased bits read as one, the state bits are stored inverted: a stored 0xF8 becomes
        // 0x07, meaning construction, header valid and data valid. Erased space, 0xFF, becomes 0
        // and so fails the header-valid test below.
        const UINT8 state = erased_is_one ? static_cast<UINT8>(~h.State) : h.State;
        // A size smaller than the header is refused, so the walk moves forward with each accepted
        // file, and a file running past the volume's end is never recorded.
        if (size < sizeof(h) || off + size > fv.FvLength || (state & EFI_FILE_HEADER_VALID) == 0) {
            return 0;
        }
        // Each accepted file is recorded, not just those with the wanted name, because places is
        // later indexed by the file's position in the volume.
        places.emplace_back(off, size);
        if (CompareGuid(&h.Name, &name)) {
            choice.Add(index, fv_walk::StateOf(state));
            if (fv_walk::StateOf(state) == fv_walk::FileState::Gone) {
                last_gone = index;
            }
        }
        return size;
    });
    found.result = choice.Choose(&found.index, &found.other);
    // With only deleted copies there is no file to read, so the index reports the last deleted
    // copy, for the message in find_firmware_file.
    if (found.result == fv_walk::NameChoice::kOnlyGone) {
        found.index = last_gone;
    }
    if (found.result == fv_walk::NameChoice::kRead) {
        found.offset = places[found.index].first;
        found.size = places[found.index].second;
    }
    return found;
}

// Calls visit(offset, size) for each section of the file read, in order, until it returns false; a
// section header cut by the file's end, or a size outside the file, ends the walk.
template <class Visit>
void ReadSections(const std::vector<std::uint8_t> &image, const Lookup &file, Visit visit) {
    const std::size_t end = file.offset + file.size;
    fv_walk::Sections(file.offset, end, [&](std::size_t, std::size_t s) -> std::size_t {
        if (s + sizeof(EFI_COMMON_SECTION_HEADER) > end) {
            return 0;
        }
        const std::size_t len = fv_walk::Size24(&image[s]);
        // The visitor runs last, after the length checks, so it may read all len bytes from s.
        // Returning 0 ends the walk, both for a bad length and when the visitor is done.
        if (len < sizeof(EFI_COMMON_SECTION_HEADER) || s + len > end || !visit(s, len)) {
            return 0;
        }
        return len;
    });
}

EFI_STATUS EFIAPI FvGetAttributes(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *, OUT EFI_FV_ATTRIBUTES *a) {
    if (a == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *a = 0;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FvSetAttributes(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *, IN OUT EFI_FV_ATTRIBUTES *) {
    return EFI_UNSUPPORTED;
}

// Hands size bytes to the caller as the volume protocol does: into a new pool of pool_size bytes
// when *Buffer is NULL, else into the caller's buffer, cut to *BufferSize with a warning.
EFI_STATUS HandOut(const UINT8 *data, std::size_t size, std::size_t pool_size, VOID **Buffer,
                   UINTN *BufferSize) {
    EFI_STATUS status = EFI_SUCCESS;
    // With a null *Buffer the incoming *BufferSize is not looked at. The new pool block belongs to
    // the caller.
    if (*Buffer == nullptr) {
        *Buffer = AllocatePool(pool_size);
        if (*Buffer == nullptr) {
            return EFI_OUT_OF_RESOURCES;
        }
    } else if (*BufferSize < size) {
        // With 100 bytes to hand out and a 40-byte buffer, 40 bytes are copied, *BufferSize
        // becomes 40 and the status is a warning, which EFI_ERROR does not treat as a failure. The
        // caller does not learn the full size from this.
        size = *BufferSize;
        status = EFI_WARN_BUFFER_TOO_SMALL;
    }
    CopyMem(*Buffer, data, size);
    *BufferSize = size;
    return status;
}

EFI_STATUS EFIAPI FvReadFile(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *This, IN CONST EFI_GUID *NameGuid,
                             IN OUT VOID **Buffer, IN OUT UINTN *BufferSize, OUT EFI_FV_FILETYPE *FoundType,
                             OUT EFI_FV_FILE_ATTRIBUTES *FileAttributes, OUT UINT32 *AuthenticationStatus) {
    const Volume *v = VolumeOf(This);
    if (v == nullptr || NameGuid == nullptr || BufferSize == nullptr || FoundType == nullptr ||
        FileAttributes == nullptr || AuthenticationStatus == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    const Lookup file = FindFile(v->image, *NameGuid);
    if (file.result != fv_walk::NameChoice::kRead) {
        return EFI_NOT_FOUND;
    }
    const std::size_t off = file.offset;
    // The reported size leaves out the file header. The type is read at offset 18, after the
    // 16-byte name and the 2-byte integrity check.
    std::size_t data = file.size - sizeof(EFI_FFS_FILE_HEADER);
    *FoundType = v->image[off + 18];
    *FileAttributes = 0;
    *AuthenticationStatus = 0;
    // A null Buffer asks only for information, whereas a Buffer that points to a null pointer asks
    // HandOut to allocate.
    if (Buffer == nullptr) {
        *BufferSize = data;  // size, type and attributes only
        return EFI_SUCCESS;
    }
    return HandOut(&v->image[off + sizeof(EFI_FFS_FILE_HEADER)], data, data, Buffer, BufferSize);
}

EFI_STATUS EFIAPI FvReadSection(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *This, IN CONST EFI_GUID *NameGuid,
                                IN EFI_SECTION_TYPE SectionType, IN UINTN SectionInstance,
                                IN OUT VOID **Buffer, IN OUT UINTN *BufferSize,
                                OUT UINT32 *AuthenticationStatus) {
    const Volume *v = VolumeOf(This);
    if (v == nullptr || NameGuid == nullptr || Buffer == nullptr || BufferSize == nullptr ||
        AuthenticationStatus == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    const Lookup file = FindFile(v->image, *NameGuid);
    if (file.result != fv_walk::NameChoice::kRead) {
        return EFI_NOT_FOUND;
    }
    UINTN seen = 0;
    // This status stands unless a section matches, so a missing type and an instance number that
    // is too high both return EFI_NOT_FOUND.
    EFI_STATUS status = EFI_NOT_FOUND;
    ReadSections(v->image, file, [&](std::size_t s, std::size_t len) {
        // The counter moves only for sections of the wanted type, because the type test comes
        // first. For sections PE32, UI, PE32 and instance 1, the first PE32 raises seen to 1, the
        // UI section leaves it alone, and the second PE32 is handed out.
        if (v->image[s + 3] != SectionType || seen++ != SectionInstance) {
            return true;
        }
        std::size_t data = len - sizeof(EFI_COMMON_SECTION_HEADER);
        *AuthenticationStatus = 0;
        // An empty section asks for a one-byte pool, so the allocation is never for zero bytes;
        // the size reported is still 0.
        status = HandOut(&v->image[s + sizeof(EFI_COMMON_SECTION_HEADER)], data, data == 0 ? 1 : data, Buffer,
                         BufferSize);
        return false;
    });
    return status;
}

EFI_STATUS EFIAPI FvWriteFile(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *, IN UINT32, IN UINT32, IN VOID *) {
    return EFI_WRITE_PROTECTED;
}

EFI_STATUS EFIAPI FvGetNextFile(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *, IN OUT VOID *,
                                IN OUT EFI_FV_FILETYPE *, OUT EFI_GUID *, OUT EFI_FV_FILE_ATTRIBUTES *,
                                OUT UINTN *) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FvGetInfo(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *, IN CONST EFI_GUID *, IN OUT UINTN *,
                            OUT VOID *) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FvSetInfo(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *, IN CONST EFI_GUID *, IN UINTN,
                            IN CONST VOID *) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FvDxeEntry(IN EFI_HANDLE, IN EFI_SYSTEM_TABLE *) {
    // The queue is left intact so that the next boot can publish the same images. A failure stops
    // the loop, and volumes installed before it remain.
    for (const auto &image : g_pending) {
        if (install_firmware_volume(image) == nullptr) {
            return EFI_OUT_OF_RESOURCES;
        }
    }
    return EFI_SUCCESS;
}

}  // namespace

std::vector<std::uint8_t> build_firmware_volume(const std::vector<FvFile> &files) {
    std::vector<std::uint8_t> body;
    for (const FvFile &f : files) {
        // Aligning within the body is enough, because the volume header before it is 72 bytes long
        // and so keeps the 8-byte alignment.
        body.resize(Align(body.size(), 8), 0);
        // Room for the header is reserved first and filled in last, once the file's total size is
        // known. The size therefore includes the header.
        std::vector<std::uint8_t> file(sizeof(EFI_FFS_FILE_HEADER), 0);
        for (const FvSection &s : f.sections) {
            // Padding goes before a section and belongs to no section's size. A first section with
            // 5 data bytes runs from 24 to 33, and the next one starts at 36.
            file.resize(Align(file.size(), 4), 0);
            std::size_t at = file.size();
            file.resize(at + sizeof(EFI_COMMON_SECTION_HEADER));
            PutSize24(&file[at], sizeof(EFI_COMMON_SECTION_HEADER) + s.data.size());
            file[at + 3] = s.type;
            file.insert(file.end(), s.data.begin(), s.data.end());
        }
        EFI_FFS_FILE_HEADER h{};
        h.Name = f.name;
        h.Type = f.type;
        h.Attributes = 0;
        PutSize24(h.Size, file.size());
        // With the attributes at 0 the file data carries no checksum of its own, and the format
        // asks for this fixed value instead.
        h.FileChecksum = FFS_FIXED_CHECKSUM;
        // The header checksum leaves out State and FileChecksum.
        std::memcpy(file.data(), &h, sizeof(h));
        UINT8 sum = 0;
        for (std::size_t i = 0; i < sizeof(h); ++i) {
            if (i != 17 && i != 23) {
                sum = static_cast<UINT8>(sum + file[i]);
            }
        }
        // Byte 16 was still 0 while summing, so storing the negated sum brings the covered bytes
        // to 0 modulo 256. A sum of 0x34 gives 0xCC.
        file[16] = static_cast<UINT8>(0 - sum);
        // The state bits are stored as they are, not inverted, because the volume's attributes of
        // 0 mean that erased bits read as zero.
        file[23] = EFI_FILE_HEADER_CONSTRUCTION | EFI_FILE_HEADER_VALID | EFI_FILE_DATA_VALID;
        body.insert(body.end(), file.begin(), file.end());
    }
    // The total is rounded up to whole blocks: a body of 100 bytes gives 172 and so one block of
    // 0x1000, while a body of 4096 gives 4168 and so two.
    std::size_t total = Align(kFvHeaderLength + body.size(), kBlockSize);
    std::vector<std::uint8_t> image(total, 0);
    EFI_FIRMWARE_VOLUME_HEADER fv{};
    fv.FileSystemGuid = gEfiFirmwareFileSystem2Guid;
    fv.FvLength = total;
    fv.Signature = EFI_FVH_SIGNATURE;
    fv.Attributes = 0;
    fv.HeaderLength = kFvHeaderLength;
    fv.Revision = EFI_FVH_REVISION;
    fv.BlockMap[0].NumBlocks = static_cast<UINT32>(total / kBlockSize);
    fv.BlockMap[0].Length = kBlockSize;
    std::memcpy(image.data(), &fv, sizeof(fv));  // the terminating block map entry stays 0
    UINT16 sum = 0;
    // Sums the header as 16-bit little-endian words while its checksum field is still 0. The
    // negated sum then goes into bytes 50 and 51, that field's place, so that the whole header
    // sums to 0.
    for (std::size_t i = 0; i < kFvHeaderLength; i += 2) {
        sum = static_cast<UINT16>(sum + (image[i] | image[i + 1] << 8));
    }
    UINT16 checksum = static_cast<UINT16>(0 - sum);
    image[50] = static_cast<std::uint8_t>(checksum);
    image[51] = static_cast<std::uint8_t>(checksum >> 8);
    std::copy(body.begin(), body.end(), image.begin() + kFvHeaderLength);
    return image;
}

// Two limits apply: the 24-bit size field of a file, and the largest volume less its header. The
// smaller one wins.
std::size_t most_lone_file_size() {
    // The volume is the header, the file and blocks' padding: a file of this size fills it whole.
    return std::min<std::size_t>(0xFFFFFF, kMostVolumeBytes - kFvHeaderLength);
}

std::vector<std::uint8_t> read_firmware_volume(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives the same empty vector as an empty file, so callers cannot
    // tell the two apart.
    if (!in) {
        return {};
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool parse_guid(const std::string &text, EFI_GUID *out) {
    unsigned d1 = 0, d2 = 0, d3 = 0, b[8] = {};
    char tail = 0;
    // The digits and dashes add up to 32 + 4 = 36 characters. Exactly 11 conversions must succeed;
    // a twelfth, into tail, would mean that text is left over. The output is written only after
    // both checks pass.
    if (text.size() != 36 ||
        std::sscanf(text.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%c", &d1, &d2, &d3, &b[0], &b[1],
                    &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &tail) != 11) {
        return false;
    }
    out->Data1 = d1;
    out->Data2 = static_cast<UINT16>(d2);
    out->Data3 = static_cast<UINT16>(d3);
    for (int i = 0; i < 8; ++i) {
        out->Data4[i] = static_cast<UINT8>(b[i]);
    }
    return true;
}

std::string find_firmware_file(const std::vector<std::uint8_t> &image, const EFI_GUID &name,
                               FvFileView *file) {
    // An empty string means success. The other results begin with a space or a colon so that they
    // can follow the volume's name, and they leave *file untouched.
    const Lookup found = FindFile(image, name);
    char text[192];
    switch (found.result) {
        case fv_walk::NameChoice::kRead:
            break;
        case fv_walk::NameChoice::kNone:
            return " holds no file named " + guid_text(name);
        case fv_walk::NameChoice::kOnlyGone:
            std::snprintf(text, sizeof(text), ": file %zu: the file named %s is deleted", found.index,
                          guid_text(name).c_str());
            return text;
        case fv_walk::NameChoice::kTwo:
            return fv_walk::TwoFiles(found.index, found.other, name);
    }
    file->index = found.index;
    file->type = image[found.offset + offsetof(EFI_FFS_FILE_HEADER, Type)];
    file->section_types.clear();
    // Raw and pad files have no section structure, so their bytes are not walked and the list of
    // section types stays empty.
    if (file->type == EFI_FV_FILETYPE_RAW || file->type == EFI_FV_FILETYPE_FFS_PAD) {
        return {};
    }
    ReadSections(image, found, [&](std::size_t s, std::size_t) {
        file->section_types.push_back(image[s + offsetof(EFI_COMMON_SECTION_HEADER, Type)]);
        return true;
    });
    return {};
}

void add_firmware_volume(Platform &platform, std::vector<std::uint8_t> image) {
    // One entry point serves the whole queue, so it is registered only with the first image.
    // Registering it for each image would publish every volume several times.
    if (g_pending.empty()) {
        platform.images().add_dxe_entry(FvDxeEntry, "FvDxe");
    }
    g_pending.push_back(std::move(image));
}

EFI_HANDLE install_firmware_volume(const std::vector<std::uint8_t> &image) {
    // The volume takes its place in the list before the install, because the address of its
    // protocol member is what gets published.
    Volume &v = g_volumes.emplace_back();
    v.image = image;
    v.protocol = {FvGetAttributes, FvSetAttributes, FvReadFile, FvReadSection, FvWriteFile, FvGetNextFile, 0,
                  nullptr,         FvGetInfo,       FvSetInfo};
    // A null handle makes the install create a new one for this volume.
    EFI_HANDLE handle = nullptr;
    if (EFI_ERROR(gBS->InstallProtocolInterface(&handle, &gEfiFirmwareVolume2ProtocolGuid,
                                                EFI_NATIVE_INTERFACE, &v.protocol))) {
        g_volumes.pop_back();
        return nullptr;
    }
    return handle;
}

void uninstall_firmware_volume(EFI_HANDLE handle) {
    VOID *protocol = nullptr;
    // The protocol is uninstalled before its volume is freed. If that fails, the volume stays in
    // g_volumes, so the pointer still in the handle database remains valid.
    if (EFI_ERROR(gBS->HandleProtocol(handle, &gEfiFirmwareVolume2ProtocolGuid, &protocol)) ||
        EFI_ERROR(gBS->UninstallProtocolInterface(handle, &gEfiFirmwareVolume2ProtocolGuid, protocol))) {
        return;
    }
    g_volumes.remove_if([protocol](const Volume &v) { return &v.protocol == protocol; });
}

}  // namespace uefi_host
