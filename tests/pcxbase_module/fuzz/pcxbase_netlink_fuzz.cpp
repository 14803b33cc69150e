// Feeds arbitrary datagrams to pcxbase's netlink unit 29 from a root process or from an ordinary
// user, on a machine with pcxbase loaded (two chips).
// Input: byte 0 bit 0 picks the sender (1 root, 0 user), bit 1 drops the root's CAP_NET_ADMIN;
// the rest is the datagram.
#include <cstdint>
#include <vector>

#include <linux/capability.h>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

namespace {

struct Machine {
    sim::ArmSoc soc{sim::ChipVersion::Cs, 2};
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    hk::UserProcess root{0, 0, "pcie_mgr"};
    hk::UserProcess user{1000, 1000, "user"};
    int root_fd = -1;
    int user_fd = -1;

    Machine() {
        if (kernel.insmod("ksafemem") != 0 || kernel.insmod("serlane_fake") != 0 ||
            kernel.insmod("pcxbase", "env_chips=2") != 0) {
            __builtin_trap();
        }
        root_fd = root.netlink_socket(29);
        user_fd = user.netlink_socket(29);
    }
};

Machine *g_machine;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_machine = new Machine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const hk::AllocationMark before;  // the input leaves the kernel's allocations as it found them
    if (size < 1) {
        return 0;
    }
    std::vector<std::uint8_t> datagram(data + 1, data + size);
    bool as_root = (data[0] & 1) != 0;
    g_machine->root.set_capability(CAP_NET_ADMIN, (data[0] & 2) == 0);
    long n = as_root ? g_machine->root.netlink_send(g_machine->root_fd, datagram)
                     : g_machine->user.netlink_send(g_machine->user_fd, datagram);
    if (n != static_cast<long>(datagram.size())) {
        __builtin_trap();
    }
    hk::clear_log();
    before.check("this input");
    return 0;
}
