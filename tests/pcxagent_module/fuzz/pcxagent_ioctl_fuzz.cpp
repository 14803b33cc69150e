// Runs arbitrary sequences of calls on /dev/pcxagent as a root process: ioctl operations of the
// table (and numbers outside it) with arbitrary records, configuration read and write records,
// mmap of any pool, block and length with loads and stores through what maps. The waiting
// operations (0x21, 0x31) are left out: nothing would wake them. The module is reloaded after
// each input so the shared-memory blocks of one input do not pile up.
// Input: a list of operations {op, then 24 record bytes}.
#include <fcntl.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pcxagent_fuzz_machine.h"

namespace {

constexpr std::size_t kStep = 25;
constexpr unsigned kOps[] = {0x10, 0x11, 0x13, 0x14, 0x18, 0x19, 0x1A, 0x1B, 0x1C,
                             0x1D, 0x1E, 0x20, 0x22, 0x26, 0x32, 0x33, 0x12, 0xC0045033};

PcxagentFuzzMachine *g_machine;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_machine = new PcxagentFuzzMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const hk::AllocationMark before;  // the input leaves the kernel's allocations as it found them
    {
        hk::UserProcess proc(0, 0, "svc");
        std::uint64_t buf = proc.map(64);
        int fd = proc.open("/dev/pcxagent", O_RDWR);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> maps;
        for (std::size_t i = 0; fd >= 0 && i + kStep <= size; i += kStep) {
            const std::uint8_t op = data[i];
            const std::uint8_t *rec = data + i + 1;
            proc.poke(buf, rec, 24);
            std::uint32_t w0 = 0;
            std::memcpy(&w0, rec, 4);
            switch (op % 6) {
                case 0:
                case 1:
                    (void)proc.ioctl(fd, kOps[rec[23] % (sizeof(kOps) / sizeof(kOps[0]))], buf);
                    break;
                case 2: {
                    // Small blocks only, so an input cannot ask for gigabytes.
                    std::uint32_t alloc[3] = {w0 % 101, (w0 >> 8) % 1025,
                                              static_cast<std::uint32_t>(rec[4]) * 64};
                    proc.poke(buf, alloc, sizeof(alloc));
                    (void)proc.ioctl(fd, 0x1E, buf);
                    break;
                }
                case 3:
                    (void)(rec[22] & 1 ? proc.write(fd, buf, rec[21]) : proc.read(fd, buf, rec[21]));
                    break;
                case 4: {
                    std::uint64_t pgoff = 0;
                    std::memcpy(&pgoff, rec + 4, 8);
                    std::size_t len = (static_cast<std::size_t>(rec[12]) % 4 + 1) * 4096;
                    std::int64_t a = proc.mmap(fd, len, (pgoff & 0x000FFFFFFFFFFFFFull) << 12);
                    if (a > 0) {
                        maps.emplace_back(static_cast<std::uint64_t>(a), len);
                    }
                    break;
                }
                default:
                    if (!maps.empty()) {
                        const auto &[addr, len] = maps[rec[0] % maps.size()];
                        std::uint64_t off = (w0 % len) & ~7ull;
                        if (rec[5] & 1) {
                            proc.store(addr + off, 8, w0);
                        } else {
                            (void)proc.load(addr + off, 8);
                        }
                        if (rec[6] & 1) {
                            (void)proc.zap(addr, len);
                        }
                    }
                    break;
            }
        }
    }
    g_machine->reload();
    before.check("this input");
    return 0;
}
