// arm-server: boots the host kernel on the simulated AArch64 SoC, loads the platform's kernel
// modules in the platform's order, runs the roads built so far and prints the kernel log.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "acpi_firmware_step.h"
#include "arm_server.h"
#include "pcie_firmware_step.h"
#include "pcie_reset_road.h"
#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "options.h"
#include "pcxagent_alarm_road.h"
#include "pcxagent_hotplug_road.h"
#include "pcxagent_road.h"
#include "pcxep_road.h"
#include "host_io/standard_streams.h"
#include "runner/failure.h"
#include "runner/host.h"
#include "runner/options.h"
#include "runner/step.h"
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
constexpr unsigned kRoadLane = 4;      // lane 0 of macro 2
constexpr unsigned kTestRoadLane = 8;  // lane 4 of macro 2, brought up by the tool road's macro init

// Modules are installed beside the runner as on a target: <prefix>/bin/arm-server and
// <prefix>/lib/modules/*.ko.
std::string default_module_dir(const char *argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        exe = argv0;
    }
    return (exe.parent_path().parent_path() / "lib" / "modules").string();
}

struct ModuleLoad {
    std::string name;
    std::string params;  // as insmod takes them
};

// The platform's load order.
std::vector<ModuleLoad> load_order(unsigned chips) {
    const std::string n = std::to_string(chips);
    return {
        {.name = "ksafemem", .params = ""},
        {.name = "serlane", .params = "chipn=" + n},
        {.name = "pcxbase", .params = "env_chips=" + n},
        {.name = "pcieinf_knl", .params = ""},
        {.name = "bsp_knl", .params = "cpld=model"},
        {.name = "pcieport", .params = ""},
        {.name = "pcxagent", .params = ""},
        {.name = "pcxep", .params = ""},
        {.name = "pcxreset_knl", .params = ""},
    };
}

// Loads the modules in order; a module that does not load (missing from the install included)
// ends the loads as a failed step.
runner::Status load_modules(hk::Kernel &kernel, unsigned chips) {
    for (const auto &[name, params] : load_order(chips)) {
        const runner::Step step("insmod " + name + (params.empty() ? "" : " " + params));
        // The load names a file it refuses: its one open is the load's.
        std::string refused;
        int ret = kernel.insmod(name, params, &refused);
        if (!refused.empty()) {
            std::printf("arm-server: insmod %s %s: %s\n", name.c_str(), params.c_str(), refused.c_str());
            return runner::fail(kArmServer, "insmod " + name + (params.empty() ? "" : " " + params));
        }
        std::printf("arm-server: insmod %s %s: %s (%d)\n", name.c_str(), params.c_str(),
                    ret == 0 ? "ok" : std::strerror(-ret), ret);
        if (ret != 0) {
            return runner::fail(kArmServer, "insmod " + name + (params.empty() ? "" : " " + params));
        }
    }
    return {};
}

// The roads, each on what the loads gave; the first failed one ends the run. Each is a step of its
// own for an error that ends the run inside it.
runner::Status run_roads(const arm_server::Options &opt, sim::ArmSoc &soc, sim::HotplugRootPort &hotplug) {
    auto road = [](const char *name, auto &&run) {
        const runner::Step step(std::string("road ") + name);
        return run();
    };
    if (opt.pcie_reset_road) {
        return road("pcie-reset", [] { return run_pcie_reset_road(); });
    }
    if (!opt.tool.empty()) {
        const runner::Step step("tool");
        return run_tool_commands(opt.tool);
    }
    runner::Status status =
        road("serdes-tool", [] { return run_serdes_tool_road(0, kRoadMacro, kRoadLane); });
    if (status.ok()) {
        status = road("serdes30-test", [] { return run_serdes30_test_road(0, kTestRoadLane); });
    }
    if (status.ok()) {
        status = road("serdes16", [] { return run_serdes16_road(0); });
    }
    if (status.ok()) {
        status = road("pcxagent", [] { return run_pcxagent_road(); });
    }
    if (status.ok()) {
        status = road("pcxagent alarm", [] { return run_pcxagent_alarm_road(); });
    }
    if (status.ok()) {
        status = road("pcxep", [&soc] { return run_pcxep_road(soc.pcie(0)); });
    }
    if (status.ok()) {
        status = road("pcxagent hot-plug", [&hotplug] { return run_pcxagent_hotplug_road(hotplug); });
    }
    return status;
}

// The run after its start: the options, the board, its firmware, the module loads and the roads.
int run(int argc, char **argv) {
    arm_server::Options opt;
    opt.module_dir = default_module_dir(argv[0]);
    const runner::Runner table = arm_server::option_table(opt);
    if (std::optional<int> exit = runner::parse_or_exit(table, argc, argv)) {
        return host_io::finish(kArmServer, *exit);
    }
    if (opt.pcie_reset_road && !opt.tool.empty()) {
        return runner::usage_error(table, "--road pcie-reset runs alone, not with --tool");
    }
    if (!opt.acpi.dump_dir.empty()) {
        if (runner::Status usable = check_acpi_dump_dir(opt.acpi.dump_dir); !usable.ok()) {
            return runner::exit_status(
                kArmServer,
                runner::fail(kArmServer, "--acpi-dump " + opt.acpi.dump_dir + ": " + usable.why()));
        }
    }
    runner::RunDir run(kArmServer);
    if (!run.status().ok()) {
        return runner::exit_status(kArmServer, run.status());
    }
    const runner::Step board_step("board");
    hk::set_log_echo(stdout);
    hk::keep_module_files();  // the port reset road's pre-boot kernel loads what the platform's loads
    // The port reset road runs on the board firmware left for it; the other roads and tool commands
    // find the 16G macros cold.
    sim::ArmSoc soc(opt.version, opt.chips,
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
    runner::Status status;
    {
        const runner::Step firmware_step(kFirmwareStep);
        status = run_acpi_firmware_step(soc.bus(), opt.acpi, firmware_dir, &firmware);
        if (status.ok() && opt.pcie_reset_road) {
            status = run_pcie_firmware_step(soc.bus(), opt.module_dir);
            if (status.ok()) {
                serdes16.drive_pcie_lane_power(0);
            }
        }
    }
    if (status.ok()) {
        hk::Kernel kernel(soc.bus(), opt.module_dir);
        hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
        status = load_modules(kernel, opt.chips);
        // One call: a stop signal's line never lands inside it.
        std::string loaded;
        for (const auto &m : kernel.modules()) {
            loaded += " " + m;
        }
        std::printf("arm-server: loaded:%s\n", loaded.c_str());
        if (status.ok()) {
            status = run_roads(opt, soc, hotplug);
        }
    }
    std::fflush(stdout);
    hk::set_log_echo(nullptr);
    return runner::exit_status(kArmServer, status);
}

}  // namespace

int main(int argc, char **argv) {
    // An error the run can see is a failed step, in the run's thread or one it joined, from the start
    // on (a thread it cannot start, an allocation refused): what the run made goes as it unwinds, the
    // run's directory with it.
    try {
        runner::start_run(kArmServer, argv);
        return run(argc, argv);
    } catch (const std::exception &e) {
        return runner::exit_after_error(kArmServer, e);
    }
}
