// Reading a shared object's file through its program headers and dynamic entries, bounds checked at
// every step: what the dynamic loader follows is what is read here.
#include "dynamic_view.h"

#include <algorithm>
#include <cstdio>

namespace elf_symbols::detail {

std::string hex(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

namespace {

// The number of entries of the dynamic symbol table, as far as a lookup through the GNU hash table
// can reach: one past the last symbol of the longest chain from the highest bucket.
std::optional<std::uint64_t> gnu_hash_symbols(const DynamicView &v, std::string &why) {
    const std::uint64_t at = v.dt.at(DT_GNU_HASH);
    auto head = v.bytes_at(at, 16);
    if (!head) {
        why = "its GNU hash table at " + hex(at) + " lies outside its segments";
        return std::nullopt;
    }
    std::uint32_t h[4];
    std::memcpy(h, head->data(), sizeof(h));
    const std::uint64_t nbuckets = h[0], symoffset = h[1], bloom_words = h[2], shift = h[3];
    // The loader divides by the bucket count and takes the bloom word count as a power of two.
    if (nbuckets == 0 || bloom_words == 0 || (bloom_words & (bloom_words - 1)) != 0) {
        why = "its GNU hash table has " + std::to_string(nbuckets) + " buckets and " +
              std::to_string(bloom_words) + " bloom words";
        return std::nullopt;
    }
    // The second bloom bit comes from the 32-bit hash shifted right: by 32 or more nothing is left of
    // it (and the shift itself is undefined).
    if (shift >= 32) {
        why = "its GNU hash table's bloom shift " + std::to_string(shift) +
              " leaves nothing of its 32-bit hash";
        return std::nullopt;
    }
    const std::uint64_t buckets_at = at + 16 + bloom_words * 8;
    auto buckets = v.bytes_at(buckets_at, nbuckets * 4);
    if (!buckets) {
        why = "its GNU hash table's buckets lie outside its segments";
        return std::nullopt;
    }
    std::uint64_t last = 0;
    for (std::uint64_t i = 0; i < nbuckets; ++i) {
        std::uint32_t b;
        std::memcpy(&b, buckets->data() + i * 4, 4);
        if (b != 0 && b < symoffset) {
            why = "its GNU hash table's bucket " + std::to_string(i) + " names symbol " + std::to_string(b) +
                  ", below the first hashed one";
            return std::nullopt;
        }
        last = std::max<std::uint64_t>(last, b);
    }
    if (last == 0) {
        return symoffset;
    }
    const std::uint64_t chain_at = buckets_at + nbuckets * 4;
    for (;; ++last) {
        auto link = v.bytes_at(chain_at + (last - symoffset) * 4, 4);
        if (!link) {
            why = "its GNU hash table's chains run outside its segments";
            return std::nullopt;
        }
        std::uint32_t value;
        std::memcpy(&value, link->data(), 4);
        if ((value & 1) != 0) {
            return last + 1;
        }
    }
}

std::optional<std::uint64_t> sysv_hash_symbols(const DynamicView &v, std::string &why) {
    const std::uint64_t at = v.dt.at(DT_HASH);
    auto head = v.bytes_at(at, 8);
    std::uint32_t h[2] = {0, 0};
    if (head) {
        std::memcpy(h, head->data(), sizeof(h));
    }
    if (!head || h[0] == 0 || !v.bytes_at(at + 8, (std::uint64_t{h[0]} + h[1]) * 4)) {
        why = "its hash table at " + hex(at) + " lies outside its segments or has no buckets";
        return std::nullopt;
    }
    return h[1];
}

// The entries of the dynamic symbol table as its section header gives them (0 when none does). The
// loader never reads it and counts the table by what its hash table reaches; a symbol past that (a
// chain cut short, a bucket emptied) is one the loader cannot find, which the check then names.
std::uint64_t section_symbols(const DynamicView &v) {
    if (v.eh.e_shentsize != sizeof(Elf64_Shdr)) {
        return 0;
    }
    for (unsigned i = 0; i < v.eh.e_shnum; ++i) {
        auto sh = read_at<Elf64_Shdr>(v.file, v.eh.e_shoff + i * sizeof(Elf64_Shdr));
        if (sh && sh->sh_type == SHT_DYNSYM && sh->sh_addr == v.dt.at(DT_SYMTAB) &&
            sh->sh_entsize == sizeof(Elf64_Sym)) {
            return sh->sh_size / sizeof(Elf64_Sym);
        }
    }
    return 0;
}

// After relocating, the loader makes the whole pages of this range read-only: they lie in one
// writable segment and hold nothing of another.
bool relro_fits(const DynamicView &v, const Elf64_Phdr &relro) {
    const Elf64_Phdr *own = v.segment_of(relro.p_vaddr, 0);
    const std::uint64_t page = 4096, start = relro.p_vaddr & ~(page - 1),
                        end = (relro.p_vaddr + relro.p_memsz) & ~(page - 1);
    if (own == nullptr || (own->p_flags & PF_W) == 0 ||
        relro.p_vaddr + relro.p_memsz > ((own->p_vaddr + own->p_memsz + page - 1) & ~(page - 1))) {
        return false;
    }
    for (const Elf64_Phdr &other : v.loads) {
        if (&other != own && other.p_vaddr < end && other.p_vaddr + other.p_memsz > start) {
            return false;
        }
    }
    return true;
}

bool known_segment_type(std::uint32_t type) {
    switch (type) {
        case PT_NULL:
        case PT_LOAD:
        case PT_DYNAMIC:
        case PT_INTERP:
        case PT_NOTE:
        case PT_PHDR:
        case PT_TLS:
        case PT_GNU_EH_FRAME:
        case PT_GNU_STACK:
        case PT_GNU_RELRO:
        case PT_GNU_PROPERTY:
            return true;
        default:
            return false;
    }
}

}  // namespace

const Elf64_Phdr *DynamicView::segment_of(std::uint64_t addr, std::uint64_t size) const {
    // A segment that holds addr itself comes first: an empty range at the end of one segment is
    // where the next one starts (the linker puts the writable segment right after the code).
    const Elf64_Phdr *at_end = nullptr;
    for (const Elf64_Phdr &ph : loads) {
        if (addr >= ph.p_vaddr && addr - ph.p_vaddr <= ph.p_memsz &&
            ph.p_memsz - (addr - ph.p_vaddr) >= size) {
            if (addr - ph.p_vaddr < ph.p_memsz) {
                return &ph;
            }
            at_end = &ph;
        }
    }
    return at_end;
}

std::optional<std::string_view> DynamicView::bytes_at(std::uint64_t addr, std::uint64_t size) const {
    for (const Elf64_Phdr &ph : loads) {
        if (addr >= ph.p_vaddr && addr - ph.p_vaddr <= ph.p_filesz &&
            ph.p_filesz - (addr - ph.p_vaddr) >= size) {
            return file.substr(ph.p_offset + (addr - ph.p_vaddr), size);
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> DynamicView::string_at(std::uint64_t off) const {
    const std::uint64_t size = dt.at(DT_STRSZ);
    if (off >= size) {
        return std::nullopt;
    }
    auto table = bytes_at(dt.at(DT_STRTAB) + off, size - off);
    if (!table) {
        return std::nullopt;
    }
    const std::size_t end = table->find('\0');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return table->substr(0, end);
}

std::optional<Elf64_Sym> DynamicView::symbol(std::uint64_t index) const {
    if (index >= symbols) {
        return std::nullopt;
    }
    auto bytes = bytes_at(dt.at(DT_SYMTAB) + index * sizeof(Elf64_Sym), sizeof(Elf64_Sym));
    if (!bytes) {
        return std::nullopt;
    }
    Elf64_Sym sym;
    std::memcpy(&sym, bytes->data(), sizeof(sym));
    return sym;
}

std::optional<DynamicView> dynamic_view(std::string_view file, std::string &why) {
    DynamicView v;
    v.file = file;
    auto eh = read_at<Elf64_Ehdr>(file, 0);
    if (!eh || std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64 ||
        eh->e_type != ET_DYN) {
        why = "is not a 64-bit ELF shared object (" + std::to_string(file.size()) + " bytes)";
        return std::nullopt;
    }
    v.eh = *eh;
    auto damaged = [&](const std::string &what) {
        why = "is damaged: " + what;
        return std::nullopt;
    };
    if (eh->e_ident[EI_DATA] != ELFDATA2LSB || eh->e_ident[EI_VERSION] != EV_CURRENT ||
        eh->e_version != EV_CURRENT ||
        (eh->e_ident[EI_OSABI] != ELFOSABI_SYSV && eh->e_ident[EI_OSABI] != ELFOSABI_GNU) ||
        eh->e_ident[EI_ABIVERSION] != 0) {
        return damaged("its identification is not little-endian ELF version 1 for this system");
    }
    for (unsigned i = EI_PAD; i < EI_NIDENT; ++i) {
        if (eh->e_ident[i] != 0) {
            return damaged("its identification's padding is not zero");
        }
    }
    if (eh->e_machine != EM_X86_64) {
        return damaged("machine " + std::to_string(eh->e_machine) + ", not x86-64");
    }
    if (eh->e_phentsize != sizeof(Elf64_Phdr) || eh->e_phnum == 0) {
        return damaged("it has " + std::to_string(eh->e_phnum) + " program headers of " +
                       std::to_string(eh->e_phentsize) + " bytes");
    }
    // A file cut short is named by how much it lacks: the headers and every segment's file range.
    auto end_of = [](std::uint64_t offset, std::uint64_t size) {
        return size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
    };
    std::uint64_t need = end_of(eh->e_phoff, std::uint64_t{eh->e_phnum} * sizeof(Elf64_Phdr));
    for (unsigned i = 0; need <= file.size() && i < eh->e_phnum; ++i) {
        const Elf64_Phdr ph = *read_at<Elf64_Phdr>(file, eh->e_phoff + i * sizeof(Elf64_Phdr));
        if (ph.p_type != PT_NULL) {
            need = std::max(need, end_of(ph.p_offset, ph.p_filesz));
        }
    }
    if (need > file.size()) {
        why = "is truncated: " + std::to_string(file.size()) + " bytes, its segments need " +
              std::to_string(need);
        return std::nullopt;
    }
    bool have_dynamic = false;
    for (unsigned i = 0; i < eh->e_phnum; ++i) {
        const Elf64_Phdr ph = *read_at<Elf64_Phdr>(file, eh->e_phoff + i * sizeof(Elf64_Phdr));
        const std::string at = "program header " + std::to_string(i) + ": ";
        if (!known_segment_type(ph.p_type)) {
            return damaged(at + "type " + hex(ph.p_type) + " is not one the dynamic loader knows");
        }
        if (ph.p_type == PT_NULL) {
            continue;
        }
        if (ph.p_filesz > ph.p_memsz || ph.p_vaddr > UINT64_MAX - ph.p_memsz) {
            return damaged(at + "file size " + hex(ph.p_filesz) + " and memory size " + hex(ph.p_memsz) +
                           " at " + hex(ph.p_vaddr) + " do not fit");
        }
        if (ph.p_type == PT_LOAD) {
            if (ph.p_align < 4096 || (ph.p_align & (ph.p_align - 1)) != 0 ||
                (ph.p_vaddr - ph.p_offset) % ph.p_align != 0) {
                return damaged(at + "alignment " + hex(ph.p_align) + " does not fit its address " +
                               hex(ph.p_vaddr) + " and offset " + hex(ph.p_offset));
            }
            // The loader reads its tables from them and the file's code runs from them.
            if ((ph.p_flags & PF_R) == 0) {
                return damaged(at + "segment at " + hex(ph.p_vaddr) + " is not readable");
            }
            // In memory and in the file alike: a segment mapped from another's bytes runs them.
            if (!v.loads.empty() && (v.loads.back().p_vaddr + v.loads.back().p_memsz > ph.p_vaddr ||
                                     v.loads.back().p_offset + v.loads.back().p_filesz > ph.p_offset)) {
                return damaged(at + "segment at " + hex(ph.p_vaddr) + " (file offset " + hex(ph.p_offset) +
                               ") overlaps or comes before the one before it");
            }
            v.loads.push_back(ph);
        } else if (ph.p_type == PT_DYNAMIC) {
            v.dynamic = ph;
            have_dynamic = true;
        }
        v.phdrs.push_back(ph);
    }
    if (v.loads.empty()) {
        return damaged("it has no loadable segment");
    }
    for (std::size_t i = 0; i < v.phdrs.size(); ++i) {
        const Elf64_Phdr &ph = v.phdrs[i];
        // The loader reads these from memory: each lies inside one loaded segment.
        if (ph.p_type != PT_LOAD && ph.p_type != PT_GNU_STACK && ph.p_type != PT_GNU_RELRO &&
            ph.p_type != PT_INTERP &&
            // Of thread-local storage only the initialized part is the file's; the rest is made.
            v.segment_of(ph.p_vaddr, ph.p_type == PT_TLS ? ph.p_filesz : ph.p_memsz) == nullptr) {
            return damaged("its " + std::string(ph.p_type == PT_DYNAMIC ? "dynamic segment" : "segment") +
                           " at " + hex(ph.p_vaddr) + " (" + hex(ph.p_memsz) +
                           " bytes) lies outside its loadable segments");
        }
        // The loader writes into it (the debugger's link): in a page it maps without write access
        // that kills it.
        if (ph.p_type == PT_DYNAMIC && (v.segment_of(ph.p_vaddr, ph.p_memsz)->p_flags & PF_W) == 0) {
            return damaged("its dynamic segment at " + hex(ph.p_vaddr) + " (" + hex(ph.p_memsz) +
                           " bytes) lies outside its writable segments");
        }
        if (ph.p_type == PT_GNU_RELRO && !relro_fits(v, ph)) {
            return damaged("its read-only-after-relocation range at " + hex(ph.p_vaddr) + " (" +
                           hex(ph.p_memsz) + " bytes) reaches past its writable segment");
        }
        // The loader lists the program headers from here to whoever asks (the unwinder, the
        // sanitizer runtime).
        if (ph.p_type == PT_PHDR &&
            (ph.p_memsz != eh->e_phnum * sizeof(Elf64_Phdr) ||
             v.bytes_at(ph.p_vaddr, ph.p_memsz) != file.substr(eh->e_phoff, ph.p_memsz))) {
            return damaged("its program header segment at " + hex(ph.p_vaddr) +
                           " does not hold its program headers");
        }
    }
    if (!have_dynamic) {
        return damaged("it has no dynamic segment");
    }
    auto table = v.bytes_at(v.dynamic.p_vaddr, v.dynamic.p_filesz);
    if (!table) {
        return damaged("its dynamic segment at " + hex(v.dynamic.p_vaddr) +
                       " lies outside its loadable segments");
    }
    // The loader reads entries up to DT_NULL, whatever the segment's size says.
    bool ended = false;
    for (std::size_t off = 0; off + sizeof(Elf64_Dyn) <= table->size(); off += sizeof(Elf64_Dyn)) {
        Elf64_Dyn d;
        std::memcpy(&d, table->data() + off, sizeof(d));
        if (d.d_tag == DT_NULL) {
            ended = true;
            break;
        }
        v.entries.push_back(d);
        v.dt[d.d_tag] = d.d_un.d_val;
    }
    if (!ended) {
        return damaged("its dynamic segment has no end entry");
    }
    for (std::int64_t tag : {DT_STRTAB, DT_STRSZ, DT_SYMTAB}) {
        if (!v.has(tag)) {
            return damaged("it has no dynamic entry " + std::to_string(tag));
        }
    }
    if (!v.bytes_at(v.dt[DT_STRTAB], v.dt[DT_STRSZ])) {
        return damaged("its string table at " + hex(v.dt[DT_STRTAB]) + " (" + hex(v.dt[DT_STRSZ]) +
                       " bytes) lies outside its segments");
    }
    if (v.has(DT_SYMENT) && v.dt[DT_SYMENT] != sizeof(Elf64_Sym)) {
        return damaged("its symbol entries are " + std::to_string(v.dt[DT_SYMENT]) + " bytes");
    }
    if (!v.has(DT_GNU_HASH) && !v.has(DT_HASH)) {
        return damaged("it has no hash table");
    }
    std::optional<std::uint64_t> count;
    if (v.has(DT_HASH) && !(count = sysv_hash_symbols(v, why))) {
        return damaged(why);
    }
    if (v.has(DT_GNU_HASH) && !(count = gnu_hash_symbols(v, why))) {
        return damaged(why);
    }
    v.symbols = *count;
    if (v.symbols > UINT64_MAX / sizeof(Elf64_Sym) ||
        !v.bytes_at(v.dt[DT_SYMTAB], v.symbols * sizeof(Elf64_Sym))) {
        return damaged("its symbol table at " + hex(v.dt[DT_SYMTAB]) + " (" + std::to_string(v.symbols) +
                       " symbols) lies outside its segments");
    }
    // Where the section header knows more of the table (and the segments hold it), all of it is
    // checked; a header that claims more than the segments hold is the loader's no more than the rest.
    if (const std::uint64_t whole = section_symbols(v);
        whole > v.symbols && v.bytes_at(v.dt[DT_SYMTAB], whole * sizeof(Elf64_Sym))) {
        v.symbols = whole;
    }
    return v;
}

}  // namespace elf_symbols::detail
