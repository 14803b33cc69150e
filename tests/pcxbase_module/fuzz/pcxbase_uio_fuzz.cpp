// Runs arbitrary sequences of UIO calls on pcxbase's /dev/uio0 as a root process: open, close,
// mmap of any map index and length, loads and stores of every width through the mappings, event
// reads and interrupt-control writes, and module reloads while mappings stay.
// Input: a list of 4-byte operations {op, a, b, c}.
#include <fcntl.h>

#include <cstdint>
#include <vector>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

namespace {

// Entries stay in the list after a close or a module reload, so later loads and stores also go
// through mappings made before either.
struct Mapping {
    std::uint64_t addr;
    std::uint64_t len;
};

struct Machine {
    sim::ArmSoc soc{sim::ChipVersion::Cs, 2};
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};

    Machine() {
        if (kernel.insmod("ksafemem") != 0 || kernel.insmod("serlane_fake") != 0 ||
            kernel.insmod("pcxbase", "env_chips=2") != 0) {
            __builtin_trap();
        }
    }
};

// One machine serves every input, so device registers and the loaded module carry over from one
// input to the next.
Machine *g_machine;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_machine = new Machine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const hk::AllocationMark before;  // the input leaves the kernel's allocations as it found them
    hk::Kernel &k = g_machine->kernel;
    std::vector<Mapping> maps;
    {
        // The inner block ends the process before the module is checked and the allocations are
        // compared with the mark.
        hk::UserProcess proc(0, 0, "uio_user");
        std::uint64_t buf = proc.map(8);
        int fd = -1;
        for (std::size_t i = 0; i + 4 <= size; i += 4) {
            std::uint8_t op = data[i] % 8;
            std::uint8_t a = data[i + 1];
            // Little-endian: bytes 0x34 0x12 give 0x1234.
            std::uint16_t b = static_cast<std::uint16_t>(data[i + 2] | data[i + 3] << 8);
            switch (op) {
                case 0:
                    if (fd < 0) {
                        fd = proc.open("/dev/uio0", O_RDWR | O_NONBLOCK);
                    }
                    break;
                case 1:
                    if (fd >= 0) {
                        proc.close(fd);
                        fd = -1;
                    }
                    break;
                case 2:
                    if (fd >= 0) {
                        // From 0x100 bytes to 16 MiB in steps of 0x100, so many lengths are not
                        // whole pages. UIO takes the map index from the page offset, here 0 to 7.
                        std::uint64_t len = (static_cast<std::uint64_t>(b) + 1) * 0x100;
                        std::int64_t addr = proc.mmap(fd, len, static_cast<std::uint64_t>(a % 8) * 4096);
                        if (addr > 0) {
                            // The length is kept in whole pages: b = 16 asks for 0x1100 bytes and
                            // records 0x2000.
                            maps.push_back({static_cast<std::uint64_t>(addr), (len + 4095) & ~4095ULL});
                        }
                    }
                    break;
                case 3:
                case 4:
                    if (!maps.empty()) {
                        const Mapping &m = maps[a % maps.size()];
                        // The top two bits of a give a width of 1, 2, 4 or 8 bytes; the whole of a
                        // also picks the mapping.
                        unsigned width = 1u << (a >> 6);
                        // The remainder keeps the access inside the mapping: b = 0x201 gives
                        // 0x1008, which is offset 8 in a one-page mapping.
                        std::uint64_t off = (static_cast<std::uint64_t>(b) * 8) % m.len &
                                            ~static_cast<std::uint64_t>(width - 1);
                        if (op == 3) {
                            (void)proc.load(m.addr + off, width);
                        } else {
                            // Repeats a in each byte: 0x12 stores 0x1212121212121212, cut to the
                            // width.
                            proc.store(m.addr + off, width, 0x0101010101010101ULL * a);
                        }
                    }
                    break;
                case 5:
                    // UIO takes transfers of exactly 4 bytes, so the lengths 0 to 7 reach both the
                    // accepted size and refused ones.
                    if (fd >= 0) {
                        (void)proc.read(fd, buf, a % 8);
                    }
                    break;
                case 6:
                    if (fd >= 0) {
                        (void)proc.write(fd, buf, a % 8);
                    }
                    break;
                case 7:
                    // Reloads only with no descriptor open, though mappings may remain. Failures
                    // are left to the check after the loop.
                    if (fd < 0 && k.loaded("pcxbase")) {
                        (void)k.rmmod("pcxbase");
                        (void)k.insmod("pcxbase", "env_chips=2");
                    }
                    break;
            }
        }
    }
    // The next input needs the module, so one left unloaded by op 7 is loaded again here.
    if (!k.loaded("pcxbase") && k.insmod("pcxbase", "env_chips=2") != 0) {
        __builtin_trap();
    }
    hk::clear_log();
    before.check("this input");
    g_machine->soc.clear_logs();
    return 0;
}
