// Drives pcxep's nodes from two processes: maps its windows with arbitrary page offsets and lengths,
// checking that whatever maps stays inside its window (a load at the mapping's first and last byte
// reaches the bus within [phyAddr, phyAddr + len)), and opens and closes the mutex node, checking
// that it opens only while no process holds it.
// Input: a list of 10-byte operations {op, length in pages - 1 (u8), page offset (u64)}. op bits 0-1:
// 0 and 1 map window ((op >> 3) & 15) % 9 (8 is the mutex node, which maps nothing), 2 opens the
// mutex node, 3 closes it; bit 2 picks the process; bit 7 keeps the mapping until the input ends.
#include <fcntl.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include <linux/errno.h>

#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "sim/arm_soc.h"
#include "sim/pci_topology.h"

namespace {

struct Window {
    const char *node;
    std::uint64_t phys;
    std::uint64_t len;
};

constexpr Window kWindows[] = {
    {"/dev/pcxep_dma", 0x14820C000, 0x4000},
    {"/dev/pcxep_ap_int", 0x148210000, 0x3000},
    {"/dev/pcxep_core_global", 0x148280000, 0x180000},
    {"/dev/pcxep_virtio", 0x148A00000, 0x200000},
    {"/dev/pcxep_virtio_ecam", 0xD7B10000, 0x1000},
    {"/dev/pcxep_nvme", 0x148800000, 0x210000},
    {"/dev/pcxep_qvi", 0x148200000, 0x200000},
    {"/dev/pcxep_nvme_ecam", 0xD7B08000, 0x1000},
    {"/dev/pcxep_mutex", 0, 0},
};
constexpr unsigned kMutex = 8;

struct Machine {
    sim::ArmSoc soc{sim::ChipVersion::Cs, 1};
    sim::PciTopology pci{soc.bus(), sim::kArmEcamBase, sim::arm_server_pci()};
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    std::uint64_t last = 0;  // the address of the last bus access seen

    Machine() {
        hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
        if (kernel.insmod("pcxep") != 0) {
            __builtin_trap();
        }
        soc.bus().add_interceptor([this](bool, std::uint64_t addr, unsigned, std::uint64_t *) {
            last = addr;
            return false;
        });
    }
};

Machine *g_machine;

// The two processes of one input and the mutex node as they hold it.
struct Users {
    std::array<std::unique_ptr<hk::UserProcess>, 2> proc{std::make_unique<hk::UserProcess>(0, 0, "ep_user"),
                                                         std::make_unique<hk::UserProcess>(0, 0, "ep_peer")};
    std::array<int, 2> mutex_fd{-1, -1};

    bool mutex_held() const { return mutex_fd[0] >= 0 || mutex_fd[1] >= 0; }

    // Opens the mutex node in process p: it must open exactly when nobody holds it.
    int open_mutex(unsigned p) {
        bool held = mutex_held();
        int fd = proc[p]->open(kWindows[kMutex].node, O_RDWR);
        if (held ? fd != -EBUSY : fd < 0) {
            __builtin_trap();
        }
        return fd;
    }

    void map(unsigned p, const Window &w, std::size_t len, std::uint64_t pgoff, bool keep) {
        hk::UserProcess &u = *proc[p];
        bool mutex = &w == &kWindows[kMutex];
        int fd = mutex ? open_mutex(p) : u.open(w.node, O_RDWR);
        if (fd < 0) {
            return;
        }
        std::int64_t a = u.mmap(fd, len, pgoff << 12);
        u.close(fd);
        if (a <= 0) {
            return;
        }
        if (mutex) {
            __builtin_trap();  // the mutex node has no memory behind it
        }
        for (std::uint64_t off : {std::uint64_t{0}, len - 1}) {
            (void)u.load(static_cast<std::uint64_t>(a) + off, 1);
            if (g_machine->last < w.phys || g_machine->last >= w.phys + w.len) {
                __builtin_trap();
            }
        }
        if (!keep) {
            u.munmap(static_cast<std::uint64_t>(a));
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_machine = new Machine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const hk::AllocationMark before;  // the input leaves the kernel's allocations as it found them
    {
        Users users;
        for (std::size_t i = 0; i + 10 <= size; i += 10) {
            unsigned op = data[i];
            unsigned p = (op >> 2) & 1;
            switch (op & 3) {
                case 2:
                    if (users.mutex_fd[p] < 0) {
                        users.mutex_fd[p] = users.open_mutex(p);
                    } else {
                        (void)users.open_mutex(p);  // a second open while held is refused
                    }
                    break;
                case 3:
                    if (users.mutex_fd[p] >= 0) {
                        users.proc[p]->close(users.mutex_fd[p]);
                        users.mutex_fd[p] = -1;
                    }
                    break;
                default: {
                    std::size_t len = (static_cast<std::size_t>(data[i + 1]) + 1) * 4096;
                    std::uint64_t pgoff = 0;
                    std::memcpy(&pgoff, data + i + 2, 8);
                    pgoff &= 0x000FFFFFFFFFFFFFull;  // byte offsets fit in 64 bits
                    users.map(p, kWindows[((op >> 3) & 15) % 9], len, pgoff, (op & 0x80) != 0);
                    break;
                }
            }
        }
        // The processes exit here with what they hold: their mappings and a mutex handle go with them.
    }
    hk::clear_log();
    g_machine->soc.bus().clear_errors();  // byte loads some register blocks refuse would pile up
    before.check("this input");
    g_machine->soc.clear_logs();
    return 0;
}
