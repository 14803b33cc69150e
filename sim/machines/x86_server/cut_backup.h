// The state's mark of a RAM backup that a killed run cut short: the machine is still on its battery,
// so the next run finishes that backup before anything reads the disks. The mark holds the backup's
// type as the backup driver stored it, one decimal line.
#ifndef X86_SERVER_CUT_BACKUP_H
#define X86_SERVER_CUT_BACKUP_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runner/status.h"

namespace x86_server {

// The mark's type in type (nothing when the file is absent); a failure says why the file cannot be
// used ("holds no RAM backup type", "is a directory", "is 4096 bytes, more than the 11 it may
// hold").
runner::Status read_cut_backup(const std::string &path, std::optional<std::uint32_t> &type);
// Writes the mark through a temporary file renamed over it, so path holds a whole mark or none; a
// failure when the host refuses it. made runs once the temporary file is there, before the mark's
// text is in it (tests kill the run there).
runner::Status write_cut_backup(const std::string &path, std::uint32_t type,
                                const std::function<void()> &made = {});

}  // namespace x86_server

#endif
