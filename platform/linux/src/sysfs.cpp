// The sysfs tree: files with a mode and show/store handlers, read and written by user processes.
#include "state.h"

#include <linux/errno.h>

namespace hk::detail {

// Keeps sysfs files in one map keyed by absolute path, under the state's mutex. Directories are
// not stored here: they follow from the paths, so a directory exists for these functions only
// while some file lies below it.
int sysfs_add(const std::string &path, SysfsFile f) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    if (s.sysfs.count(path) != 0) {
        return -EEXIST;
    }
    s.sysfs[path] = std::move(f);
    return 0;
}

void sysfs_remove(const std::string &path) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    s.sysfs.erase(path);
}

void sysfs_remove_dir(const std::string &dir) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    std::string prefix = dir + "/";
    // The map is sorted, so paths with the prefix are adjacent and the loop stops at the first
    // other one. The trailing slash matters: removing "/sys/a" takes "/sys/a/x" but leaves
    // "/sys/ab/x".
    for (auto it = s.sysfs.lower_bound(prefix);
         it != s.sysfs.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
        it = s.sysfs.erase(it);
    }
}

bool sysfs_dir_exists(const std::string &dir) {
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    std::string prefix = dir + "/";
    auto it = s.sysfs.lower_bound(prefix);
    return it != s.sysfs.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace hk::detail
