// The dynamic symbol table of a shared object file, read from the file without loading it, and the
// names a sanitizer runtime gives instrumented code.
#ifndef ELF_SYMBOLS_ELF_SYMBOLS_H
#define ELF_SYMBOLS_ELF_SYMBOLS_H

#include <optional>
#include <set>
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

// What keeps the file from being mapped as a shared object, as words that follow its name ("is
// truncated: 4096 bytes, its segments need 81920"); "" when it is a whole 64-bit ELF shared object
// whose loadable segments lie inside it. A loader asks this before mapping: a segment cut off by
// the file's end would fault on first touch instead of failing the load.
std::string file_problem(const std::string &path);

// The file of the loaded shared object (or program) that holds addr; empty when none does.
std::string object_file_of(const void *addr);

// The function of a loaded shared object (or program) that holds the code address addr, as kernel
// reports name it: "name+0x<offset>" (C++ names demangled, without their parameters), from the
// file's full symbol table, so functions of file scope are named too; empty when none does.
std::string function_at(const void *addr);

// Names the loaded shared object holding addr defines in its dynamic symbol table, for which
// keep(name) is true.
std::set<std::string> defined_names_of(const void *addr, bool (*keep)(const std::string &name));

// True for an import that needs no provider in a loader's allowed set: one of the sanitizer
// runtime, or a weak one that nothing in the process defines (it stays null, as a weak import
// that is not found does in the kernel and the firmware cores).
bool import_needs_no_provider(const Symbol &sym);

// True for a name of the sanitizer runtime this build is instrumented for (its prefix, and the
// runtime in this process defines it): instrumented code legitimately imports exactly these.
bool sanitizer_runtime_name(std::string_view name);

}  // namespace elf_symbols

#endif
