// The machine both pcxagent fuzz targets run on: chip 0's PCI functions, the host kernel with
// ksafemem, the logging stand-in, the board-support stand-in and pcxagent loaded, made once per
// process; and the reload that ends each input with fresh module state.
#ifndef PCXAGENT_FUZZ_MACHINE_H
#define PCXAGENT_FUZZ_MACHINE_H

#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "sim/arm_soc.h"
#include "sim/pci_topology.h"

struct PcxagentFuzzMachine {
    sim::ArmSoc soc{sim::ChipVersion::Cs, 1};
    sim::PciTopology pci{soc.bus(), sim::kArmEcamBase, sim::arm_server_pci()};
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};

    PcxagentFuzzMachine() {
        hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
        if (kernel.insmod("ksafemem") != 0 || kernel.insmod("pcieinf_knl") != 0 ||
            kernel.insmod("bsp_knl", "cpld=model") != 0 || kernel.insmod("pcxagent") != 0) {
            __builtin_trap();
        }
        hk::set_log_echo(nullptr);
    }

    void reload() {
        if (kernel.rmmod("pcxagent") != 0 || kernel.insmod("pcxagent") != 0) {
            __builtin_trap();
        }
        hk::clear_log();
        soc.clear_logs();
    }
};

#endif
