// mknod: a device node a user made, with any name, for a device number.
#include "state.h"

#include <linux/errno.h>

namespace hk {

int mknod(const std::string &path, std::uint64_t devt, unsigned mode) {
    detail::State &s = detail::state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    if (s.nodes.count(path) != 0) {
        return -EEXIST;
    }
    s.nodes[path] = detail::Node{DevNode{path, 0, 0, mode & 07777, devt}, nullptr};
    return 0;
}

}  // namespace hk
