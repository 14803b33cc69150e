/*
 * Loads three kernel modules in a fixed order into a simulated kernel, then acts as a user process
 * that sends text commands to /dev/brdagent by ioctl. Each step compares the ioctl's return value
 * with a second sign: the answer text, the CPLD model's register or the kernel log. The first
 * failed load or step ends the phase and becomes its status, while the log echo and the I/O bus
 * are still reset on the way out.
 */
#include "linux_phase.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brdagent_ioctl.h"
#include "hostkernel/harness.h"
#include "options.h"
#include "runner/failure.h"
#include "runner/host.h"
#include "runner/road.h"

namespace x86_server {
namespace {

struct Reply {
    long ret;
    std::string answer;
};

// Sends one command record through the process's memory at buf and reads the answer from the same
// place, so each call overwrites the last one's record. The caller maps buf with room for a whole
// BSP_IOC_COM_CMD_S.
Reply run_command(hk::UserProcess &proc, int fd, std::uint64_t buf, const std::vector<std::string> &words,
                  unsigned cmd = BSP_IOC_COMCMD) {
    BSP_IOC_COM_CMD_S rec{};
    rec.argNum = static_cast<int>(words.size());
    // The record starts zeroed and at most BSP_ARG_LEN - 1 characters are copied, so a longer word
    // is cut but still ends in a null.
    for (std::size_t i = 0; i < words.size() && i < BSP_ARG_NUM; ++i) {
        std::strncpy(rec.arg[i], words[i].c_str(), BSP_ARG_LEN - 1);
    }
    proc.poke(buf, &rec, sizeof(rec));
    long ret = proc.ioctl(fd, cmd, buf);
    proc.peek(buf, &rec, sizeof(rec));
    // strnlen bounds the answer by the field, in case it fills data with no null at the end.
    return {ret, std::string(rec.data, strnlen(rec.data, sizeof(rec.data)))};
}

// Searches the whole log, not just the lines added since the last command.
bool log_has(const std::string &text) {
    for (const hk::LogLine &l : hk::log_lines()) {
        if (l.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

constexpr runner::Road kRoad{.runner = kX86Server, .name = "brdagent"};

runner::Status run_brdagent_road(x86_board::Cpld &cpld) {
    hk::UserProcess tool(0, 0, "bsptool");
    int fd = tool.open("/dev/brdagent", O_RDWR);
    if (runner::Status failed = kRoad.step("open /dev/brdagent", fd >= 0, "fd " + std::to_string(fd));
        !failed.ok()) {
        return failed;
    }
    std::uint64_t buf = tool.map(sizeof(BSP_IOC_COM_CMD_S));
    Reply w = run_command(tool, fd, buf, {"writecpldreg", "0x10", "0x1ff"});
    char detail[160];
    std::snprintf(detail, sizeof(detail), "ret %ld, \"%s\", cpld 0x10 = 0x%02x", w.ret, w.answer.c_str(),
                  cpld.reg(0x10));
    // The answer repeats the value as sent, 0x1ff, while the register keeps only its low eight
    // bits, 0xFF; the read that follows must therefore report 0xff.
    if (runner::Status failed = kRoad.step(
            "writecpldreg 0x10 0x1ff",
            w.ret == 0 && w.answer == "cpldreg addr 0x10 value 0x1ff" && cpld.reg(0x10) == 0xFF, detail);
        !failed.ok()) {
        return failed;
    }
    Reply r = run_command(tool, fd, buf, {"readcpldreg", "0x10"});
    std::snprintf(detail, sizeof(detail), "ret %ld, \"%s\"", r.ret, r.answer.c_str());
    if (runner::Status failed =
            kRoad.step("readcpldreg 0x10", r.ret == 0 && r.answer == "cpldreg addr 0x10 value 0xff", detail);
        !failed.ok()) {
        return failed;
    }
    // The record is one that just succeeded, so only the ioctl number, 171 or 0xab, can be the
    // reason for the refusal. The log line must name that number as well.
    Reply bad = run_command(tool, fd, buf, {"readcpldreg", "0x10"},
                            _IOWR(BSP_IOCTL_MAGIC, BSP_IOCTL_BUTT, BSP_IOC_COM_CMD_S));
    bool logged = log_has("][8000540004060003][USRBSP_WARN][Invalid cmd nr 0xab][BSP][BSP_IOCTL_Distribut,");
    return kRoad.step("ioctl number 171", bad.ret == -1 && logged, "ret " + std::to_string(bad.ret));
}

}  // namespace

runner::Status run_linux_phase(hwbus::Bus &mmio, hwbus::Bus &io, x86_board::Cpld &cpld,
                               const std::string &module_dir) {
    runner::Status status;
    hk::set_io_bus(&io);
    // The kernel log as it is written, unload lines included, as arm-server shows it.
    std::fflush(stdout);
    hk::set_log_echo(stdout);
    {
        // The kernel lives only in this block: its destructor runs while the echo and the I/O bus
        // are still set, so the unload lines are shown. Status is declared outside so that it
        // outlives the kernel.
        hk::Kernel kernel(mmio, module_dir);
        const char *const order[] = {"ksafemem", "bsp_knl", "brdagent"};
        for (const char *name : order) {
            // The load names a file it refuses: its one open is the load's.
            std::string refused;
            int ret = kernel.insmod(name, {}, &refused);
            // A refused file is reported with its own text, since ret alone would not name it.
            if (!refused.empty()) {
                std::printf("x86-server: insmod %s : %s\n", name, refused.c_str());
                status = runner::fail(kX86Server, std::string("insmod ") + name);
                break;
            }
            // A failed load returns a negative errno, so the sign is turned for strerror: -2
            // prints the text of ENOENT.
            std::printf("x86-server: insmod %s : %s (%d)\n", name, ret == 0 ? "ok" : std::strerror(-ret),
                        ret);
            if (ret != 0) {
                status = runner::fail(kX86Server, std::string("insmod ") + name);
                break;
            }
        }
        if (status.ok()) {
            status = run_brdagent_road(cpld);
        }
        std::fflush(stdout);
    }
    hk::set_log_echo(nullptr);
    hk::set_io_bus(nullptr);
    std::fflush(stdout);
    return status;
}

}  // namespace x86_server
