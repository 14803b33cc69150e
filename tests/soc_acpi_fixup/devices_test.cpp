// The AArch64 firmware devices at their bus face.
#include <gtest/gtest.h>
#include <sim/arm_firmware_devices.h>

namespace {

// Drives the simulated SoC devices from two sides: reads and writes on the bus, as firmware would
// make them, and accessors on the device objects that seed or inspect the same state. A value put
// in on one side is checked on the other. Several devices also keep logs of their traffic, which
// can be cleared without touching their registers. Every test gets a fresh bus and device set.
class ArmFirmwareDevicesTest : public ::testing::Test {
  protected:
    hwbus::Bus bus{"soc"};
    // Declared after the bus because members are constructed in declaration order and this one is
    // handed a reference to it.
    sim::ArmFirmwareDevices dev{bus};
};

TEST_F(ArmFirmwareDevicesTest, CpldIndirectSpaceThroughAddressRegisters) {
    dev.cpld().set_indirect(0xD7B0, 0x42);
    // The address goes in as two bytes, low at 0xBA and high at 0xBB: 0xB0 and 0xD7 select 0xD7B0.
    // Offset 0xBC is then the data window for both reads and writes.
    bus.write(sim::kCpldBase + 0xBA, 1, 0xB0);
    bus.write(sim::kCpldBase + 0xBB, 1, 0xD7);
    EXPECT_EQ(bus.read(sim::kCpldBase + 0xBC, 1), 0x42u);
    bus.write(sim::kCpldBase + 0xBC, 1, 0x43);
    EXPECT_EQ(dev.cpld().indirect(0xD7B0), 0x43);
    bus.write(sim::kCpldBase + 0x71, 1, 0x99);  // the board id does not take writes
    EXPECT_EQ(bus.read(sim::kCpldBase + 0x71, 1), 0x0Du);
}

TEST_F(ArmFirmwareDevicesTest, DjtagTransferBusyThenDone) {
    dev.djtag().set_efuse(0xC033, 0x40);
    bus.write(sim::kDjtagBase + 0x810, 4, 0xC033);
    bus.write(sim::kDjtagBase + 0x81C, 4, 1);
    EXPECT_EQ(bus.read(sim::kDjtagBase + 0x1828, 4) & 0x100, 0u);
    // Polling moves the transfer along: the start bit reads 1 twice, then 0. Only after that are
    // the done bit 0x100 and the data word at 0x1800 checked.
    EXPECT_EQ(bus.read(sim::kDjtagBase + 0x81C, 4), 1u);
    EXPECT_EQ(bus.read(sim::kDjtagBase + 0x81C, 4), 1u);
    EXPECT_EQ(bus.read(sim::kDjtagBase + 0x81C, 4), 0u);
    EXPECT_EQ(bus.read(sim::kDjtagBase + 0x1828, 4) & 0x100, 0x100u);
    EXPECT_EQ(bus.read(sim::kDjtagBase + 0x1800, 4), 0x40u);
    EXPECT_EQ(dev.djtag().writes(),
              (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{0x810, 0xC033}, {0x81C, 1}}));
    dev.djtag().set_never_ready(true);
    bus.write(sim::kDjtagBase + 0x81C, 4, 1);
    // Ten polls go well past the two busy reads of a normal transfer, so this is a stuck device
    // and not a slow one.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(bus.read(sim::kDjtagBase + 0x81C, 4), 1u);
    }
    EXPECT_EQ(bus.read(sim::kDjtagBase + 0x1828, 4) & 0x100, 0u);
}

TEST_F(ArmFirmwareDevicesTest, Pl011CapturesBytesAndReportsFifo) {
    EXPECT_EQ(bus.read(sim::kPl011Base + 0x30, 4), 0x300u);
    EXPECT_EQ(bus.read(sim::kPl011Base + 0x18, 4), 0x80u);
    bus.write(sim::kPl011Base, 4, 'o');
    bus.write(sim::kPl011Base, 4, 'k');
    EXPECT_EQ(dev.uart().output(), "ok");
    dev.uart().set_tx_full(true);
    EXPECT_EQ(bus.read(sim::kPl011Base + 0x18, 4), 0x20u);
}

TEST_F(ArmFirmwareDevicesTest, ClearLogsEmptiesEveryLogAndKeepsTheDevicesState) {
    using Writes = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
    bus.write(sim::kSysCtrlBase + 0x100, 4, 0x11);
    bus.write(sim::kCpldBase + 0x20, 1, 0x22);
    bus.write(sim::kCoreStatusBase + 4, 4, 0x33);
    (void)bus.read(sim::kEfuseCapBase, 4);
    bus.write(sim::kPl011Base + 0x2C, 4, 0x70);
    bus.write(sim::kPl011Base, 4, 'a');
    (void)dev.arch_timer().read(sim::kSysRegCntFrqEl0, 8);
    dev.djtag().set_efuse(0xC033, 0x40);
    bus.write(sim::kDjtagBase + 0x810, 4, 0xC033);
    bus.write(sim::kDjtagBase + 0x81C, 4, 1);  // a transfer under way across the clear

    dev.clear_logs();
    EXPECT_EQ(dev.sysctrl().log(), std::vector<hwbus::Access>{});
    EXPECT_EQ(dev.cpld().log().size(), 0u);
    EXPECT_EQ(dev.core_status().log(), std::vector<hwbus::Access>{});
    EXPECT_EQ(dev.efuse_cap(0).log(), std::vector<hwbus::Access>{});
    EXPECT_EQ(dev.uart().output(), "");
    EXPECT_EQ(dev.uart().writes(), Writes{});
    EXPECT_EQ(dev.arch_timer().reads(), std::vector<std::uint64_t>{});
    EXPECT_EQ(dev.djtag().writes(), Writes{});
    EXPECT_EQ(dev.djtag().reads(), std::vector<std::uint32_t>{});

    EXPECT_EQ(dev.sysctrl().peek(0x100), 0x11u);
    EXPECT_EQ(dev.cpld().reg(0x20), 0x22);
    EXPECT_EQ(dev.core_status_word(0, 0, 1), 0x33u);
    EXPECT_EQ(dev.uart().reg(0x2C), 0x70u);
    EXPECT_EQ(bus.read(sim::kDjtagBase + 0x81C, 4), 1u);
    EXPECT_EQ(bus.read(sim::kDjtagBase + 0x81C, 4), 1u);
    EXPECT_EQ(bus.read(sim::kDjtagBase + 0x81C, 4), 0u);
    EXPECT_EQ(bus.read(sim::kDjtagBase + 0x1800, 4), 0x40u);
    // The transfer was started before the clear, yet its read is logged after it, so the entry is
    // not made at the start.
    EXPECT_EQ(dev.djtag().reads(), std::vector<std::uint32_t>{0xC033});
    bus.write(sim::kPl011Base, 4, 'b');
    EXPECT_EQ(dev.uart().output(), "b");
    EXPECT_EQ(dev.uart().writes(), (Writes{{0x00, 'b'}}));
}

TEST_F(ArmFirmwareDevicesTest, StatusWordsResetToAllOnesAndCapWordsPerSocket) {
    // Word 255 is the last of 8 dies x 8 clusters x 4 cores: 32 * 7 + 4 * 7 + 3.
    EXPECT_EQ(bus.read(sim::kCoreStatusBase + 4 * 255, 4), 0xFFFFFFFFu);
    bus.write(sim::kCoreStatusBase + 4, 4, 0x5C5C5C5C);
    EXPECT_EQ(dev.core_status_word(0, 0, 1), 0x5C5C5C5Cu);
    dev.efuse_cap(1).poke(0, 7);
    EXPECT_EQ(bus.read(sim::kEfuseCapBase + sim::kSocketStride, 4), 7u);
    EXPECT_EQ(bus.read(sim::kEfuseCapBase, 4), 0u);
    EXPECT_EQ(bus.read(sim::kSysCtrlBase + 0x2EC, 4), 0x28u);
}

}  // namespace
