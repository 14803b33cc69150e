/*
 * Builds disk and memory images directly in files, for runs that start from an existing state.
 * Both functions take the same NV content: one passes it through a single backup writer to two
 * disk images, the other lays it at its own offsets in a flat file.
 */
#include "x86_server_backup_disks.h"

#include <x86_board/nv_memory.h>
#include <x86_board/sata_disk.h>

#include <filesystem>
#include <fstream>

void PrepareDoubleBackup(const std::string &state_dir, const ram_restore_test::NvContent &content,
                         std::uint64_t disk_nv_size) {
    // Counted in 512-byte sectors: 8 GiB of NV memory is 0x1000000 of them, 0x1100800 in all.
    const std::uint64_t sectors = 0x100000 + disk_nv_size / 512 + 0x800;
    ram_restore_test::BackupImageWriter writer(x86_board::NvMemory::kPreferredBase, 8ull << 30);
    for (unsigned port = 0; port < 2; ++port) {
        x86_board::SataDisk disk(state_dir + "/backup-port" + std::to_string(port) + ".img", sectors);
        ram_restore_test::RecordSpec spec;
        // One bit per port: 3 stands for ports 0 and 1.
        spec.hdd_exist_last = 3;
        spec.port_num = static_cast<std::uint16_t>(port);
        spec.backup_version = 6;
        spec.entries = {{port, 0}};
        writer.write(disk, spec, content);
    }
}

void WriteNvImage(const std::string &path, const ram_restore_test::NvContent &content,
                  std::uint64_t nv_size) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const auto &[offset, bytes] : content) {
            // Seeking past the end leaves a hole, which keeps the file sparse.
            out.seekp(static_cast<std::streamoff>(offset));
            out.write(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
    }
    // The block above has closed the stream, so no buffered write can follow the resize. Growing
    // fills with zeros; content past nv_size would be cut off.
    std::filesystem::resize_file(path, nv_size);
}
