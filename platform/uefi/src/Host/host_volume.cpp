// Host directories as Simple File System volumes with a removable Block I/O device each. A volume
// holds what a file system volume holds: directories and regular files (links followed); a FIFO, a
// device, a socket or a link to nothing is not on it.
#include <uefi_host/fault.h>
#include <uefi_host/host_volume.h>
#include <uefi_host/text.h>

#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/BlockIo.h>
#include <Protocol/SimpleFileSystem.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

namespace uefi_host {
namespace {

namespace fs = std::filesystem;

// {6C2E95B0-6A3C-4F38-9E0F-3E5D7C2A1B40} with the volume's index in the last byte.
constexpr EFI_GUID kHostVolumeVendor = {
    0x6C2E95B0, 0x6A3C, 0x4F38, {0x9E, 0x0F, 0x3E, 0x5D, 0x7C, 0x2A, 0x1B, 0x40}};

// Serves a host directory to firmware code as a read-only volume. AttachHostVolume registers a
// hook that builds a Volume at each DXE entry and installs its interfaces on a handle. OpenVolume
// and FileOpen both go through NewFile, which makes a HostFile that the volume owns until
// FileClose or the volume's own end. Callbacks find their object from the protocol pointer, so the
// place of the protocol members matters. A directory's listing is taken when it is opened, while
// file bytes are read through a descriptor held open. The Block I/O side shows a small medium of
// zeros and counts its reads.
struct Volume;

// A host entry as the volume offers it: a directory, or a regular file of size bytes.
struct Kind {
    bool directory;
    std::uint64_t size;
};

struct Entry {
    std::string name;
    Kind kind;
};

struct HostFile {
    EFI_FILE_PROTOCOL proto;  // first: the protocol pointer is the object's
    Volume *volume;
    std::string path;  // below the root, '/'-separated, "" for the root
    bool directory;
    std::vector<Entry> entries;  // directories: what the volume offers, names in byte order
    // A byte offset for a regular file; for a directory, the index in entries of the next one to
    // return.
    std::uint64_t position = 0;
    int fd = -1;  // regular files: opened at Open, read through until Close

    // The object owns fd, so a copy would close the same descriptor twice.
    HostFile() = default;
    HostFile(const HostFile &) = delete;
    HostFile &operator=(const HostFile &) = delete;
    ~HostFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

struct Volume {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL fs;  // first: the protocol pointer is the object's
    EFI_BLOCK_IO_PROTOCOL block{};
    // block.Media points here, so a Volume must stay at its address once built; it is held by
    // unique_ptr for that.
    EFI_BLOCK_IO_MEDIA media{};
    // The installed device path interface points into this buffer, so it must not grow after the
    // install.
    std::vector<std::uint8_t> device_path;
    HostVolumeOptions options;
    std::shared_ptr<HostVolumeState> state;
    Platform *platform;
    // Handles the firmware has not closed go with the volume.
    std::vector<std::unique_ptr<HostFile>> open_files;
};

// A null text gives an empty string, the same as an empty one.
std::string Utf8(const CHAR16 *text) {
    std::u16string ucs2;
    for (; text != nullptr && *text != 0; ++text) {
        ucs2.push_back(*text);
    }
    return Utf8FromUcs2(ucs2);
}

// The root is handled apart because joining an empty path would add a trailing separator.
fs::path HostPath(const Volume &v, const std::string &path) {
    return path.empty() ? fs::path(v.options.root) : fs::path(v.options.root) / path;
}

// Resolves name against base by components; ".." never climbs above the root.
std::string Resolve(const std::string &base, const std::string &name) {
    // With base EFI/BOOT and name ..\a.efi, parts starts as EFI, BOOT; ".." drops BOOT, then a.efi
    // is added, giving EFI/a.efi. At the root ".." finds parts empty and does nothing.
    std::vector<std::string> parts;
    std::string rest = name;
    // A leading backslash makes the name start at the root, so base is left out.
    if (!rest.empty() && rest.front() == '\\') {
        rest.erase(0, 1);
    } else {
        for (std::size_t start = 0; start < base.size();) {
            std::size_t end = base.find('/', start);
            if (end == std::string::npos) {
                end = base.size();
            }
            parts.push_back(base.substr(start, end - start));
            start = end + 1;
        }
    }
    // The <= lets an empty rest or a trailing backslash yield one last empty component, which is
    // dropped below. After the last part start is rest.size() + 1, which ends the loop.
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find('\\', start);
        if (end == std::string::npos) {
            end = rest.size();
        }
        const std::string part = rest.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto &p : parts) {
        out += (out.empty() ? "" : "/") + p;
    }
    return out;
}

// What the volume offers of a host entry, links followed; nullopt for any other kind of file and
// for an entry the stat does not reach (a link to nothing), so no size of a failed stat is used.
std::optional<Kind> Offered(const fs::path &host) {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        return Kind{true, 0};
    }
    if (S_ISREG(st.st_mode)) {
        return Kind{false, static_cast<std::uint64_t>(st.st_size)};
    }
    return std::nullopt;
}

// EFI_FILE_INFO of an entry shown under name.
std::vector<std::uint8_t> FileInfo(const std::string &name, const Kind &kind) {
    const bool directory = kind.directory;
    const std::uint64_t size = kind.size;
    const std::u16string ucs2 = Ucs2FromUtf8(name);
    // The extra character is the name's terminator, already zero from the fill. The fixed part is
    // 80 bytes, so a.txt takes 80 + 12 = 92.
    std::vector<std::uint8_t> out(SIZE_OF_EFI_FILE_INFO + (ucs2.size() + 1) * 2, 0);
    const std::uint64_t total = out.size();
    // Bytes 0, 8, 16 and 72 are the structure's Size, FileSize, PhysicalSize and Attribute. The
    // three times between them, bytes 24 to 71, stay zero.
    std::memcpy(&out[0], &total, 8);
    std::memcpy(&out[8], &size, 8);
    std::memcpy(&out[16], &size, 8);
    const std::uint64_t attribute = EFI_FILE_READ_ONLY | (directory ? EFI_FILE_DIRECTORY : EFI_FILE_ARCHIVE);
    std::memcpy(&out[72], &attribute, 8);
    std::memcpy(&out[SIZE_OF_EFI_FILE_INFO], ucs2.data(), ucs2.size() * 2);
    return out;
}

// The size is tested before the buffer, so the usual first call with size 0 and a null buffer
// learns how many bytes to allocate instead of failing as an invalid parameter.
EFI_STATUS GiveBuffer(const std::vector<std::uint8_t> &data, UINTN *size, VOID *buffer) {
    if (*size < data.size()) {
        *size = data.size();
        return EFI_BUFFER_TOO_SMALL;
    }
    if (buffer == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    std::memcpy(buffer, data.data(), data.size());
    *size = data.size();
    return EFI_SUCCESS;
}

// Declared ahead because FileOpen calls it, while its body needs the addresses of the callbacks
// that follow.
HostFile *NewFile(Volume *v, const std::string &path);

// The root's empty path gives an empty name.
std::string BaseName(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The status an armed HostFileOpen or HostFileRead fault gives this path, or EFI_SUCCESS.
EFI_STATUS PathFault(const Volume &v, FaultSite site, const std::string &path) {
    const Fault fault = v.platform->fault(site);
    return fault.armed() && fault.path == path ? fault.status : EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileOpen(IN EFI_FILE_PROTOCOL *This, OUT EFI_FILE_PROTOCOL **NewHandle, IN CHAR16 *FileName,
                           IN UINT64 OpenMode, IN UINT64) {
    auto *self = reinterpret_cast<HostFile *>(This);
    if (self == nullptr || NewHandle == nullptr || FileName == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // Refused before the name is even resolved, so a request to write or create never reaches the
    // host.
    if ((OpenMode & (EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE)) != 0) {
        return EFI_WRITE_PROTECTED;
    }
    const std::string path = Resolve(self->path, Utf8(FileName));
    // Tested before the host is looked at, so an armed fault gives its status also for a path that
    // does not exist.
    if (EFI_STATUS failure = PathFault(*self->volume, FaultSite::HostFileOpen, path);
        failure != EFI_SUCCESS) {
        return failure;
    }
    HostFile *file = NewFile(self->volume, path);
    if (file == nullptr) {
        return EFI_NOT_FOUND;
    }
    *NewHandle = &file->proto;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileClose(IN EFI_FILE_PROTOCOL *This) {
    auto *self = reinterpret_cast<HostFile *>(This);
    if (self == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // Destroying the owning pointer closes the descriptor and frees the object, so This must not
    // be used afterwards.
    std::erase_if(self->volume->open_files, [self](const auto &f) { return f.get() == self; });
    return EFI_SUCCESS;
}

// The handle is closed although the file stays on the host; the warning status tells the caller
// that the delete did not happen.
EFI_STATUS EFIAPI FileDelete(IN EFI_FILE_PROTOCOL *This) {
    FileClose(This);
    return EFI_WARN_DELETE_FAILURE;
}

EFI_STATUS EFIAPI FileRead(IN EFI_FILE_PROTOCOL *This, IN OUT UINTN *BufferSize, OUT VOID *Buffer) {
    auto *self = reinterpret_cast<HostFile *>(This);
    if (self == nullptr || BufferSize == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    if (self->directory) {
        // The end of a directory is reported as success with size 0, which is how a caller's
        // listing loop knows to stop.
        if (self->position >= self->entries.size()) {
            *BufferSize = 0;
            return EFI_SUCCESS;
        }
        const Entry &entry = self->entries[self->position];
        EFI_STATUS status = GiveBuffer(FileInfo(entry.name, entry.kind), BufferSize, Buffer);
        // Moves on only when the entry was delivered, so a caller told that its buffer is too
        // small can retry and get the same entry.
        if (!EFI_ERROR(status)) {
            ++self->position;
        }
        return status;
    }
    if (EFI_STATUS failure = PathFault(*self->volume, FaultSite::HostFileRead, self->path);
        failure != EFI_SUCCESS) {
        return failure;
    }
    // Through the descriptor the open checked: whatever now has the file's name is not read.
    UINTN done = 0;
    // off_t is signed, and FileSetPosition accepts any 64-bit offset for a file. Past this limit
    // the cast below would not keep the value, so the loop is not entered and the read gives 0
    // bytes.
    constexpr auto kLastOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // pread may return less than asked, so it is repeated until the buffer is full or the file
    // ends. For a 100-byte file at position 60 and a 4096-byte buffer, the first call gives 40 and
    // the next 0; BufferSize becomes 40 and the position 100.
    while (done < *BufferSize && self->position + done <= kLastOffset) {
        const ssize_t n = ::pread(self->fd, static_cast<char *>(Buffer) + done, *BufferSize - done,
                                  static_cast<off_t>(self->position + done));
        // A signal interrupted the call before it read anything, so the same range is asked for
        // again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Leaves BufferSize and the position as they were, even if earlier rounds had already put
        // bytes in the buffer.
        if (n < 0) {
            return EFI_DEVICE_ERROR;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<UINTN>(n);
    }
    *BufferSize = done;
    self->position += done;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileWrite(IN EFI_FILE_PROTOCOL *, IN OUT UINTN *, IN VOID *) {
    return EFI_WRITE_PROTECTED;
}

EFI_STATUS EFIAPI FileGetPosition(IN EFI_FILE_PROTOCOL *This, OUT UINT64 *Position) {
    auto *self = reinterpret_cast<HostFile *>(This);
    // A directory's position is an entry index, not a byte offset, so it is not given out.
    if (self->directory) {
        return EFI_UNSUPPORTED;
    }
    *Position = self->position;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileSetPosition(IN EFI_FILE_PROTOCOL *This, IN UINT64 Position) {
    auto *self = reinterpret_cast<HostFile *>(This);
    // Only 0 is accepted for a directory. It restarts the listing from the entries taken at open;
    // the host directory is not scanned again.
    if (self->directory && Position != 0) {
        return EFI_UNSUPPORTED;
    }
    self->position = Position;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileGetInfo(IN EFI_FILE_PROTOCOL *This, IN EFI_GUID *InformationType,
                              IN OUT UINTN *BufferSize, OUT VOID *Buffer) {
    auto *self = reinterpret_cast<HostFile *>(This);
    if (self == nullptr || InformationType == nullptr || BufferSize == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // A regular file's size comes from the open descriptor, so it is the current size of the file
    // that reads use, even if its name now leads elsewhere. A directory has size 0 and needs no
    // host call.
    if (guid_equal(*InformationType, gEfiFileInfoGuid)) {
        Kind kind{true, 0};
        if (!self->directory) {
            struct stat st {};
            if (::fstat(self->fd, &st) != 0) {
                return EFI_DEVICE_ERROR;
            }
            kind = Kind{false, static_cast<std::uint64_t>(st.st_size)};
        }
        return GiveBuffer(FileInfo(BaseName(self->path), kind), BufferSize, Buffer);
    }
    if (guid_equal(*InformationType, gEfiFileSystemInfoGuid)) {
        // Fails just this information type; file information from the same handle still works
        // while the fault is armed.
        if (const Fault fault = self->volume->platform->fault(FaultSite::HostVolumeInfo); fault.armed()) {
            return fault.status;
        }
        const std::u16string &label = self->volume->options.label;
        // The fixed part is 36 bytes, so the label DATA takes 36 + 10 = 46, its terminator coming
        // from the zero fill. Byte 8 is the ReadOnly flag and byte 32 the block size; the volume
        // size and free space between them stay zero.
        std::vector<std::uint8_t> info(SIZE_OF_EFI_FILE_SYSTEM_INFO + (label.size() + 1) * 2, 0);
        const std::uint64_t total = info.size();
        std::memcpy(&info[0], &total, 8);
        info[8] = TRUE;
        // Has to agree with media.BlockSize set in AttachHostVolume.
        const std::uint32_t block = 512;
        std::memcpy(&info[32], &block, 4);
        std::memcpy(&info[SIZE_OF_EFI_FILE_SYSTEM_INFO], label.data(), label.size() * 2);
        return GiveBuffer(info, BufferSize, Buffer);
    }
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FileSetInfo(IN EFI_FILE_PROTOCOL *, IN EFI_GUID *, IN UINTN, IN VOID *) {
    return EFI_WRITE_PROTECTED;
}

// Writes are refused, so there is nothing to flush.
EFI_STATUS EFIAPI FileFlush(IN EFI_FILE_PROTOCOL *) {
    return EFI_SUCCESS;
}

// Opens path as the volume offers it: a directory with the entries it offers, or a regular file
// through a descriptor opened without blocking and checked again on the descriptor (a FIFO put in
// its place meanwhile is never waited on); nullptr for anything else.
HostFile *NewFile(Volume *v, const std::string &path) {
    const fs::path host = HostPath(*v, path);
    const std::optional<Kind> kind = Offered(host);
    if (!kind) {
        return nullptr;
    }
    auto file = std::make_unique<HostFile>();
    file->proto = {0x00010000,      FileOpen,        FileClose,   FileDelete,  FileRead, FileWrite,
                   FileGetPosition, FileSetPosition, FileGetInfo, FileSetInfo, FileFlush};
    file->volume = v;
    file->path = path;
    file->directory = kind->directory;
    if (file->directory) {
        // The root has no parent on the volume, so it lists no dot entries.
        if (!path.empty()) {
            file->entries = {{".", {true, 0}}, {"..", {true, 0}}};
        }
        // With an error code the iterator's constructor does not throw; a directory that cannot be
        // opened gives an end iterator and so adds no entries.
        std::error_code ec;
        for (const auto &entry : fs::directory_iterator(host, ec)) {
            if (const std::optional<Kind> offered = Offered(entry.path())) {
                file->entries.push_back({entry.path().filename().string(), *offered});
            }
        }
        // The host's iteration order is unspecified; sorting makes the listing repeatable. The dot
        // entries are sorted with the rest, so a name such as -a comes before them.
        std::sort(file->entries.begin(), file->entries.end(),
                  [](const Entry &a, const Entry &b) { return a.name < b.name; });
    } else {
        // Runs between the check by name and the open, the moment at which the hook can change
        // what the name leads to. An empty hook is skipped.
        if (v->state->before_file_open) {
            v->state->before_file_open(host.string());
        }
        file->fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat st {};
        // On a return here the HostFile's destructor closes a descriptor that was opened but
        // turned out not to be a regular file.
        if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            return nullptr;
        }
    }
    // The vector may move its pointers as it grows, but each HostFile stays where it is on the
    // heap, so the handles given out remain valid.
    v->open_files.push_back(std::move(file));
    return v->open_files.back().get();
}

EFI_STATUS EFIAPI OpenVolume(IN EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This, OUT EFI_FILE_PROTOCOL **Root) {
    if (This == nullptr || Root == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // The cast holds because fs is the first member of Volume; block is not, so VolumeOfBlock has
    // to subtract its offset.
    HostFile *root = NewFile(reinterpret_cast<Volume *>(This), "");
    if (root == nullptr) {
        return EFI_NO_MEDIA;  // the directory is gone
    }
    *Root = &root->proto;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BlockReset(IN EFI_BLOCK_IO_PROTOCOL *, IN BOOLEAN) {
    return EFI_SUCCESS;
}

// Valid only for a pointer to the block member inside a Volume, never for a copy of the protocol
// structure.
Volume *VolumeOfBlock(EFI_BLOCK_IO_PROTOCOL *block) {
    return reinterpret_cast<Volume *>(reinterpret_cast<std::uint8_t *>(block) - offsetof(Volume, block));
}

EFI_STATUS EFIAPI BlockRead(IN EFI_BLOCK_IO_PROTOCOL *This, IN UINT32, IN EFI_LBA Lba, IN UINTN BufferSize,
                            OUT VOID *Buffer) {
    // BufferSize must be a multiple of 512, and Lba may be up to and including 2047. The null
    // tests come first because the others go through This.
    if (This == nullptr || Buffer == nullptr || BufferSize % This->Media->BlockSize != 0 ||
        Lba > This->Media->LastBlock) {
        return EFI_INVALID_PARAMETER;
    }
    // Counts accepted calls, not blocks: one read of 4096 bytes adds 1, and a rejected call adds
    // nothing.
    ++VolumeOfBlock(This)->state->block_reads;
    std::memset(Buffer, 0, BufferSize);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BlockWrite(IN EFI_BLOCK_IO_PROTOCOL *, IN UINT32, IN EFI_LBA, IN UINTN, IN VOID *) {
    return EFI_WRITE_PROTECTED;
}

EFI_STATUS EFIAPI BlockFlush(IN EFI_BLOCK_IO_PROTOCOL *) {
    return EFI_SUCCESS;
}

// One counter serves the whole process, so indexes keep rising from 0 whichever platform is
// passed.
unsigned &VolumeCount(Platform &) {
    static unsigned count = 0;
    return count;
}

}  // namespace

// The volume appears at the next DXE entry after this call and is rebuilt at each later one. The
// returned state is shared with the hook and outlives the single volumes, so its read count
// carries on across boots.
std::shared_ptr<HostVolumeState> AttachHostVolume(Platform &platform, HostVolumeOptions options) {
    auto state = std::make_shared<HostVolumeState>();
    state->index = VolumeCount(platform)++;
    // A lambda that captured the unique_ptr itself could not be copied. The outer shared_ptr keeps
    // it copyable and lets its copies share one slot for the current volume.
    auto current = std::make_shared<std::unique_ptr<Volume>>();
    platform.on_phase_entry([&platform, options, state, current](Phase phase) {
        if (phase != Phase::Dxe) {
            return;
        }
        auto v = std::make_unique<Volume>();
        v->fs = {0x00010000, OpenVolume};
        v->options = options;
        v->state = state;
        v->platform = &platform;
        v->media.MediaId = 1;
        v->media.RemovableMedia = TRUE;
        v->media.MediaPresent = TRUE;
        v->media.ReadOnly = TRUE;
        v->media.BlockSize = 512;
        // The last block's number, not the count: 2048 blocks of 512 bytes make 1 MiB.
        v->media.LastBlock = 2047;
        v->block = {
            EFI_BLOCK_IO_PROTOCOL_REVISION3, &v->media, BlockReset, BlockRead, BlockWrite, BlockFlush};
        VENDOR_DEVICE_PATH vendor{};
        vendor.Header.Type = HARDWARE_DEVICE_PATH;
        vendor.Header.SubType = HW_VENDOR_DP;
        // The node is 20 bytes, a 4-byte header and the 16-byte GUID, so the low length byte is
        // enough; the high one is zero from the initializer.
        vendor.Header.Length[0] = sizeof(vendor);
        vendor.Guid = kHostVolumeVendor;
        // Gives each volume its own device path: index 0 ends in 0x40, index 1 in 0x41.
        vendor.Guid.Data4[7] = static_cast<UINT8>(kHostVolumeVendor.Data4[7] + state->index);
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(&vendor);
        v->device_path.assign(bytes, bytes + sizeof(vendor));
        v->device_path.insert(v->device_path.end(),
                              {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
        // Passed by address to the three installs in turn, so the interfaces share the handle that
        // the first one sets.
        EFI_HANDLE handle = nullptr;
        platform.dxe().install_protocol(&handle, gEfiDevicePathProtocolGuid, v->device_path.data());
        platform.dxe().install_protocol(&handle, gEfiBlockIoProtocolGuid, &v->block);
        platform.dxe().install_protocol(&handle, gEfiSimpleFileSystemProtocolGuid, &v->fs);
        *current = std::move(v);  // the previous boot's volume is gone with its handles
    });
    return state;
}

}  // namespace uefi_host

// Puts together the device's path, a file path node and an end node in a vector, then copies them
// to a pool block that the caller has to free. With no device, or one without a device path, the
// result starts at the file node.
EFI_DEVICE_PATH_PROTOCOL *EFIAPI FileDevicePath(IN EFI_HANDLE Device, IN CONST CHAR16 *FileName) {
    if (FileName == nullptr) {
        return nullptr;
    }
    std::vector<std::uint8_t> path;
    EFI_DEVICE_PATH_PROTOCOL *device = nullptr;
    if (Device != nullptr && !EFI_ERROR(gBS->HandleProtocol(Device, &gEfiDevicePathProtocolGuid,
                                                            reinterpret_cast<VOID **>(&device)))) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(device);
        // Leaves out the device path's 4-byte end node; otherwise a walk over the result would
        // stop before the file name.
        path.assign(bytes, bytes + GetDevicePathSize(device) - sizeof(EFI_DEVICE_PATH_PROTOCOL));
    }
    std::size_t chars = 0;
    while (FileName[chars] != 0) {
        ++chars;
    }
    // The node's length covers its 4-byte header and the name with its terminator: a.efi gives 4 +
    // 12 = 16.
    const std::size_t node = sizeof(EFI_DEVICE_PATH_PROTOCOL) + (chars + 1) * 2;
    // A node's length field has 16 bits, so a longer name cannot be expressed.
    if (node > 0xFFFF) {
        return nullptr;
    }
    path.push_back(MEDIA_DEVICE_PATH);
    path.push_back(MEDIA_FILEPATH_DP);
    // The length is stored low byte first.
    path.push_back(static_cast<std::uint8_t>(node));
    path.push_back(static_cast<std::uint8_t>(node >> 8));
    const auto *name = reinterpret_cast<const std::uint8_t *>(FileName);
    path.insert(path.end(), name, name + (chars + 1) * 2);
    path.insert(path.end(), {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, 4, 0});
    auto *out = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(AllocatePool(path.size()));
    if (out != nullptr) {
        std::memcpy(out, path.data(), path.size());
    }
    return out;
}
