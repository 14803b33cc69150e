// One field of an installed module's or image's ELF file changed in place, as a damaged copy would
// have it.
#ifndef ROADS_ELF_FIELDS_H
#define ROADS_ELF_FIELDS_H

#include <elf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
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

// The file offset of the loaded address addr, through the loadable segment that maps it from the file.
inline std::uint64_t FileOffsetOf(std::fstream &f, std::uint64_t addr) {
    const auto eh = ReadAt<Elf64_Ehdr>(f, 0);
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        const auto ph = ReadAt<Elf64_Phdr>(f, eh.e_phoff + i * sizeof(Elf64_Phdr));
        if (ph.p_type == PT_LOAD && addr >= ph.p_vaddr && addr - ph.p_vaddr < ph.p_filesz) {
            return ph.p_offset + (addr - ph.p_vaddr);
        }
    }
    ADD_FAILURE() << "no segment maps " << addr << " from the file";
    return 0;
}

// The value of the dynamic entry with this tag.
inline std::uint64_t DynamicValue(std::fstream &f, std::int64_t tag) {
    return ReadAt<Elf64_Dyn>(f, DynamicEntryAt(f, tag)).d_un.d_val;
}

// The dynamic symbol named name changed by change, found through the dynamic table's symbol and
// string tables; its index.
inline std::uint64_t ChangeDynamicSymbol(const std::string &path, const std::string &name,
                                         const std::function<void(Elf64_Sym &sym)> &change) {
    const std::uint64_t off = DynamicStringOffset(path, name);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::uint64_t table = FileOffsetOf(f, DynamicValue(f, DT_SYMTAB));
    for (std::uint64_t i = 1; f.good(); ++i) {
        auto sym = ReadAt<Elf64_Sym>(f, table + i * sizeof(Elf64_Sym));
        if (f.good() && sym.st_name == off) {
            change(sym);
            WriteAt(f, table + i * sizeof(Elf64_Sym), sym);
            EXPECT_TRUE(f.good()) << path;
            return i;
        }
    }
    ADD_FAILURE() << path << " has no dynamic symbol " << name;
    return 0;
}

// The name of the dynamic symbol of this index.
inline std::string DynamicSymbolName(const std::string &path, std::uint64_t index) {
    std::fstream f(path, std::ios::in | std::ios::binary);
    const auto sym =
        ReadAt<Elf64_Sym>(f, FileOffsetOf(f, DynamicValue(f, DT_SYMTAB)) + index * sizeof(Elf64_Sym));
    std::string name;
    f.seekg(static_cast<std::streamoff>(DynamicStrings(f).first + sym.st_name));
    std::getline(f, name, '\0');
    return name;
}

// The address the dynamic segment is loaded at.
inline std::uint64_t DynamicSegmentAddress(const std::string &path) {
    std::fstream f(path, std::ios::in | std::ios::binary);
    const auto eh = ReadAt<Elf64_Ehdr>(f, 0);
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        if (const auto ph = ReadAt<Elf64_Phdr>(f, eh.e_phoff + i * sizeof(Elf64_Phdr));
            ph.p_type == PT_DYNAMIC) {
            return ph.p_vaddr;
        }
    }
    ADD_FAILURE() << path << " has no dynamic segment";
    return 0;
}

// The GNU hash table's header (buckets, first hashed symbol, bloom words, bloom shift) and its file
// offset.
inline std::pair<std::uint64_t, std::array<std::uint32_t, 4>> GnuHashHeader(std::fstream &f) {
    const std::uint64_t at = FileOffsetOf(f, DynamicValue(f, DT_GNU_HASH));
    return {at, ReadAt<std::array<std::uint32_t, 4>>(f, at)};
}

inline void SetBloomShift(const std::string &path, std::uint32_t shift) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    WriteAt(f, GnuHashHeader(f).first + 12, shift);
    ASSERT_TRUE(f.good()) << path;
}

// The chain of the highest bucket ended at its first symbol; the index of the symbol after it.
inline std::uint64_t CutHighestHashChain(const std::string &path) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const auto [at, h] = GnuHashHeader(f);
    const std::uint64_t buckets = at + 16 + std::uint64_t{h[2]} * 8;
    std::uint32_t first = 0;
    for (std::uint32_t i = 0; i < h[0]; ++i) {
        first = std::max(first, ReadAt<std::uint32_t>(f, buckets + i * 4));
    }
    const std::uint64_t link = buckets + std::uint64_t{h[0]} * 4 + (first - h[1]) * 4;
    const auto value = ReadAt<std::uint32_t>(f, link);
    EXPECT_EQ(value & 1, 0U) << path << ": the chain holds one symbol";
    WriteAt(f, link, value | 1);
    EXPECT_TRUE(f.good()) << path;
    return first + 1;
}

// The addend of the first relocation of the dynamic table that sets a place to a symbol's address
// moved by by: that relocation's index in the table, its symbol and its new addend.
struct MovedAddend {
    std::uint64_t index, symbol;
    std::int64_t addend;
};

inline MovedAddend MoveAddressAddend(const std::string &path, std::int64_t by) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::uint64_t table = FileOffsetOf(f, DynamicValue(f, DT_RELA)), size = DynamicValue(f, DT_RELASZ);
    for (std::uint64_t i = 0; i < size / sizeof(Elf64_Rela); ++i) {
        auto r = ReadAt<Elf64_Rela>(f, table + i * sizeof(Elf64_Rela));
        if (ELF64_R_TYPE(r.r_info) == R_X86_64_64 && ELF64_R_SYM(r.r_info) != 0) {
            r.r_addend += by;
            WriteAt(f, table + i * sizeof(Elf64_Rela), r);
            EXPECT_TRUE(f.good()) << path;
            return {i, ELF64_R_SYM(r.r_info), r.r_addend};
        }
    }
    ADD_FAILURE() << path << " sets no place to a symbol's address";
    return {0, 0, 0};
}

}  // namespace roads

#endif
