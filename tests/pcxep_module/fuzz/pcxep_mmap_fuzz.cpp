// Maps pcxep's windows with arbitrary page offsets and lengths and checks that whatever maps stays
// inside its window: a load at the mapping's first and last byte reaches the bus within
// [phyAddr, phyAddr + len).
// Input: a list of 10-byte requests {window, length in pages (u8), page offset (u64)}.
#include <fcntl.h>

#include <cstdint>
#include <cstring>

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
    {"/dev/pcxep_dma", 0x14820C000, 0x4000},           {"/dev/pcxep_ap_int", 0x148210000, 0x3000},
    {"/dev/pcxep_core_global", 0x148280000, 0x180000}, {"/dev/pcxep_virtio", 0x148A00000, 0x200000},
    {"/dev/pcxep_virtio_ecam", 0xD7B10000, 0x1000},    {"/dev/pcxep_nvme", 0x148800000, 0x210000},
    {"/dev/pcxep_qvi", 0x148200000, 0x200000},         {"/dev/pcxep_nvme_ecam", 0xD7B08000, 0x1000},
};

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_machine = new Machine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const hk::AllocationMark before;  // the input leaves the kernel's allocations as it found them
    hk::UserProcess proc(0, 0, "ep_user");
    for (std::size_t i = 0; i + 10 <= size; i += 10) {
        const Window &w = kWindows[data[i] % 8];
        std::size_t len = (static_cast<std::size_t>(data[i + 1]) + 1) * 4096;
        std::uint64_t pgoff = 0;
        std::memcpy(&pgoff, data + i + 2, 8);
        pgoff &= 0x000FFFFFFFFFFFFFull;  // byte offsets fit in 64 bits
        int fd = proc.open(w.node, O_RDWR);
        std::int64_t a = proc.mmap(fd, len, pgoff << 12);
        proc.close(fd);
        if (a <= 0) {
            continue;
        }
        for (std::uint64_t off : {std::uint64_t{0}, len - 1}) {
            (void)proc.load(static_cast<std::uint64_t>(a) + off, 1);
            if (g_machine->last < w.phys || g_machine->last >= w.phys + w.len) {
                __builtin_trap();
            }
        }
        proc.munmap(static_cast<std::uint64_t>(a));
    }
    hk::clear_log();
    g_machine->soc.bus().clear_errors();  // byte loads some register blocks refuse would pile up
    before.check("this input");
    g_machine->soc.clear_logs();
    return 0;
}
