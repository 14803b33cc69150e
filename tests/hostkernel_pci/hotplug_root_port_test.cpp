// The root port's hot-plug side: Slot Capabilities, write-1-to-clear status registers, Presence
// Detect State following the card, the card's functions on bus 1, and one MSI per new event while
// MSI and the event's enables are on.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "hwbus/bus.h"
#include "sim/arm_soc.h"
#include "sim/hotplug_root_port.h"
#include "sim/pci_topology.h"

namespace {

using sim::HotplugRootPort;

class HotplugRootPortTest : public ::testing::Test {
  protected:
    HotplugRootPortTest()
        : soc(sim::ChipVersion::Cs, 1),
          pci(soc.bus(), sim::kArmEcamBase, sim::arm_server_pci()),
          port(pci.function(0, 0, 0)),
          hotplug(soc.bus(), sim::kArmEcamBase, port) {
        hotplug.set_msi_sink([this](std::uint64_t a, std::uint32_t d) { msis.emplace_back(a, d); });
    }

    // Configuration access as the host's bus carries it.
    std::uint32_t cfg(unsigned bus, unsigned devfn, std::uint32_t off, unsigned width = 4) {
        return static_cast<std::uint32_t>(soc.bus().read(
            sim::kArmEcamBase + (std::uint64_t{bus} << 20) + (std::uint64_t{devfn} << 12) + off, width));
    }
    void cfg_write(std::uint32_t off, unsigned width, std::uint32_t v) {
        soc.bus().write(sim::kArmEcamBase + off, width, v);
    }
    void msi_on() {
        cfg_write(sim::kRootPortMsi + 4, 4, 0x08F00040);
        cfg_write(sim::kRootPortMsi + 8, 2, 0x1000);
        cfg_write(sim::kRootPortMsi + 2, 2, 1);
    }

    sim::ArmSoc soc;
    sim::PciTopology pci;
    sim::PciFunction &port;
    HotplugRootPort hotplug;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> msis;
};

TEST_F(HotplugRootPortTest, SlotCapabilitiesNameSlot5WithButtonPowerControllerAndIndicator) {
    std::uint32_t cap = cfg(0, 0, HotplugRootPort::kSlotCap);
    EXPECT_EQ(cap >> 19, 5u);
    EXPECT_EQ(cap & 0x5B, 0x5Bu);
    // Read-only.
    cfg_write(HotplugRootPort::kSlotCap, 4, 0);
    EXPECT_EQ(cfg(0, 0, HotplugRootPort::kSlotCap), cap);
    EXPECT_EQ(cfg(0, 0, sim::kRootPortExp + 2, 2) & 0x0100, 0x0100u);  // slot implemented
}

// PCI Express Capabilities: version 2, a root port, slot implemented. Class codes (with revision 0):
// the DMA function is an "other system peripheral", the card's functions Ethernet controllers.
TEST_F(HotplugRootPortTest, CapabilityFlagsAndClassCodesAreThoseOfTheFunctionsKinds) {
    EXPECT_EQ(cfg(0, 0, sim::kRootPortExp + 2, 2), 0x0142u);
    EXPECT_EQ(cfg(0, 0x08, 0x08), 0x08800000u);
    hotplug.insert_card();
    EXPECT_EQ(cfg(1, 0, 0x08), 0x02000000u);
    EXPECT_EQ(cfg(1, 1, 0x08), 0x02000000u);
    EXPECT_EQ(cfg(1, 0, 0x0C) & 0x00FF0000u, 0x00800000u);  // function 0: multi-function, type 0
    EXPECT_EQ(cfg(1, 1, 0x0C) & 0x00FF0000u, 0u);
}

TEST_F(HotplugRootPortTest, PresenceFollowsTheCardAndItsFunctionsAnswerOnlyWhileIn) {
    EXPECT_EQ(cfg(1, 0, 0), 0xFFFFFFFFu);
    hotplug.insert_card();
    EXPECT_EQ(cfg(1, 0, 0), 0x5E307A1Cu);
    EXPECT_EQ(cfg(1, 1, 0), 0x5E307A1Cu);
    EXPECT_EQ((cfg(1, 0, 0x0C) >> 16) & 0x80, 0x80u);  // multi-function
    std::uint32_t status = cfg(0, 0, HotplugRootPort::kSlotCtrlStatus + 2, 2);
    EXPECT_EQ(status, 0x0048u);  // presence detect state and changed
    // Presence Detect State is read-only; the change bit is write-1-to-clear.
    cfg_write(HotplugRootPort::kSlotCtrlStatus + 2, 2, 0x0048);
    EXPECT_EQ(cfg(0, 0, HotplugRootPort::kSlotCtrlStatus + 2, 2), 0x0040u);
    hotplug.remove_card();
    EXPECT_EQ(cfg(1, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(cfg(0, 0, HotplugRootPort::kSlotCtrlStatus + 2, 2), 0x0008u);
}

TEST_F(HotplugRootPortTest, OneMsiPerNewEventWhileMsiAndTheEnablesAreOn) {
    hotplug.insert_card();  // MSI off: nothing sent
    EXPECT_TRUE(msis.empty());
    msi_on();
    cfg_write(HotplugRootPort::kSlotCtrlStatus + 2, 2, 0x0008);
    hotplug.remove_card();  // PDCE off
    EXPECT_TRUE(msis.empty());
    cfg_write(HotplugRootPort::kSlotCtrlStatus + 2, 2, 0x0008);
    cfg_write(HotplugRootPort::kSlotCtrlStatus, 2, 0x0029);  // HPIE, PDCE, ABPE
    hotplug.insert_card();
    ASSERT_EQ(msis.size(), 1u);
    EXPECT_EQ(msis[0], std::make_pair(std::uint64_t{0x08F00040}, std::uint32_t{0x1000}));
    hotplug.remove_card();  // change still set: no new event
    EXPECT_EQ(msis.size(), 1u);
    hotplug.press_button();
    EXPECT_EQ(msis.size(), 2u);
    hotplug.press_button();
    EXPECT_EQ(msis.size(), 2u);
    cfg_write(HotplugRootPort::kSlotCtrlStatus + 2, 2, 0x0001);
    hotplug.press_button();
    EXPECT_EQ(msis.size(), 3u);
    hotplug.spurious_msi();
    EXPECT_EQ(msis.size(), 4u);
    EXPECT_EQ(hotplug.msis_sent(), 4u);
}

TEST_F(HotplugRootPortTest, DpcAndRootErrorsSetWriteOneToClearStatus) {
    msi_on();
    hotplug.trigger_dpc();  // DPC interrupt enable off
    EXPECT_EQ(cfg(0, 0, HotplugRootPort::kDpcStatus, 2), 0x0009u);
    EXPECT_TRUE(msis.empty());
    cfg_write(HotplugRootPort::kDpcStatus, 2, 0x0009);
    EXPECT_EQ(cfg(0, 0, HotplugRootPort::kDpcStatus, 2), 0u);
    cfg_write(HotplugRootPort::kDpcCtrl + 2, 2, 0x0008);
    hotplug.trigger_dpc();
    EXPECT_EQ(msis.size(), 1u);

    cfg_write(HotplugRootPort::kRootErrCmd, 4, 0x5);  // ERR_COR and ERR_FATAL reporting
    hotplug.receive_error(HotplugRootPort::ErrorMessage::Correctable);
    hotplug.receive_error(HotplugRootPort::ErrorMessage::Correctable);
    EXPECT_EQ(cfg(0, 0, HotplugRootPort::kRootErrStatus), 0x3u);
    EXPECT_EQ(msis.size(), 2u);
    hotplug.receive_error(HotplugRootPort::ErrorMessage::Fatal);
    EXPECT_EQ(cfg(0, 0, HotplugRootPort::kRootErrStatus), 0x47u);
    EXPECT_EQ(msis.size(), 3u);
    cfg_write(HotplugRootPort::kRootErrStatus, 4, 0x7F);
    EXPECT_EQ(cfg(0, 0, HotplugRootPort::kRootErrStatus), 0u);
}

}  // namespace
