// One field of an installed module's or image's ELF file changed in place, as a damaged copy would
// have it.
#ifndef ROADS_ELF_FIELDS_H
#define ROADS_ELF_FIELDS_H

#include <elf.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>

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

// The file offset of the first dynamic entry with this tag; 0 when there is none.
inline std::uint64_t DynamicEntryAt(std::fstream &f, std::int64_t tag) {
    const auto eh = ReadAt<Elf64_Ehdr>(f, 0);
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        const auto ph = ReadAt<Elf64_Phdr>(f, eh.e_phoff + i * sizeof(Elf64_Phdr));
        for (std::uint64_t at = ph.p_offset; ph.p_type == PT_DYNAMIC && at < ph.p_offset + ph.p_filesz;
             at += sizeof(Elf64_Dyn)) {
            if (ReadAt<Elf64_Dyn>(f, at).d_tag == tag) {
                return at;
            }
        }
    }
    return 0;
}

// The dynamic entry with this tag made the entry given, tag and value.
inline void ReplaceDynamicEntry(const std::string &path, std::int64_t tag, const Elf64_Dyn &entry) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    if (const std::uint64_t at = DynamicEntryAt(f, tag); at != 0) {
        WriteAt(f, at, entry);
        ASSERT_TRUE(f.good()) << path;
        return;
    }
    ADD_FAILURE() << path << " has no dynamic entry " << tag;
}

// The value of the dynamic entry with this tag.
inline void SetDynamicEntry(const std::string &path, std::int64_t tag, std::uint64_t value) {
    Elf64_Dyn entry{};
    entry.d_tag = tag;
    entry.d_un.d_val = value;
    ReplaceDynamicEntry(path, tag, entry);
}

// The file offset of what the dynamic entry with this tag points at, found as the loader finds it
// (its address in the loadable segment that maps it); 0 when no segment does.
inline std::uint64_t DynamicPointee(std::fstream &f, std::int64_t tag) {
    const std::uint64_t addr = ReadAt<Elf64_Dyn>(f, DynamicEntryAt(f, tag)).d_un.d_ptr;
    const auto eh = ReadAt<Elf64_Ehdr>(f, 0);
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        const auto ph = ReadAt<Elf64_Phdr>(f, eh.e_phoff + i * sizeof(Elf64_Phdr));
        if (ph.p_type == PT_LOAD && addr >= ph.p_vaddr && addr - ph.p_vaddr < ph.p_filesz) {
            return ph.p_offset + (addr - ph.p_vaddr);
        }
    }
    ADD_FAILURE() << "no segment holds what dynamic entry " << tag << " points at, " << addr;
    return 0;
}

// The file offset of the dynamic string table and its size.
inline std::pair<std::uint64_t, std::uint64_t> DynamicStrings(std::fstream &f) {
    const std::uint64_t at = DynamicPointee(f, DT_STRTAB);
    return {at, at == 0 ? 0 : ReadAt<Elf64_Dyn>(f, DynamicEntryAt(f, DT_STRSZ)).d_un.d_val};
}

// The offset in the dynamic string table of the string name, a whole one; 0 when it is not there.
inline std::uint64_t DynamicStringOffset(const std::string &path, const std::string &name) {
    std::fstream f(path, std::ios::in | std::ios::binary);
    const auto [at, size] = DynamicStrings(f);
    std::string table(size, '\0');
    f.seekg(static_cast<std::streamoff>(at));
    f.read(table.data(), static_cast<std::streamsize>(size));
    for (std::size_t off = 0; (off = table.find(name + '\0', off)) != std::string::npos; ++off) {
        if (off == 0 || table[off - 1] == '\0') {
            return off;
        }
    }
    ADD_FAILURE() << path << " has no dynamic string " << name;
    return 0;
}

// The dynamic string name (an import's, a needed library's) overwritten from its start with bytes
// and a NUL: no longer than name, so nothing after it moves.
inline void SetDynamicString(const std::string &path, const std::string &name, const std::string &bytes) {
    ASSERT_LE(bytes.size(), name.size());
    const std::uint64_t off = DynamicStringOffset(path, name);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(DynamicStrings(f).first + off));
    f.write(bytes.c_str(), static_cast<std::streamsize>(bytes.size() + 1));
    ASSERT_TRUE(f.good()) << path;
}

}  // namespace roads

#endif
