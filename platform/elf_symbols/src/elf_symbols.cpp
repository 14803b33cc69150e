// Reads the dynamic symbol table straight from the file, so that imports are known before the
// dynamic linker binds any of them.
#include "elf_symbols/elf_symbols.h"

#include <host_io/files.h>
#include <host_io/quoted.h>

#include "dynamic_view.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace elf_symbols {
namespace {

using detail::read_at;

// Gives nullopt when the read fails for whatever reason; the callers here turn that into an empty
// answer, not an error.
std::optional<std::string> whole_file(const std::string &path) {
    // Read as a regular file only: a FIFO or a device would be waited on.
    std::string contents;
    if (!host_io::read_input_file(path, contents).ok()) {
        return std::nullopt;
    }
    return contents;
}

// A C++ name without its parameter list; a C name as it is.
std::string readable(const char *mangled) {
    int status = 0;
    // With no buffer passed in, the demangler allocates the result with malloc, so it has to go
    // back through free. It returns null for a name that is not a mangled one, which is how C
    // names come out unchanged.
    char *plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (plain == nullptr) {
        return mangled;
    }
    std::string name(plain);
    std::free(plain);
    // Scans back from the last parenthesis to the one that matches it, so nested ones in the
    // parameters do not stop it early: "a::f(void (*)(int))" goes through depths 1, 2, 1, 2, 1, 0
    // and is cut to "a::f". A name that ends otherwise, as in "f() const", keeps its parameters.
    if (!name.empty() && name.back() == ')') {
        int depth = 0;
        for (std::size_t i = name.size(); i-- > 0;) {
            depth += name[i] == ')' ? 1 : name[i] == '(' ? -1 : 0;
            if (depth == 0) {
                name.resize(i);
                break;
            }
        }
    }
    return name;
}

}  // namespace

// Local symbols and nameless ones are left out, but a global or weak one whose name lies outside
// the string table fails the whole call: a caller gets the full list or none.
std::optional<std::vector<Symbol>> dynamic_symbols_in(std::string_view file) {
    std::string why;
    std::optional<detail::DynamicView> view = detail::dynamic_view(file, why);
    if (!view) {
        return std::nullopt;
    }
    std::vector<Symbol> out;
    // Entry 0 is the reserved null symbol.
    for (std::uint64_t i = 1; i < view->symbols; ++i) {
        // Dereferenced unchecked: this relies on dynamic_view() counting only entries that can be
        // read.
        const Elf64_Sym sym = *view->symbol(i);
        const unsigned bind = ELF64_ST_BIND(sym.st_info);
        if (bind != STB_GLOBAL && bind != STB_WEAK) {
            continue;
        }
        std::optional<std::string_view> name = view->string_at(sym.st_name);
        if (!name) {
            return std::nullopt;
        }
        // As the dynamic loader takes it: a symbol without a value defines nothing.
        const bool defined = sym.st_shndx != SHN_UNDEF && (sym.st_value != 0 || sym.st_shndx == SHN_ABS);
        if (!name->empty()) {
            out.push_back({std::string(*name), defined, bind == STB_WEAK});
        }
    }
    return out;
}

// Returns "" when the file is good. After a failed read contents is empty, but after a failed
// check it still holds the file's bytes, so callers must go by the returned words.
std::string read_shared_object(const std::string &path, std::string &contents) {
    contents.clear();
    if (const host_io::FileProblem problem = host_io::read_input_file(path, contents); !problem.ok()) {
        contents.clear();
        return problem.text;
    }
    return detail::check_shared_object(contents);
}

std::string file_problem(const std::string &path) {
    std::string contents;
    return read_shared_object(path, contents);
}

std::string load_error(const std::string &copy, const std::string &file) {
    // dlerror() clears the error it returns, so this must come straight after the failed call, on
    // the same thread, and only once.
    const char *error = dlerror();
    std::string why = error != nullptr ? error : "";
    // Resumes past the inserted text: with copy "/t/x" and file "/t/x.ko", searching again from
    // the same place would match forever.
    for (std::size_t at = 0; (at = why.find(copy, at)) != std::string::npos; at += file.size()) {
        why.replace(at, copy.size(), file);
    }
    return host_io::quoted_if_raw(why);
}

std::string object_file_of(const void *addr) {
    Dl_info info{};
    if (dladdr(addr, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return info.dli_fname;
}

// Gives "name+0x1c", or "" when no function is found. It reads the symbol tables through the
// file's section headers, so static functions in a full symbol table are found too.
std::string function_at(const void *addr) {
    Dl_info info{};
    if (dladdr(addr, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    const std::optional<std::string> whole = whole_file(info.dli_fname);
    if (!whole) {
        return {};
    }
    const std::string_view file = *whole;
    auto eh = read_at<Elf64_Ehdr>(file, 0);
    // The loops below step by sizeof(Elf64_Shdr), so a file with another entry size cannot be read
    // this way.
    if (!eh || std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64 ||
        eh->e_shentsize != sizeof(Elf64_Shdr)) {
        return {};
    }
    // Symbol values are link-time addresses: relative to the load base for a shared object.
    const std::uint64_t base = eh->e_type == ET_DYN ? reinterpret_cast<std::uint64_t>(info.dli_fbase) : 0;
    const std::uint64_t at = reinterpret_cast<std::uint64_t>(addr) - base;
    std::string best;
    std::uint64_t best_value = 0;
    for (unsigned i = 0; i < eh->e_shnum; ++i) {
        auto sh = read_at<Elf64_Shdr>(file, eh->e_shoff + i * sizeof(Elf64_Shdr));
        if (!sh || (sh->sh_type != SHT_SYMTAB && sh->sh_type != SHT_DYNSYM)) {
            continue;
        }
        auto strtab = read_at<Elf64_Shdr>(file, eh->e_shoff + sh->sh_link * sizeof(Elf64_Shdr));
        // Compared by subtraction, since offset plus size could wrap around and pass.
        if (!strtab || strtab->sh_offset > file.size() || file.size() - strtab->sh_offset < strtab->sh_size) {
            continue;
        }
        for (std::uint64_t off = sizeof(Elf64_Sym); off + sizeof(Elf64_Sym) <= sh->sh_size;
             off += sizeof(Elf64_Sym)) {
            auto sym = read_at<Elf64_Sym>(file, sh->sh_offset + off);
            // The order matters: once at is known not to be below the value, the subtraction
            // cannot wrap. A function at 0x1200 of size 0x40 covers 0x123f but not 0x1240, and one
            // of size 0 matches nothing.
            if (!sym || sym->st_name >= strtab->sh_size || ELF64_ST_TYPE(sym->st_info) != STT_FUNC ||
                at < sym->st_value || at - sym->st_value >= sym->st_size) {
                continue;
            }
            const char *name = file.data() + strtab->sh_offset + sym->st_name;
            // The length is bounded by the table's end because the last name may lack its
            // terminator; the copy supplies one. A later match in the same table replaces an
            // earlier one.
            best = readable(std::string(name, strnlen(name, strtab->sh_size - sym->st_name)).c_str());
            best_value = sym->st_value;
        }
        if (!best.empty()) {
            break;
        }
    }
    if (best.empty()) {
        return {};
    }
    char offset[32];
    std::snprintf(offset, sizeof(offset), "+0x%llx", static_cast<unsigned long long>(at - best_value));
    return best + offset;
}

std::set<std::string> defined_names_of(const void *addr, bool (*keep)(const std::string &name)) {
    std::set<std::string> out;
    const std::optional<std::string> whole = whole_file(object_file_of(addr));
    if (auto syms = whole ? dynamic_symbols_in(*whole) : std::nullopt) {
        for (const auto &sym : *syms) {
            if (sym.defined && keep(sym.name)) {
                out.insert(sym.name);
            }
        }
    }
    return out;
}

// A weak import that nothing defines resolves to null instead of failing the load, so it needs no
// provider.
bool import_needs_no_provider(const Symbol &sym) {
    return sanitizer_runtime_name(sym.name) || (sym.weak && dlsym(RTLD_DEFAULT, sym.name.c_str()) == nullptr);
}

}  // namespace elf_symbols
