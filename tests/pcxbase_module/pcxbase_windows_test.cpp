// The controller windows: what is mapped per chip, the derived bases, and unwinding a failed
// mapping.
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "pcie_reg_base.h"
#include "pcie_reg_chip.h"
#include "pcxbase_regs_fixture.h"
#include "sim/pcie_ctrl.h"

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

// The raw block accessors by chip or by port: a configured id reaches its own chip's block (port
// 33 is chip 1, core 1), an id past the configured chips fails with no access and one line that
// names the accessor called and its block.
TEST_F(PcxbaseWindows, RawBlockAccessorsReachTheirChipsBlockOrNameThemselvesWhenUnconfigured) {
    struct Case {
        const char *rd_name;
        int (*rd)(u32, u32, u32 *);
        const char *wr_name;
        int (*wr)(u32, u32, u32);
        u32 id;
        u32 unconfigured_id;
        std::uint64_t block;  // chip-relative
        const char *message;
    };
    const Case cases[] = {
        {"zorv_pcie_ap_iob_tx_reg_rd", zorv_pcie_ap_iob_tx_reg_rd, "zorv_pcie_ap_iob_tx_reg_wr",
         zorv_pcie_ap_iob_tx_reg_wr, 1, 2, sim::kPcieApIobTx, "iob_tx get_pcie_by_portid failed"},
        {"zorv_pcie_ap_iob_rx_odr_reg_rd", zorv_pcie_ap_iob_rx_odr_reg_rd, "zorv_pcie_ap_iob_rx_odr_reg_wr",
         zorv_pcie_ap_iob_rx_odr_reg_wr, 1, 2, sim::kPcieApIobRxOdr, "get_pcie_by_portid failed"},
        {"zorv_pcie_ap_mg_reg_rd", zorv_pcie_ap_mg_reg_rd, "zorv_pcie_ap_mg_reg_wr", zorv_pcie_ap_mg_reg_wr,
         1, 2, sim::kPcieApMg, "get_pcie_by_portid failed"},
        {"zorv_pcie_global_reg_rd", zorv_pcie_global_reg_rd, "zorv_pcie_global_reg_wr",
         zorv_pcie_global_reg_wr, 33, 40, sim::kPcieGlobal, "pcie_global get_pcie_by_portid failed"},
        {"zorv_pcie_core_global_reg_rd", zorv_pcie_core_global_reg_rd, "zorv_pcie_core_global_reg_wr",
         zorv_pcie_core_global_reg_wr, 33, 40, sim::pcie_core_global(1),
         "core_global get_pcie_by_portid failed"},
        {"zorv_pcie_pcs_reg_rd", zorv_pcie_pcs_reg_rd, "zorv_pcie_pcs_reg_wr", zorv_pcie_pcs_reg_wr, 33, 40,
         sim::pcie_pcs(1), "get_pcie_by_portid failed"},
    };
    const u32 offset = 0x10;
    for (const Case &c : cases) {
        soc.pcie(0).clear_log();
        soc.pcie(1).clear_log();
        hk::clear_log();
        EXPECT_EQ(c.wr(c.id, offset, 0x5A), 0) << c.wr_name;
        u32 val = 0;
        EXPECT_EQ(c.rd(c.id, offset, &val), 0) << c.rd_name;
        std::uint64_t addr = sim::pcie_chip_base(1) + c.block + offset;
        EXPECT_EQ(log(1), (std::vector<hwbus::Access>{{true, addr, 4, 0x5A}, {false, addr, 4, val}}))
            << c.rd_name;
        EXPECT_TRUE(log(0).empty()) << c.rd_name;

        soc.pcie(1).clear_log();
        val = 0x5a5a;
        EXPECT_EQ(c.rd(c.unconfigured_id, offset, &val), -1) << c.rd_name;
        EXPECT_EQ(val, 0x5a5au) << c.rd_name;
        EXPECT_EQ(c.wr(c.unconfigured_id, offset, 1), -1) << c.wr_name;
        EXPECT_TRUE(log(0).empty()) << c.rd_name;
        EXPECT_TRUE(log(1).empty()) << c.rd_name;
        // The line number is the source's, so only its being a number is asserted.
        std::vector<std::string> lines = nonempty_texts();
        ASSERT_EQ(lines.size(), 2u) << hk::log_text();
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string("PCX Base: \\[ERROR\\]: ") + c.rd_name +
                                                          ": [0-9]+: " + c.message)))
            << lines[0];
        EXPECT_TRUE(std::regex_match(lines[1], std::regex(std::string("PCX Base: \\[ERROR\\]: ") + c.wr_name +
                                                          ": [0-9]+: " + c.message)))
            << lines[1];
    }
}

// The checked accessors of a port's MAC and TL blocks: a configured port reaches its block in its
// own chip (port 33 is chip 1, its port 13), a port past the configured chips is not reached, a
// read answers all ones and each access logs the window's line, then its own, naming itself.
TEST_F(PcxbaseWindows, CheckedPortBlockAccessorsNameThemselvesWhenUnconfigured) {
    struct Case {
        const char *rd_name;
        u32 (*rd)(u32, u32);
        const char *wr_name;
        void (*wr)(u32, u32, u32);
        std::uint64_t block;
        const char *rd_line;
        const char *wr_line;
    };
    const Case cases[] = {
        {"pcie_mac_reg_read", pcie_mac_reg_read, "pcie_mac_reg_write", pcie_mac_reg_write, sim::kPcieMac,
         "read mac reg 10 fail", " write mac reg 10 fail"},
        {"pcie_tl_reg_read", pcie_tl_reg_read, "pcie_tl_reg_write", pcie_tl_reg_write, sim::kPcieTl,
         "read tl reg 10 fail", "write tl reg 10 fail"},
    };
    const u32 offset = 0x10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rd_name);
        soc.pcie(0).clear_log();
        soc.pcie(1).clear_log();
        hk::clear_log();
        c.wr(33, offset, 0x5A);
        const u32 val = c.rd(33, offset);
        const std::uint64_t addr =
            sim::pcie_chip_base(1) + sim::pcie_port_window(33 - PORTS_PER_CHIP) + c.block + offset;
        EXPECT_EQ(log(1), (std::vector<hwbus::Access>{{true, addr, 4, 0x5A}, {false, addr, 4, val}}));
        EXPECT_TRUE(log(0).empty());
        EXPECT_TRUE(nonempty_texts().empty()) << hk::log_text();

        soc.pcie(1).clear_log();
        EXPECT_EQ(c.rd(40, offset), 0xFFFFFFFFu);
        c.wr(40, offset, 1);
        EXPECT_TRUE(log(0).empty());
        EXPECT_TRUE(log(1).empty());
        // The line number is the source's, so only its being a number is asserted.
        const std::string line = "PCX Base: \\[ERROR\\]: ([a-z_]+): [0-9]+: (.*)";
        std::vector<std::string> got;
        for (const std::string &text : nonempty_texts()) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(text, m, std::regex(line))) << text;
            got.push_back(m[1].str() + ": " + m[2].str());
        }
        EXPECT_EQ(got, (std::vector<std::string>{"zorv_pcie_core_port_reg_rd: get_pcie_by_portid failed",
                                                 std::string(c.rd_name) + ": " + c.rd_line,
                                                 "zorv_pcie_core_port_reg_wr: get_pcie_by_portid failed",
                                                 std::string(c.wr_name) + ": " + c.wr_line}));
    }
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
