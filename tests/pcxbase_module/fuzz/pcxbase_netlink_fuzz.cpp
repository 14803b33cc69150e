// Drives pcxbase's netlink unit 29 both ways on a machine with pcxbase loaded (two chips): a root
// process and an ordinary user send arbitrary datagrams, bind their sockets to arbitrary port ids
// and write the port id word of the shared memory (as the manager does to say where the driver's
// messages go); the driver sends text (as a module using send_usrmsg does) and the message reaches
// the socket bound to the registered port id and no other.
// Input: a list of operations, each an op byte and its bytes. op bits 0-1:
//   0 send: byte n, then n bytes (as many as are left) sent as one datagram; bit 2 picks the sender
//     (1 root, 0 user), bit 3 drops the root's CAP_NET_ADMIN
//   1 bind: bit 2 picks the socket; 4 bytes of port id (0 has the kernel pick one)
//   2 register: 4 bytes written to the port id word; bit 4 writes the port id of the socket bit 2 picks
//   3 driver send: byte n, then n bytes (as many as are left) sent by send_usrmsg
#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <linux/capability.h>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

namespace {

constexpr std::uint64_t kSharedMemoryMap = 4;  // /dev/uio0's map of the shared memory
constexpr std::size_t kNetlinkHeader = 16;

struct Machine {
    sim::ArmSoc soc{sim::ChipVersion::Cs, 2};
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    int (*send_usrmsg)(char *, std::uint32_t) = nullptr;

    Machine() {
        if (kernel.insmod("ksafemem") != 0 || kernel.insmod("serlane_fake") != 0 ||
            kernel.insmod("pcxbase", "env_chips=2") != 0) {
            __builtin_trap();
        }
        send_usrmsg = reinterpret_cast<int (*)(char *, std::uint32_t)>(kernel.symbol("send_usrmsg"));
        if (send_usrmsg == nullptr) {
            __builtin_trap();
        }
    }
};

Machine *g_machine;

// The processes of one input: index 0 the ordinary user, 1 root (the manager, which maps the
// shared memory).
struct Users {
    std::array<hk::UserProcess, 2> proc{hk::UserProcess{1000, 1000, "user"},
                                        hk::UserProcess{0, 0, "pcie_mgr"}};
    std::array<int, 2> sock{proc[0].netlink_socket(29), proc[1].netlink_socket(29)};
    std::uint64_t word = 0;   // the port id word in root's map of the shared memory
    std::uint64_t found = 0;  // what it held when the input began

    Users() {
        int uio = proc[1].open("/dev/uio0", O_RDWR);
        std::int64_t a = proc[1].mmap(uio, 4096, kSharedMemoryMap * 4096);
        proc[1].close(uio);
        if (sock[0] < 0 || sock[1] < 0 || a <= 0) {
            __builtin_trap();
        }
        word = static_cast<std::uint64_t>(a);
        found = proc[1].load(word, 4);
    }

    // The next input finds the port id word as this one did.
    ~Users() { proc[1].store(word, 4, found); }

    // The driver sends text: the send succeeds when a socket is bound to the registered port id
    // (text of no bytes is refused), and afterwards exactly that socket holds the message.
    void driver_send(std::vector<std::uint8_t> text) {
        auto registered = static_cast<std::uint32_t>(proc[1].load(word, 4));
        int target = -1;
        for (int s = 0; s < 2; ++s) {
            if (registered != 0 && proc[s].netlink_portid(sock[s]) == registered) {
                target = s;
            }
        }
        int ret = g_machine->send_usrmsg(reinterpret_cast<char *>(text.data()),
                                         static_cast<std::uint32_t>(text.size()));
        if (!text.empty() && (ret == 0) != (target >= 0)) {
            __builtin_trap();
        }
        for (int s = 0; s < 2; ++s) {
            std::optional<std::vector<std::uint8_t>> got = proc[s].netlink_recv(sock[s]);
            if (got.has_value() != (ret == 0 && s == target)) {
                __builtin_trap();
            }
            if (got && (got->size() < kNetlinkHeader + text.size() ||
                        !std::equal(text.begin(), text.end(), got->begin() + kNetlinkHeader))) {
                __builtin_trap();
            }
        }
    }
};

// The next n bytes of the input, n its next byte (cut to what is left).
std::vector<std::uint8_t> take_counted(const std::uint8_t *data, std::size_t size, std::size_t &i) {
    std::size_t n = i < size ? data[i++] : 0;
    n = std::min(n, size - i);
    std::vector<std::uint8_t> bytes(data + i, data + i + n);
    i += n;
    return bytes;
}

std::uint32_t take_word(const std::uint8_t *data, std::size_t size, std::size_t &i) {
    std::uint32_t v = 0;
    std::size_t n = std::min<std::size_t>(4, size - i);
    std::memcpy(&v, data + i, n);
    i += n;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_machine = new Machine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const hk::AllocationMark before;  // the input leaves the kernel's allocations as it found them
    {
        Users users;
        std::size_t i = 0;
        while (i < size) {
            unsigned op = data[i++];
            unsigned s = (op >> 2) & 1;
            switch (op & 3) {
                case 0: {
                    std::vector<std::uint8_t> datagram = take_counted(data, size, i);
                    users.proc[1].set_capability(CAP_NET_ADMIN, (op & 8) == 0);
                    if (users.proc[s].netlink_send(users.sock[s], datagram) !=
                        static_cast<long>(datagram.size())) {
                        __builtin_trap();
                    }
                    break;
                }
                case 1:
                    (void)users.proc[s].netlink_bind(users.sock[s], take_word(data, size, i));
                    break;
                case 2: {
                    std::uint32_t id = take_word(data, size, i);
                    if ((op & 0x10) != 0) {
                        id = users.proc[s].netlink_portid(users.sock[s]);
                    }
                    users.proc[1].store(users.word, 4, id);
                    break;
                }
                default:
                    users.driver_send(take_counted(data, size, i));
                    break;
            }
        }
    }
    hk::clear_log();
    before.check("this input");
    return 0;
}
