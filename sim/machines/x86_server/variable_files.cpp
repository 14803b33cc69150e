// Variable files: "<GUID>-<name>.var", the name's characters outside [A-Za-z0-9_] written as %XXXX.
#include "variable_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "state_files.h"

namespace x86_server {

namespace fs = std::filesystem;

namespace {

// The attributes a variable file may carry: those of a non-volatile variable the store keeps.
constexpr UINT32 kFileAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// A file's attributes (u32 little-endian) before the variable's data.
constexpr std::uint64_t kAttributeBytes = 4;

// What a file is written as before it is renamed over its final name.
constexpr std::string_view kTempSuffix = ".tmp";

std::string file_name(const uefi_host::VariableRecord &v) {
    std::string name = uefi_host::guid_text(v.guid) + "-";
    for (char16_t c : v.name) {
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_') {
            name += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof(esc), "%%%04X", static_cast<unsigned>(c));
            name += esc;
        }
    }
    return name + ".var";
}

bool parse_name(const std::string &text, std::u16string &name) {
    name.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            unsigned c = 0;
            if (i + 4 >= text.size() || std::sscanf(text.substr(i + 1, 4).c_str(), "%4x", &c) != 1) {
                return false;
            }
            name += static_cast<char16_t>(c);
            i += 4;
        } else {
            name += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
        }
    }
    return true;
}

// A variable file's bytes, read through one descriptor opened without blocking, so a FIFO put in
// its place is never waited on; its size is that descriptor's, so a file larger than any variable
// is refused before any of it is read.
runner::Status read_variable_file(const fs::path &path, const std::string &file,
                                  std::vector<std::uint8_t> &bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return runner::Status::failure("variable file " + file + " cannot be read: " + std::strerror(errno));
    }
    struct stat st {};
    runner::Status status;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        status = runner::Status::failure("variable file " + file + " is not a regular file");
    } else if (static_cast<std::uint64_t>(st.st_size) > kAttributeBytes + uefi_host::kMaxVariableSize) {
        status = runner::Status::failure(
            "variable file " + file + ": " +
            std::to_string(static_cast<std::uint64_t>(st.st_size) - kAttributeBytes) +
            " bytes of data, the store takes " + std::to_string(uefi_host::kMaxVariableSize));
    } else {
        status = read_variable_bytes(fd, file, static_cast<std::size_t>(st.st_size), bytes);
    }
    ::close(fd);
    return status;
}

}  // namespace

runner::Status read_variable_bytes(int fd, const std::string &file, std::size_t size,
                                   std::vector<std::uint8_t> &bytes) {
    bytes.resize(size);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) {
            // What it read so far is no variable: never loaded as a shorter file.
            return runner::Status::failure("variable file " + file +
                                           " cannot be read: " + std::strerror(errno));
        }
        if (n == 0) {
            break;  // cut since its size was taken: what it holds now
        }
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    bytes.resize(done);
    return {};
}

runner::Status load_variables(const std::string &dir, uefi_host::Platform &platform) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        return {};  // a machine that never booted
    }
    fs::directory_iterator entries(dir, ec);
    if (ec) {
        return runner::Status::failure(dir + ": " + ec.message());
    }
    // Canonical file name -> the file that named the variable: two files may spell one variable
    // (GUID case, an escaped letter), and the save would keep only one of them.
    std::map<std::string, std::string> seen;
    for (const auto &entry : entries) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() != ".var") {
            continue;
        }
        const std::string stem = entry.path().stem().string();
        EFI_GUID guid;
        std::u16string name;
        if (stem.size() < 38 || stem[36] != '-' || !parse_guid(stem.substr(0, 36), guid) ||
            !parse_name(stem.substr(37), name)) {
            return runner::Status::failure("bad variable file name " + file);
        }
        if (!entry.is_regular_file(ec)) {
            const runner::Status kind = check_state_file(entry.path().string());
            return runner::Status::failure("variable file " + file + " " +
                                           (kind.ok() ? "is not a regular file" : kind.why()));
        }
        std::vector<std::uint8_t> bytes;
        if (runner::Status read = read_variable_file(entry.path(), file, bytes); !read.ok()) {
            return read;
        }
        if (bytes.size() < kAttributeBytes) {
            return runner::Status::failure("short variable file " + file);
        }
        UINT32 attributes = static_cast<UINT32>(bytes[0]) | (static_cast<UINT32>(bytes[1]) << 8) |
                            (static_cast<UINT32>(bytes[2]) << 16) | (static_cast<UINT32>(bytes[3]) << 24);
        // Only a non-volatile variable is kept as a file; anything else would be dropped, with its
        // file, at the next save.
        if ((attributes & EFI_VARIABLE_NON_VOLATILE) == 0 || (attributes & ~kFileAttributes) != 0) {
            char text[16];
            std::snprintf(text, sizeof(text), "0x%08X", attributes);
            return runner::Status::failure("variable file " + file + ": attributes " + text +
                                           " are not a non-volatile variable's");
        }
        const std::string canonical = file_name(uefi_host::VariableRecord{name, guid, attributes, {}});
        // The save writes "<canonical>.tmp" and renames it: a name whose escapes make that longer
        // than a directory entry could be loaded but never saved again.
        if (canonical.size() + kTempSuffix.size() > NAME_MAX) {
            return runner::Status::failure("variable file " + file + ": saved again, its name would take " +
                                           std::to_string(canonical.size()) +
                                           " bytes, more than a file name's " +
                                           std::to_string(NAME_MAX - kTempSuffix.size()));
        }
        if (auto [it, added] = seen.emplace(canonical, file); !added) {
            const auto &[first, second] = std::minmax(it->second, file);
            return runner::Status::failure("variable files " + first + " and " + second +
                                           " name one variable");
        }
        platform.variables().put(name, guid, attributes,
                                 std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end()));
    }
    return {};
}

runner::Status save_variables(const std::string &dir, uefi_host::Platform &platform) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        return runner::Status::failure(dir + " is not a directory");
    }
    std::set<std::string> kept;
    for (const auto &v : platform.variables().records()) {
        if ((v.attributes & EFI_VARIABLE_NON_VOLATILE) == 0) {
            continue;
        }
        const std::string name = file_name(v);
        kept.insert(name);
        const fs::path final_path = fs::path(dir) / name;
        const fs::path temp_path = fs::path(dir) / (name + std::string(kTempSuffix));
        {
            std::ofstream out(temp_path, std::ios::binary | std::ios::trunc);
            const std::uint8_t head[4] = {
                static_cast<std::uint8_t>(v.attributes), static_cast<std::uint8_t>(v.attributes >> 8),
                static_cast<std::uint8_t>(v.attributes >> 16), static_cast<std::uint8_t>(v.attributes >> 24)};
            out.write(reinterpret_cast<const char *>(head), 4);
            out.write(reinterpret_cast<const char *>(v.data.data()),
                      static_cast<std::streamsize>(v.data.size()));
            if (!out) {
                return runner::Status::failure("cannot write " + temp_path.string());
            }
        }
        fs::rename(temp_path, final_path, ec);
        if (ec) {
            return runner::Status::failure("cannot rename " + temp_path.string() + ": " + ec.message());
        }
    }
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".var" && kept.count(entry.path().filename().string()) == 0) {
            fs::remove(entry.path(), ec);
        }
    }
    return {};
}

bool parse_guid(const std::string &text, EFI_GUID &guid) {
    unsigned d1, d2, d3, b[8];
    if (std::sscanf(text.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &b[0], &b[1], &b[2],
                    &b[3], &b[4], &b[5], &b[6], &b[7]) != 11) {
        return false;
    }
    guid.Data1 = d1;
    guid.Data2 = static_cast<UINT16>(d2);
    guid.Data3 = static_cast<UINT16>(d3);
    for (int i = 0; i < 8; ++i) {
        guid.Data4[i] = static_cast<UINT8>(b[i]);
    }
    return true;
}

}  // namespace x86_server
