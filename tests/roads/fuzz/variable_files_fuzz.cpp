// libFuzzer target: one variable file of the x86-server's state directory. The input is a name
// length byte, the file name's stem ("<GUID>-<escaped name>"), then the file's bytes. A file the
// loader takes must come back the same after a save and a second load.
#include "variable_files.h"

#include <uefi_host/platform.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path &Scratch() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "variable-fuzz-XXXXXX").string();
        return fs::path(mkdtemp(tmpl.data()) != nullptr ? tmpl : "/tmp/variable-fuzz");
    }();
    return dir;
}

bool Same(const std::vector<uefi_host::VariableRecord> &a, const std::vector<uefi_host::VariableRecord> &b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto &x : a) {
        bool found = false;
        for (const auto &y : b) {
            found = found || (x.name == y.name && uefi_host::guid_equal(x.guid, y.guid) &&
                              x.attributes == y.attributes && x.data == y.data);
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1 || data[0] > size - 1) {
        return 0;
    }
    std::string stem(reinterpret_cast<const char *>(data + 1), data[0]);
    for (char &c : stem) {
        if (c == '/' || c == '\0') {
            c = '_';  // not a file name the directory can hold
        }
    }
    if (stem.empty() || stem == "." || stem == "..") {
        return 0;
    }
    const fs::path in = Scratch() / "in";
    const fs::path out = Scratch() / "out";
    std::error_code ec;
    fs::remove_all(in, ec);
    fs::remove_all(out, ec);
    fs::create_directories(in, ec);
    {
        std::ofstream file(in / (stem + ".var"), std::ios::binary);
        if (!file) {
            return 0;
        }
        file.write(reinterpret_cast<const char *>(data + 1 + data[0]),
                   static_cast<std::streamsize>(size - 1 - data[0]));
    }
    uefi_host::Platform platform;
    if (!x86_server::load_variables(in.string(), platform).ok()) {
        return 0;
    }
    auto loaded = platform.variables().records();
    for (auto &v : loaded) {
        v.attributes |= EFI_VARIABLE_NON_VOLATILE;  // only these are saved
        platform.variables().put(v.name, v.guid, v.attributes, v.data);
    }
    if (!x86_server::save_variables(out.string(), platform).ok()) {
        std::abort();
    }
    auto before = platform.variables().records();
    if (!x86_server::load_variables(out.string(), platform).ok() ||
        !Same(before, platform.variables().records())) {
        std::abort();
    }
    return 0;
}
