// A PCI function's configuration space through the PCI configuration bus.
#include <hwbus/bus.h>
#include <sim/pci_function.h>

#include <gtest/gtest.h>

namespace {

using sim::PciFunction;

// Each test gets its own function on its own bus, so register changes don't carry over. A bus
// address is the function's base plus the configuration offset.
class PciFunctionTest : public ::testing::Test {
  protected:
    hwbus::Bus pci{"pci"};
    PciFunction fn{"sata", 0x8086, 0xA1D2, 0x010601};
    // Bus 0, device 0x11, function 5: 0x11 << 15 is 0x88000 and 5 << 12 is 0x5000, together
    // 0x8D000.
    const std::uint64_t at = PciFunction::address(0, 0x11, 5);
    void SetUp() override {
        pci.map(at, PciFunction::kConfigSize, &fn);
        // BAR 5 is the register at 0x10 + 4 * 5 = 0x24.
        fn.set_memory_bar(5, 0x2000, 0x92A04000);
    }
};

// The class code fills the three bytes above the revision at 0x08, so 0x010601 reads there as
// 0x01060100. Bus writes leave it alone, while set_class_code changes it from the device's side.
TEST_F(PciFunctionTest, IdentityAndClassAreReadOnly) {
    EXPECT_EQ(at, 0x8D000u);
    EXPECT_EQ(pci.read(at, 4), 0xA1D28086u);
    EXPECT_EQ(pci.read(at + 0x0A, 2), 0x0106u);
    EXPECT_EQ(pci.read(at + 0x09, 1), 0x01u);
    pci.write(at + 0x08, 4, 0);
    pci.write(at, 4, 0);
    EXPECT_EQ(pci.read(at + 0x08, 4), 0x01060100u);
    EXPECT_EQ(pci.read(at, 4), 0xA1D28086u);
    fn.set_class_code(0x010400);
    EXPECT_EQ(pci.read(at + 0x0A, 2), 0x0104u);
}

// Address bits below the size stay zero: with 0x2000 bytes the mask is 0xFFFFE000, which turns
// 0x92A05FFF into 0x92A04000.
TEST_F(PciFunctionTest, BarSizesItselfAndTakesAnAlignedBase) {
    EXPECT_EQ(pci.read(at + 0x24, 4), 0x92A04000u);
    pci.write(at + 0x24, 4, 0xFFFFFFFF);
    EXPECT_EQ(pci.read(at + 0x24, 4), 0xFFFFE000u);  // 8 KiB
    pci.write(at + 0x24, 4, 0x92A05FFF);
    EXPECT_EQ(pci.read(at + 0x24, 4), 0x92A04000u);
    EXPECT_EQ(fn.bar_base(5), 0x92A04000u);
    pci.write(at + 0x10, 4, 0xFFFFFFFF);
    EXPECT_EQ(pci.read(at + 0x10, 4), 0u);  // not implemented
}

// Command is the low half and status the high half of one word. Writing 0x20000006 clears status
// bit 29, leaves bit 20 set because a zero was written there, and stores 6 as the command. The log
// holds offsets within the function and no entry for the poke.
TEST_F(PciFunctionTest, StatusErrorsClearByWritingOnesAndCommandIsWritable) {
    fn.poke(PciFunction::kCommandStatus, 0x20100000);  // master abort received, capability list
    pci.write(at + 0x04, 4, 0x20000006);
    EXPECT_EQ(pci.read(at + 0x04, 4), 0x00100006u);
    const std::vector<hwbus::Access> want = {{true, 0x04, 4, 0x20000006}, {false, 0x04, 4, 0x00100006}};
    EXPECT_EQ(fn.log(), want);
}

// Each BAR kind as firmware sizes it: the value it holds, what all ones reads back, and that the
// saved value goes back in.
struct BarSizingCase {
    const char *name;
    void (*set_up)(PciFunction &fn);
    std::uint32_t offset;
    std::uint32_t holds;
    std::uint32_t sized;
};

// The low bits give the type: 4 for 64-bit memory, 8 more for prefetchable, 1 for I/O. A size of 4
// GiB or more shows in the upper register: 8 GiB leaves bit 0 clear, giving 0xFFFFFFFE. A 16-bit
// I/O BAR keeps its upper half zero.
const BarSizingCase kBarSizingCases[] = {
    {"Mem64Low", [](PciFunction &f) { f.set_memory_bar64(0, 1u << 20, 0x3800'0010'0000ull); }, 0x10,
     0x0010'0004, 0xFFF0'0004},
    {"Mem64High", [](PciFunction &f) { f.set_memory_bar64(0, 1u << 20, 0x3800'0010'0000ull); }, 0x14, 0x3800,
     0xFFFF'FFFF},
    {"Mem64Over4GiB", [](PciFunction &f) { f.set_memory_bar64(0, 0x2'0000'0000ull, 0x4'0000'0000ull); }, 0x14,
     0x4, 0xFFFF'FFFE},
    {"PrefetchableMem64", [](PciFunction &f) { f.set_memory_bar64(2, 0x4000, 0xB000'0000, true); }, 0x18,
     0xB000'000C, 0xFFFF'C00C},
    {"UpperThatTakesNothing", [](PciFunction &f) { f.set_memory_bar64(2, 0x4000, 0xB000'0000, true, false); },
     0x1C, 0, 0},
    {"Io16", [](PciFunction &f) { f.set_io_bar(4, 0x20, 0x3000); }, 0x20, 0x3001, 0x0000'FFE1},
    {"Io32", [](PciFunction &f) { f.set_io_bar(4, 0x100, 0x1234'0000, false); }, 0x20, 0x1234'0001,
     0xFFFF'FF01},
};

class BarSizingTest : public PciFunctionTest, public ::testing::WithParamInterface<BarSizingCase> {};

TEST_P(BarSizingTest, AllOnesReadBackTheSizeAndTheTypeBits) {
    // The cases use BARs 0 to 4, clear of the BAR 5 that the fixture sets.
    GetParam().set_up(fn);
    const std::uint64_t reg = at + GetParam().offset;
    EXPECT_EQ(pci.read(reg, 4), GetParam().holds);
    pci.write(reg, 4, 0xFFFFFFFF);
    EXPECT_EQ(pci.read(reg, 4), GetParam().sized);
    pci.write(reg, 4, GetParam().holds);
    EXPECT_EQ(pci.read(reg, 4), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BarSizingTest, ::testing::ValuesIn(kBarSizingCases),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

// A bridge header reuses 0x20 and 0x24 for its windows, so the fixture's BAR 5 gives way to the
// prefetchable one.
TEST_F(PciFunctionTest, BridgeWindowsAreWritableAndItsBarsStayUnimplemented) {
    PciFunction::BridgeWindows w;
    w.primary = 0x15;
    w.secondary = 0x16;
    w.subordinate = 0x18;
    w.memory_base = 0xC010'0000;
    w.memory_limit = 0xC02F'FFFF;
    w.prefetch_base = 0x20'0000'0000ull;
    w.prefetch_limit = 0x20'003F'FFFFull;
    fn.make_bridge(w);
    EXPECT_EQ(pci.read(at + 0x0E, 1), 0x01u);
    EXPECT_EQ(pci.read(at + 0x08, 4) >> 8, 0x060400u);
    EXPECT_EQ(pci.read(at + 0x18, 4), 0x0018'1615u);
    // Each half keeps address bits 31:20 in its bits 15:4, the limit on top: 0xC02FFFFF becomes
    // 0xC020 and 0xC0100000 becomes 0xC010.
    EXPECT_EQ(pci.read(at + 0x20, 4), 0xC020'C010u);
    // The low digit 1 in both halves marks a 64-bit window, whose upper words follow at 0x28 and
    // 0x2C.
    EXPECT_EQ(pci.read(at + 0x24, 4), 0x0031'0001u);
    EXPECT_EQ(pci.read(at + 0x28, 4), 0x20u);
    EXPECT_EQ(pci.read(at + 0x2C, 4), 0x20u);
    // Firmware may move the windows; the low bits stay what the bridge wires them to.
    pci.write(at + 0x20, 4, 0xFFFF'FFFF);
    EXPECT_EQ(pci.read(at + 0x20, 4), 0xFFF0'FFF0u);
    pci.write(at + 0x10, 4, 0xFFFF'FFFF);
    EXPECT_EQ(pci.read(at + 0x10, 4), 0u);
}

}  // namespace
