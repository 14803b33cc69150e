// Port-to-lane maps: the groups a port's captured width spreads over, the loopback rows its strap
// gives, the lane width for masks and the port-valid bit.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pcie_lane_map.h"
#include "pcxbase_regs_fixture.h"

// The module parameter; each fixture sets it to the chips it maps.
extern "C" {
unsigned int env_chips = 1;
}

namespace {

// Straps chosen to show each rule: wide ports at the runs' first positions, an odd position
// strapped wide, an x2 strap and one with a code outside the table.
const sim::PcieBoard &map_board() {
    static const sim::PcieBoard board{{
        {0, 4, 4, 16, {}},
        {8, 4, 4, 16, {}},
        {12, 3, 4, 8, {}},
        {13, 4, 4, 2, {}},
        {14, 1, 4, 2, {}},
        {16, 3, 4, 8, {}},
        {18, 0, 4, 4, {}},
        {19, 6, 4, 2, {}},
    }};
    return board;
}

class PcxbaseLaneMap : public PcxbaseRegs {
  protected:
    PcxbaseLaneMap() : PcxbaseRegs(2, map_board()) {}
    void SetUp() override {
        PcxbaseRegs::SetUp();
        records.assign(80 * PCIE_RC_LTSSM_SIZE, 0);
        pcie_rc_ltssm_addr_set(records.data());
    }
    void TearDown() override {
        pcie_rc_ltssm_addr_clear();
        PcxbaseRegs::TearDown();
    }
    std::vector<std::uint8_t> records;
};

using Group = std::vector<u32>;  // macro, start lane, lanes

struct MicroCase {
    u32 port;
    u32 width;
    std::vector<Group> groups;
};

TEST_F(PcxbaseLaneMap, CapturedWidthSpreadsOverTheMacrosOfThePosition) {
    const MicroCase cases[] = {
        {12, 8, {{7, 0, 4}, {10, 0, 4}}},
        {0, 16, {{5, 0, 8}, {6, 0, 8}}},
        {8, 16, {{8, 0, 8}, {7, 0, 4}, {10, 0, 4}}},
        {0, 8, {{5, 0, 8}}},  // x8 stays in its macro
        {4, 8, {{6, 0, 8}}},
        {6, 4, {{6, 4, 4}}},
        {13, 4, {{7, 2, 4}}},
        {12, 4, {{7, 0, 4}}},
        {14, 4, {{10, 0, 4}}},
        {15, 2, {{10, 2, 2}}},
        {16, 4, {{4, 0, 4}}},
        {16, 8, {{4, 0, 4}, {9, 0, 4}}},
        {18, 4, {{9, 0, 4}}},
        {19, 2, {{9, 2, 2}}},
        {25, 2, {{6, 2, 2}}},  // chip 1, position 5
    };
    for (const MicroCase &c : cases) {
        get_rc_ltssm(c.port)->ltssm_cfg.max_sup_width = c.width;
        pci_lane_relation_s g[3];
        std::memset(g, 0xA5, sizeof(g));
        ASSERT_EQ(pcie_portid_to_micro_lane(c.port, &g[0], &g[1], &g[2]), 0) << c.port;
        std::vector<Group> got;
        for (u32 i = 0; i < g[0].micro_num; ++i) {
            got.push_back({g[i].macro, g[i].start_lane, g[i].lane_num});
        }
        EXPECT_EQ(got, c.groups) << "port " << c.port << " width " << c.width;
        for (u32 i = g[0].micro_num; i < 3; ++i) {
            EXPECT_EQ(g[i].macro, 0u) << c.port;  // unused groups are cleared, not left as found
        }
    }
}

TEST_F(PcxbaseLaneMap, MissingRecordFailsWithItsLine) {
    pci_lane_relation_s g[3] = {};
    EXPECT_EQ(pcie_portid_to_micro_lane(80, &g[0], &g[1], &g[2]), -1);
    std::vector<std::string> t = nonempty_texts();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].substr(t[0].size() - 29), ": portid invalid, portid = 80") << t[0];
}

struct LoopCase {
    u32 port;
    std::vector<Group> rows;
};

TEST_F(PcxbaseLaneMap, LoopbackRowsFollowTheStrapAndEndWithMacroZero) {
    const LoopCase cases[] = {
        {0, {{5, 0, 8}, {6, 0, 8}}},
        {8, {{8, 0, 8}, {7, 0, 4}, {10, 0, 4}}},  // three rows, no end row
        {12, {{7, 0, 4}, {10, 0, 4}}},
        {13, {{7, 2, 2}}},  // odd positions take two lanes whatever the strap
        {14, {{10, 0, 2}}},
        {16, {{4, 0, 4}, {9, 0, 4}}},
        {18, {{9, 0, 1}}},  // a code outside the table counts one lane
        {2, {{5, 4, 1}}},
    };
    for (const LoopCase &c : cases) {
        pcie_macro_lane_s rows[3] = {};
        ASSERT_EQ(zorv_pcie_get_macro_from_port_id(c.port, rows), 0) << c.port;
        std::vector<Group> got;
        for (const pcie_macro_lane_s &r : rows) {
            if (r.macro == 0) {
                break;
            }
            got.push_back({r.macro, r.start_lane, r.lane_num});
        }
        EXPECT_EQ(got, c.rows) << "port " << c.port;
    }
}

TEST_F(PcxbaseLaneMap, LaneCountsAndMaskWidths) {
    const u32 lanes[8] = {1, 2, 4, 8, 16, 1, 1, 1};
    for (u32 code = 0; code < 8; ++code) {
        EXPECT_EQ(transe_gbl_lane_num_to_cfg_width(code), lanes[code]) << code;
    }
    // port: strap width, x1 read as x2
    const std::pair<u32, u32> widths[] = {{0, 16}, {12, 8}, {14, 2}, {18, 2}, {19, 2}, {2, 2}};
    for (const auto &[port, want] : widths) {
        u32 w = 0;
        ASSERT_EQ(zorv_portid_to_lane(port, &w), 0) << port;
        EXPECT_EQ(w, want) << port;
    }
    u32 w = 77;
    EXPECT_EQ(zorv_portid_to_lane(45, &w), -1);  // chip 2 is not mapped
    EXPECT_EQ(w, 77u);
}

TEST_F(PcxbaseLaneMap, PortValidIsThePortsBitOfItsChip) {
    for (u32 port = 0; port < 40; ++port) {
        u32 valid = 9;
        ASSERT_EQ(zorv_pcie_port_valid(port, &valid), 0) << port;
        EXPECT_EQ(valid, (soc.pcie(port / 20).valid_ports() >> (port % 20)) & 1) << port;
    }
}

}  // namespace
