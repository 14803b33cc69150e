// What a firmware image may import: the firmware libraries (the names of the global namespace this
// library exports; the cores and the harness live in namespace uefi_host), the memory functions
// compilers emit calls to, and the sanitizer runtime of an instrumented build. Everything else
// reaches an image through the service tables it is handed.
#include "Host/images.h"

#include <cctype>
#include <set>

#include "elf_symbols/elf_symbols.h"

namespace uefi_host {
namespace {

// Struct copies and clears compile to calls of these; the firmware's compiler-intrinsics library
// provides them.
constexpr const char *kCompilerIntrinsics[] = {"memcpy", "memset", "memmove", "memcmp"};

// The code base's OpenSSL library as the certificate drivers link it: decoding a certificate and
// reading its version, key and signature algorithm.
constexpr const char *kOpensslLib[] = {"d2i_X509",
                                       "X509_free",
                                       "X509_get_version",
                                       "X509_get_X509_PUBKEY",
                                       "X509_PUBKEY_get0_param",
                                       "X509_get0_signature",
                                       "X509_ALGOR_get0",
                                       "OBJ_length",
                                       "OBJ_get0_data"};

// A plain name (a C function, a GUID or table global) or a function of the global namespace
// (_Z<length><name>...); namespaced, special and runtime names begin otherwise.
bool GlobalNamespaceName(const std::string &name) {
    if (!name.starts_with("_")) {
        return true;
    }
    return name.size() > 2 && name[1] == 'Z' && std::isdigit(static_cast<unsigned char>(name[2])) != 0;
}

const std::set<std::string> &FirmwareLibraryNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out = elf_symbols::defined_names_of(
            reinterpret_cast<const void *>(&ForbiddenImports), GlobalNamespaceName);
        out.insert(std::begin(kCompilerIntrinsics), std::end(kCompilerIntrinsics));
        out.insert(std::begin(kOpensslLib), std::end(kOpensslLib));
        return out;
    }();
    return names;
}

}  // namespace

std::vector<std::string> ForbiddenImports(std::string_view contents) {
    std::vector<std::string> out;
    auto syms = elf_symbols::dynamic_symbols_in(contents);
    if (!syms) {
        return out;  // not an image file: loading it fails on its own
    }
    for (const auto &sym : *syms) {
        if (!sym.defined && FirmwareLibraryNames().count(sym.name) == 0 &&
            !elf_symbols::import_needs_no_provider(sym)) {
            out.push_back(sym.name);
        }
    }
    return out;
}

}  // namespace uefi_host
