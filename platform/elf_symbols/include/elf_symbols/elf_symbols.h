// The dynamic symbol table of a shared object file, read from the file without loading it, and the
// names a sanitizer runtime gives instrumented code.
#ifndef ELF_SYMBOLS_ELF_SYMBOLS_H
#define ELF_SYMBOLS_ELF_SYMBOLS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace elf_symbols {

struct Symbol {
    std::string name;
    bool defined;  // false: an import the dynamic linker resolves at load
    bool weak;
};

// Global and weak symbols of the file's dynamic symbol table, in table order; nullopt when the file
// cannot be read or is not a 64-bit ELF shared object.
std::optional<std::vector<Symbol>> dynamic_symbols(const std::string &path);

// The file of the loaded shared object (or program) that holds addr; empty when none does.
std::string object_file_of(const void *addr);

// True for a name of the sanitizer runtime this build is instrumented for (its prefix, and the
// runtime in this process defines it): instrumented code legitimately imports exactly these.
bool sanitizer_runtime_name(std::string_view name);

}  // namespace elf_symbols

#endif
