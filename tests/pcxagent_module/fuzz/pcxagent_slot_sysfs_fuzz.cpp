// Writes arbitrary texts to the files of a slot object (/sys/bus/pci/slots/5: power, attention,
// physicalslot, address) and reads them back, with the slot-event operations between: 0x21 only
// while an event is known to be queued (nothing would wake it otherwise) and 0x22 at any time.
// The root port is taken under management and given its slot afresh for each input.
// Input: a list of steps {op, length, then that many text bytes}.
#include <fcntl.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "hostkernel/harness.h"
#include "pcxagent_fuzz_machine.h"

namespace {

const char *const kFiles[] = {"power", "attention", "physicalslot", "address"};

PcxagentFuzzMachine *g_machine;

struct SlotInt {
    std::uint32_t intType, bdf;
    std::uint8_t data[128];
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_machine = new PcxagentFuzzMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const hk::AllocationMark before;  // the input leaves the kernel's allocations as it found them
    {
        hk::UserProcess proc(0, 0, "svc");
        std::uint64_t buf = proc.map(sizeof(SlotInt));
        int fd = proc.open("/dev/pcxagent", O_RDWR);
        std::uint32_t bdf = 0;
        proc.poke(buf, &bdf, sizeof(bdf));
        if (fd < 0 || proc.ioctl(fd, 0x1C, buf) != 0) {
            __builtin_trap();
        }
        const std::uint8_t name[24] = {0, 0, 0, 0, 0, 0, 0, 0, '5'};
        proc.poke(buf, name, sizeof(name));
        if (proc.ioctl(fd, 0x20, buf) != 0) {
            __builtin_trap();
        }
        int queued = 0;
        std::size_t i = 0;
        while (i + 2 <= size) {
            const std::uint8_t op = data[i];
            std::size_t len = data[i + 1];
            i += 2;
            if (len > size - i) {
                len = size - i;
            }
            std::string text(reinterpret_cast<const char *>(data + i), len);
            i += len;
            const std::string file = std::string("/sys/bus/pci/slots/5/") + kFiles[op % 4];
            SlotInt rec{};
            switch ((op >> 2) % 4) {
                case 0:
                case 1: {
                    long ret = proc.write_file(file, text);
                    if (ret > 0 && op % 4 < 2) {
                        ++queued;
                    }
                    break;
                }
                case 2: {
                    std::string out;
                    (void)proc.read_file(file, &out);
                    break;
                }
                default:
                    proc.poke(buf, &rec, sizeof(rec));
                    if ((op & 0x10) != 0 && queued > 0) {
                        (void)proc.ioctl(fd, 0x21, buf);
                    } else if (proc.ioctl(fd, 0x22, buf) == 0 && queued > 0) {
                        --queued;
                    }
                    break;
            }
        }
        proc.close(fd);
    }
    g_machine->reload();
    before.check("this input");
    return 0;
}
