/*
 * Loads two modules into a short-lived kernel on the given bus, then sends one power command per
 * PCIe macro through the serdes tool's client. The string why carries the first failure through
 * the stages: while it is empty the next stage runs, and once it is set the rest are skipped.
 * There is no early return before the log echo is back on, so the failure lines at the end do
 * reach stdout.
 */
#include "pcie_firmware_step.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "hostkernel/harness.h"
#include "arm_server.h"
#include "runner/failure.h"
#include "serdes_tool/tool_client.h"
#include "serdes_tool_road.h"

namespace {

constexpr unsigned kPcieMacros[] = {5, 6};
constexpr std::uint32_t kUseModePcie = 1;  // reuse mode PCIe, no spread spectrum

}  // namespace

runner::Status run_pcie_firmware_step(hwbus::Bus &bus, const std::string &module_dir) {
    // The pre-boot kernel's log is gone with it, so the step prints what failed itself, as the
    // platform kernel's loads do: "arm-server: firmware: insmod serlane chipn=1: Cannot allocate
    // memory (-12)".
    std::string why;
    hk::set_log_echo(nullptr);
    {
        // Declared first in this block and so destroyed last: the client and the user process go
        // before the kernel they run on.
        hk::Kernel kernel(bus, module_dir);
        // The order matters to the report: a failed load ends the loop, so serlane is not tried
        // when ksafemem fails.
        for (const auto &[name, params] : {std::pair{"ksafemem", ""}, std::pair{"serlane", "chipn=1"}}) {
            std::string refused;
            const int ret = kernel.insmod(name, params, &refused);
            if (!refused.empty() || ret != 0) {
                why = std::string("insmod ") + name + " " + params + ": " +
                      (refused.empty() ? std::strerror(-ret) + (" (" + std::to_string(ret) + ")") : refused);
                break;
            }
        }
        hk::UserProcess fw(0, 0, "firmware");
        tool::Client client(fw);
        // After a failed load fd is 0, which passes the test without opening anything and keeps
        // the load's message in why.
        if (const int fd = why.empty() ? client.open() : 0; fd < 0) {
            why = std::string("open /dev/serdestool_dev: ") + std::strerror(-fd) + " (" + std::to_string(fd) +
                  ")";
        }
        for (unsigned m : kPcieMacros) {
            if (!why.empty()) {
                break;
            }
            tool::Cmd c;
            c.rw = tool::kWrite;
            c.cmd_type = kSubMacro;
            c.macro_id = m;
            c.init_param = kPowerReinit;
            c.tap1_type = kUseModePcie;
            const tool::Reply r = client.call(tool::kPower, c);
            if (tool_call_failed(tool::kPower, r)) {
                char text[96];
                std::snprintf(text, sizeof(text), "macro %u power reinit: ioctl %ld, status 0x%x", m, r.ret,
                              static_cast<unsigned>(r.status));
                why = text;
            }
        }
        client.close();
    }
    // The kernel's destructor has run at the brace above, so the log is cleared after its last
    // chance to write to it.
    hk::clear_log();
    hk::set_log_echo(stdout);
    if (!why.empty()) {
        std::printf("arm-server: firmware: %s\n", why.c_str());
        std::printf("arm-server: firmware: chip 0 macros 5 and 6 in PCIe use mode: failed\n");
        return runner::fail(kArmServer, kFirmwareStep);
    }
    return {};
}
