// A built kernel module and a built firmware image with one field of what the dynamic loader reads
// damaged: refused with what is wrong before anything maps them; and random one-field changes that
// the check lets through load without a fault.
#include <dlfcn.h>
#include <elf.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <elf_symbols/elf_symbols.h>
#include <ibv_test/temp_dir.h>

#include "dynamic_view.h"

namespace {

struct Built {
    const char *name;
    const char *file;                  // under the build's lib directory
    const char *import;                // a symbol it imports
    const char *entry;                 // a function it defines
    bool several_bloom_words = false;  // its GNU hash table's bloom filter has more than one word
};

constexpr Built kModule{"Module", "/lib/modules/brdagent.ko", "BSP_ReadLogicReg", "init_module"};
constexpr Built kImage{"Image", "/lib/firmware/ZelSsdCheck.efi", "_Z8FreePoolPv", "_ModuleEntryPoint"};
// A lookup picks a bloom word by its hash only where there are several to pick from.
constexpr Built kSeveralBloomWords{"SeveralBloomWords", "/lib/modules/ksafemem.ko", "hk_module_export",
                                   "init_module", true};

std::string hex(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

// The file's tables found by its section headers, which the check never reads: a second opinion on
// where the loader's structures are.
struct Layout {
    std::vector<char> bytes;
    std::uint64_t phoff = 0;
    std::uint64_t dynamic = 0, dynamic_size = 0;  // file offsets and sizes
    std::uint64_t rela = 0, rela_size = 0, plt = 0, plt_size = 0;
    std::uint64_t dynsym = 0, symbols = 0, dynstr = 0, gnu_hash = 0;

    template <typename T>
    T get(std::uint64_t off) const {
        T v;
        std::memcpy(&v, bytes.data() + off, sizeof(T));
        return v;
    }
    template <typename T>
    void put(std::uint64_t off, const T &v) {
        std::memcpy(bytes.data() + off, &v, sizeof(T));
    }
    std::uint64_t phdr(unsigned i) const { return phoff + i * sizeof(Elf64_Phdr); }
    // The offset of the first entry of the dynamic segment with this tag.
    std::uint64_t dyn(std::int64_t tag) const {
        for (std::uint64_t off = dynamic; off < dynamic + dynamic_size; off += sizeof(Elf64_Dyn)) {
            if (get<Elf64_Dyn>(off).d_tag == tag) {
                return off;
            }
        }
        ADD_FAILURE() << "no dynamic entry " << tag;
        return dynamic;
    }
    std::uint64_t symbol_index(const std::string &name) const {
        for (std::uint64_t i = 1; i < symbols; ++i) {
            if (name == bytes.data() + dynstr + get<Elf64_Sym>(dynsym + i * sizeof(Elf64_Sym)).st_name) {
                return i;
            }
        }
        ADD_FAILURE() << "no symbol " << name;
        return 0;
    }
    std::uint64_t symbol(std::uint64_t i) const { return dynsym + i * sizeof(Elf64_Sym); }
    // The loadable segment whose memory holds addr.
    Elf64_Phdr load_holding(std::uint64_t addr) const {
        for (unsigned i = 0; i < get<Elf64_Ehdr>(0).e_phnum; ++i) {
            const auto ph = get<Elf64_Phdr>(phdr(i));
            if (ph.p_type == PT_LOAD && addr >= ph.p_vaddr && addr < ph.p_vaddr + ph.p_memsz) {
                return ph;
            }
        }
        ADD_FAILURE() << "no loadable segment holds " << hex(addr);
        return {};
    }
    // The index of the program header of this type that comes after n others of it.
    unsigned phdr_of(std::uint32_t type, unsigned n = 0) const {
        const auto eh = get<Elf64_Ehdr>(0);
        for (unsigned i = 0; i < eh.e_phnum; ++i) {
            if (get<Elf64_Phdr>(phdr(i)).p_type == type && n-- == 0) {
                return i;
            }
        }
        ADD_FAILURE() << "no program header of type " << type;
        return 0;
    }
};

Layout read_layout(const std::string &path) {
    Layout l;
    std::ifstream in(path, std::ios::binary);
    l.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const auto eh = l.get<Elf64_Ehdr>(0);
    l.phoff = eh.e_phoff;
    const auto names = l.get<Elf64_Shdr>(eh.e_shoff + eh.e_shstrndx * sizeof(Elf64_Shdr));
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        const auto sh = l.get<Elf64_Shdr>(eh.e_shoff + i * sizeof(Elf64_Shdr));
        const std::string name = l.bytes.data() + names.sh_offset + sh.sh_name;
        if (name == ".dynamic") {
            l.dynamic = sh.sh_offset;
            l.dynamic_size = sh.sh_size;
        } else if (name == ".rela.dyn") {
            l.rela = sh.sh_offset;
            l.rela_size = sh.sh_size;
        } else if (name == ".rela.plt") {
            l.plt = sh.sh_offset;
            l.plt_size = sh.sh_size;
        } else if (name == ".dynsym") {
            l.dynsym = sh.sh_offset;
            l.symbols = sh.sh_size / sizeof(Elf64_Sym);
        } else if (name == ".dynstr") {
            l.dynstr = sh.sh_offset;
        } else if (name == ".gnu.hash") {
            l.gnu_hash = sh.sh_offset;
        }
    }
    EXPECT_NE(l.dynamic * l.rela * l.plt * l.dynsym * l.dynstr * l.gnu_hash, 0U) << path;
    return l;
}

void write_file(const std::string &path, const std::vector<char> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// "symbol 3 (name): ", as the check's words about one symbol begin.
std::string symbol_words(const Layout &l, std::uint64_t i) {
    return "symbol " + std::to_string(i) + " (" +
           (l.bytes.data() + l.dynstr + l.get<Elf64_Sym>(l.symbol(i)).st_name) + "): ";
}

struct Damage {
    const char *name;
    // Damages the file and gives the words the check should follow its name with.
    using Apply = std::function<std::string(Layout &l, const Built &b)>;
    Apply apply;
};

// The GNU hash table as the test reads it through its section: header, bloom words, buckets, chains.
struct GnuHash {
    std::uint32_t buckets, symoffset, bloom_words, shift;

    explicit GnuHash(const Layout &l) {
        const auto h = l.get<std::array<std::uint32_t, 4>>(l.gnu_hash);
        buckets = h[0];
        symoffset = h[1];
        bloom_words = h[2];
        shift = h[3];
    }
    static std::uint64_t bloom_at(const Layout &l, std::uint64_t word) { return l.gnu_hash + 16 + word * 8; }
    std::uint64_t bucket_at(const Layout &l, std::uint64_t i) const {
        return bloom_at(l, bloom_words) + i * 4;
    }
    std::uint64_t chain_at(const Layout &l, std::uint64_t symbol) const {
        return bucket_at(l, buckets) + (symbol - symoffset) * 4;
    }
    // The bucket whose chain starts highest, and that symbol.
    std::pair<std::uint64_t, std::uint32_t> highest_bucket(const Layout &l) const {
        std::pair<std::uint64_t, std::uint32_t> best{0, 0};
        for (std::uint64_t i = 0; i < buckets; ++i) {
            if (l.get<std::uint32_t>(bucket_at(l, i)) >= best.second) {
                best = {i, l.get<std::uint32_t>(bucket_at(l, i))};
            }
        }
        return best;
    }
};

std::uint32_t gnu_hash(const std::string &name) {
    std::uint32_t h = 5381;
    for (unsigned char c : name) {
        h = h * 33 + c;
    }
    return h;
}

std::string symbol_name(const Layout &l, std::uint64_t i) {
    return l.bytes.data() + l.dynstr + l.get<Elf64_Sym>(l.symbol(i)).st_name;
}

// The bloom word of a name's hash and its two bits in it.
struct BloomBits {
    std::uint64_t word;
    unsigned first, second;
};

BloomBits bloom_bits(const GnuHash &g, const std::string &name) {
    const std::uint32_t h = gnu_hash(name);
    return {h / 64 % g.bloom_words, h % 64, (h >> g.shift) % 64};
}

// Words about the first hashed symbol whose two bloom bits are no longer both set.
std::string first_symbol_the_bloom_filter_loses(const Layout &l) {
    const GnuHash g(l);
    for (std::uint64_t i = g.symoffset; i < l.symbols; ++i) {
        const BloomBits b = bloom_bits(g, symbol_name(l, i));
        const auto word = l.get<std::uint64_t>(GnuHash::bloom_at(l, b.word));
        if (((word >> b.first) & (word >> b.second) & 1) == 0) {
            return "is damaged: " + symbol_words(l, i) + "its GNU hash table does not lead to it";
        }
    }
    ADD_FAILURE() << "the bloom filter still passes every symbol";
    return {};
}

Damage::Apply bloom_shift(std::uint32_t shift) {
    return [shift](Layout &l, const Built &) {
        l.put<std::uint32_t>(l.gnu_hash + 12, shift);
        return "is damaged: its GNU hash table's bloom shift " + std::to_string(shift) +
               " leaves nothing of its 32-bit hash";
    };
}

// The entry point's symbol with one field changed by change; its words start with these.
Damage::Apply entry_changed(std::function<void(Layout &l, Elf64_Sym &sym)> change, std::string words) {
    return [change, words](Layout &l, const Built &b) {
        const std::uint64_t i = l.symbol_index(b.entry);
        auto sym = l.get<Elf64_Sym>(l.symbol(i));
        change(l, sym);
        l.put(l.symbol(i), sym);
        return "is damaged: " + symbol_words(l, i) + "the loader calls it, yet it is " + words;
    };
}

// The dynamic table copied over the last bytes of a segment the loader maps without write access,
// and its segment moved there: the loader would read the same entries.
std::string dynamic_table_moved(Layout &l, unsigned to) {
    const auto target = l.get<Elf64_Phdr>(l.phdr(to));
    const std::uint64_t at = l.phdr(l.phdr_of(PT_DYNAMIC));
    auto dyn = l.get<Elf64_Phdr>(at);
    EXPECT_EQ(target.p_flags & PF_W, 0U);
    EXPECT_GE(target.p_filesz, dyn.p_filesz);
    const std::uint64_t offset = (target.p_offset + target.p_filesz - dyn.p_filesz) & ~std::uint64_t{7};
    std::copy_n(l.bytes.begin() + static_cast<std::ptrdiff_t>(dyn.p_offset), dyn.p_filesz,
                l.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    dyn.p_vaddr = target.p_vaddr + (offset - target.p_offset);
    dyn.p_offset = offset;
    l.put(at, dyn);
    return "is damaged: its dynamic segment at " + hex(dyn.p_vaddr) + " (" + hex(dyn.p_memsz) +
           " bytes) lies outside its writable segments";
}

// The symbol of this name bound locally, as an import must never be; its index.
std::uint64_t made_local(Layout &l, const std::string &name) {
    const std::uint64_t i = l.symbol_index(name);
    const auto sym = l.get<Elf64_Sym>(l.symbol(i));
    l.put<unsigned char>(l.symbol(i) + offsetof(Elf64_Sym, st_info),
                         ELF64_ST_INFO(STB_LOCAL, ELF64_ST_TYPE(sym.st_info)));
    return i;
}

const Damage kDamages[] = {
    {"Machine",
     [](Layout &l, const Built &) {
         l.put<std::uint16_t>(offsetof(Elf64_Ehdr, e_machine), EM_AARCH64);
         return std::string("is damaged: machine 183, not x86-64");
     }},
    {"SecondProgramHeaderType",
     [](Layout &l, const Built &) {
         l.put<std::uint32_t>(l.phdr(1) + offsetof(Elf64_Phdr, p_type), 0x8);
         return std::string("is damaged: program header 1: type 0x8 is not one the dynamic loader knows");
     }},
    {"LoadSegmentMadeANote",
     [](Layout &l, const Built &) {
         // Still a type the loader knows: what it then reads from the dropped segment is not there.
         const unsigned first = l.phdr_of(PT_LOAD);
         l.put<std::uint32_t>(l.phdr(first) + offsetof(Elf64_Phdr, p_type), PT_NOTE);
         const auto phdr = l.get<Elf64_Phdr>(l.phdr(l.phdr_of(PT_PHDR)));
         return "is damaged: its segment at " + hex(phdr.p_vaddr) + " (" + hex(phdr.p_memsz) +
                " bytes) lies outside its loadable segments";
     }},
    {"SegmentPastTheFile",
     [](Layout &l, const Built &) {
         const std::uint64_t at = l.phdr(l.phdr_of(PT_LOAD, 1));
         auto ph = l.get<Elf64_Phdr>(at);
         ph.p_offset += 0x100000;
         l.put(at, ph);
         return "is truncated: " + std::to_string(l.bytes.size()) + " bytes, its segments need " +
                std::to_string(ph.p_offset + ph.p_filesz);
     }},
    {"SegmentsOverlap",
     [](Layout &l, const Built &) {
         const unsigned second = l.phdr_of(PT_LOAD, 1);
         const auto before = l.get<Elf64_Phdr>(l.phdr(l.phdr_of(PT_LOAD)));
         auto ph = l.get<Elf64_Phdr>(l.phdr(second));
         // Mapped from the last bytes of the one before, where that one maps them: its alignment
         // still holds, and it lies inside the file.
         ph.p_offset = before.p_offset + before.p_filesz - 0x10;
         ph.p_vaddr = before.p_vaddr + before.p_filesz - 0x10;
         l.put(l.phdr(second), ph);
         return "is damaged: program header " + std::to_string(second) + ": segment at " + hex(ph.p_vaddr) +
                " (file offset " + hex(ph.p_offset) + ") overlaps or comes before the one before it";
     }},
    {"SegmentsShareFileBytes",
     [](Layout &l, const Built &) {
         // The code mapped from the last bytes of the read-only data, each at its own address.
         const unsigned second = l.phdr_of(PT_LOAD, 1);
         const auto before = l.get<Elf64_Phdr>(l.phdr(l.phdr_of(PT_LOAD)));
         auto ph = l.get<Elf64_Phdr>(l.phdr(second));
         const std::uint64_t down = ph.p_offset - (before.p_offset + before.p_filesz - 0x10);
         ph.p_offset -= down;
         ph.p_vaddr -= down;
         EXPECT_GE(ph.p_vaddr, before.p_vaddr + before.p_memsz);
         l.put(l.phdr(second), ph);
         return "is damaged: program header " + std::to_string(second) + ": segment at " + hex(ph.p_vaddr) +
                " (file offset " + hex(ph.p_offset) + ") overlaps or comes before the one before it";
     }},
    {"CutInsideItsLastSegment",
     [](Layout &l, const Built &) {
         // One byte short of what its segments take from the file; what they make of zeroes is not
         // the file's.
         std::uint64_t need = 0;
         for (unsigned i = 0; i < l.get<Elf64_Ehdr>(0).e_phnum; ++i) {
             const auto ph = l.get<Elf64_Phdr>(l.phdr(i));
             need = std::max(need, ph.p_offset + ph.p_filesz);
         }
         l.bytes.resize(need - 1);
         return "is truncated: " + std::to_string(need - 1) + " bytes, its segments need " +
                std::to_string(need);
     }},
    {"DynamicSegmentOutside",
     [](Layout &l, const Built &) {
         const std::uint64_t at = l.phdr(l.phdr_of(PT_DYNAMIC));
         l.put<std::uint64_t>(at + offsetof(Elf64_Phdr, p_vaddr), 0x40000000);
         return "is damaged: its dynamic segment at 0x40000000 (" + hex(l.get<Elf64_Phdr>(at).p_memsz) +
                " bytes) lies outside its loadable segments";
     }},
    {"BloomWordsNoPowerOfTwo",
     [](Layout &l, const Built &) {
         l.put<std::uint32_t>(l.gnu_hash + 8, 3);
         return "is damaged: its GNU hash table has " + std::to_string(l.get<std::uint32_t>(l.gnu_hash)) +
                " buckets and 3 bloom words";
     }},
    {"DynamicTableCopiedOverTheCode",
     [](Layout &l, const Built &) { return dynamic_table_moved(l, l.phdr_of(PT_LOAD, 1)); }},
    {"DynamicTableCopiedOverReadOnlyData",
     [](Layout &l, const Built &) { return dynamic_table_moved(l, l.phdr_of(PT_LOAD)); }},
    {"HashBloomFilterCleared",
     [](Layout &l, const Built &) {
         // The first symbol the table indexes is the first it no longer finds.
         const auto head = l.get<std::array<std::uint32_t, 4>>(l.gnu_hash);
         std::fill_n(l.bytes.begin() + static_cast<std::ptrdiff_t>(l.gnu_hash) + 16, head[2] * 8, 0);
         return "is damaged: " + symbol_words(l, head[1]) + "its GNU hash table does not lead to it";
     }},
    {"HashChainChanged",
     [](Layout &l, const Built &b) {
         const auto head = l.get<std::array<std::uint32_t, 4>>(l.gnu_hash);
         const std::uint64_t i = l.symbol_index(b.entry);
         const std::uint64_t link = l.gnu_hash + 16 + head[2] * 8 + head[0] * 4 + (i - head[1]) * 4;
         l.put<std::uint32_t>(link, l.get<std::uint32_t>(link) ^ 2);
         return "is damaged: " + symbol_words(l, i) + "its GNU hash table does not lead to it";
     }},
    // The loader counts the symbols by the chain of the highest bucket: emptied, the symbols of that
    // chain are past the count, and still in the table.
    {"HighestBucketEmptied",
     [](Layout &l, const Built &) {
         const GnuHash g(l);
         const auto [bucket, first] = g.highest_bucket(l);
         EXPECT_GE(first, g.symoffset);
         l.put<std::uint32_t>(g.bucket_at(l, bucket), 0);
         return "is damaged: " + symbol_words(l, first) + "its GNU hash table does not lead to it";
     }},
    // Both of a name's bloom bits must be set; the other one still is.
    {"OneBloomBitOfTheEntryCleared",
     [](Layout &l, const Built &b) {
         const GnuHash g(l);
         const BloomBits bits = bloom_bits(g, b.entry);
         EXPECT_NE(bits.first, bits.second) << b.entry << "'s two bloom bits are one";
         const std::uint64_t at = GnuHash::bloom_at(l, bits.word);
         l.put<std::uint64_t>(at, l.get<std::uint64_t>(at) & ~(std::uint64_t{1} << bits.second));
         return first_symbol_the_bloom_filter_loses(l);
     }},
    // Only the word the entry's hash picks: with several, the others still pass whatever they held.
    {"BloomWordOfTheEntryCleared",
     [](Layout &l, const Built &b) {
         const GnuHash g(l);
         l.put<std::uint64_t>(GnuHash::bloom_at(l, bloom_bits(g, b.entry).word), 0);
         return first_symbol_the_bloom_filter_loses(l);
     }},
    {"BloomShift32", bloom_shift(32)},
    {"BloomShift58", bloom_shift(58)},
    {"BloomShift64", bloom_shift(64)},
    {"EntryMadeAbsolute", entry_changed([](Layout &, Elf64_Sym &sym) { sym.st_shndx = SHN_ABS; },
                                        "in no section of the file (index 0xfff1)")},
    {"EntryUntypedAtTheDynamicTable",
     entry_changed(
         [](Layout &l, Elf64_Sym &sym) {
             sym.st_info = ELF64_ST_INFO(ELF64_ST_BIND(sym.st_info), STT_NOTYPE);
             sym.st_value = l.get<Elf64_Phdr>(l.phdr(l.phdr_of(PT_DYNAMIC))).p_vaddr;
         },
         "of type 0, not a function")},
    {"EntryMadeLocal",
     entry_changed([](Layout &,
                      Elf64_Sym &sym) { sym.st_info = ELF64_ST_INFO(STB_LOCAL, ELF64_ST_TYPE(sym.st_info)); },
                   "hidden from a lookup (binding 0, visibility 0)")},
    {"EntryMadeHidden", entry_changed([](Layout &, Elf64_Sym &sym) { sym.st_other = STV_HIDDEN; },
                                      "hidden from a lookup (binding 1, visibility 2)")},
    // A lookup takes a symbol without a value for none: the call would be skipped.
    {"EntryAtZero", entry_changed([](Layout &, Elf64_Sym &sym) { sym.st_value = 0; }, "at 0x0, outside its code")},
    // Into the middle of its first instruction: the call would run what those bytes make.
    {"EntryMovedByOneByte",
     [](Layout &l, const Built &b) {
         const std::uint64_t i = l.symbol_index(b.entry);
         auto sym = l.get<Elf64_Sym>(l.symbol(i));
         sym.st_value += 1;
         l.put(l.symbol(i), sym);
         return "is damaged: " + symbol_words(l, i) + "the loader calls it, yet it is at " + hex(sym.st_value) +
                ", where no function of its unwind table begins";
     }},
    {"SymbolTableOutside",
     [](Layout &l, const Built &) {
         l.put<std::uint64_t>(l.dyn(DT_SYMTAB) + 8, 0x40000000);
         return "is damaged: its symbol table at 0x40000000 (" + std::to_string(l.symbols) +
                " symbols) lies outside its segments";
     }},
    {"PltRelocationsWithoutAddends",
     [](Layout &l, const Built &) {
         l.put<std::uint64_t>(l.dyn(DT_PLTREL) + 8, DT_REL);
         return std::string(
             "is damaged: its procedure linkage relocations are of kind 17, not 7 (with addends) as on "
             "x86-64");
     }},
    {"ProcedureLinkageTableInReadOnlyData",
     [](Layout &l, const Built &) {
         // At the program headers, which the first segment maps read-only.
         const auto first = l.get<Elf64_Phdr>(l.phdr(l.phdr_of(PT_LOAD)));
         const std::uint64_t at = first.p_vaddr + l.phoff - first.p_offset;
         const std::uint64_t entry = l.dyn(DT_PLTGOT);
         l.put<std::uint64_t>(entry + 8, at);
         return "is damaged: dynamic entry " + std::to_string((entry - l.dynamic) / sizeof(Elf64_Dyn)) +
                " (tag 0x3): table " + hex(at) + " lies outside its writable segments";
     }},
    {"ProcedureLinkageTableReservedSlotsPastItsSegment",
     [](Layout &l, const Built &) {
         // Two of its three reserved slots past the end of its segment.
         const std::uint64_t entry = l.dyn(DT_PLTGOT);
         const auto own = l.load_holding(l.get<Elf64_Dyn>(entry).d_un.d_ptr);
         const std::uint64_t at = own.p_vaddr + own.p_memsz - 8;
         l.put<std::uint64_t>(entry + 8, at);
         return "is damaged: dynamic entry " + std::to_string((entry - l.dynamic) / sizeof(Elf64_Dyn)) +
                " (tag 0x3): table " + hex(at) + " lies outside its writable segments";
     }},
    {"RelocationType",
     [](Layout &l, const Built &) {
         auto r = l.get<Elf64_Rela>(l.rela);
         r.r_info = ELF64_R_INFO(ELF64_R_SYM(r.r_info), R_X86_64_IRELATIVE);
         l.put(l.rela, r);
         return std::string(
             "is damaged: relocation 0 of its table: type 37 is not one the dynamic loader applies here");
     }},
    {"RelocationOffsetReadOnly",
     [](Layout &l, const Built &) {
         // Into the program headers, which the first segment maps read-only.
         const auto first = l.get<Elf64_Phdr>(l.phdr(l.phdr_of(PT_LOAD)));
         EXPECT_EQ(first.p_flags & PF_W, 0U);
         const std::uint64_t offset = first.p_vaddr + l.phoff - first.p_offset;
         l.put<std::uint64_t>(l.plt + offsetof(Elf64_Rela, r_offset), offset);
         return "is damaged: relocation 0 of its procedure linkage table: offset " + hex(offset) +
                " lies outside its writable segments";
     }},
    {"ProcedureLinkageTableOneShort",
     [](Layout &l, const Built &) {
         // Its last slot left unbound: the symbol it was for has no other relocation.
         const std::uint64_t entry = l.dyn(DT_PLTRELSZ);
         l.put<std::uint64_t>(entry + 8, l.plt_size - sizeof(Elf64_Rela));
         const std::uint64_t sym =
             ELF64_R_SYM(l.get<Elf64_Rela>(l.plt + l.plt_size - sizeof(Elf64_Rela)).r_info);
         for (std::uint64_t off = 0; off < l.rela_size; off += sizeof(Elf64_Rela)) {
             EXPECT_NE(ELF64_R_SYM(l.get<Elf64_Rela>(l.rela + off).r_info), sym);
         }
         return "is damaged: " + symbol_words(l, sym) + "imported, yet no relocation binds it";
     }},
    {"JumpSlotPastTheTable",
     [](Layout &l, const Built &) {
         // The last one moved to the place right after the last slot.
         const std::uint64_t count = l.plt_size / sizeof(Elf64_Rela),
                             last = l.plt + (count - 1) * sizeof(Elf64_Rela);
         const std::uint64_t at = l.get<Elf64_Dyn>(l.dyn(DT_PLTGOT)).d_un.d_ptr + (3 + count) * 8;
         l.put<std::uint64_t>(last + offsetof(Elf64_Rela, r_offset), at);
         return "is damaged: relocation " + std::to_string(count - 1) +
                " of its procedure linkage table: offset " + hex(at) +
                " is no slot of its procedure linkage table";
     }},
    {"PlaceSetTwice",
     [](Layout &l, const Built &) {
         const std::uint64_t at = l.get<Elf64_Rela>(l.plt).r_offset;
         l.put<std::uint64_t>(l.plt + sizeof(Elf64_Rela) + offsetof(Elf64_Rela, r_offset), at);
         return "is damaged: relocation 1 of its procedure linkage table: offset " + hex(at) +
                " is set by another relocation too";
     }},
    {"RelocationSymbol",
     [](Layout &l, const Built &) {
         auto r = l.get<Elf64_Rela>(l.plt);
         r.r_info = ELF64_R_INFO(l.symbols, ELF64_R_TYPE(r.r_info));
         l.put(l.plt, r);
         return "is damaged: relocation 0 of its procedure linkage table: symbol " +
                std::to_string(l.symbols) + " is not in its symbol table of " + std::to_string(l.symbols);
     }},
    {"ImportGivenASection",
     [](Layout &l, const Built &b) {
         const std::uint64_t i = l.symbol_index(b.import);
         l.put<std::uint16_t>(l.symbol(i) + offsetof(Elf64_Sym, st_shndx), 0x8000);
         return "is damaged: symbol " + std::to_string(i) + " (" + b.import +
                "): section index 0x8000 is no section of the file";
     }},
    {"ImportWithARawNameMadeLocal",
     [](Layout &l, const Built &b) {
         // The name as the file gives it, quoted: it holds bytes that are not printable.
         const std::uint64_t i = made_local(l, b.import);
         l.put<std::array<char, 3>>(l.dynstr + l.get<Elf64_Sym>(l.symbol(i)).st_name, {'\xfe', '\n', '\0'});
         return "is damaged: symbol " + std::to_string(i) +
                " (\"\\xfe\\n\"): undefined, yet bound to the file itself";
     }},
    {"DefinitionGivenTheSectionCount",
     [](Layout &l, const Built &b) {
         const std::uint64_t i = l.symbol_index(b.entry);
         const std::uint16_t sections = l.get<Elf64_Ehdr>(0).e_shnum;
         l.put<std::uint16_t>(l.symbol(i) + offsetof(Elf64_Sym, st_shndx), sections);
         return "is damaged: symbol " + std::to_string(i) + " (" + b.entry + "): section index " +
                hex(sections) + " is no section of the file";
     }},
    {"DefinitionMadeThreadLocal",
     [](Layout &l, const Built &b) {
         // Only an import may be one: the files have no thread-local segment of their own.
         const std::uint64_t i = l.symbol_index(b.entry);
         l.put<unsigned char>(l.symbol(i) + offsetof(Elf64_Sym, st_info), ELF64_ST_INFO(STB_GLOBAL, STT_TLS));
         return "is damaged: symbol " + std::to_string(i) + " (" + b.entry +
                "): binding 1 and type 6 are not ones this loader takes";
     }},
    {"ImportMadeLocal",
     [](Layout &l, const Built &b) {
         const std::uint64_t i = made_local(l, b.import);
         return "is damaged: symbol " + std::to_string(i) + " (" + b.import +
                "): undefined, yet bound to the file itself";
     }},
};

class DamagedSharedObject : public ::testing::TestWithParam<std::tuple<Built, Damage>> {};

TEST_P(DamagedSharedObject, RefusedWithWhatIsWrong) {
    const auto &[built, damage] = GetParam();
    Layout l = read_layout(std::string(PLATFORM_BINARY_DIR) + built.file);
    if (built.several_bloom_words) {
        ASSERT_GT(GnuHash(l).bloom_words, 1U) << built.file;
    }
    const std::string expected = damage.apply(l, built);
    ibv_test::TempDir dir;
    const std::string path = dir.path() + "/damaged";
    write_file(path, l.bytes);

    std::string contents;
    EXPECT_EQ(elf_symbols::read_shared_object(path, contents), expected);
    EXPECT_EQ(elf_symbols::file_problem(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, DamagedSharedObject,
                         ::testing::Combine(::testing::Values(kModule, kImage, kSeveralBloomWords),
                                            ::testing::ValuesIn(kDamages)),
                         [](const ::testing::TestParamInfo<std::tuple<Built, Damage>> &i) {
                             return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param).name;
                         });

TEST(SharedObjectCheck, TakesTheBuiltFilesWhole) {
    for (const Built &b : {kModule, kImage, kSeveralBloomWords}) {
        std::string contents;
        EXPECT_EQ(elf_symbols::read_shared_object(std::string(PLATFORM_BINARY_DIR) + b.file, contents), "")
            << b.file;
    }
}

// The check's words on the file's bytes as l holds them.
std::string problem_of(const Layout &l) {
    ibv_test::TempDir dir;
    const std::string path = dir.path() + "/damaged";
    write_file(path, l.bytes);
    std::string contents;
    return elf_symbols::read_shared_object(path, contents);
}

// The highest bucket's chain ended at its first symbol: the loader's count of the symbols ends there,
// and the module's other entry points after it are never found.
TEST(SharedObjectCheck, AChainCutAtItsFirstSymbolLosesTheRest) {
    for (const char *file : {"/lib/modules/pcxagent.ko", "/lib/modules/brdagent.ko"}) {
        Layout l = read_layout(std::string(PLATFORM_BINARY_DIR) + file);
        const GnuHash g(l);
        const std::uint32_t first = g.highest_bucket(l).second;
        ASSERT_LT(first + 1, l.symbols) << file << ": the chain holds one symbol";
        l.put<std::uint32_t>(g.chain_at(l, first), l.get<std::uint32_t>(g.chain_at(l, first)) | 1);
        EXPECT_EQ(problem_of(l),
                  "is damaged: " + symbol_words(l, first + 1) + "its GNU hash table does not lead to it")
            << file;
    }
}

// Each function the host kernel calls by name, made absolute: a call to its value as an address.
TEST(SharedObjectCheck, EveryEntryPointOfAModuleIsChecked) {
    for (const char *name : {"init_module", "cleanup_module", "hk_this_module"}) {
        Layout l = read_layout(std::string(PLATFORM_BINARY_DIR) + kModule.file);
        const std::uint64_t i = l.symbol_index(name);
        l.put<std::uint16_t>(l.symbol(i) + offsetof(Elf64_Sym, st_shndx), SHN_ABS);
        EXPECT_EQ(problem_of(l),
                  "is damaged: " + symbol_words(l, i) +
                      "the loader calls it, yet it is in no section of the file (index 0xfff1)");
    }
}

// A place the loader sets to a symbol's address plus the addend: inside the object, or just past
// its end, where the file (its own definition) or the process (what the host exports) gives its
// size.
TEST(SharedObjectCheck, AnAddendThatLeavesTheObjectItNamesIsRefused) {
    struct Case {
        const char *file;
        std::int64_t past_the_end;  // added to the object's size
        bool refused;
    };
    const Case cases[] = {
        {"/lib/firmware/SioK7Pei.efi", 0xffff000000 - 0x10, true},  // the host's GUID, moved far off
        {"/lib/firmware/SioK7Pei.efi", 1, true},
        {"/lib/firmware/SioK7Pei.efi", 0, false},
        {"/lib/firmware/SioK7Pei.efi", -0x11, true},  // before its start
        {"/lib/modules/pcxbase.ko", 1, true},         // a function of its own
        {"/lib/modules/pcxbase.ko", 0, false},
    };
    for (const Case &c : cases) {
        Layout l = read_layout(std::string(PLATFORM_BINARY_DIR) + c.file);
        std::uint64_t off = 0;
        while (off < l.rela_size && (ELF64_R_TYPE(l.get<Elf64_Rela>(l.rela + off).r_info) != R_X86_64_64 ||
                                     ELF64_R_SYM(l.get<Elf64_Rela>(l.rela + off).r_info) == 0)) {
            off += sizeof(Elf64_Rela);
        }
        ASSERT_LT(off, l.rela_size) << c.file << " has no relocation of a symbol's address";
        auto r = l.get<Elf64_Rela>(l.rela + off);
        const std::uint64_t sym = ELF64_R_SYM(r.r_info);
        const auto def = l.get<Elf64_Sym>(l.symbol(sym));
        // An import's size is the host's: a GUID.
        const std::uint64_t size = def.st_shndx == SHN_UNDEF ? 16 : def.st_size;
        ASSERT_NE(size, 0U) << c.file;
        r.r_addend = static_cast<std::int64_t>(size) + c.past_the_end;
        l.put(l.rela + off, r);
        EXPECT_EQ(problem_of(l),
                  c.refused ? "is damaged: relocation " + std::to_string(off / sizeof(Elf64_Rela)) +
                                  " of its table: addend " + hex(static_cast<std::uint64_t>(r.r_addend)) +
                                  " takes it outside symbol " + std::to_string(sym) + " (" +
                                  symbol_name(l, sym) + ", " + hex(size) + " bytes)"
                            : "")
            << c.file << " " << c.past_the_end;
    }
}

// Imports of thread-local variables (initial-exec and general-dynamic), as a coverage build's
// modules have; a relocation of that kind whose symbol is no thread-local variable is refused.
TEST(SharedObjectCheck, TakesThreadLocalImports) {
    std::string contents;
    EXPECT_EQ(elf_symbols::read_shared_object(TLS_IMPORT_FILE, contents), "");
    std::vector<char> bytes(contents.begin(), contents.end());
    // Every thread-local symbol made a plain object: its relocations no longer match it.
    Layout l = read_layout(TLS_IMPORT_FILE);
    for (std::uint64_t i = 1; i < l.symbols; ++i) {
        auto sym = l.get<Elf64_Sym>(l.symbol(i));
        if (ELF64_ST_TYPE(sym.st_info) == STT_TLS) {
            sym.st_info = ELF64_ST_INFO(ELF64_ST_BIND(sym.st_info), STT_OBJECT);
            l.put(l.symbol(i), sym);
        }
    }
    ibv_test::TempDir dir;
    const std::string path = dir.path() + "/plain";
    write_file(path, l.bytes);
    EXPECT_NE(elf_symbols::read_shared_object(path, contents).find(", which is no thread-local variable"),
              std::string::npos);
}

// Some builds (the thread sanitizer's) end the code exactly where the writable segment, read-only
// after relocation, begins on the next page: an address there is the writable segment's, not the
// code's, though the code's range ends at it.
TEST(SharedObjectCheck, AnAddressWhereOneSegmentEndsAndTheNextBeginsIsTheNextOnes) {
    elf_symbols::detail::DynamicView v;
    Elf64_Phdr code{}, data{};
    code.p_type = data.p_type = PT_LOAD;
    code.p_flags = PF_R | PF_X;
    code.p_vaddr = 0x1a8c;
    code.p_memsz = 0x574;
    data.p_flags = PF_R | PF_W;
    data.p_vaddr = 0x2000;
    data.p_memsz = 0x178;
    v.loads = {code, data};
    EXPECT_EQ(v.segment_of(0x2000, 0), &v.loads[1]);
    EXPECT_EQ(v.segment_of(0x2178, 0), &v.loads[1]);  // the end of the last one still is in it
    EXPECT_EQ(v.segment_of(0x1ff0, 0x10), &v.loads[0]);
    EXPECT_EQ(v.segment_of(0x1ff0, 0x11), nullptr);
}

// One field of a structure the loader reads, set to a random value, a bit flipped or nudged.
class RandomChanges : public ::testing::TestWithParam<Built> {};

TEST_P(RandomChanges, RefusedOrLoadedWithoutAFault) {
    const Built &built = GetParam();
    const Layout original = read_layout(std::string(PLATFORM_BINARY_DIR) + built.file);
    const auto eh = original.get<Elf64_Ehdr>(0);
    struct Table {
        std::uint64_t at, entry, count;
    };
    const Table tables[] = {{0, sizeof(Elf64_Ehdr), 1},
                            {original.phoff, sizeof(Elf64_Phdr), eh.e_phnum},
                            {original.dynamic, sizeof(Elf64_Dyn), original.dynamic_size / sizeof(Elf64_Dyn)},
                            {original.rela, sizeof(Elf64_Rela), original.rela_size / sizeof(Elf64_Rela)},
                            {original.plt, sizeof(Elf64_Rela), original.plt_size / sizeof(Elf64_Rela)},
                            {original.dynsym, sizeof(Elf64_Sym), original.symbols}};
    // The fields of each structure as (offset, size), in table order.
    const std::vector<std::pair<unsigned, unsigned>> fields[] = {
        {{4, 1},
         {5, 1},
         {6, 1},
         {7, 1},
         {16, 2},
         {18, 2},
         {20, 4},
         {24, 8},
         {32, 8},
         {40, 8},
         {48, 4},
         {52, 2},
         {54, 2},
         {56, 2},
         {58, 2},
         {60, 2},
         {62, 2}},
        {{0, 4}, {4, 4}, {8, 8}, {16, 8}, {24, 8}, {32, 8}, {40, 8}, {48, 8}},
        {{0, 8}, {8, 8}},
        {{0, 8}, {8, 4}, {12, 4}, {16, 8}},
        {{0, 8}, {8, 4}, {12, 4}, {16, 8}},
        {{0, 4}, {4, 1}, {5, 1}, {6, 2}, {8, 8}, {16, 8}}};

    ibv_test::TempDir dir;
    std::mt19937_64 random(20261217);
    unsigned refused = 0;
    for (unsigned n = 0; n < 150; ++n) {
        Layout l = original;
        const std::size_t t = random() % std::size(tables);
        const auto &[offset, size] = fields[t][random() % fields[t].size()];
        const std::uint64_t at = tables[t].at + (random() % tables[t].count) * tables[t].entry + offset;
        std::uint64_t value = 0;
        std::memcpy(&value, l.bytes.data() + at, size);
        switch (random() % 3) {
            case 0:
                value = random();
                break;
            case 1:
                value ^= std::uint64_t{1} << (random() % (size * 8));
                break;
            default:
                value += (random() % 33) - 16;
                break;
        }
        std::memcpy(l.bytes.data() + at, &value, size);
        const std::string path = dir.path() + "/mutant" + std::to_string(n);
        write_file(path, l.bytes);
        const std::string what =
            std::string(built.name) + " change " + std::to_string(n) + " at " + hex(at) + " to " + hex(value);

        if (const std::string problem = elf_symbols::file_problem(path); !problem.empty()) {
            // Words that follow the file's name.
            EXPECT_TRUE(problem.starts_with("is ")) << what << ": " << problem;
            ++refused;
            continue;
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A fault ends the child by its signal, not through the sanitizer's report.
            for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
                std::signal(sig, SIG_DFL);
            }
            void *dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (dl != nullptr) {
                dlclose(dl);
            }
            _exit(dl != nullptr ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Status 1: the sanitizer's report on what the image's own data describes (its globals, through
        // a pointer moved inside the image), which no check of the headers can vouch for.
        EXPECT_TRUE(WIFEXITED(status)) << what << ": ended by signal " << WTERMSIG(status);
    }
    // Most fields matter: a check that refuses nothing would pass the loop above on luck alone.
    EXPECT_GT(refused, 75U);
}

INSTANTIATE_TEST_SUITE_P(Built, RandomChanges, ::testing::Values(kModule, kImage),
                         [](const ::testing::TestParamInfo<Built> &i) { return std::string(i.param.name); });

}  // namespace
