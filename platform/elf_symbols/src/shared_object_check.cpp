// Everything the dynamic loader trusts in a shared object's file, checked before the file is
// mapped: the loader follows addresses, sizes and indices from the file without bounds, so one
// damaged field faults inside the loader (or in code it calls) instead of failing the load.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include <host_io/load_ranges.h>
#include <host_io/quoted.h>

#include "dynamic_view.h"

namespace elf_symbols::detail {
namespace {

// The dynamic entries this loader's files carry and the check below covers; the dynamic loader
// acts on others (filters, audit libraries, version definitions, other relocation formats) that a
// module or an image has no use for.
bool known_tag(std::int64_t tag) {
    switch (tag) {
        case DT_NEEDED:
        case DT_PLTRELSZ:
        case DT_PLTGOT:
        case DT_HASH:
        case DT_STRTAB:
        case DT_SYMTAB:
        case DT_RELA:
        case DT_RELASZ:
        case DT_RELAENT:
        case DT_STRSZ:
        case DT_SYMENT:
        case DT_INIT:
        case DT_FINI:
        case DT_SONAME:
        case DT_RPATH:
        case DT_SYMBOLIC:
        case DT_PLTREL:
        case DT_DEBUG:
        case DT_JMPREL:
        case DT_BIND_NOW:
        case DT_INIT_ARRAY:
        case DT_FINI_ARRAY:
        case DT_INIT_ARRAYSZ:
        case DT_FINI_ARRAYSZ:
        case DT_RUNPATH:
        case DT_FLAGS:
        case DT_GNU_HASH:
        case DT_RELACOUNT:
        case DT_FLAGS_1:
        case DT_VERSYM:
        case DT_VERNEED:
        case DT_VERNEEDNUM:
            return true;
        default:
            return false;
    }
}

// The relocations the dynamic loader applies on x86-64 that a build of position-independent code
// produces; none of them runs code of the file. The thread-local ones reach a variable another
// object defines (the coverage runtime's lowest stack, in a fuzz build): the file defines none.
bool thread_local_relocation(std::uint32_t type) {
    return type == R_X86_64_TPOFF64 || type == R_X86_64_DTPMOD64 || type == R_X86_64_DTPOFF64;
}

bool known_relocation(std::uint32_t type) {
    return type == R_X86_64_NONE || type == R_X86_64_64 || type == R_X86_64_GLOB_DAT ||
           type == R_X86_64_JUMP_SLOT || type == R_X86_64_RELATIVE || thread_local_relocation(type);
}

class Checker {
  public:
    explicit Checker(const DynamicView &v) : v_(v) {
        for (const Elf64_Phdr &ph : v.loads) {
            end_ = std::max(end_, ph.p_vaddr + ph.p_memsz);
        }
    }

    std::string run() {
        std::string why = entries();
        if (why.empty()) {
            why = symbols();
        }
        if (why.empty()) {
            why = hash_table();
        }
        if (why.empty()) {
            why = entry_points();
        }
        if (why.empty()) {
            why = relocations();
        }
        if (why.empty()) {
            why = versions();
        }
        return why;
    }

  private:
    const Elf64_Phdr *segment(std::uint64_t addr, std::uint64_t size, std::uint32_t flags) const {
        const Elf64_Phdr *ph = v_.segment_of(addr, size);
        return ph != nullptr && (ph->p_flags & flags) == flags ? ph : nullptr;
    }
    // An address inside the loaded image, or just past it (the end of an array).
    bool in_image(std::uint64_t addr) const { return addr >= v_.loads.front().p_vaddr && addr <= end_; }

    std::string entries() {
        std::set<std::int64_t> tags;
        for (std::size_t i = 0; i < v_.entries.size(); ++i) {
            const Elf64_Dyn &d = v_.entries[i];
            const std::string at = "dynamic entry " + std::to_string(i) + " (tag " + hex(d.d_tag) + "): ";
            if (!known_tag(d.d_tag)) {
                return at + "not one this loader takes";
            }
            // The loader keeps the last of each: a second one overrides what the first set up.
            if (d.d_tag != DT_NEEDED && !tags.insert(d.d_tag).second) {
                return at + "given twice";
            }
            const std::uint64_t val = d.d_un.d_val;
            if ((d.d_tag == DT_NEEDED || d.d_tag == DT_SONAME || d.d_tag == DT_RPATH ||
                 d.d_tag == DT_RUNPATH) &&
                !v_.string_at(val)) {
                return at + "string " + hex(val) + " lies outside the string table";
            }
            if ((d.d_tag == DT_INIT || d.d_tag == DT_FINI) && segment(val, 1, PF_X) == nullptr) {
                return at + "function " + hex(val) + " lies outside its code";
            }
            if (d.d_tag == DT_PLTGOT && segment(val, 3 * 8, PF_W) == nullptr) {
                return at + "table " + hex(val) + " lies outside its writable segments";
            }
        }
        const std::pair<std::int64_t, std::int64_t> needs[] = {{DT_RELA, DT_RELASZ},
                                                               {DT_RELA, DT_RELAENT},
                                                               {DT_JMPREL, DT_PLTRELSZ},
                                                               {DT_JMPREL, DT_PLTREL},
                                                               {DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
                                                               {DT_FINI_ARRAY, DT_FINI_ARRAYSZ},
                                                               {DT_VERNEED, DT_VERNEEDNUM},
                                                               {DT_VERNEED, DT_VERSYM}};
        for (const auto &[tag, with] : needs) {
            if (v_.has(tag) != v_.has(with)) {
                return "dynamic entry " + hex(tag) + " comes without " + hex(with) + " or the other way";
            }
        }
        if (v_.has(DT_RELAENT) && v_.dt.at(DT_RELAENT) != sizeof(Elf64_Rela)) {
            return "its relocation entries are " + std::to_string(v_.dt.at(DT_RELAENT)) + " bytes";
        }
        if (v_.has(DT_PLTREL) && v_.dt.at(DT_PLTREL) != DT_RELA) {
            return "its procedure linkage relocations are of kind " + std::to_string(v_.dt.at(DT_PLTREL)) +
                   ", not " + std::to_string(DT_RELA) + " (with addends) as on x86-64";
        }
        for (std::int64_t tag : {DT_INIT_ARRAY, DT_FINI_ARRAY}) {
            if (!v_.has(tag)) {
                continue;
            }
            const std::uint64_t addr = v_.dt.at(tag), size = v_.dt.at(tag + 2);
            if (size % 8 != 0 || segment(addr, size, PF_W) == nullptr) {
                return std::string(tag == DT_INIT_ARRAY ? "its initializer" : "its finalizer") +
                       " array at " + hex(addr) + " (" + hex(size) +
                       " bytes) lies outside its writable segments";
            }
        }
        for (std::int64_t tag : {DT_RELA, DT_JMPREL}) {
            if (!v_.has(tag)) {
                continue;
            }
            const std::uint64_t addr = v_.dt.at(tag),
                                size = v_.dt.at(tag == DT_RELA ? DT_RELASZ : DT_PLTRELSZ);
            if (size % sizeof(Elf64_Rela) != 0 || !v_.bytes_at(addr, size)) {
                return "its relocation table at " + hex(addr) + " (" + hex(size) +
                       " bytes) lies outside its segments";
            }
        }
        return {};
    }

    // "symbol 3 (name): ", as the words about one symbol begin.
    std::string symbol_at(std::uint64_t i, std::optional<std::string_view> name) const {
        return "symbol " + std::to_string(i) + (name ? " (" + host_io::quoted_if_raw(*name) + ")" : "") +
               ": ";
    }

    std::string symbols() {
        // Section indices are checked against the section headers when there are any: the loader
        // takes any index but "undefined" as a definition.
        const std::uint64_t sections = v_.eh.e_shnum != 0 ? v_.eh.e_shnum : SHN_LORESERVE;
        for (std::uint64_t i = 1; i < v_.symbols; ++i) {
            const Elf64_Sym sym = *v_.symbol(i);
            std::optional<std::string_view> name = v_.string_at(sym.st_name);
            const std::string at = symbol_at(i, name);
            if (!name) {
                return at + "name " + hex(sym.st_name) + " lies outside the string table";
            }
            const unsigned bind = ELF64_ST_BIND(sym.st_info), type = ELF64_ST_TYPE(sym.st_info);
            // A thread-local variable only as an import: its value would be an offset into a
            // thread-local segment, which these files do not have.
            if ((bind != STB_LOCAL && bind != STB_GLOBAL && bind != STB_WEAK) ||
                (type != STT_NOTYPE && type != STT_OBJECT && type != STT_FUNC && type != STT_SECTION &&
                 type != STT_FILE && !(type == STT_TLS && sym.st_shndx == SHN_UNDEF))) {
                return at + "binding " + std::to_string(bind) + " and type " + std::to_string(type) +
                       " are not ones this loader takes";
            }
            if (sym.st_shndx == SHN_UNDEF) {
                // An import the loader would bind to the file itself, at its first byte.
                if (bind == STB_LOCAL || ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) {
                    return at + "undefined, yet bound to the file itself";
                }
                continue;
            }
            if (sym.st_shndx != SHN_ABS && sym.st_shndx != SHN_COMMON && sym.st_shndx >= sections) {
                return at + "section index " + hex(sym.st_shndx) + " is no section of the file";
            }
            if (sym.st_shndx == SHN_ABS || sym.st_value == 0) {
                continue;
            }
            if (!in_image(sym.st_value) || (type == STT_FUNC && segment(sym.st_value, 1, PF_X) == nullptr)) {
                return at + "value " + hex(sym.st_value) + " lies outside its " +
                       (type == STT_FUNC ? "code" : "segments");
            }
        }
        return {};
    }

    // The loader finds every definition it binds to, the module's entry points among them, through
    // the GNU hash table: each symbol the table indexes must be found by its name's hash, through the
    // bloom filter, its bucket and the chain from there.
    std::string hash_table() const {
        if (!v_.has(DT_GNU_HASH)) {
            return {};
        }
        const std::uint64_t at = v_.dt.at(DT_GNU_HASH);
        std::uint32_t h[4];
        std::memcpy(h, v_.bytes_at(at, 16)->data(), sizeof(h));
        const std::uint64_t nbuckets = h[0], symoffset = h[1], bloom_words = h[2], shift = h[3];
        const std::optional<std::string_view> bloom = v_.bytes_at(at + 16, bloom_words * 8);
        if (!bloom) {
            return "its GNU hash table's bloom filter lies outside its segments";
        }
        const std::uint64_t buckets_at = at + 16 + bloom_words * 8, chain_at = buckets_at + nbuckets * 4;
        auto word = [&](std::uint64_t addr) {
            std::uint32_t w;
            std::memcpy(&w, v_.bytes_at(addr, 4)->data(), 4);
            return w;
        };
        for (std::uint64_t i = symoffset; i < v_.symbols; ++i) {
            const std::optional<std::string_view> name = v_.string_at(v_.symbol(i)->st_name);
            std::uint32_t hash = 5381;
            for (char c : *name) {
                hash = hash * 33 + static_cast<unsigned char>(c);
            }
            std::uint64_t filter;
            std::memcpy(&filter, bloom->data() + (hash / 64 % bloom_words) * 8, 8);
            const std::uint64_t bits =
                (std::uint64_t{1} << (hash % 64)) | (std::uint64_t{1} << ((hash >> shift) % 64));
            bool found = false;
            if ((filter & bits) == bits) {
                // The chains were walked to their ends when the symbols were counted.
                for (std::uint64_t j = word(buckets_at + hash % nbuckets * 4); j >= symoffset && !found;
                     ++j) {
                    const std::uint32_t link = word(chain_at + (j - symoffset) * 4);
                    found = j == i && (link | 1) == (hash | 1);
                    if ((link & 1) != 0) {
                        break;
                    }
                }
            }
            if (!found) {
                return symbol_at(i, name) + "its GNU hash table does not lead to it";
            }
        }
        return {};
    }

    // What the host kernel and the host firmware look up by name and call: a module's init, exit and
    // record (the loader writes to the record that function gives), an image's entry point. Each is a
    // function of the file's own, found as the loader looks names up, in its code. A name the file does
    // not hold is no entry point of it (a module without an exit); one it holds in a way a lookup
    // misses, or at a place that is no code, would silently skip it or fault in the loader's call.
    std::string entry_points() const {
        static constexpr std::string_view kEntries[] = {"init_module", "cleanup_module", "hk_this_module",
                                                        "_ModuleEntryPoint"};
        for (std::uint64_t i = 1; i < v_.symbols; ++i) {
            const Elf64_Sym sym = *v_.symbol(i);
            const std::string_view name = *v_.string_at(sym.st_name);
            if (std::find(std::begin(kEntries), std::end(kEntries), name) == std::end(kEntries)) {
                continue;
            }
            const std::string at = symbol_at(i, name) + "the loader calls it, yet it is ";
            const unsigned bind = ELF64_ST_BIND(sym.st_info), type = ELF64_ST_TYPE(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || sym.st_shndx >= SHN_LORESERVE) {
                return at + "in no section of the file (index " + hex(sym.st_shndx) + ")";
            }
            if (type != STT_FUNC) {
                return at + "of type " + std::to_string(type) + ", not a function";
            }
            if ((bind != STB_GLOBAL && bind != STB_WEAK) ||
                ELF64_ST_VISIBILITY(sym.st_other) != STV_DEFAULT) {
                return at + "hidden from a lookup (binding " + std::to_string(bind) + ", visibility " +
                       std::to_string(ELF64_ST_VISIBILITY(sym.st_other)) + ")";
            }
            if (segment(sym.st_value, 1, PF_X) == nullptr) {
                return at + "at " + hex(sym.st_value) + ", outside its code";
            }
            // Inside a function's code, or between two, the call runs whatever the bytes there make.
            if (const std::vector<std::uint64_t> starts = function_starts();
                !starts.empty() && !std::binary_search(starts.begin(), starts.end(), sym.st_value)) {
                return at + "at " + hex(sym.st_value) + ", where no function of its unwind table begins";
            }
        }
        return {};
    }

    // The first addresses of the functions the unwind table's search table lists, in order, as the
    // linker writes that table (4-byte offsets from its start); empty when the file has none of that
    // form.
    std::vector<std::uint64_t> function_starts() const {
        for (const Elf64_Phdr &ph : v_.phdrs) {
            const std::optional<std::string_view> table =
                ph.p_type == PT_GNU_EH_FRAME ? v_.bytes_at(ph.p_vaddr, ph.p_memsz) : std::nullopt;
            // Version 1; the frame table's address as a 4-byte offset from here; a 4-byte count;
            // then (function, frame) pairs as 4-byte offsets from the table's start.
            if (!table || table->size() < 12 ||
                table->substr(0, 4) != std::string_view("\x01\x1b\x03\x3b", 4)) {
                continue;
            }
            std::uint32_t count;
            std::memcpy(&count, table->data() + 8, 4);
            if (count > (table->size() - 12) / 8) {
                continue;
            }
            std::vector<std::uint64_t> starts;
            for (std::uint32_t i = 0; i < count; ++i) {
                std::int32_t offset;
                std::memcpy(&offset, table->data() + 12 + std::size_t{i} * 8, 4);
                starts.push_back(ph.p_vaddr + static_cast<std::uint64_t>(std::int64_t{offset}));
            }
            std::sort(starts.begin(), starts.end());
            return starts;
        }
        return {};
    }

    // The size of the object sym names: the file's own definition's, or for an import the size of
    // what the host's own libraries export by its name; 0 when it is not known. The host's objects
    // are looked up one by one: a lookup in the process's global scope would find a loaded module's
    // export too, and tie that module to the caller for good (its unload would leave it mapped).
    std::uint64_t object_size(const Elf64_Sym &sym) const {
        if (sym.st_shndx != SHN_UNDEF) {
            return sym.st_size;
        }
        const std::string name(*v_.string_at(sym.st_name));
        for (const std::string &file : host_libraries()) {
            void *handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
            if (handle == nullptr) {
                continue;
            }
            void *addr = dlsym(handle, name.c_str());
            Dl_info info{};
            void *entry = nullptr;
            const bool found = addr != nullptr && dladdr1(addr, &info, &entry, RTLD_DL_SYMENT) != 0 &&
                               entry != nullptr && info.dli_saddr == addr;
            dlclose(handle);
            if (found) {
                return static_cast<const ElfW(Sym) *>(entry)->st_size;
            }
        }
        return 0;
    }

    // The shared libraries of the process that are not a module or an image a host layer mapped.
    static std::vector<std::string> host_libraries() {
        std::vector<std::string> files;
        dl_iterate_phdr(
            [](struct dl_phdr_info *info, std::size_t, void *data) {
                std::uintptr_t first = 0;
                for (unsigned i = 0; i < info->dlpi_phnum; ++i) {
                    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                        first = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                        break;
                    }
                }
                if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/' &&
                    host_io::loaded_name_at(first) == nullptr) {
                    static_cast<std::vector<std::string> *>(data)->emplace_back(info->dlpi_name);
                }
                return 0;
            },
            &files);
        return files;
    }

    std::string relocations() {
        std::set<std::pair<std::uint32_t, std::uint64_t>> slots;  // (type, symbol) of each slot set
        std::map<std::uint64_t, bool> sets_code;  // by offset: whether the last relocation there sets code
        std::set<std::uint64_t> bound;            // the symbols the relocations name
        std::uint64_t index = 0;
        const std::uint64_t relative_count = v_.has(DT_RELACOUNT) ? v_.dt.at(DT_RELACOUNT) : 0;
        for (std::int64_t tag : {DT_RELA, DT_JMPREL}) {
            if (!v_.has(tag)) {
                continue;
            }
            const std::uint64_t size = v_.dt.at(tag == DT_RELA ? DT_RELASZ : DT_PLTRELSZ);
            const std::string_view table = *v_.bytes_at(v_.dt.at(tag), size);
            for (std::size_t off = 0; off < table.size(); off += sizeof(Elf64_Rela), ++index) {
                Elf64_Rela r;
                std::memcpy(&r, table.data() + off, sizeof(r));
                const std::uint32_t type = ELF64_R_TYPE(r.r_info);
                const std::uint64_t sym = ELF64_R_SYM(r.r_info);
                const std::string at = "relocation " + std::to_string(off / sizeof(Elf64_Rela)) + " of " +
                                       (tag == DT_RELA ? "its table" : "its procedure linkage table") + ": ";
                // The procedure linkage table holds jump slots only, one per slot.
                if (!known_relocation(type) || (tag == DT_JMPREL && type != R_X86_64_JUMP_SLOT)) {
                    return at + "type " + std::to_string(type) +
                           " is not one the dynamic loader applies here";
                }
                // The loader takes the first ones as relative without looking at their type.
                if (tag == DT_RELA && index < relative_count && type != R_X86_64_RELATIVE) {
                    return at + "type " + std::to_string(type) + " among the " +
                           std::to_string(relative_count) + " counted relative";
                }
                if (type == R_X86_64_NONE) {
                    continue;
                }
                if (segment(r.r_offset, 8, PF_W) == nullptr) {
                    return at + "offset " + hex(r.r_offset) + " lies outside its writable segments";
                }
                // A place set twice is a place another relocation left unset.
                if (sets_code.count(r.r_offset) != 0) {
                    return at + "offset " + hex(r.r_offset) + " is set by another relocation too";
                }
                // Each sets one slot of the procedure linkage table, after its three reserved ones.
                if (type == R_X86_64_JUMP_SLOT &&
                    (!v_.has(DT_PLTGOT) || r.r_offset < v_.dt.at(DT_PLTGOT) + 3 * 8 ||
                     (r.r_offset - v_.dt.at(DT_PLTGOT)) % 8 != 0 ||
                     r.r_offset - v_.dt.at(DT_PLTGOT) - 3 * 8 >=
                         v_.dt.at(DT_PLTRELSZ) / sizeof(Elf64_Rela) * 8)) {
                    return at + "offset " + hex(r.r_offset) + " is no slot of its procedure linkage table";
                }
                if (sym >= v_.symbols ||
                    ((type == R_X86_64_GLOB_DAT || type == R_X86_64_JUMP_SLOT) && sym == 0)) {
                    return at + "symbol " + std::to_string(sym) + " is not in its symbol table of " +
                           std::to_string(v_.symbols);
                }
                // A thread-local place is one of an imported thread-local variable.
                if (thread_local_relocation(type) !=
                    (sym != 0 && ELF64_ST_TYPE(v_.symbol(sym)->st_info) == STT_TLS)) {
                    return at + "type " + std::to_string(type) + " with symbol " + std::to_string(sym) +
                           (thread_local_relocation(type) ? ", which is no thread-local variable"
                                                          : ", a thread-local variable");
                }
                bound.insert(sym);
                const auto addend = static_cast<std::uint64_t>(r.r_addend);
                // The linker gives a symbol one slot of each table: a second is one another symbol lost.
                if ((type == R_X86_64_GLOB_DAT || type == R_X86_64_JUMP_SLOT) &&
                    !slots.insert({type, sym}).second) {
                    return at + "symbol " + std::to_string(sym) + " has a slot of this kind already";
                }
                if (type == R_X86_64_RELATIVE && !in_image(addend)) {
                    return at + "addend " + hex(addend) + " lies outside the file's image";
                }
                // A place set to a symbol's address plus the addend: into the object it names, or just
                // past its end, where its size is known (an addend below 0 is far past it, unsigned).
                if (type == R_X86_64_64 && sym != 0) {
                    if (const std::uint64_t object = object_size(*v_.symbol(sym));
                        object != 0 && addend > object) {
                        return at + "addend " + hex(addend) + " takes it outside symbol " +
                               std::to_string(sym) + " (" +
                               host_io::quoted_if_raw(*v_.string_at(v_.symbol(sym)->st_name)) + ", " +
                               hex(object) + " bytes)";
                    }
                }
                sets_code[r.r_offset] = type == R_X86_64_RELATIVE
                                            ? segment(addend, 1, PF_X) != nullptr
                                            : type == R_X86_64_64 && addend == 0 &&
                                                  ELF64_ST_TYPE(v_.symbol(sym)->st_info) == STT_FUNC;
            }
        }
        // An import is one because the code reaches it through a place a relocation sets: one no
        // relocation binds is called through a slot left unset (a procedure linkage table cut short).
        for (std::uint64_t i = 1; i < v_.symbols; ++i) {
            if (const Elf64_Sym sym = *v_.symbol(i); sym.st_shndx == SHN_UNDEF && bound.count(i) == 0) {
                return symbol_at(i, v_.string_at(sym.st_name)) + "imported, yet no relocation binds it";
            }
        }
        // The loader calls every entry of these arrays: each is set to code by a relocation.
        for (std::int64_t tag : {DT_INIT_ARRAY, DT_FINI_ARRAY}) {
            if (!v_.has(tag)) {
                continue;
            }
            for (std::uint64_t off = 0; off < v_.dt.at(tag + 2); off += 8) {
                if (auto set = sets_code.find(v_.dt.at(tag) + off); set == sets_code.end() || !set->second) {
                    return std::string(tag == DT_INIT_ARRAY ? "its initializer" : "its finalizer") +
                           " array's entry " + std::to_string(off / 8) + " is not set to its code";
                }
            }
        }
        return {};
    }

    // The loader follows these tables by their own links (not by their counts) to the libraries it
    // needs, and indexes what it found by each symbol's version.
    std::string versions() {
        if (!v_.has(DT_VERNEED)) {
            return {};
        }
        std::set<std::string_view> needed;
        for (const Elf64_Dyn &d : v_.entries) {
            if (d.d_tag == DT_NEEDED) {
                needed.insert(*v_.string_at(d.d_un.d_val));
            }
        }
        const std::uint64_t count = v_.dt.at(DT_VERNEEDNUM);
        std::uint64_t highest = 1;  // the local and global indices
        std::uint64_t at = v_.dt.at(DT_VERNEED);
        for (std::uint64_t n = 0;; ++n) {
            auto need = v_.bytes_at(at, sizeof(Elf64_Verneed));
            Elf64_Verneed vn{};
            if (need) {
                std::memcpy(&vn, need->data(), sizeof(vn));
            }
            const std::optional<std::string_view> file = need ? v_.string_at(vn.vn_file) : std::nullopt;
            if (n >= count || !file || vn.vn_version != 1 || needed.count(*file) == 0) {
                return "its version need " + std::to_string(n) + " at " + hex(at) +
                       " is not one of the libraries it needs, or past the " + std::to_string(count) +
                       " it counts";
            }
            std::uint64_t aux_at = at + vn.vn_aux;
            for (unsigned a = 0;; ++a) {
                auto aux = v_.bytes_at(aux_at, sizeof(Elf64_Vernaux));
                Elf64_Vernaux va{};
                if (aux) {
                    std::memcpy(&va, aux->data(), sizeof(va));
                }
                if (a >= vn.vn_cnt || !aux || !v_.string_at(va.vna_name)) {
                    return "its version need " + std::to_string(n) + " names a version at " + hex(aux_at) +
                           " outside its segments, or past the " + std::to_string(vn.vn_cnt) + " it counts";
                }
                highest = std::max<std::uint64_t>(highest, va.vna_other & 0x7fff);
                if (va.vna_next == 0) {
                    break;
                }
                aux_at += va.vna_next;
            }
            if (vn.vn_next == 0) {
                break;
            }
            at += vn.vn_next;
        }
        auto versym = v_.bytes_at(v_.dt.at(DT_VERSYM), v_.symbols * 2);
        if (!versym) {
            return "its symbol versions at " + hex(v_.dt.at(DT_VERSYM)) + " lie outside its segments";
        }
        for (std::uint64_t i = 0; i < v_.symbols; ++i) {
            std::uint16_t ver;
            std::memcpy(&ver, versym->data() + i * 2, 2);
            if ((ver & 0x7fff) > highest) {
                return "symbol " + std::to_string(i) + ": version " + std::to_string(ver & 0x7fff) +
                       " is none it needs";
            }
        }
        return {};
    }

    const DynamicView &v_;
    std::uint64_t end_ = 0;
};

}  // namespace

std::string check_shared_object(std::string_view file) {
    std::string why;
    std::optional<DynamicView> view = dynamic_view(file, why);
    if (!view) {
        return why;
    }
    why = Checker(*view).run();
    return why.empty() ? why : "is damaged: " + why;
}

}  // namespace elf_symbols::detail
