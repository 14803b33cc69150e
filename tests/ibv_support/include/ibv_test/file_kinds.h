// Files a host directory may hold besides small regular files and directories, made at a path for a
// test of what reads them: a FIFO with no writer (a read of it waits for ever), a character device
// through a link, a socket, a link to nothing, and a sparse regular file of 1 TiB (no disk taken;
// read whole, it would take the host's memory).
#ifndef IBV_TEST_FILE_KINDS_H
#define IBV_TEST_FILE_KINDS_H

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace ibv_test {

enum class FileKind { Fifo, CharacterDevice, Socket, DanglingLink, SparseTiB, Empty };

inline constexpr std::uint64_t kSparseFileBytes = std::uint64_t{1} << 40;

// Makes a file of kind at path (nothing there before); "" when made, else why the host would not.
inline std::string MakeFileOfKind(FileKind kind, const std::string &path) {
    auto failed = [&path](const char *what) {
        return std::string(what) + " " + path + ": " + std::strerror(errno);
    };
    switch (kind) {
        case FileKind::Fifo:
            return ::mkfifo(path.c_str(), 0644) == 0 ? "" : failed("mkfifo");
        case FileKind::CharacterDevice:
            return ::symlink("/dev/zero", path.c_str()) == 0 ? "" : failed("symlink");
        case FileKind::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (path.size() >= sizeof(address.sun_path)) {
                return "socket " + path + ": longer than a socket's name";
            }
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                return failed("socket");
            }
            // The socket file stays after the close.
            const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
            std::string why = bound ? "" : failed("bind");
            ::close(fd);
            return why;
        }
        case FileKind::DanglingLink:
            return ::symlink("nothing-here", path.c_str()) == 0 ? "" : failed("symlink");
        case FileKind::SparseTiB: {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) {
                return failed("open");
            }
            std::string why =
                ::ftruncate(fd, static_cast<off_t>(kSparseFileBytes)) == 0 ? "" : failed("ftruncate");
            ::close(fd);
            return why;
        }
        case FileKind::Empty: {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) {
                return failed("open");
            }
            ::close(fd);
            return "";
        }
    }
    return "no such kind";
}

}  // namespace ibv_test

#endif
