#include "pcie_firmware_step.h"

#include <cstdio>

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
    bool ok = true;
    hk::set_log_echo(nullptr);
    {
        hk::Kernel kernel(bus, module_dir);
        ok = kernel.insmod("ksafemem") == 0 && kernel.insmod("serlane", "chipn=1") == 0;
        hk::UserProcess fw(0, 0, "firmware");
        tool::Client client(fw);
        ok = ok && client.open() >= 0;
        for (unsigned m : kPcieMacros) {
            if (!ok) {
                break;
            }
            tool::Cmd c;
            c.rw = tool::kWrite;
            c.cmd_type = kSubMacro;
            c.macro_id = m;
            c.init_param = kPowerReinit;
            c.tap1_type = kUseModePcie;
            ok = !tool_call_failed(tool::kPower, client.call(tool::kPower, c));
        }
        client.close();
    }
    hk::clear_log();
    hk::set_log_echo(stdout);
    if (!ok) {
        std::printf("arm-server: firmware: chip 0 macros 5 and 6 in PCIe use mode: failed\n");
        return runner::fail(kArmServer, kFirmwareStep);
    }
    return {};
}
