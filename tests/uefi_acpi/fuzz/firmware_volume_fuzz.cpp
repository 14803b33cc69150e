// libFuzzer targets over the DXE core's firmware volumes, through the firmware volume 2 protocol the
// arm-server's firmware step reads its table volume with.
// firmware_volume_fuzz: the input is a volume image, checked whole as the firmware step checks
// AcpiTables.fv before it installs it, then installed; the tables' file and the first file the image
// names are read whole and section by section, as the table driver reads them (the protocol itself
// takes a damaged volume too).
// fv_build_fuzz (FV_FUZZ_BUILD): the input is fv-build's: its FILE-GUID argument on the first line,
// then section files, each a 16-bit little-endian length and its bytes. A volume built from a GUID
// fv-build takes and non-empty sections passes the whole check and holds that file with those raw
// sections, in order.
#include <Library/MemoryAllocationLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <uefi_host/firmware_volume.h>
#include <uefi_host/platform.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Volume {
    EFI_HANDLE handle;
    EFI_FIRMWARE_VOLUME2_PROTOCOL *fv = nullptr;

    explicit Volume(const Bytes &image) : handle(uefi_host::install_firmware_volume(image)) {
        VOID *protocol = nullptr;
        if (handle == nullptr ||
            EFI_ERROR(gBS->HandleProtocol(handle, &gEfiFirmwareVolume2ProtocolGuid, &protocol))) {
            __builtin_trap();
        }
        fv = static_cast<EFI_FIRMWARE_VOLUME2_PROTOCOL *>(protocol);
    }
    ~Volume() { uefi_host::uninstall_firmware_volume(handle); }
};

// Into a pool: what the volume hands out, or nothing with the status.
EFI_STATUS Section(EFI_FIRMWARE_VOLUME2_PROTOCOL *fv, const EFI_GUID &file, EFI_SECTION_TYPE type,
                   UINTN instance, Bytes &out) {
    VOID *buffer = nullptr;
    UINTN size = 0;
    UINT32 auth = 0;
    const EFI_STATUS status = fv->ReadSection(fv, &file, type, instance, &buffer, &size, &auth);
    out.clear();
    if (!EFI_ERROR(status)) {
        out.assign(static_cast<std::uint8_t *>(buffer), static_cast<std::uint8_t *>(buffer) + size);
        FreePool(buffer);
    }
    return status;
}

// The file whole, its size alone first: both agree.
EFI_STATUS File(EFI_FIRMWARE_VOLUME2_PROTOCOL *fv, const EFI_GUID &file, Bytes &out, EFI_FV_FILETYPE &type) {
    UINTN size = 0;
    EFI_FV_FILE_ATTRIBUTES attributes = 0;
    UINT32 auth = 0;
    out.clear();
    const EFI_STATUS sized = fv->ReadFile(fv, &file, nullptr, &size, &type, &attributes, &auth);
    VOID *buffer = nullptr;
    UINTN read = 0;
    const EFI_STATUS status = fv->ReadFile(fv, &file, &buffer, &read, &type, &attributes, &auth);
    if (status != sized || (!EFI_ERROR(status) && read != size)) {
        std::abort();
    }
    if (!EFI_ERROR(status)) {
        out.assign(static_cast<std::uint8_t *>(buffer), static_cast<std::uint8_t *>(buffer) + read);
        FreePool(buffer);
    }
    return status;
}

uefi_host::Platform &Dxe() {
    static uefi_host::Platform *platform = [] {
        auto *p = new uefi_host::Platform();
        p->enter_phase(uefi_host::Phase::Dxe);
        return p;
    }();
    return *platform;
}

#ifndef FV_FUZZ_BUILD
// Sections a read goes through at most: more than any volume of the build holds.
constexpr UINTN kSectionsRead = 64;

// The file the table driver reads its tables from.
const EFI_GUID kTableFile = {0x7E374E25, 0x8E01, 0x4FEE, {0x87, 0xF2, 0x39, 0x0C, 0x23, 0xC6, 0x06, 0xCD}};

void ReadAll(EFI_FIRMWARE_VOLUME2_PROTOCOL *fv, const EFI_GUID &name) {
    Bytes file;
    EFI_FV_FILETYPE type = 0;
    if (EFI_ERROR(File(fv, name, file, type))) {
        return;
    }
    Bytes section;
    for (UINTN i = 0; i < kSectionsRead && !EFI_ERROR(Section(fv, name, EFI_SECTION_RAW, i, section)); ++i) {
        if (section.size() + 4 > file.size()) {
            std::abort();  // a section lies inside its file, after its header
        }
    }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Dxe();
#ifndef FV_FUZZ_BUILD
    const Bytes image(data, data + size);
    (void)uefi_host::check_firmware_volume(data, size);
    Volume volume(image);
    ReadAll(volume.fv, kTableFile);
    // The first file's name, where a volume built by fv-build has it.
    constexpr std::size_t kFirstFile = sizeof(EFI_FIRMWARE_VOLUME_HEADER) + sizeof(EFI_FV_BLOCK_MAP_ENTRY);
    if (size >= kFirstFile + sizeof(EFI_GUID)) {
        EFI_GUID first;
        std::memcpy(&first, data + kFirstFile, sizeof(first));
        ReadAll(volume.fv, first);
    }
#else
    const std::uint8_t *end = static_cast<const std::uint8_t *>(std::memchr(data, '\n', size));
    if (end == nullptr) {
        return 0;
    }
    uefi_host::FvFile file{};
    if (!uefi_host::parse_guid(std::string(data, end), &file.name)) {
        return 0;
    }
    file.type = EFI_FV_FILETYPE_FREEFORM;
    for (const std::uint8_t *at = end + 1; at + 2 <= data + size;) {
        std::size_t len = at[0] | at[1] << 8;
        at += 2;
        len = std::min<std::size_t>(len, data + size - at);
        if (len == 0) {
            return 0;  // fv-build refuses an empty section file
        }
        file.sections.push_back({EFI_SECTION_RAW, Bytes(at, at + len)});
        at += len;
    }
    if (file.sections.empty()) {
        return 0;
    }
    const Bytes built = uefi_host::build_firmware_volume({file});
    if (!uefi_host::check_firmware_volume(built.data(), built.size()).empty()) {
        std::abort();
    }
    Volume volume(built);
    Bytes whole;
    EFI_FV_FILETYPE type = 0;
    if (EFI_ERROR(File(volume.fv, file.name, whole, type)) || type != EFI_FV_FILETYPE_FREEFORM) {
        std::abort();
    }
    Bytes section;
    for (UINTN i = 0; i < file.sections.size(); ++i) {
        if (EFI_ERROR(Section(volume.fv, file.name, EFI_SECTION_RAW, i, section)) ||
            section != file.sections[i].data) {
            std::abort();
        }
    }
    if (Section(volume.fv, file.name, EFI_SECTION_RAW, file.sections.size(), section) != EFI_NOT_FOUND) {
        std::abort();
    }
#endif
    return 0;
}
