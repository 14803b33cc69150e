#include "cut_backup.h"

#include <Library/RamBackupLib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include <host_io/files.h>

#include "runner/host.h"

namespace x86_server {

runner::Status read_cut_backup(const std::string &path, std::optional<std::uint32_t> &type) {
    type.reset();
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        return {};
    }
    // The longest mark a run writes: a 32-bit type's decimal digits and the newline. A larger
    // file is refused by its size, none of it read.
    constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::digits10 + 2;
    std::string text;
    if (host_io::FileProblem read = host_io::read_bounded_file(path, text, kMost); !read.ok()) {
        return runner::Status::failure(read.text);
    }
    // The types a backup starts with (the driver continues no other).
    for (const std::uint32_t known :
         {RAM_BACKUP_TYPE_FORCED_OFF, RAM_BACKUP_TYPE_NORMAL_OFF, RAM_BACKUP_TYPE_UCE_COLD_RESET}) {
        if (text == std::to_string(known) + "\n") {
            type = known;
            return {};
        }
    }
    return runner::Status::failure("holds no RAM backup type");
}

runner::Status write_cut_backup(const std::string &path, std::uint32_t type,
                                const std::function<void()> &made) {
    const std::string temp = path + ".tmp";
    const std::string text = std::to_string(type) + "\n";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (ok && made) {
        made();
    }
    ok = ok && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0 && ::close(fd) != 0) {
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) {
        return {};
    }
    runner::Status failed = runner::Status::failure("cannot write " + path + ": " + std::strerror(errno));
    std::remove(temp.c_str());
    return failed;
}

}  // namespace x86_server
