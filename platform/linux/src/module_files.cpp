// Module files as a load reads them, kept for the process once asked: a run's later kernel loads
// what its earlier one read, without opening the install again.
#include <map>
#include <mutex>
#include <string>

#include <elf_symbols/elf_symbols.h>

#include "hostkernel/harness.h"
#include "state.h"

namespace hk::detail {
namespace {

struct KeptFiles {
    std::mutex mutex;
    bool keep = false;
    std::map<std::string, std::string> contents;  // file -> what its one read gave
};

KeptFiles &kept_files() {
    static auto *k = new KeptFiles;
    return *k;
}

}  // namespace

std::string read_module_file(const std::string &file, std::string &contents) {
    KeptFiles &k = kept_files();
    std::lock_guard<std::mutex> g(k.mutex);
    if (auto it = k.contents.find(file); it != k.contents.end()) {
        contents = it->second;
        return {};
    }
    std::string problem = elf_symbols::read_shared_object(file, contents);
    if (problem.empty() && k.keep) {
        k.contents.emplace(file, contents);
    }
    return problem;
}

}  // namespace hk::detail

namespace hk {

void keep_module_files() {
    detail::KeptFiles &k = detail::kept_files();
    std::lock_guard<std::mutex> g(k.mutex);
    k.keep = true;
}

}  // namespace hk
