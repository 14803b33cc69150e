// The 30G-class register-field map: counts per group, spot entries, lane addressing and defaults.
#include <gtest/gtest.h>

#include <string>

#include "field_map_checks.h"
#include "tavsd_reg_tq7r2.h"

namespace {

using namespace serlane_test;

// Checks the static table that maps field ids to register addresses and bit ranges. The first test
// walks the table group by group and proves its shape; the next ones compare chosen entries, look
// fields up by name against an independent list, and compare field defaults with register
// defaults. The last two go through the field layer instead of the table, to see that a lane id
// becomes the right address and that a name search returns the right entry. In the table a
// whole-register entry, with reg_flag 1, comes first and the fields of that register follow it.
struct Group {
    const char *prefix;  // register names of the group
    // Both ends are inclusive, so the next group has to begin at last + 1.
    u32 first, last;     // entry indices
    // Counts the whole-register entries only, not the fields between them.
    u32 registers;
    // Address step from one lane to the next; 0 marks registers that have no copy per lane.
    s16 stride;
};

// Whole register entries carry the group prefix followed by the register number.
bool InGroup(const char *name, const char *prefix) {
    // A digit must follow the prefix: CS_CSR27 belongs to CS_CSR, a bare CS_CSR does not. The size
    // test comes first so that the index is within the string.
    std::string n(name), p(prefix);
    return n.size() > p.size() && n.compare(0, p.size(), p) == 0 && std::isdigit(n[p.size()]);
}

TEST(Tq7FieldMap, GroupsHoldTheirRegistersAndFieldsInOrder) {
    const Group groups[] = {
        {"CS_CSR", 0, 413, 64, 0},          {"CS_DEBUG_CSR", 414, 601, 56, 0},
        {"DS_RX_CSR", 602, 973, 64, 512},   {"DS_RXEXT_CSR", 974, 1126, 51, 512},
        {"DS_TX_CSR", 1127, 1305, 39, 512}, {"DSCLK_CSR", 1306, 1428, 20, 512},
        {"CP_CSR", 1429, 1471, 16, 0},      {"TOPAPI_CSR", 1472, 1480, 1, 0},
        {"CSAPI_CSR", 1481, 1552, 12, 0},   {"DSAPI_CSR", 1553, 1706, 18, -36},
    };
    // Must hold before the walk, because the loop indexes the table up to entry 1706.
    ASSERT_EQ(g_tavix_tq7_reg_num, 1707u);
    u32 whole = 0;
    // First index not yet covered. Comparing it with each group's start proves that the groups
    // leave no gap and do not overlap.
    u32 next = 0;
    for (const Group &g : groups) {
        EXPECT_EQ(g.first, next) << g.prefix;
        u32 regs = 0;
        // Reset for each group, so that a group's first entry has to be a whole register and its
        // fields cannot attach to the previous group.
        const SERDES_REG_S *reg = nullptr;
        for (u32 i = g.first; i <= g.last; ++i) {
            const SERDES_REG_S &e = g_tavix_tq7_reg[i];
            ExpectEntryOfGroup(e, i, 2, g.stride);
            if (e.reg_flag == 1) {
                EXPECT_TRUE(InGroup(e.name_, g.prefix)) << i << " " << e.name_;
                // regs is the number of registers seen so far in the group, so names must count up
                // from 0 without a gap: CS_CSR0, CS_CSR1 and so on.
                EXPECT_EQ(std::string(e.name_), std::string(g.prefix) + std::to_string(regs)) << i;
                EXPECT_EQ(e.pos, 0u);
                EXPECT_EQ(e.width, 16u);
                reg = &e;
                ++regs;
            } else {
                // Stops the test before the null pointer would be used below.
                ASSERT_NE(reg, nullptr) << i;
                EXPECT_EQ(e.reg_addr, reg->reg_addr) << i;
                EXPECT_EQ(e.reg_id, reg->reg_id) << i;
                // A field must end within its 16-bit register. CSPWRDB at position 15 with width 1
                // reaches exactly 16.
                EXPECT_LE(e.pos + e.width, 16u) << i;
            }
        }
        EXPECT_EQ(regs, g.registers) << g.prefix;
        whole += regs;
        next = g.last + 1;
    }
    EXPECT_EQ(next, 1707u);
    // The sum of the groups' register counts; the other 1707 - 341 = 1366 entries are fields.
    EXPECT_EQ(whole, 341u);
}

// Columns are entry index, register id, lane 0 address, reg_flag, position, width, default and
// name. The first two rows agree with each other: CS_CSR0 resets to 0x88A2, whose bit 15 is 1,
// which is the default of CSPWRDB.
TEST(Tq7FieldMap, SpotEntries) {
    ExpectSpots(
        g_tavix_tq7_reg,
        {
            {0, CS_CSR0r, 0x0000, 1, 0, 16, 0x88A2, "CS_CSR0"},
            {1, CS_CSR0r, 0x0000, 0, 15, 1, 1, "CSPWRDB"},
            {197, CS_CSR27r, 0x0036, 0, 0, 5, 0, "VREFGENOFFSET"},
            {198, CS_CSR27r, 0x0036, 0, 1, 4, 0, "VREFGENOFFSET"},
            {TQ7_CS_FSM_PWR_SEQ_DONE_101Bf, CS_DEBUG_CSR4r, 0x0188, 0, 9, 1, 0, "CS_FSM_PWR_SEQ_DONE"},
            {1443, CP_CSR8r, 0x3FFF0, 0, 0, 1, 0, "MCURSTB"},
            {1705, DSAPI_CSR17r, 0x1FFE4, 1, 0, 16, 0, "DSAPI_CSR17"},
            {1706, DSAPI_CSR17r, 0x1FFE4, 0, 0, 16, 0, "DS_STAT17_SPARE15TO0"},
            {TQ7_CS_CSR61_ALLf, 90, 0x007A, 1, 0, 16, 0x0410, "CS_CSR61"},
            {TQ7_CS_CSR63_ALLf, 92, 0x007E, 1, 0, 16, 0x0410, "CS_CSR63"},
            {TQ7_DSPWRSQDONEf, DSCLK_CSR0r, 0x4100, 0, 7, 1, 0, "DSPWRSQDONE"},
            {TQ7_TQ7_TESTCHIP_APIf, DSAPI_CSR10r, 0x1FFD6, 0, 13, 1, 0, "TQ7_TESTCHIP_API"},
            {TQ7_RAMECCERRADDRf, CP_CSR13r, 0x3FFFA, 0, 0, 16, 0, "RAMECCERRADDR"},
        });
    // CP_CSR2 to CP_CSR7 are whole registers only.
    for (u32 id = TQ7_CP_CSR2_ALLf; id <= TQ7_CP_CSR7_ALLf; ++id) {
        EXPECT_EQ(g_tavix_tq7_reg[id].reg_flag, 1u) << id;
    }
    // A distance of 5 means six adjacent entries, one per register, with no field entry in
    // between.
    EXPECT_EQ(TQ7_CP_CSR7_ALLf - TQ7_CP_CSR2_ALLf, 5u);
}

// Fields looked up by their names and compared with the register addresses (lane 0) and bit ranges
// the driver's description gives, independent of the map's own ids.
TEST(Tq7FieldMap, NamedFieldsSitWhereTheDescriptionPutsThem) {
    // Columns are name, address, high bit and low bit. PLL0REFCLKDIV with 6 and 5 is therefore a
    // field at position 5 with width 2.
    const serlane_test::NamedField fields[] = {
        {"PLL0REFCLKSEL", 0x0000, 14, 14},
        {"PLL0REFCLKDIV", 0x0002, 6, 5},
        {"PLL1REFCLKSEL", 0x0006, 15, 15},
        {"PLL1REFCLKDIV", 0x0006, 14, 13},
        {"PLL1HSCLKDIV", 0x0008, 13, 10},
        {"TXPWRDB", 0x4000, 15, 15},
        {"TXDRVCAPEN", 0x4000, 13, 10},
        {"TXFIRPRE2", 0x4000, 9, 5},
        {"TXFIRPRE1", 0x4000, 4, 0},
        {"TXFIRMAIN", 0x4002, 15, 10},
        {"TXFIRPOST1", 0x4002, 9, 5},
        {"TXFIRPOST1X", 0x4002, 4, 0},
        {"TXDWIDTH", 0x4004, 14, 13},
        {"TXRATEMODE", 0x4004, 12, 10},
        {"TXBITORDER", 0x4004, 9, 9},
        {"TXPOLARITY", 0x4004, 8, 8},
        {"TXCLKSEL", 0x4004, 7, 6},
        {"TXDEADBANDSEL", 0x4004, 3, 3},
        {"TXALIGNMODE", 0x4004, 2, 0},
        {"PRBSGENEN", 0x4008, 4, 4},
        {"PRBSGENPATSEL", 0x4008, 3, 0},
        {"TXTAPPWRDB", 0x4016, 7, 0},
        {"TXDRVAMPCTRL", 0x401A, 12, 9},
        {"TXDRVSWCTRL", 0x401A, 7, 7},
        {"TXTERMCALMODE", 0x401E, 5, 4},
        {"TXPHSVAL", 0x4032, 14, 8},
        {"TXTAPMAPDONE", 0x4036, 14, 14},
        {"CTLEPASSGN", 0x4080, 2, 0},
        {"RXMUTE", 0x4080, 9, 9},
        {"CTLEHFZEN1", 0x4082, 15, 15},
        {"CTLEBOOSTC1", 0x4082, 14, 12},
        {"CTLECMBAND2", 0x4084, 11, 10},
        {"CTLERMBAND3", 0x4086, 9, 8},
        {"CTLEZA1", 0x4082, 7, 5},
        {"CTLESQH2", 0x4084, 4, 3},
        {"CTLEACTGN3", 0x4086, 2, 0},
        {"DFEFXTAP2", 0x408C, 6, 0},
        {"DFEFXTAP3", 0x408E, 13, 8},
        {"DFEFXTAP7", 0x4090, 4, 0},
        {"DFEFXTAP8", 0x4092, 12, 8},
        {"DFEMVTAP1", 0x4094, 14, 10},
        {"DFEMVTAP6", 0x4096, 4, 0},
        {"RXRATEMODE", 0x4098, 12, 10},
        {"RXPOLARITY", 0x4098, 8, 8},
        {"PHSGN", 0x409A, 14, 12},
        {"FREQGN", 0x409A, 2, 0},
        {"CPHSOFST", 0x409C, 15, 8},
        {"EPHSOFST", 0x409C, 7, 0},
        {"PRBSCHKEN", 0x40A0, 5, 5},
        {"RXTERMCAL", 0x40BE, 3, 0},
        {"RXTERMFLOATING", 0x40C0, 12, 12},
        {"RXCTLEIBIASTUNE", 0x40C8, 7, 5},
        {"RXSIGDETCLKDIV", 0x40CC, 14, 13},
        {"RXSIGDETVTHRES", 0x40CE, 13, 10},
        {"SIGDETWIN", 0x40D0, 11, 8},
        {"SIGDETEN", 0x40D0, 0, 0},
        {"SIGDETLOS", 0x40D0, 14, 14},
        {"SIGDETTHRS3", 0x40D6, 10, 0},
        {"CTLEREFSEL", 0x40D8, 5, 3},
        {"RXEDGPWRDB", 0x40E0, 4, 4},
        {"DFEFXTAP1CEN", 0x40E6, 15, 8},
        {"CLKSPINESEL", 0x4100, 14, 14},
        {"DSPWRDB", 0x4100, 15, 15},
        {"RXTXEEEEN", 0x419C, 4, 4},
        {"DSSPARE4", 0x41DE, 15, 0},
        {"DS_POWER_MODE_API", 0x1FFC2, 1, 0},
        {"DS_CALIB_EN_API", 0x1FFC2, 7, 7},
        {"TXCENTERPABYPASS_API", 0x1FFC6, 1, 1},
        {"LPBKDCDCALIBBYPASS_API", 0x1FFC8, 12, 12},
        {"DS_TOP_FSM_API", 0x1FFDA, 15, 8},
        {"TOP_FSM_DONE_API", 0x1FFFE, 15, 15},
    };
    serlane_test::ExpectNamedFields(g_tavix_tq7_reg, g_tavix_tq7_reg_num, fields);
}

TEST(Tq7FieldMap, FieldDefaultsAreTheirRegistersResetBitsButForTwoCalibrationCodes) {
    // The list is compared whole, so the test fails on a new mismatch and also when one of these
    // two disappears.
    EXPECT_EQ(DefaultsOffTheirRegister(g_tavix_tq7_reg, g_tavix_tq7_reg_num),
              (std::vector<std::string>{"MISC_CALIB_GCAL_CTRL_CODE_MAX=31", "MISC_CALIB_GCAL_INIT_CODE=0"}));
}

class Tq7FieldAccess : public FieldAccessTest {};

// The field layer turns a lane id into the lane's copy: +512 per lane for lane registers, -36 for
// the lane API words, nothing for the MCU and clock-slice registers.
TEST_F(Tq7FieldAccess, LaneAddressingThroughTheFieldLayer) {
    // Each row is field, lane and expected bus address, twice the register address. Lane 3 of a
    // lane register is 0x4080 + 3 * 512 = 0x4680; lane 3 of an API word is 0x1FFC2 - 3 * 36 =
    // 0x1FF56. MCURSTB is given for lanes 0 and 5 to show that the lane is ignored.
    ExpectLaneAddresses(0, {
                               {TQ7_RXAUXCLKPWRDBf, 3, 2 * 0x4680},
                               {TQ7_DS_CALIB_EN_APIf, 3, 2 * 0x1FF56},
                               {TQ7_MCURSTBf, 0, 2 * 0x3FFF0},
                               {TQ7_MCURSTBf, 5, 2 * 0x3FFF0},
                               {TQ7_DSPWRDBf, 7, 2 * (0x4100 + 7 * 512)},
                           });
}

TEST_F(Tq7FieldAccess, NameSearchFindsTheFirstVrefgenoffsetInAnyCase) {
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(1);
    for (const char *name : {"VREFGENOFFSET", "vrefgenoffset", "VrefGenOffset"}) {
        // Cleared for each spelling, so a search that finds nothing cannot pass on the previous
        // result.
        SERDES_REG_S found{};
        ASSERT_EQ(tavsd_name_search(&ctx, name, &found), 0u) << name;
        EXPECT_EQ(found.field_id, 197u) << name;
        // Entries 197 and 198 share this name; the width of 5 belongs to the first, while the
        // second has 4.
        EXPECT_EQ(found.width, 5u) << name;
    }
    EXPECT_EQ(tavsd_get_reg_num(&ctx), 1707u);
}

}  // namespace
