#include "cut_backup.h"

#include <Library/RamBackupLib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "runner/host.h"

namespace x86_server {

std::string read_cut_backup(const std::string &path, std::optional<std::uint32_t> &type) {
    type.reset();
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        return "";
    }
    std::string text;
    if (std::string problem = runner::read_input_file(path, text); !problem.empty()) {
        return problem;
    }
    // The types a backup starts with (the driver continues no other).
    for (const std::uint32_t known :
         {RAM_BACKUP_TYPE_FORCED_OFF, RAM_BACKUP_TYPE_NORMAL_OFF, RAM_BACKUP_TYPE_UCE_COLD_RESET}) {
        if (text == std::to_string(known) + "\n") {
            type = known;
            return "";
        }
    }
    return "holds no RAM backup type";
}

bool write_cut_backup(const std::string &path, std::uint32_t type, std::string &error) {
    const std::string temp = path + ".tmp";
    const std::string text = std::to_string(type) + "\n";
    std::FILE *f = std::fopen(temp.c_str(), "we");
    bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f != nullptr && std::fclose(f) != 0) {
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) {
        return true;
    }
    error = "cannot write " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
}

}  // namespace x86_server
