// libFuzzer target: the check a kernel module or firmware image file passes before a loader maps it,
// and the dynamic symbol table the loader then reads its imports from. The input is the file. A file
// the check takes is a 64-bit ELF shared object whose program headers and loadable segments all lie
// inside it.
#include <elf_symbols/elf_symbols.h>

#include <elf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_scratch.h"

namespace {

// Whether size bytes at offset lie inside a file of file_size bytes, without overflowing.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t file_size) {
    return offset <= file_size && size <= file_size - offset;
}

bool SegmentsInside(const std::string &file) {
    Elf64_Ehdr eh;
    if (file.size() < sizeof(eh)) {
        return false;
    }
    std::memcpy(&eh, file.data(), sizeof(eh));
    if (!Inside(eh.e_phoff, std::uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr), file.size())) {
        return false;
    }
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        std::memcpy(&ph, file.data() + eh.e_phoff + i * sizeof(ph), sizeof(ph));
        if (ph.p_type == PT_LOAD && !Inside(ph.p_offset, ph.p_filesz, file.size())) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string path = (roads_fuzz::Scratch() / "module.ko").string();
    roads_fuzz::WriteFile(path, data, size);
    std::string contents;
    const std::string problem = elf_symbols::read_shared_object(path, contents);
    if (!problem.empty()) {
        return 0;
    }
    if (contents.size() != size || std::memcmp(contents.data(), data, size) != 0 ||
        !SegmentsInside(contents)) {
        std::abort();
    }
    if (const auto symbols = elf_symbols::dynamic_symbols_in(contents)) {
        for (const elf_symbols::Symbol &symbol : *symbols) {
            (void)elf_symbols::import_needs_no_provider(symbol);
        }
    }
    return 0;
}
