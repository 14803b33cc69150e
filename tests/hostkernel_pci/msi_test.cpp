// MSI on the root port: enabling programs address, data and Message Control and switches the
// function's irq to its vector; disabling gives the line-based interrupt back.
#include <gtest/gtest.h>

#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "sim/arm_soc.h"
#include "sim/pci_topology.h"

#include <linux/pci.h>

namespace {

class MsiTest : public ::testing::Test {
  protected:
    MsiTest()
        : soc(sim::ChipVersion::Cs, 1),
          pci(soc.bus(), sim::kArmEcamBase, sim::arm_server_pci()),
          kernel(soc.bus(), PLATFORM_MODULE_DIR),
          port(pci.function(0, 0, 0)) {
        hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
        // This lookup takes a reference that the destructor gives back while kernel still exists.
        dev = pci_get_domain_bus_and_slot(0, 0, 0);
    }
    ~MsiTest() override { pci_dev_put(dev); }

    sim::ArmSoc soc;
    sim::PciTopology pci;
    hk::Kernel kernel;
    // The simulated function behind dev. Tests act through dev and check through port what really
    // reached the registers.
    sim::PciFunction &port;
    pci_dev *dev = nullptr;
};

TEST_F(MsiTest, EnableProgramsTheCapabilityAndDisableRestoresTheLine) {
    ASSERT_NE(dev, nullptr);
    // Saved first, because enabling MSI overwrites dev->irq with the vector.
    unsigned intx = dev->irq;
    ASSERT_EQ(pci_enable_msi(dev), 0);
    EXPECT_EQ(dev->irq, hk::pci::kMsiVectorBase);
    EXPECT_EQ(dev->msi_enabled, 1u);
    EXPECT_EQ(port.peek(sim::kRootPortMsi) >> 16, 0x0001u);  // Message Control: enable
    EXPECT_EQ(port.peek(sim::kRootPortMsi + 4), static_cast<std::uint32_t>(hk::pci::kMsiDoorbell));
    // The data register sits at offset 8 because the capability uses a 32-bit address; with a
    // 64-bit one, the upper address half would be there.
    EXPECT_EQ(port.peek(sim::kRootPortMsi + 8), hk::pci::kMsiVectorBase);
    EXPECT_EQ(pci_enable_msi(dev), -EINVAL);  // already on

    pci_disable_msi(dev);
    EXPECT_EQ(dev->irq, intx);
    EXPECT_EQ(dev->msi_enabled, 0u);
    EXPECT_EQ(port.peek(sim::kRootPortMsi) >> 16, 0u);
    pci_disable_msi(dev);  // a second disable changes nothing
    EXPECT_EQ(dev->irq, intx);
}

TEST_F(MsiTest, RefusedWithoutCapabilityWithNoMsiOrOnAnInjectedFault) {
    pci_dev *dma = pci_get_domain_bus_and_slot(0, 0, PCI_DEVFN(1, 0));
    ASSERT_NE(dma, nullptr);
    EXPECT_EQ(pci_enable_msi(dma), -EINVAL);
    pci_dev_put(dma);

    unsigned intx = dev->irq;
    // Set back to 0 before the fault is armed, so the -ENOSPC below can come only from the fault
    // and not from this flag.
    dev->no_msi = 1;
    EXPECT_EQ(pci_enable_msi(dev), -EINVAL);
    dev->no_msi = 0;
    hk::ScopedFault fault(hk::FaultSite::PciEnableMsi);
    EXPECT_EQ(pci_enable_msi(dev), -ENOSPC);
    // A refused enable must leave both sides as they were: the line interrupt in dev->irq and a
    // zero Message Control in the function.
    EXPECT_EQ(dev->irq, intx);
    EXPECT_EQ(port.peek(sim::kRootPortMsi) >> 16, 0u);
}

}  // namespace
