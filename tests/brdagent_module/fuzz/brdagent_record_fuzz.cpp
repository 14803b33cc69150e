// Sends arbitrary 4300-byte command records to /dev/brdagent (the input, zero-padded or cut) and
// checks the record contract: a refused command leaves the caller's record as it was sent, and an
// accepted one changes nothing but the answer field.
// Input: the record.
#include <fcntl.h>

#include <asm/ioctl.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "brdagent_ioctl.h"
#include "hostkernel/harness.h"
#include "x86_board/cpld.h"

namespace {

constexpr std::size_t kRecord = sizeof(BSP_IOC_COM_CMD_S);
constexpr std::size_t kAnswer = offsetof(BSP_IOC_COM_CMD_S, data);

struct Machine {
    hwbus::Bus mmio{"mmio"};
    hwbus::Bus io{"io"};
    x86_board::Cpld cpld;
    hk::Kernel kernel{mmio, PLATFORM_MODULE_DIR};

    Machine() {
        io.map(x86_board::Cpld::kDataPort, 3, &cpld, "cpld");
        hk::set_io_bus(&io);
        if (kernel.insmod("ksafemem") != 0 || kernel.insmod("bsp_knl") != 0 ||
            kernel.insmod("brdagent") != 0) {
            __builtin_trap();
        }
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
    std::vector<std::uint8_t> rec(kRecord, 0);
    std::memcpy(rec.data(), data, size < kRecord ? size : kRecord);
    hk::UserProcess proc(0, 0, "bsptool");
    std::uint64_t buf = proc.map(kRecord);
    int fd = proc.open("/dev/brdagent", O_RDWR);
    proc.poke(buf, rec.data(), kRecord);
    long ret = proc.ioctl(fd, BSP_IOC_COMCMD, buf);
    std::vector<std::uint8_t> back = proc.peek(buf, kRecord);
    if (ret == 0) {
        // Words (all before the answer) come back as sent; the answer is terminated within its field.
        if (std::memcmp(back.data(), rec.data(), kAnswer) != 0 ||
            std::memchr(back.data() + kAnswer, 0, BSP_DATA_LEN) == nullptr) {
            __builtin_trap();
        }
    } else if (ret != -1 || back != rec) {
        __builtin_trap();
    }
    proc.close(fd);
    hk::clear_log();
    before.check("this input");
    g_machine->cpld.clear_log();
    return 0;
}
