// Functions under pcxagent's management: taking the root port (0x1C), MSI through its rc_uio
// device (0x13, 0x14), interrupts reaching the device's readers, and the release at unload.
#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "pcxagent_fixture.h"

namespace {

constexpr std::uint32_t kSlotCtrl = sim::kRootPortExp + 0x18;
constexpr unsigned kVector = hk::pci::kMsiVectorBase;  // the root port's MSI vector

class PcxagentManaged : public PcxagentTest {
  protected:
    long manage(std::uint32_t bdf = kRootPort) { return op(0x1C, bdf); }
    long msi_on(std::uint32_t bdf = kRootPort) { return op(0x13, bdf); }
    long msi_off(std::uint32_t bdf = kRootPort) { return op(0x14, bdf); }
    sim::PciFunction &port() { return pci.function(0, 0, 0); }
    bool msi_enabled() { return ((port().peek(sim::kRootPortMsi) >> 16) & 1) != 0; }
    std::size_t count(const std::string &text) {
        std::size_t n = 0;
        for (const std::string &t : texts()) {
            n += t == text ? 1 : 0;
        }
        return n;
    }
};

TEST_F(PcxagentManaged, TakingAFunctionTwiceKeepsOneRecord) {
    EXPECT_EQ(manage(), 0);
    EXPECT_EQ(manage(), 0);
    EXPECT_EQ(count("[Device 0:0.0 init data struct sucess.]"), 2u);
    EXPECT_EQ(count("[dev(0:0.0) cap list:pcie:0x70, msi:0x50, msix:0x0, aer:0x100, dpc:0x148, pm:0x40]"),
              1u);
    EXPECT_EQ(hk::pci::enable_count(0, 0), 1);
    EXPECT_EQ(hk::pci::refs(0, 0), 1);  // the record's
    // Bits 31:24 are no part of the address: the same function.
    EXPECT_EQ(manage(0xFF000000u), 0);
    EXPECT_EQ(hk::pci::refs(0, 0), 1);
}

// A managed function masters the bus whatever the port driver it replaced left in Command bit 2.
TEST_F(PcxagentManaged, TakingAFunctionLeavesBusMasteringOn) {
    port().poke(sim::PciFunction::kCommandStatus, port().peek(sim::PciFunction::kCommandStatus) & ~0x4u);
    ASSERT_EQ(manage(), 0);
    EXPECT_EQ(port().peek(sim::PciFunction::kCommandStatus) & 0x4u, 0x4u);
    EXPECT_EQ(hk::pci::driver_name(0, 0), nullptr);
    EXPECT_EQ(manage(), 0);  // taken again: nothing changes
    EXPECT_EQ(port().peek(sim::PciFunction::kCommandStatus) & 0x4u, 0x4u);
}

// A write to a function's Command register and the driver bound to the function as it landed.
struct CommandWrite {
    std::uint16_t command;
    std::string driver;  // "" when none is bound
    bool operator==(const CommandWrite &) const = default;
    friend std::ostream &operator<<(std::ostream &os, const CommandWrite &w) {
        return os << "{0x" << std::hex << w.command << std::dec << ", \"" << w.driver << "\"}";
    }
};

// The port driver lets the function go before it masters the bus: enabled first (so the port
// driver's release cannot leave it disabled), bus mastering on only once no driver holds it.
// Each Command write as the PCI core's function saw it, with the driver bound at that moment.
TEST_F(PcxagentManaged, BusMasteringComesOnOnlyAfterThePortDriverLetGo) {
    ASSERT_EQ(kernel.insmod("pcieport"), 0) << hk::log_text();
    ASSERT_STREQ(hk::pci::driver_name(0, 0), "pcieport");
    ASSERT_EQ(hk::pci::enable_count(0, 0), 0);
    port().poke(sim::PciFunction::kCommandStatus, port().peek(sim::PciFunction::kCommandStatus) & ~0x6u);
    std::vector<CommandWrite> writes;
    port().on_write(sim::PciFunction::kCommandStatus, [&writes](std::uint32_t v) {
        const char *driver = hk::pci::driver_name(0, 0);
        writes.push_back({static_cast<std::uint16_t>(v), driver != nullptr ? driver : ""});
    });
    hk::clear_log();
    const long ret = manage();
    port().on_write(sim::PciFunction::kCommandStatus, nullptr);
    ASSERT_EQ(ret, 0) << hk::log_text();
    EXPECT_EQ(writes, (std::vector<CommandWrite>{{0x0002, "pcieport"}, {0x0006, ""}}));
    EXPECT_EQ(hk::pci::driver_name(0, 0), nullptr);
    EXPECT_EQ(hk::pci::enable_count(0, 0), 1);
    EXPECT_THAT(texts(),
                ::testing::ElementsAre("[dev(0:0.0) pcislot 0, pciemgtslot 0.]",
                                       "[dev(0:0.0) cap list:pcie:0x70, msi:0x50, msix:0x0, aer:0x100, "
                                       "dpc:0x148, pm:0x40]",
                                       "[Dev(0:0.0) set pcidev pm status from 0 to 0,reg:0x44.]",
                                       "[Dev (0:0.0) detach pcieport drv sucess, enable cnt=1.]",
                                       "[Device 0:0.0 init data struct sucess.]"));
}

TEST_F(PcxagentManaged, AnAbsentFunctionIsRefused) {
    EXPECT_EQ(manage(0x0300), 1);
    EXPECT_THAT(texts(), ::testing::ElementsAre("[Get device(3:0.0) pci dev failed.]",
                                                "[Device 3:0.0 init data struct failed.]"));
}

TEST_F(PcxagentManaged, MsiNeedsAManagedFunctionAndComesOnOnce) {
    EXPECT_EQ(msi_on(), 1);
    EXPECT_FALSE(msi_enabled());
    ASSERT_EQ(manage(), 0);
    EXPECT_EQ(msi_on(), 0);
    EXPECT_EQ(msi_on(), 0);
    EXPECT_TRUE(msi_enabled());
    EXPECT_GE(proc.open("/dev/uio0", O_RDWR), 0);
    EXPECT_LT(proc.open("/dev/uio1", O_RDWR), 0);
    EXPECT_EQ(hk::irq_handlers(kVector), 1);

    EXPECT_EQ(msi_off(), 0);
    EXPECT_FALSE(msi_enabled());
    EXPECT_EQ(hk::irq_handlers(kVector), 0);
    EXPECT_LT(proc.open("/dev/uio0", O_RDWR), 0);
    hk::clear_log();
    EXPECT_EQ(msi_off(), 0);
    EXPECT_THAT(texts(), ::testing::ElementsAre("[Dev (0:0.0) MSI interupt is not enabled.]"));
}

TEST_F(PcxagentManaged, AFailedUioRegistrationTurnsMsiOffAgain) {
    ASSERT_EQ(manage(), 0);
    hk::ScopedFault fault(hk::FaultSite::UioRegisterDevice);
    EXPECT_NE(msi_on(), 0);
    EXPECT_FALSE(msi_enabled());
    EXPECT_EQ(msi_on(), 0);  // the flag stayed 0: a retry works
    EXPECT_TRUE(msi_enabled());
}

TEST_F(PcxagentManaged, APresenceChangeReachesTheUioReaderWithItsInterruptOff) {
    ASSERT_EQ(manage(), 0);
    ASSERT_EQ(msi_on(), 0);
    int uio = proc.open("/dev/uio0", O_RDWR | O_NONBLOCK);
    ASSERT_GE(uio, 0);
    port().poke(kSlotCtrl, 0x00080008u);  // presence detect changed, its interrupt on
    EXPECT_EQ(hk::raise_irq(kVector), 1);
    EXPECT_EQ(proc.read(uio, buf, 4), 4);
    std::uint32_t events = 0;
    proc.peek(buf, &events, 4);
    EXPECT_EQ(events, 1u);
    EXPECT_EQ(port().peek(kSlotCtrl) & 0xFFFF, 0u);
    EXPECT_EQ(count("[Dev (0:0.0) gen present change irq.]"), 1u);

    // Nothing set: no event.
    port().poke(kSlotCtrl, 0);
    EXPECT_EQ(hk::raise_irq(kVector), 0);
    EXPECT_EQ(proc.read(uio, buf, 4), -EAGAIN);
}

TEST_F(PcxagentManaged, UnloadReleasesEveryRecord) {
    ASSERT_EQ(manage(), 0);
    ASSERT_EQ(msi_on(), 0);
    proc.close(fd);
    ASSERT_EQ(kernel.rmmod("pcxagent"), 0);
    EXPECT_EQ(hk::pci::refs(0, 0), 0);
    EXPECT_FALSE(msi_enabled());
    EXPECT_EQ(hk::irq_handlers(kVector), 0);
    EXPECT_EQ(count("[Free dev(0:0.0) pci data struct.]"), 1u);
    // A second load takes the function afresh.
    ASSERT_EQ(kernel.insmod("pcxagent"), 0);
    fd = proc.open("/dev/pcxagent", O_RDWR);
    EXPECT_EQ(manage(), 0);
    EXPECT_EQ(hk::pci::refs(0, 0), 1);
}

TEST_F(PcxagentManaged, InterruptsRacingMsiSwitchesNeverRunAgainstAFreedDevice) {
    ASSERT_EQ(manage(), 0);
    std::atomic<bool> stop{false};
    std::atomic<int> handled{0};
    std::thread irq([&] {
        while (!stop.load()) {
            port().poke(kSlotCtrl, 0x00080008u);
            if (hk::raise_irq(kVector) == 1) {
                handled.fetch_add(1);
            }
        }
    });
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(msi_on(), 0);
        EXPECT_EQ(msi_off(), 0);
    }
    EXPECT_EQ(msi_on(), 0);
    while (handled.load() == 0) {
        std::this_thread::yield();
    }
    stop.store(true);
    irq.join();
    EXPECT_EQ(msi_off(), 0);
    EXPECT_EQ(hk::irq_handlers(kVector), 0);
}

// A two-function card on the root port's bus 1, present only after boot: the rescan finds it.
std::vector<sim::PciFunctionDesc> card() {
    return {{"card-01:00.0", 1, 0, 0, sim::kSocVendor, 0x5e20, 0x020000, std::nullopt, {}, {}},
            {"card-01:00.1", 1, 0, 1, sim::kSocVendor, 0x5e20, 0x020000, std::nullopt, {}, {}}};
}

TEST_F(PcxagentManaged, RescanFindsTheCardAndRemovalTakesItOutFunctionZeroFirst) {
    sim::PciTopology inserted(soc.bus(), sim::kArmEcamBase, card());
    EXPECT_EQ(op(0x10, kRootPort), 0);
    ASSERT_EQ(hk::pci::refs(1, 0), 0);
    ASSERT_EQ(hk::pci::refs(1, 1), 0);
    EXPECT_THAT(texts(), ::testing::ElementsAre("[Probe dev (0:0.0) sub bus kernel driver begin.]",
                                                "[Probe dev (0:0.0) sub bus kernel driver end.]"));

    hk::clear_log();
    EXPECT_EQ(op(0x11, kRootPort), 0);
    EXPECT_EQ(hk::pci::refs(1, 0), -1);
    EXPECT_EQ(hk::pci::refs(1, 1), -1);
    EXPECT_THAT(texts(),
                ::testing::ElementsAre("[Remove dev (0:0.0) sub dev(1:0.0)out of the system begin.]",
                                       "[Remove dev (0:0.0) sub dev (1:0.0)out of the system end.]",
                                       "[Remove dev (0:0.0) sub dev(1:0.1)out of the system begin.]",
                                       "[Remove dev (0:0.0) sub dev (1:0.1)out of the system end.]"));
}

TEST_F(PcxagentManaged, RescanAndRemovalNeedABridge) {
    EXPECT_EQ(op(0x10, 0x0008u), 1);  // the DMA function 00:01.0
    EXPECT_EQ(op(0x11, 0x0008u), 1);
    EXPECT_EQ(op(0x10, 0x0300u), 1);
    EXPECT_THAT(texts(),
                ::testing::ElementsAre("[Dev (0:1.0) has no sub bus.]", "[Dev (0:1.0) has no sub bus.]",
                                       "[Get device (300) failed.]"));
    EXPECT_EQ(hk::pci::refs(0, 8), 0);
}

}  // namespace
