// Files of the kinds an open to read fails on before it could look at them, put where a runner reads
// a file: a socket (ENXIO) and a symbolic link to nothing (ENOENT).
#ifndef ROADS_FILE_KINDS_H
#define ROADS_FILE_KINDS_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <ibv_test/file_kinds.h>

namespace roads {

// A socket's file in path's place: bound, then closed (the file stays).
inline void Socket(const std::string &path) {
    std::filesystem::remove(path);
    EXPECT_EQ(ibv_test::MakeFileOfKind(ibv_test::FileKind::Socket, path), "");
}

// A symbolic link to target, which is not there, in path's place.
inline void LinkToNothing(const std::string &path, const std::string &target = "none") {
    std::filesystem::remove(path);
    std::filesystem::create_symlink(target, path);
}

// A copy of the build's installed modules and firmware (lib/modules, lib/firmware) in dir/lib, to
// damage; its path.
inline std::string CopyOfTheInstall(const std::string &dir) {
    const std::string lib = dir + "/lib";
    for (const char *sub : {"/modules", "/firmware"}) {
        std::filesystem::create_directories(lib + sub);
        std::filesystem::copy(std::string(PLATFORM_BINARY_DIR) + "/lib" + sub, lib + sub);
    }
    return lib;
}

}  // namespace roads

#endif
