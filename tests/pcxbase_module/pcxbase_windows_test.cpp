// The controller windows: what is mapped per chip, the derived bases, and unwinding a failed
// mapping.
#include <string>
#include <vector>

#include "pcie_reg_base.h"
#include "pcxbase_regs_fixture.h"

// The module parameter, as a load with two chips sets it.
extern "C" {
unsigned int env_chips = 2;
}

namespace {

class PcxbaseWindows : public PcxbaseRegs {};

TEST_F(PcxbaseWindows, FiveWindowsPerChipAndNoneForOthers) {
    EXPECT_EQ(kernel.live_mappings(), 10u);
    EXPECT_NE(get_pcie_by_chipid(1), nullptr);
    EXPECT_EQ(get_pcie_by_chipid(2), nullptr);
    EXPECT_EQ(get_pcie_by_portid(39), get_pcie_by_chipid(1));
    EXPECT_EQ(get_pcie_by_portid(40), nullptr);
    struct pcie_ctrl *c = get_pcie_by_chipid(0);
    EXPECT_EQ(c->core_port[19], c->core_global[2] + 0x4000 + 3 * 0x8000);
    EXPECT_EQ(c->core_port[8], c->core_global[1] + 0x4000);
    EXPECT_EQ(c->pcie_global, c->apb_base + 0x20000);
    EXPECT_EQ(c->pcs[2], c->pcs_base + 0x20000);
    soc.pcie(1).clear_log();
    pcie_apb_write(1, 0x20048, 0xABC);
    EXPECT_EQ(pcie_apb_read(1, 0x20048), 0xABCu);
    EXPECT_EQ(soc.pcie(1).log(), (std::vector<hwbus::Access>{{true, 0x200148220048, 4, 0xABC},
                                                             {false, 0x200148220048, 4, 0xABC}}));
}

TEST_F(PcxbaseWindows, PcsRegistersAreTheSameThroughThePcsAndTheApbWindows) {
    pcie_pcs_reg_write(28, 0x394, 0x1234);  // chip 1, core 1
    EXPECT_EQ(pcie_apb_read(1, 0x1C0000 + 0x10000 + 0x394), 0x1234u);
    pcie_apb_write(1, 0x1C0000 + 0x10000 + 0x398, 0x55);
    EXPECT_EQ(pcie_pcs_reg_read(28, 0x398), 0x55u);
    EXPECT_EQ(pcie_pcs_reg_read(40, 0x398), 0xFFFFFFFFu);
}

TEST_F(PcxbaseWindows, FailedMappingOfAnyWindowLeavesNothingMapped) {
    pcie_apb_remove();
    ASSERT_EQ(kernel.live_mappings(), 0u);
    for (int n = 1; n <= 10; ++n) {
        hk::ScopedFault fault(hk::FaultSite::Ioremap, n);
        EXPECT_EQ(pcie_apb_probe(), -14) << n;
        EXPECT_EQ(kernel.live_mappings(), 0u) << n;
    }
    ASSERT_EQ(pcie_apb_probe(), 0);
}

}  // namespace
