// A kernel module's file, checked before the host kernel reads it: the loader would wait on a FIFO.
#include <sys/stat.h>

#include <string>

#include "runner/host.h"

namespace runner {

Status check_module_file(const std::string &dir, const std::string &name) {
    const std::string file = dir + "/" + name + ".ko";
    struct stat st {};
    // lstat: a symbolic link to nothing is there, and named as one; only a missing name is left to
    // the load.
    if (::lstat(file.c_str(), &st) != 0) {
        return {};  // missing: insmod's ENOENT says so, as on a target
    }
    if (Status readable = check_input_file(file); !readable.ok()) {
        return Status::failure(file + " " + readable.why());
    }
    return {};
}

}  // namespace runner
