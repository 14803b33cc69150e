// arm-server: boots the host kernel on the simulated AArch64 SoC, loads the platform's kernel
// modules in the platform's order, runs the roads built so far and prints the kernel log.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "acpi_firmware_step.h"
#include "pcie_firmware_step.h"
#include "pcie_reset_road.h"
#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "pcxagent_alarm_road.h"
#include "pcxagent_hotplug_road.h"
#include "pcxagent_road.h"
#include "pcxep_road.h"
#include "serdes16_road.h"
#include "serdes30_test_road.h"
#include "serdes_tool_road.h"
#include "sim/arm_soc.h"
#include "sim/pci_topology.h"
#include "sim/serdes16_bank.h"
#include "sim/serdes30_bank.h"

namespace {

// Lane 4 is the first lane of macro 2, a 30G-class macro.
constexpr unsigned kRoadMacro = 2;
constexpr unsigned kRoadLane = 4;  // lane 0 of macro 2
constexpr unsigned kTestRoadLane = 8;  // lane 4 of macro 2, brought up by the tool road's macro init

struct Options {
    unsigned chips = 1;
    sim::ChipVersion version = sim::ChipVersion::Cs;
    std::string module_dir;
    AcpiStepOptions acpi;
    std::vector<ToolCommand> tool;  // run on a fresh boot instead of the roads
    bool pcie_reset_road = false;   // --road pcie-reset: that road alone, on the board firmware left for it
};

void usage()
{
    std::fprintf(stderr,
                 "usage: arm-server [--chips N] [--chip-version es|cs|cs-lite] [--module-dir DIR]\n"
                 "                  [--tool \"<IOTYPE> field=value ...\"]... [--road pcie-reset]\n"
                 "%s"
                 "  boots the simulated AArch64 server, runs its ACPI firmware step, loads its kernel modules and\n"
                 "  prints the kernel log; --tool runs SerDes tool commands on the fresh boot instead of the roads;\n"
                 "  --road pcie-reset runs the PCIe port reset road alone, on chip 0 as firmware left it (root ports\n"
                 "  0 and 4 trained, their SerDes lanes on macros 5 and 6 in PCIe use mode)\n",
                 acpi_options_usage());
}

// Modules are installed beside the runner as on a target: <prefix>/bin/arm-server and
// <prefix>/lib/modules/*.ko.
std::string default_module_dir(const char *argv0)
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        exe = argv0;
    }
    return (exe.parent_path().parent_path() / "lib" / "modules").string();
}

bool parse(int argc, char **argv, Options &o)
{
    o.module_dir = default_module_dir(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--chips" && next != nullptr) {
            char *end = nullptr;
            unsigned long n = std::strtoul(next, &end, 10);
            if (*next == '\0' || *end != '\0' || n > 0xffffffffUL) {
                return false;
            }
            o.chips = static_cast<unsigned>(n);
            ++i;
        } else if (a == "--chip-version" && next != nullptr) {
            std::string v = next;
            if (v == "es") {
                o.version = sim::ChipVersion::Es;
            } else if (v == "cs") {
                o.version = sim::ChipVersion::Cs;
            } else if (v == "cs-lite") {
                o.version = sim::ChipVersion::CsLite;
            } else {
                return false;
            }
            ++i;
        } else if (a == "--module-dir" && next != nullptr) {
            o.module_dir = next;
            ++i;
        } else if (a == "--tool" && next != nullptr) {
            ToolCommand c;
            if (!parse_tool_command(next, c)) {
                return false;
            }
            o.tool.push_back(c);
            ++i;
        } else if (a == "--road" && next != nullptr && std::string(next) == "pcie-reset") {
            o.pcie_reset_road = true;
            ++i;
        } else if (bool bad = false; parse_acpi_option(argc, argv, &i, o.acpi, &bad) || bad) {
            if (bad) {
                return false;
            }
        } else {
            return false;
        }
    }
    return !(o.pcie_reset_road && !o.tool.empty());
}

}  // namespace

int main(int argc, char **argv)
{
    Options opt;
    if (!parse(argc, argv, opt)) {
        usage();
        return 2;
    }
    hk::set_log_echo(stdout);
    // The board carries 1 to 4 sockets; the modules are given the count as asked, and refuse a bad one.
    // The port reset road runs on the board firmware left for it; the other roads and tool commands
    // find the 16G macros cold.
    sim::ArmSoc soc(opt.version, std::clamp(opt.chips, 1u, sim::kChips),
                    opt.pcie_reset_road ? sim::port_reset_road_pcie_board() : sim::default_pcie_board());
    sim::Serdes30Bank serdes30(soc);
    sim::Serdes16Bank serdes16(soc);
    sim::PciTopology pci(soc.bus(), sim::kArmEcamBase, sim::arm_server_pci());
    // The root port's slot; its MSIs are delivered as the host's interrupts.
    sim::HotplugRootPort hotplug(soc.bus(), sim::kArmEcamBase, pci.function(0, 0, 0));
    hotplug.set_msi_sink([](std::uint64_t, std::uint32_t data) { (void)hk::raise_irq(data); });
    // The firmware runs first; its devices stay on the bus for the kernel.
    std::unique_ptr<sim::ArmFirmwareMachine> firmware;
    std::string firmware_dir = (std::filesystem::path(opt.module_dir).parent_path() / "firmware").string();
    if (run_acpi_firmware_step(soc.bus(), opt.acpi, firmware_dir, &firmware) != 0) {
        std::printf("arm-server: firmware step failed\n");
        std::fflush(stdout);
        hk::set_log_echo(nullptr);
        return 1;
    }
    if (opt.pcie_reset_road) {
        if (run_pcie_firmware_step(soc.bus(), opt.module_dir) != 0) {
            std::printf("arm-server: firmware step failed\n");
            std::fflush(stdout);
            hk::set_log_echo(nullptr);
            return 1;
        }
        serdes16.drive_pcie_lane_power(0);
    }
    int status = 0;
    {
        hk::Kernel kernel(soc.bus(), opt.module_dir);
        hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
        std::string chips = std::to_string(opt.chips);
        // The platform's load order; modules not built yet are skipped.
        const std::vector<std::pair<std::string, std::string>> order = {
            {"ksafemem", ""},
            {"serlane", "chipn=" + chips},
            {"pcxbase", "env_chips=" + chips},
            {"pcieinf_knl", ""},
            {"bsp_knl", "cpld=model"},
            {"pcieport", ""},
            {"pcxagent", ""},
            {"pcxep", ""},
            {"pcxreset_knl", ""},
        };
        for (const auto &[name, params] : order) {
            if (!std::filesystem::exists(opt.module_dir + "/" + name + ".ko")) {
                continue;
            }
            int ret = kernel.insmod(name, params);
            std::printf("arm-server: insmod %s %s: %s (%d)\n", name.c_str(), params.c_str(),
                        ret == 0 ? "ok" : std::strerror(-ret), ret);
            if (ret != 0) {
                status = 1;
                break;
            }
        }
        std::printf("arm-server: loaded:");
        for (const auto &m : kernel.modules()) {
            std::printf(" %s", m.c_str());
        }
        std::printf("\n");
        // The roads built so far, each on what the loads gave.
        if (opt.pcie_reset_road) {
            if (status == 0) {
                status |= run_pcie_reset_road();
            }
        } else if (status == 0 && kernel.loaded("serlane") && !opt.tool.empty()) {
            status |= run_tool_commands(opt.tool);
        } else if (status == 0 && kernel.loaded("serlane") && opt.chips > 0) {
            status |= run_serdes_tool_road(0, kRoadMacro, kRoadLane);
            if (status == 0) {
                status |= run_serdes30_test_road(0, kTestRoadLane);
            }
            if (status == 0) {
                status |= run_serdes16_road(0);
            }
        }
        const bool pci_roads = opt.tool.empty() && !opt.pcie_reset_road;
        if (status == 0 && kernel.loaded("pcxagent") && pci_roads) {
            status |= run_pcxagent_road();
            if (status == 0) {
                status |= run_pcxagent_alarm_road();
            }
        }
        if (status == 0 && kernel.loaded("pcxep") && pci_roads) {
            status |= run_pcxep_road(soc.pcie(0));
        }
        if (status == 0 && kernel.loaded("pcxagent") && kernel.loaded("pcieport") && pci_roads) {
            status |= run_pcxagent_hotplug_road(hotplug);
        }
    }
    std::fflush(stdout);
    hk::set_log_echo(nullptr);
    return status;
}
