// The field accessors against the controller model's access log: every row of the table reads
// and writes exactly its register, and only its field; the shapes of their own; the chip lock.
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pcie_reg_fields.h"
#include "pcxbase_regs_fixture.h"
#include "sim/pcie_ctrl.h"

namespace {

enum class Kind { Get, Set, LaneSet };
enum class Block { MAC, RP, PCS, TL, DL, CORE, GLOB, APMG };

struct Row {
    Kind kind;
    const char *name;
    void *fn;
    Block block;
    std::uint32_t offset;
    unsigned hi;
    unsigned lo;
    bool exported;
};

#define PCIE_ROW_KIND_GET Kind::Get
#define PCIE_ROW_KIND_SET Kind::Set
#define PCIE_ROW_KIND_LSET Kind::LaneSet
const Row kRows[] = {
#define PCIE_FIELD(kind, name, block, offset, hi, lo, exported)                                  \
    {PCIE_ROW_KIND_##kind, #name, reinterpret_cast<void *>(&name), Block::block, offset, hi, lo, \
     exported != 0},
#include "pcie_reg_field_table.h"
#undef PCIE_FIELD
};

using Getter = int(u32, u32 *);
using Setter = int(u32, u32);
using LaneSetter = int(u32, u32, u32);

TEST(PcxbaseFieldTable, CountsAndSpotRows) {
    std::size_t per_block[8] = {};
    std::size_t exported = 0;
    for (const Row &r : kRows) {
        ++per_block[static_cast<int>(r.block)];
        exported += r.exported ? 1 : 0;
        EXPECT_GE(r.hi, r.lo) << r.name;
        EXPECT_LT(r.hi, 32u) << r.name;
    }
    EXPECT_EQ(std::size(kRows), 240u);
    // MAC RP PCS TL DL CORE GLOB APMG
    const std::size_t want[8] = {95, 20, 10, 66, 7, 31, 1, 10};
    for (int b = 0; b < 8; ++b) {
        EXPECT_EQ(per_block[b], want[b]) << b;
    }
    EXPECT_EQ(exported, 62u);  // with zorv_pcie_get_pcie_ce_cnt_cfg, the 63 of these blocks
    auto find = [](const char *name) -> const Row * {
        for (const Row &r : kRows) {
            if (std::strcmp(r.name, name) == 0) {
                return &r;
            }
        }
        return nullptr;
    };
    const Row *ph = find("zorv_pcie_set_tl_ph_vc0_cdt");
    ASSERT_NE(ph, nullptr);
    EXPECT_EQ(ph->offset, 0xB1Cu);
    EXPECT_EQ(ph->hi, 11u);
    EXPECT_TRUE(ph->exported);
    const Row *mode = find("zorv_pcie_get_port12_link_mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->block, Block::CORE);
    EXPECT_EQ(mode->offset, 0xB8u);
    EXPECT_EQ(mode->lo, 16u);
    const Row *eco = find("zorv_pcie_get_tl_eco_tl");
    ASSERT_NE(eco, nullptr);
    EXPECT_FALSE(eco->exported);
}

// Port 27: chip 1, port 7 of core 0; lane 5 for the per-lane PCS fields.
constexpr u32 kPort = 27;
constexpr u32 kLane = 5;

std::uint64_t row_address(const Row &r) {
    std::uint64_t base = sim::pcie_chip_base(1);
    std::uint64_t port = base + sim::pcie_port_window(kPort % 20);
    switch (r.block) {
        case Block::TL:
            return port + sim::kPcieTl + r.offset;
        case Block::RP:
            return port + sim::kPcieRp + r.offset;
        case Block::DL:
            return port + sim::kPcieDl + r.offset;
        case Block::MAC:
            return port + sim::kPcieMac + r.offset;
        case Block::PCS:
            return base + sim::pcie_pcs(0) + r.offset + (r.kind == Kind::LaneSet ? 0x1000 + kLane * 0x80 : 0);
        case Block::CORE:
            return base + sim::pcie_core_global(0) + r.offset;
        case Block::GLOB:
            return base + sim::kPcieGlobal + r.offset;
        case Block::APMG:
            return base + sim::kPcieApMg + r.offset;
    }
    return 0;
}

class PcxbaseFields : public PcxbaseRegs {};

TEST_F(PcxbaseFields, EveryRowTouchesOnlyItsRegisterAndField) {
    constexpr std::uint32_t kOld = 0xA5C35A3C;
    constexpr std::uint32_t kValue = 0xDEADBEEF;
    for (const Row &r : kRows) {
        std::uint64_t addr = row_address(r);
        std::uint64_t off = addr - sim::pcie_chip_base(1);
        soc.pcie(1).poke(off, kOld);
        soc.pcie(1).clear_log();
        std::uint32_t mask = r.hi - r.lo == 31 ? 0xFFFFFFFFu : ((1u << (r.hi - r.lo + 1)) - 1) << r.lo;
        u32 id = r.block == Block::APMG ? 1 : kPort;
        if (r.kind == Kind::Get) {
            u32 out = 0;
            EXPECT_EQ(reinterpret_cast<Getter *>(r.fn)(id, &out), 0) << r.name;
            EXPECT_EQ(out, (kOld & mask) >> r.lo) << r.name;
            EXPECT_EQ(log(1), (std::vector<hwbus::Access>{{false, addr, 4, kOld}})) << r.name;
            continue;
        }
        int ret = r.kind == Kind::LaneSet ? reinterpret_cast<LaneSetter *>(r.fn)(id, kLane, kValue)
                                          : reinterpret_cast<Setter *>(r.fn)(id, kValue);
        EXPECT_EQ(ret, 0) << r.name;
        std::uint32_t wrote = ((kValue << r.lo) & mask) | (kOld & ~mask);
        std::vector<hwbus::Access> want;
        if (mask != 0xFFFFFFFFu) {
            want.push_back({false, addr, 4, kOld});
        }
        want.push_back({true, addr, 4, mask == 0xFFFFFFFFu ? kValue : wrote});
        EXPECT_EQ(log(1), want) << r.name;
    }
    EXPECT_TRUE(log(0).empty());
    EXPECT_TRUE(texts().empty());
}

TEST_F(PcxbaseFields, CreditSetterCutsTheValueAndKeepsTheRest) {
    std::uint64_t addr = 0x148284B1C;
    soc.pcie(0).poke(addr - 0x148000000, 0x0400007F);
    soc.pcie(0).clear_log();
    EXPECT_EQ(zorv_pcie_set_tl_ph_vc0_cdt(0, 0x1FFF), 0);
    EXPECT_EQ(log(0),
              (std::vector<hwbus::Access>{{false, addr, 4, 0x0400007F}, {true, addr, 4, 0x04000FFF}}));
    soc.pcie(0).clear_log();
    EXPECT_EQ(zorv_pcie_set_tl_pd_vc0_cdt(0, 0x12345), 0);
    EXPECT_EQ(log(0),
              (std::vector<hwbus::Access>{{false, addr, 4, 0x04000FFF}, {true, addr, 4, 0x23450FFF}}));
}

TEST_F(PcxbaseFields, PortWindowsOfEachCore) {
    struct Case {
        u32 port;
        std::uint64_t window;
    } cases[] = {
        {0, 0x148284000}, {7, 0x1482BC000}, {8, 0x148304000}, {19, 0x14839C000}, {39, 0x20014839C000}};
    for (const Case &c : cases) {
        unsigned chip = c.port / 20;
        soc.pcie(chip).clear_log();
        u32 up = 9;
        ASSERT_EQ(zorv_pcie_get_mac_link_up(c.port, &up), 0);
        EXPECT_EQ(log(chip), (std::vector<hwbus::Access>{
                                 {false, c.window + 0x3060, 4,
                                  soc.pcie(chip).peek(c.window - sim::pcie_chip_base(chip) + 0x3060)}}))
            << c.port;
    }
}

TEST_F(PcxbaseFields, PortOfAnUnconfiguredChipFailsWithoutAnyAccess) {
    u32 out = 0x5a5a;
    EXPECT_EQ(zorv_pcie_get_tl_ph_vc0_cdt(40, &out), -1);
    EXPECT_EQ(out, 0x5a5au);
    EXPECT_EQ(zorv_pcie_set_tl_ph_vc0_cdt(40, 1), -1);
    EXPECT_EQ(zorv_pcie_rp_set_rcb(40, 1), -1);
    EXPECT_EQ(zorv_pcie_set_iob_tx_force_idle(45, 1), -1);
    EXPECT_EQ(zorv_pcie_set_global_port_en(79, 1), -1);
    EXPECT_EQ(zorv_pcie_get_pcie_ce_cnt_cfg(2, 0, &out), -1);
    EXPECT_EQ(zorv_pcie_get_iob_tx_slv_port_status(60), -1);
    EXPECT_EQ(pcie_apb_read(4, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(log(0).empty());
    EXPECT_TRUE(log(1).empty());
    // Each message ends in a line end, so an empty line follows it; the root-port path is silent.
    std::vector<std::string> t;
    for (const std::string &line : texts()) {
        if (!line.empty()) {
            t.push_back(line);
        }
    }
    ASSERT_EQ(t.size(), 7u) << hk::log_text();
    EXPECT_NE(t[0].find("zorv_pcie_core_port_reg_rd: "), std::string::npos);
    EXPECT_EQ(t[0].substr(t[0].size() - 27), ": get_pcie_by_portid failed");
    EXPECT_NE(t[2].find("iob_tx get_pcie_by_portid failed"), std::string::npos);
    EXPECT_NE(t[3].find("pcie_global get_pcie_by_portid failed"), std::string::npos);
    EXPECT_NE(t[6].find("pcie_apb_read: "), std::string::npos);
    EXPECT_EQ(t[6].substr(t[6].size() - 10), "param fail");
}

TEST_F(PcxbaseFields, ShapesOfTheirOwn) {
    std::uint64_t b1 = sim::pcie_chip_base(1);
    // The port-valid bitmap is the chip's, through any of its ports.
    for (u32 p = 20; p < 40; ++p) {
        u32 valid = 0;
        ASSERT_EQ(zorv_pcie_get_port_valid(p, &valid), 0);
        EXPECT_EQ(valid, soc.pcie(1).valid_ports()) << p;
    }
    soc.pcie(1).clear_log();
    soc.pcie(1).poke(sim::kPcieApIobTx + 0x8F4, 0x80001);
    EXPECT_EQ(zorv_pcie_set_iob_tx_force_idle(25, 1), 0);
    EXPECT_EQ(zorv_pcie_set_iob_tx_force_idle(39, 0), 0);
    EXPECT_EQ(zorv_pcie_set_pcs_port_link_mode(33, 0xF), 0);  // position 5 of core 1
    EXPECT_EQ(log(1), (std::vector<hwbus::Access>{
                          {false, b1 + 0x2008F4, 4, 0x80001},
                          {true, b1 + 0x2008F4, 4, 0x80021},
                          {false, b1 + 0x2008F4, 4, 0x80021},
                          {true, b1 + 0x2008F4, 4, 0x21},
                          {false, b1 + 0x3D0394, 4, 0},
                          {true, b1 + 0x3D0394, 4, 7u << 20},
                      }));
    soc.pcie(0).poke(sim::pcie_port_window(3) + sim::kPcieDl + 0x50, 0x1234);
    u32 lcrc = 0;
    EXPECT_EQ(zorv_pcie_get_dl_lcrc_err_num(3, &lcrc), 0);
    EXPECT_EQ(lcrc, 0x34u);
    soc.pcie(0).poke(sim::kPcieApIobRxOdr + 0x5A0, 0x7u << 12);
    EXPECT_EQ(zorv_pcie_get_cfg_dfx_odr_port_idle_status(11), 7);
    EXPECT_EQ(zorv_pcie_get_cfg_dfx_odr_port_idle_status(10), 0);
    soc.pcie(0).poke(sim::kPcieApIobTx + 0x220C, 1u << 19);
    EXPECT_EQ(zorv_pcie_get_iob_tx_slv_port_status(19), 1);
    EXPECT_EQ(zorv_pcie_get_iob_tx_slv_port_status(18), 0);
    soc.pcie(0).poke(sim::kPcieApMg + 0x40 + 8 * 300, 0x77);
    u32 cfg = 0;
    EXPECT_EQ(zorv_pcie_get_pcie_ce_cnt_cfg(0, 300, &cfg), 0);  // the index is not checked
    EXPECT_EQ(cfg, 0x77u);
}

TEST_F(PcxbaseFields, SharedBitSettersRacingKeepEveryPortsBit) {
    soc.pcie(1).poke(sim::kPcieApIobTx + 0x8F4, 0);
    std::vector<std::thread> threads;
    for (u32 p = 20; p < 40; ++p) {
        threads.emplace_back([p] {
            for (int i = 0; i < 200; ++i) {
                (void)zorv_pcie_set_iob_tx_force_idle(p, static_cast<u32>(i & 1));
            }
            (void)zorv_pcie_set_iob_tx_force_idle(p, 1);
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(soc.pcie(1).peek(sim::kPcieApIobTx + 0x8F4), 0xFFFFFu);
}

}  // namespace
