// x86-server's state directory (--state): what the machine keeps across power cycles, the marks a
// killed run leaves there, and the lock that keeps a second run off it. Everything the machine would
// cut or rewrite is checked before the board opens it: a file no run could have left is refused,
// never cut, rewritten or removed.
#ifndef X86_SERVER_STATE_DIR_H
#define X86_SERVER_STATE_DIR_H

#include <x86_board/nv_memory.h>
#include <x86_board/ram_backup_board.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "options.h"
#include "runner/status.h"
#include "state_lock.h"

namespace x86_server {

// The backup disks and the system disk as the board describes them, with their sizes.
std::vector<std::pair<std::string, std::uint64_t>> disk_images(const x86_board::RamBackupDescription &d);

class StateDir {
  public:
    explicit StateDir(const Options &o);

    // Makes the directory when it is not there and takes its lock, held until the process ends.
    runner::Status open();
    // A run refused before the machine wrote anything leaves the state as it found it: the
    // directories open() made are removed again, deepest first (each only while empty).
    void remove_made_directories() const;
    // The directory, the board's disk images and the BMC's event log take what the board writes;
    // every other file of the state is a regular file or absent.
    runner::Status check_files(const x86_board::RamBackupDescription &d) const;
    // The NV memory's data lives in the NV memory image or on the backup disks; a run that would
    // drop it is refused. cut_type: the type the cut backup mark holds, nothing without one.
    runner::Status check_nv(std::optional<std::uint32_t> &cut_type) const;
    // Whether path is a file of the state, or lies under its variables directory.
    bool holds(const std::string &path) const;

    // The NV memory image into nv, then the --load-nv image over it (kept in the state, and its copy
    // for the later boots to compare with). load_nv_fd: the --load-nv image, open since its check.
    runner::Status load_nv(x86_board::NvMemory &nv, int load_nv_fd) const;
    // The node stays on: the state keeps its NV memory.
    runner::Status save_nv(const x86_board::NvMemory &nv) const;
    // Power is gone: so is the state's NV memory.
    runner::Status remove_nv() const;
    // A restore must bring back the NV memory a --load-nv run left.
    bool compares_nv() const;

    const std::string &variables() const { return variables_; }
    const std::string &event_log() const { return event_log_; }
    const std::string &nv_image() const { return nv_image_; }
    const std::string &nv_expected() const { return nv_expected_; }
    const std::string &backup_cut() const { return backup_cut_; }
    const std::string &records_unsigning() const { return records_unsigning_; }

  private:
    // The variable files and their saves' temporary files are regular files or absent.
    runner::Status check_variable_files() const;

    const Options &o_;
    const std::string variables_;
    const std::string event_log_;
    const std::string nv_expected_;
    const std::string nv_image_;
    const std::string records_unsigning_;
    const std::string backup_cut_;
    // What open() made: the directory and the parents that were not there, deepest first.
    std::vector<std::string> made_;
    StateLock lock_;
};

}  // namespace x86_server

#endif
