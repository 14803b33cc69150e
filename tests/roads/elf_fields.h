// One field of an installed module's or image's ELF file changed in place, as a damaged copy would
// have it.
#ifndef ROADS_ELF_FIELDS_H
#define ROADS_ELF_FIELDS_H

#include <elf.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace roads {

template <typename T>
T ReadAt(std::fstream &f, std::uint64_t at) {
    T v{};
    f.seekg(static_cast<std::streamoff>(at));
    f.read(reinterpret_cast<char *>(&v), sizeof(v));
    return v;
}

template <typename T>
void WriteAt(std::fstream &f, std::uint64_t at, const T &v) {
    f.seekp(static_cast<std::streamoff>(at));
    f.write(reinterpret_cast<const char *>(&v), sizeof(v));
}

// Program header index's type.
inline void SetProgramHeaderType(const std::string &path, unsigned index, std::uint32_t type) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const auto eh = ReadAt<Elf64_Ehdr>(f, 0);
    WriteAt(f, eh.e_phoff + index * sizeof(Elf64_Phdr) + offsetof(Elf64_Phdr, p_type), type);
    ASSERT_TRUE(f.good()) << path;
}

// The value of the dynamic entry with this tag.
inline void SetDynamicEntry(const std::string &path, std::int64_t tag, std::uint64_t value) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const auto eh = ReadAt<Elf64_Ehdr>(f, 0);
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        const auto ph = ReadAt<Elf64_Phdr>(f, eh.e_phoff + i * sizeof(Elf64_Phdr));
        for (std::uint64_t at = ph.p_offset; ph.p_type == PT_DYNAMIC && at < ph.p_offset + ph.p_filesz;
             at += sizeof(Elf64_Dyn)) {
            if (ReadAt<Elf64_Dyn>(f, at).d_tag == tag) {
                WriteAt(f, at + offsetof(Elf64_Dyn, d_un), value);
                ASSERT_TRUE(f.good()) << path;
                return;
            }
        }
    }
    ADD_FAILURE() << path << " has no dynamic entry " << tag;
}

}  // namespace roads

#endif
