// Harness API: firmware volumes the DXE core publishes with the firmware volume 2 protocol.
//
// A volume is an image in the PI layout (volume header, FFS files, sections). The build makes
// such images (fv-build); a machine hands them to the DXE core, which installs one protocol
// instance per volume on a handle of its own before the first driver runs.
#ifndef UEFI_HOST_FIRMWARE_VOLUME_H
#define UEFI_HOST_FIRMWARE_VOLUME_H

#include <Protocol/FirmwareVolume2.h>
#include <uefi_host/platform.h>

#include <cstdint>
#include <string>
#include <vector>

namespace uefi_host {

struct FvSection {
    std::uint8_t type;
    std::vector<std::uint8_t> data;
};

struct FvFile {
    EFI_GUID name;
    std::uint8_t type;
    std::vector<FvSection> sections;
};

// The largest volume image a machine reads (a volume of tables is a few KiB): a larger file, such
// as a disk image picked by mistake, is refused by its size before a byte of it is read, and
// fv-build writes none larger.
constexpr std::size_t kMostVolumeBytes = std::size_t{16} << 20;
// The most bytes one file, its header included, may hold when build_firmware_volume lays it out
// alone: within its 24-bit size field, and its volume no larger than kMostVolumeBytes.
std::size_t most_lone_file_size();

// Lays files out as a volume image (erase polarity 0, one block map entry, 8-byte aligned files,
// 4-byte aligned sections, header and data checksums set).
std::vector<std::uint8_t> build_firmware_volume(const std::vector<FvFile> &files);
// What keeps the size bytes at data from being read whole as a volume: the header (signature,
// length, checksum, block map), each file (size inside the volume, state, header checksum, the data
// checksum its attributes ask for), each section (size inside its file, a known type) and each
// name (two valid files of one name, or two marked for an update and none valid, leave none for the
// volume protocol to read: ": files 0 and 1: two files named ..., so neither is read"). The text
// follows the volume's name in a line: " is truncated: 4096 bytes, its header says 8192" for the
// volume as a whole, ": file 0: section 1: size 0xFF0024 runs past its file" for a part of it (files
// and sections counted from 0). Empty when the volume is whole.
std::string check_firmware_volume(const std::uint8_t *data, std::size_t size);
// A file of a volume as the volume protocol finds it by name: its place among the volume's files
// (counted from 0), its type and the types of its sections in order (none for a raw or a pad file,
// which holds bytes, not sections).
struct FvFileView {
    std::size_t index;
    std::uint8_t type;
    std::vector<std::uint8_t> section_types;
};
// The file of that name the volume protocol reads, found by its state as the volume protocol finds
// it: the one valid file of the name, else the one marked for an update. Empty when found; else
// the text that follows the volume's name in a line, why none is read: " holds no file named
// 7E374E25-8E01-4FEE-87F2-390C23C606CD", ": file 0: the file named ... is deleted", ": files 0 and
// 1: two files named ..., so neither is read".
std::string find_firmware_file(const std::vector<std::uint8_t> &image, const EFI_GUID &name,
                               FvFileView *file);
// Reads a volume image file; an empty result when the file cannot be read.
std::vector<std::uint8_t> read_firmware_volume(const std::string &path);
bool parse_guid(const std::string &text, EFI_GUID *out);

// Publishes image as a volume: the DXE core installs its protocol at every boot's DXE start
// (a DXE entry added now, so it runs before drivers added later). The image is copied.
void add_firmware_volume(Platform &platform, std::vector<std::uint8_t> image);
// Installs the protocol for an image now (a test already in DXE). Returns the handle.
EFI_HANDLE install_firmware_volume(const std::vector<std::uint8_t> &image);
// Uninstalls a volume install_firmware_volume published and drops its copy of the image (a fuzz
// target installs one an input).
void uninstall_firmware_volume(EFI_HANDLE handle);

}  // namespace uefi_host

#endif
