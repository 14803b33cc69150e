// Runs arbitrary sequences of writes and reads on pcxagent's sysfs files as a root process: the
// control-board and io-expand alarm files (made by 0x1C and 0x1D at the start of each input) and
// the chiperrinfo and commonapi queues, with operation 0x1D again in between. Checks what a
// store answers and what a read gives back. The module is reloaded after each input.
// Input: a list of steps {op, length low, length high, then length data bytes}.
#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "pcxagent_fuzz_machine.h"

namespace {

const char *const kAlarms[] = {"/sys/ctrlboard/ctrl_board_alarm.ini",
                               "/sys/ctrlboard/ctrl_board_alarm_md5.ini",
                               "/sys/bus/pci/devices/0000:00:00.0/io_expand_alarm.ini",
                               "/sys/bus/pci/devices/0000:00:00.0/io_expand_alarm_md5.ini"};
const char *const kQueues[] = {"/sys/module/pcxagent/errhandle/chiperrinfo",
                               "/sys/module/pcxagent/externhandle/commonapi"};

PcxagentFuzzMachine *g_machine;

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

long sys_file(hk::UserProcess &proc, int fd, std::uint64_t buf, std::uint32_t bdf, std::uint32_t type) {
    std::uint32_t rec[2] = {bdf, type};
    proc.poke(buf, rec, sizeof(rec));
    return proc.ioctl(fd, 0x1D, buf);
}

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
        check(fd >= 0);
        std::uint32_t root = 0;
        proc.poke(buf, &root, sizeof(root));
        check(proc.ioctl(fd, 0x1C, buf) == 0);
        check(sys_file(proc, fd, buf, 0, 1) == 0);
        check(sys_file(proc, fd, buf, 0, 2) == 0);
        std::string last[4];  // each alarm file's text as its last accepted store left it
        std::size_t i = 0;
        while (i + 3 <= size) {
            const std::uint8_t op = data[i];
            std::size_t len =
                (static_cast<std::size_t>(data[i + 1]) | static_cast<std::size_t>(data[i + 2]) << 8) % 1200;
            i += 3;
            len = len < size - i ? len : size - i;
            std::string text(reinterpret_cast<const char *>(data + i), len);
            i += len;
            std::string out;
            switch (op % 5) {
                case 0: {
                    unsigned f = (op >> 3) % 4;
                    long n = proc.write_file(kAlarms[f], text);
                    check(n == static_cast<long>(len) || (n == -EINVAL && len > 1023));
                    if (n > 0) {
                        last[f] = std::string(text.c_str());
                    }
                    break;
                }
                case 1: {
                    unsigned f = (op >> 3) % 4;
                    long n = proc.read_file(kAlarms[f], &out);
                    check(n >= 0 && n <= 1023 && out == last[f]);
                    break;
                }
                case 2: {
                    long n = proc.write_file(kQueues[(op >> 3) & 1], text);
                    // A record over 128 bytes is refused; a shorter one only by a full queue.
                    check(len > 128 ? n == -EINVAL : (n == static_cast<long>(len) || n == -EINVAL));
                    break;
                }
                case 3: {
                    long n = proc.read_file(kQueues[(op >> 3) & 1], &out);
                    check(n >= 0 && n % 129 == 0 && n <= 1290);
                    for (long r = 128; r < n; r += 129) {
                        check(out[static_cast<std::size_t>(r)] == '\0');
                    }
                    break;
                }
                default: {
                    // Again, on the managed function, an unmanaged one or with another type: the first
                    // files and their texts stay.
                    std::uint32_t bdf = len > 0 ? static_cast<std::uint8_t>(text[0]) : 0;
                    (void)sys_file(proc, fd, buf, bdf, (op >> 3) % 4);
                    break;
                }
            }
        }
        proc.close(fd);
    }
    g_machine->reload();
    before.check("this input");
    return 0;
}
