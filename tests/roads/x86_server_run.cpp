/*
 * Runs shell commands for the tests and turns what they print, and what they leave on disk, into
 * strings and containers that compare with ==. X86Server builds a command line for RunCommand,
 * whose lines Events then filters. DirSnapshot walks a tree and has FileContents describe its
 * regular files.
 */
#include "x86_server_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

RunnerOutput X86Server(const std::string &args) {
    return RunCommand(std::string(PLATFORM_BINARY_DIR) + "/bin/x86-server " + args);
}

RunnerOutput RunCommand(const std::string &command) {
    RunnerOutput r;
    const std::string cmd = command + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return r;
    }
    std::string out;
    char buf[4096];
    std::size_t n;
    // Read to end of file before pclose, or a child with more output than the pipe holds could not
    // finish.
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) {
        out.append(buf, n);
    }
    const int st = pclose(p);
    // A child ended by a signal gives -1, as does a failed popen through the default status.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        r.lines.push_back(line);
    }
    return r;
}

std::vector<std::string> Events(const RunnerOutput &r) {
    static const std::regex seconds("Total time: [0-9]+ s");
    std::vector<std::string> out;
    for (const auto &line : r.lines) {
        if (line.rfind("bmc-event ", 0) == 0 && line.find("BIOS,Boot Guard ") == std::string::npos) {
            out.push_back(std::regex_replace(line, seconds, "Total time: N s"));
        }
    }
    return out;
}

std::string FileContents(const std::string &path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // The size goes first because a hole at the end adds no region; a five-byte file "hello" gives
    // "5:0+hello".
    std::string out = std::to_string(ec ? 0 : size) + ":";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ec) {
        if (fd >= 0) {
            ::close(fd);
        }
        return out + "unreadable";
    }
    for (off_t at = 0; static_cast<std::uintmax_t>(at) < size;) {
        // Fails when only a hole is left, which ends the loop.
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0) {
            break;
        }
        // The end of the file counts as a hole, so the last region ends there.
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        std::string bytes(static_cast<std::size_t>(hole - data), '\0');
        const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), data);
        bytes.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        out += std::to_string(data) + "+" + bytes;
        at = hole;
    }
    ::close(fd);
    return out;
}

std::map<std::string, std::string> DirSnapshot(const std::string &dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    // The links are tested first, since is_directory and is_regular_file follow them.
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        // Never opened through a link or as a FIFO (whose open would wait for a writer).
        if (e.is_symlink()) {
            out[e.path().string()] = "link -> " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            out[e.path().string()] = "dir";
        } else if (!e.is_regular_file()) {
            out[e.path().string()] = "special";
        } else {
            out[e.path().string()] = FileContents(e.path().string());
        }
    }
    return out;
}
