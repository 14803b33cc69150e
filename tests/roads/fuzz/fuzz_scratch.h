// The fuzz targets that hand a runner a file: one scratch directory per process, made once, and the
// input written into a file of it.
#ifndef ROADS_FUZZ_SCRATCH_H
#define ROADS_FUZZ_SCRATCH_H

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace roads_fuzz {

inline std::filesystem::path MakeScratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "runner-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
        __builtin_trap();
    }
    return tmpl;
}

inline const std::filesystem::path &Scratch();

inline void RemoveScratch() {
    std::error_code ec;
    std::filesystem::remove_all(Scratch(), ec);
}

// Removed when the process ends normally (before the path itself goes); a crash leaves it beside
// the input that caused it.
inline const std::filesystem::path &Scratch() {
    static const std::filesystem::path dir = MakeScratch();
    static const int removal = std::atexit(RemoveScratch);
    (void)removal;
    return dir;
}

// Replaces path's contents with the bytes.
inline void WriteFile(const std::filesystem::path &path, const std::uint8_t *data, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    if (!file.flush()) {
        __builtin_trap();
    }
}

}  // namespace roads_fuzz

#endif
