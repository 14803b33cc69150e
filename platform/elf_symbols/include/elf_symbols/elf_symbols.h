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

// Global and weak symbols of the dynamic symbol table of a shared object file's contents, in table
// order; nullopt when they are not a 64-bit ELF shared object.
std::optional<std::vector<Symbol>> dynamic_symbols_in(std::string_view file);

// Reads the file at path into contents, through the one descriptor that was found a regular file
// (opened without blocking: a FIFO or a device is named, never waited on), and says what keeps those
// contents from being mapped as a shared object, as words that follow the file's name ("is a FIFO,
// not a regular file", "is truncated: 4096 bytes, its segments need 81920"); "" when they are a whole
// 64-bit ELF shared object whose loadable segments lie inside it. A loader checks this before
// mapping (a segment cut off by the file's end would fault on first touch instead of failing the
// load), and then maps a copy of these contents, never the file again: what was put in its place
// since is never opened.
std::string read_shared_object(const std::string &path, std::string &contents);
// read_shared_object()'s verdict alone, for a check before the loader reads the file.
std::string file_problem(const std::string &path);

// The dynamic loader's words on why it did not map copy, a copy of file's contents (dlerror()): named
// by file, as the copy's name differs from run to run, and a name from the file's bytes quoted
// where it holds a byte that is not printable (host_io::quoted_if_raw).
std::string load_error(const std::string &copy, const std::string &file);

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
