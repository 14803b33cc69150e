// Files of the kinds an open to read fails on before it could look at them, put where a runner reads
// a file: a socket (ENXIO) and a symbolic link to nothing (ENOENT).
#ifndef ROADS_FILE_KINDS_H
#define ROADS_FILE_KINDS_H

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace roads {

// A socket's file in path's place: bound, then closed (the file stays).
inline void Socket(const std::string &path) {
    std::filesystem::remove(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path)) << path;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0) << path;
    ::close(fd);
}

// A symbolic link to target, which is not there, in path's place.
inline void LinkToNothing(const std::string &path, const std::string &target = "none") {
    std::filesystem::remove(path);
    std::filesystem::create_symlink(target, path);
}

}  // namespace roads

#endif
