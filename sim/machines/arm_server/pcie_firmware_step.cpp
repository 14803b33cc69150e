#include "pcie_firmware_step.h"

#include <cstdio>

#include "hostkernel/harness.h"
#include "road_step.h"
#include "serdes_tool/tool_client.h"
#include "serdes_tool_road.h"

namespace {

constexpr unsigned kPcieMacros[] = {5, 6};
constexpr std::uint32_t kSubMacro = 0;
constexpr std::uint32_t kPowerReinit = 5;  // re-initialise the macro in the use mode asked for
constexpr std::uint32_t kUseModePcie = 1;  // reuse mode PCIe, no spread spectrum

}  // namespace

int run_pcie_firmware_step(hwbus::Bus &bus, const std::string &module_dir) {
    int status = 0;
    hk::set_log_echo(nullptr);
    {
        hk::Kernel kernel(bus, module_dir);
        if (kernel.insmod("ksafemem") != 0 || kernel.insmod("serlane", "chipn=1") != 0) {
            status = 1;
        }
        hk::UserProcess fw(0, 0, "firmware");
        tool::Client client(fw);
        if (status == 0 && client.open() < 0) {
            status = 1;
        }
        for (unsigned m : kPcieMacros) {
            if (status != 0) {
                break;
            }
            tool::Cmd c;
            c.rw = tool::kWrite;
            c.cmd_type = kSubMacro;
            c.macro_id = m;
            c.init_param = kPowerReinit;
            c.tap1_type = kUseModePcie;
            tool::Reply r = client.call(tool::kPower, c);
            status = tool_call_failed(tool::kPower, r) ? 1 : 0;
        }
        client.close();
    }
    hk::clear_log();
    hk::set_log_echo(stdout);
    if (status != 0) {
        std::printf("arm-server: firmware: chip 0 macros 5 and 6 in PCIe use mode: failed\n");
    }
    return status;
}
