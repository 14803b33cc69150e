// A managed-device record for the AArch64 server's root port 0000:00:00.0 (PCI Express, power
// management, AER and DPC capabilities) over the host kernel's PCI core, for tests of module code
// built into the test; the port's register file and the captured log lines to check.
#ifndef PCXAGENT_RECORD_FIXTURE_H
#define PCXAGENT_RECORD_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "pcxagent_log_capture.h"
#include "sim/arm_soc.h"
#include "sim/pci_topology.h"

// Last: the kernel headers define macros (current) that host headers must not see.
#include "pciemgt_dev_info.h"

namespace pcxagent_test {

constexpr std::uint32_t kSlotCtrl = sim::kRootPortExp + 0x18;  // high half of dword 0x88 is status
constexpr std::uint32_t kDevCtrl = sim::kRootPortExp + 0x08;
constexpr std::uint32_t kDpcCtrlDword = sim::kRootPortDpc + 0x04;  // DPC Control in bits 31:16
constexpr std::uint32_t kDpcStatus = sim::kRootPortDpc + 0x08;
constexpr std::uint32_t kRootErrCmd = sim::kRootPortAer + 0x2C;
constexpr std::uint32_t kRootErrStatus = sim::kRootPortAer + 0x30;
constexpr std::uint32_t kBridgeCtrlDword = 0x3C;  // Bridge Control in bits 31:16

class RootPortRecord : public ::testing::Test {
  protected:
    RootPortRecord()
        : soc(sim::ChipVersion::Cs, 1),
          pci(soc.bus(), sim::kArmEcamBase, sim::arm_server_pci()),
          kernel(soc.bus(), PLATFORM_MODULE_DIR),
          port(pci.function(0, 0, 0)) {
        hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
        rec.devfn = 0;
        rec.busNum = &bus;
        rec.pciDev = pci_get_domain_bus_and_slot(0, 0, 0);
        rec.pcieCapOffset = sim::kRootPortExp;
        rec.aerCapOffset = sim::kRootPortAer;
        rec.dpcCapOffset = sim::kRootPortDpc;
        rec.pmCapOffset = sim::kRootPortPm;
        rec.pcieType = PCIEMGT_PORT_TYPE_ROOT;
        rec.classCode = 0x060400;
        rec.cfgSize = 4096;
        pcxagent_test::clear_captured_lines();
    }
    ~RootPortRecord() override { pci_dev_put(rec.pciDev); }

    static std::vector<CapturedLine> lines() { return pcxagent_test::captured_lines(); }
    std::uint16_t hi(std::uint32_t dword) { return static_cast<std::uint16_t>(port.peek(dword) >> 16); }
    std::uint16_t lo(std::uint32_t dword) { return static_cast<std::uint16_t>(port.peek(dword)); }

    sim::ArmSoc soc;
    sim::PciTopology pci;
    hk::Kernel kernel;
    sim::PciFunction &port;
    u8 bus = 0;
    PCIEMGT_DEV_INFO_S rec{};
};

}  // namespace pcxagent_test

#endif
