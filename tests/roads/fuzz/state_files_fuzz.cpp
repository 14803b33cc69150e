// libFuzzer target: the files of x86-server's state directory other than the variables (the backup
// disks' configuration records, the BMC event log, the NIC NVM, the cut backup and unsigning marks,
// the NV memory image and its copy), checked and read as the runner does before the board starts.
// The input is byte 0 (--disks, 0 to 2) and records of a kind byte, a 16-bit little-endian length
// and that many bytes: kind bits 0-2 name the file (0, 1 the backup disk of that port, its bytes at
// the primary configuration record, or the second one with kind bit 3; 2 the event log; 3 the NIC
// NVM; 4 the cut backup mark; 5 the unsigning mark; 6 the NV memory image; 7 its copy).
// What the checks take must hold: a cut backup mark's type is one a backup starts with, a NIC NVM
// comes back the same after a save, the event log ends with what was appended, and no disk holds a
// backup once its records are unsigned.
#include <Library/RamBackupLib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "backup_disk_record.h"
#include "dxe_devices.h"
#include "fuzz_scratch.h"
#include "options.h"
#include "state_dir.h"
#include "state_files.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kNvSize = 0x100;  // small enough for an input to hold the image whole

const char *const kFiles[] = {nullptr,         nullptr,          "bmc-events.log",
                              "nic-nvm",       "backup-cut",     "backup-records-unsigning",
                              "nv-memory.img", "nv-expected.img"};

std::string Contents(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The record's bytes at its sector of the disk image, made when absent.
void WriteRecord(const fs::path &image, std::uint64_t lba, const std::uint8_t *data, std::size_t size) {
    const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ::pwrite(fd, data, size, static_cast<off_t>(lba * RAM_BACKUP_SECTOR_SIZE)) !=
                      static_cast<ssize_t>(size)) {
        __builtin_trap();
    }
    ::close(fd);
}

struct Machine {
    uefi_host::Platform platform;
    x86_server::DxeDevices devices{platform, std::nullopt, (roads_fuzz::Scratch() / "state").string()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static Machine machine;
    if (size < 1) {
        return 0;
    }
    x86_server::Options o;
    o.state_dir = (roads_fuzz::Scratch() / "state").string();
    o.nv_size = kNvSize;
    o.disks = data[0] % 3;
    const fs::path state = o.state_dir;
    std::error_code ec;
    fs::remove_all(state, ec);
    fs::create_directories(state);
    x86_board::RamBackupDescription board;
    board.image_dir = o.state_dir;
    board.backup_ports.clear();  // the records alone, not the disks' size
    board.system_disk = false;
    for (std::size_t pos = 1; pos + 3 <= size;) {
        const unsigned kind = data[pos];
        std::size_t len = data[pos + 1] | data[pos + 2] << 8;
        pos += 3;
        len = std::min(len, size - pos);
        const unsigned file = kind & 7;
        if (file < 2) {
            WriteRecord(board.backup_image(file),
                        (kind & 8) != 0 ? RAM_BACKUP_CONFIG_SECOND_LBA : RAM_BACKUP_CONFIG_PRIMARY_LBA,
                        data + pos, len);
        } else {
            roads_fuzz::WriteFile(state / kFiles[file], data + pos, len);
        }
        pos += len;
    }

    const x86_server::StateDir dir(o);
    std::optional<std::uint32_t> cut;
    if (!dir.check_files(board).ok() || !dir.check_nv(cut).ok()) {
        return 0;
    }
    if (cut && *cut != RAM_BACKUP_TYPE_FORCED_OFF && *cut != RAM_BACKUP_TYPE_NORMAL_OFF &&
        *cut != RAM_BACKUP_TYPE_UCE_COLD_RESET) {
        std::abort();
    }
    const fs::path nvm = state / "nic-nvm";
    const bool had_nvm = fs::exists(nvm);
    const std::string nvm_bytes = Contents(nvm);
    if (machine.devices.load_nvm().ok()) {
        if (!machine.devices.save_nvm().ok() || (had_nvm && Contents(nvm) != nvm_bytes)) {
            std::abort();
        }
    }
    const std::string line = "0 fuzz event\n";
    if (!x86_server::append_to_file(dir.event_log(), line).ok() ||
        !Contents(dir.event_log()).ends_with(line)) {
        std::abort();
    }
    const std::string images[2] = {board.backup_image(0), board.backup_image(1)};
    for (const std::string &image : images) {
        if (fs::exists(image) && (!x86_server::unsign_ram_backup_records(image).ok() ||
                                  x86_server::disk_holds_ram_backup(image))) {
            std::abort();
        }
    }
    if (!x86_server::check_split_ram_backup(images).ok()) {
        std::abort();
    }
    return 0;
}
