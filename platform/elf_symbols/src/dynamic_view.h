// A shared object's file as the dynamic loader sees it: its loadable segments, and the dynamic
// entries it reads, found through the program headers (never the section headers, which the loader
// does not look at).
#ifndef ELF_SYMBOLS_DYNAMIC_VIEW_H
#define ELF_SYMBOLS_DYNAMIC_VIEW_H

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace elf_symbols::detail {

// "0x1f": addresses, sizes and field values as the check's words give them.
std::string hex(std::uint64_t v);

// A copy of a T that lies wholly inside the file, or nullopt.
template <typename T>
std::optional<T> read_at(std::string_view file, std::uint64_t offset) {
    if (offset > file.size() || file.size() - offset < sizeof(T)) {
        return std::nullopt;
    }
    T v;
    std::memcpy(&v, file.data() + offset, sizeof(T));
    return v;
}

struct DynamicView {
    std::string_view file;
    Elf64_Ehdr eh{};
    std::vector<Elf64_Phdr> phdrs;  // every program header
    std::vector<Elf64_Phdr> loads;  // the loadable ones, in file order
    Elf64_Phdr dynamic{};
    std::vector<Elf64_Dyn> entries;            // up to and without DT_NULL
    std::map<std::int64_t, std::uint64_t> dt;  // the last value of each tag, as the loader keeps it
    // Entries of the dynamic symbol table: as far as its hash table reaches, or its section header
    // says where that gives more.
    std::uint64_t symbols = 0;

    bool has(std::int64_t tag) const { return dt.count(tag) != 0; }
    // The load segment whose memory holds [addr, addr + size), one that holds addr itself before one
    // that ends there; null when none does.
    const Elf64_Phdr *segment_of(std::uint64_t addr, std::uint64_t size) const;
    // The file's bytes at the loaded address addr: nullopt unless a segment holds them from the file.
    std::optional<std::string_view> bytes_at(std::uint64_t addr, std::uint64_t size) const;
    // The string at offset off of the dynamic string table; nullopt unless it ends inside the table.
    std::optional<std::string_view> string_at(std::uint64_t off) const;
    std::optional<Elf64_Sym> symbol(std::uint64_t index) const;
};

// The file's view, or what keeps it from being one, as words ("program header 1: type 0x6474e553
// is not one the dynamic loader knows"). Checks as much as reading the symbol table needs; the
// whole check is check_shared_object().
std::optional<DynamicView> dynamic_view(std::string_view file, std::string &why);

// What the dynamic loader would trust in the file and cannot have: "" when nothing.
std::string check_shared_object(std::string_view file);

}  // namespace elf_symbols::detail

#endif
