// A PCI function's configuration space through the PCI configuration bus.
#include <hwbus/bus.h>
#include <sim/pci_function.h>

#include <gtest/gtest.h>

namespace {

using sim::PciFunction;

class PciFunctionTest : public ::testing::Test {
  protected:
    hwbus::Bus pci{"pci"};
    PciFunction fn{"sata", 0x8086, 0xA1D2, 0x010601};
    const std::uint64_t at = PciFunction::address(0, 0x11, 5);
    void SetUp() override
    {
        pci.map(at, PciFunction::kConfigSize, &fn);
        fn.set_memory_bar(5, 0x2000, 0x92A04000);
    }
};

TEST_F(PciFunctionTest, IdentityAndClassAreReadOnly)
{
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

TEST_F(PciFunctionTest, BarSizesItselfAndTakesAnAlignedBase)
{
    EXPECT_EQ(pci.read(at + 0x24, 4), 0x92A04000u);
    pci.write(at + 0x24, 4, 0xFFFFFFFF);
    EXPECT_EQ(pci.read(at + 0x24, 4), 0xFFFFE000u);  // 8 KiB
    pci.write(at + 0x24, 4, 0x92A05FFF);
    EXPECT_EQ(pci.read(at + 0x24, 4), 0x92A04000u);
    EXPECT_EQ(fn.bar_base(5), 0x92A04000u);
    pci.write(at + 0x10, 4, 0xFFFFFFFF);
    EXPECT_EQ(pci.read(at + 0x10, 4), 0u);  // not implemented
}

TEST_F(PciFunctionTest, StatusErrorsClearByWritingOnesAndCommandIsWritable)
{
    fn.poke(PciFunction::kCommandStatus, 0x20100000);  // master abort received, capability list
    pci.write(at + 0x04, 4, 0x20000006);
    EXPECT_EQ(pci.read(at + 0x04, 4), 0x00100006u);
    const std::vector<hwbus::Access> want = {{true, 0x04, 4, 0x20000006}, {false, 0x04, 4, 0x00100006}};
    EXPECT_EQ(fn.log(), want);
}

}  // namespace
