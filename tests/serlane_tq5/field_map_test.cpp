// The 16G-class register-field map: counts per group, spot entries, reserved entries, reset values,
// lane addressing and the name search.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "field_map_checks.h"
#include "tavsd_reg_tq5r2.h"

namespace {

using namespace serlane_test;

// One run of consecutive table entries that share a register name prefix. The table test derives
// the expected name and address of every register in the run from these values.
struct Group {
    const char *prefix;  // register names of the group
    u32 first, end;      // entry indices, end exclusive
    // Counts whole-register entries only; fields and reserved entries also take up indices. CS_CSR
    // spans 419 entries but has 64 registers.
    u32 registers;
    u32 base;  // address of the group's first register
    // Address step from one lane to the next, 0 for groups that have no per-lane copy. DSAPI_CSR
    // goes down by 36, which is its 18 registers of 2 address units each, so DSAPI_CSR0 of lane 1
    // is at 0x1FFC2 - 36 = 0x1FF9E.
    s16 stride;
};

// Listed in table order, which is not address order: the receiver group precedes the transmitter
// group although its addresses are higher. Each first must equal the end before it. The three API
// groups also adjoin in address: 0x1FFC2 + 18 * 2 = 0x1FFE6, and 0x1FFE6 + 12 * 2 = 0x1FFFE.
const Group kGroups[] = {
    {"CS_CSR", 0, 419, 64, 0x0000, 0},          {"CS_DEBUG_CSR", 419, 674, 64, 0x0180, 0},
    {"DS_RX_CSR", 674, 1040, 64, 0x4080, 512},  {"DS_RXEXT_CSR", 1040, 1132, 16, 0x4180, 512},
    {"DS_TX_CSR", 1132, 1474, 63, 0x4000, 512}, {"DSCLK_CSR", 1474, 1670, 33, 0x4100, 512},
    {"CP_CSR", 1670, 1713, 16, 0x3FFE0, 0},     {"TOPAPI_CSR", 1713, 1722, 1, 0x1FFFE, 0},
    {"CSAPI_CSR", 1722, 1769, 12, 0x1FFE6, 0},  {"DSAPI_CSR", 1769, 1893, 18, 0x1FFC2, -36},
};

// Each group: its registers in order, each whole entry followed by its named fields from the most
// significant bit down, then reserved entries up to the group's end.
TEST(Tq5FieldMap, GroupsHoldRegistersFieldsAndReservedEntriesInOrder) {
    // Fatal on purpose: the loops below index the table up to 1892, so a shorter table would be
    // read past its end.
    ASSERT_EQ(g_tavix_tq5r2_reg_num, 1893u);
    u32 whole = 0, named = 0, reserved = 0, next = 0;
    for (const Group &g : kGroups) {
        // next holds the end of the previous group, so a gap or an overlap between two groups
        // shows up here.
        EXPECT_EQ(g.first, next) << g.prefix;
        u32 regs = 0;
        // The latest whole-register entry, to which the following fields must belong. It is reset
        // for each group, so a group that opens with a field stops the test at the null check
        // instead of being compared with the previous group's register.
        const SERDES_REG_S *reg = nullptr;
        // Lowest bit taken so far in the current register; 16 means that none is taken yet.
        int last_pos = 16;
        // Never cleared within a group, so any named entry after the first reserved one is
        // reported.
        bool in_reserved = false;
        for (u32 i = g.first; i < g.end; ++i) {
            const SERDES_REG_S &e = g_tavix_tq5r2_reg[i];
            ExpectEntryOfGroup(e, i, 1, g.stride);
            // The empty name has to be tested before reg_flag: reserved entries also have flag 0
            // and would otherwise be checked as fields, where their zero width fails.
            if (e.name_[0] == '\0') {
                in_reserved = true;
                ++reserved;
                EXPECT_EQ(e.reg_flag, 0u) << i;
                EXPECT_EQ(e.width, 0u) << i;
                EXPECT_EQ(e.pos, 0u) << i;
                EXPECT_EQ(e.default1, 0u) << i;
                // Reserved entries carry the address of the group's last register. For DSAPI_CSR
                // that is 0x1FFC2 + 2 * 17 = 0x1FFE4.
                EXPECT_EQ(e.reg_addr, g.base + 2 * (g.registers - 1)) << i;
                continue;
            }
            EXPECT_FALSE(in_reserved) << "named entry after the reserved ones at " << i;
            if (e.reg_flag == 1) {
                // regs is at once the number in the name and the index for the address, so a
                // missing or swapped register fails both checks. CS_DEBUG_CSR4, for example, must
                // sit at 0x0180 + 2 * 4 = 0x0188.
                EXPECT_EQ(std::string(e.name_), std::string(g.prefix) + std::to_string(regs)) << i;
                EXPECT_EQ(e.reg_addr, g.base + 2 * regs) << i;
                EXPECT_EQ(e.pos, 0u);
                EXPECT_EQ(e.width, 16u);
                reg = &e;
                last_pos = 16;
                ++regs;
                ++whole;
            } else {
                ASSERT_NE(reg, nullptr) << i;
                EXPECT_EQ(e.reg_addr, reg->reg_addr) << i;
                EXPECT_EQ(e.reg_id, reg->reg_id) << i;
                EXPECT_GT(e.width, 0u) << i;
                // A field's top end may not pass the previous field's lowest bit; unused bits
                // between them are allowed. In DS_TX_CSR0, TXFIRPRE2 at bit 5 leaves last_pos at
                // 5, and TXFIRPRE1 with position 0 and width 5 just fits.
                EXPECT_LE(e.pos + e.width, static_cast<u32>(last_pos)) << "fields overlap or rise at " << i;
                last_pos = e.pos;
                ++named;
            }
        }
        EXPECT_EQ(regs, g.registers) << g.prefix;
        next = g.end;
    }
    // The last group must end at the table's end. The three counts below cover the table without
    // remainder: 351 + 373 + 1169 = 1893.
    EXPECT_EQ(next, 1893u);
    EXPECT_EQ(whole, 351u);
    EXPECT_EQ(named, 373u);
    EXPECT_EQ(reserved, 1169u);
}

TEST(Tq5FieldMap, SpotEntries) {
    // Columns are table index, register id, lane 0 address, whole-register flag, lowest bit,
    // width, reset value and name. A field's reset value is right-aligned while its register's is
    // in place: PMA_MODE is 2 at bit 12, so DS_TX_CSR48 holds 0x2000.
    ExpectSpots(g_tavix_tq5r2_reg,
                {
                    {0, CS_CSR0r, 0x0000, 1, 0, 16, 0, "CS_CSR0"},
                    {TQ5_PLL0REFCLKSELf, CS_CSR0r, 0x0000, 0, 14, 1, 0, "PLL0REFCLKSEL"},
                    {TQ5_CS_FSM_PWR_SEQ_DONEf, CS_DEBUG_CSR4r, 0x0188, 0, 9, 1, 0, "CS_FSM_PWR_SEQ_DONE"},
                    {TQ5_PLL1_SSC_PWRDBf, CS_DEBUG_CSR63r, 0x01FE, 0, 8, 1, 0, "PLL1_SSC_PWRDB"},
                    {419, CS_DEBUG_CSR0r, 0x0180, 1, 0, 16, 0, "CS_DEBUG_CSR0"},
                    {674, DS_RX_CSR0r, 0x4080, 1, 0, 16, 0x8000, "DS_RX_CSR0"},
                    {675, DS_RX_CSR0r, 0x4080, 0, 15, 1, 1, "RXPWRDB"},
                    {TQ5_SIGDET_LOSf, DS_RXEXT_CSR15r, 0x419E, 0, 15, 1, 0, "SIGDET_LOS"},
                    {1132, DS_TX_CSR0r, 0x4000, 1, 0, 16, 0x8000, "DS_TX_CSR0"},
                    {1133, DS_TX_CSR0r, 0x4000, 0, 15, 1, 1, "TXPWRDB"},
                    {TQ5_DS_TX_CSR48_ALLf, DS_TX_CSR48r, 0x4060, 1, 0, 16, 0x2000, "DS_TX_CSR48"},
                    {TQ5_PMA_MODEf, DS_TX_CSR48r, 0x4060, 0, 12, 2, 2, "PMA_MODE"},
                    {TQ5_DS_TX_CSR62_ALLf, DS_TX_CSR62r, 0x407C, 1, 0, 16, 0, "DS_TX_CSR62"},
                    {TQ5_TXCUSPAT5f, DS_TX_CSR9r, 0x4012, 0, 0, 16, 0, "TXCUSPAT5"},
                    {TQ5_DSCLK_CSR30_ALLf, DSCLK_CSR30r, 0x413C, 1, 0, 16, 0x4000, "DSCLK_CSR30"},
                    {TQ5_RXTXPWRDNBf, DSCLK_CSR30r, 0x413C, 0, 14, 1, 1, "RXTXPWRDNB"},
                    {TQ5_DSCLK_CSR32_ALLf, DSCLK_CSR32r, 0x4140, 1, 0, 16, 0, "DSCLK_CSR32"},
                    {1670, CP_CSR0r, 0x3FFE0, 1, 0, 16, 0, "CP_CSR0"},
                    {TQ5_MCURSTBf, CP_CSR8r, 0x3FFF0, 0, 0, 1, 0, "MCURSTB"},
                    {TQ5_MCUINTMASKf, CP_CSR10r, 0x3FFF4, 0, 0, 16, 0, "MCUINTMASK"},
                    {1713, TOPAPI_CSR0r, 0x1FFFE, 1, 0, 16, 0, "TOPAPI_CSR0"},
                    {1714, TOPAPI_CSR0r, 0x1FFFE, 0, 15, 1, 0, "TOP_FSM_DONE_API"},
                    {1722, CSAPI_CSR0r, 0x1FFE6, 1, 0, 16, 0, "CSAPI_CSR0"},
                    {1769, DSAPI_CSR0r, 0x1FFC2, 1, 0, 16, 0, "DSAPI_CSR0"},
                    {1770, DSAPI_CSR0r, 0x1FFC2, 0, 15, 1, 0, "DS_CALIB_EN_API"},
                    {TQ5_BAD_EYE_STATUS_APIf, DSAPI_CSR12r, 0x1FFDA, 0, 7, 1, 0, "BAD_EYE_STATUS_API"},
                    {1892, DSAPI_CSR17r, 0x1FFE4, 0, 0, 0, 0, ""},
                });
}

// Fields looked up by their names and compared with the register addresses (lane 0) and bit ranges
// the driver's description gives, independent of the map's own ids.
TEST(Tq5FieldMap, NamedFieldsSitWhereTheDescriptionPutsThem) {
    // Each row gives the name, the address, then the highest and lowest bit, both inclusive.
    // TXFIRMAIN at 15 to 10 is therefore a field of width 6 at position 10.
    const serlane_test::NamedField fields[] = {
        {"PLL0FBDIVP", 0x0000, 8, 4},
        {"PLL0REFCLKDIV", 0x0002, 6, 5},
        {"PLL0MCLKDIV40B", 0x0002, 3, 2},
        {"LIFECLK2DIGDIV", 0x000C, 3, 2},
        {"PLL1CPPROPCRNTSEL", 0x0026, 7, 4},
        {"PLL1DLFCINTSEL", 0x0028, 15, 11},
        {"ADCCOMPCLKPREDIV", 0x0062, 14, 8},
        {"TXFIRPAR_DECFS_BYPASS", 0x4000, 11, 11},
        {"TXFIRPRE2", 0x4000, 9, 5},
        {"TXFIRPRE1", 0x4000, 4, 0},
        {"TXFIRMAIN", 0x4002, 15, 10},
        {"TXFIRPOST1", 0x4002, 9, 5},
        {"TXFIRPOST2", 0x4002, 4, 0},
        {"TXRSTB", 0x4004, 15, 15},
        {"TXDWIDTH", 0x4004, 14, 12},
        {"TXRATEMODE", 0x4004, 11, 10},
        {"TXPOLARITY", 0x4004, 8, 8},
        {"TXCLKSEL", 0x4004, 7, 6},
        {"TXALIGNMODE", 0x4004, 2, 0},
        {"TXTAPPWRDB", 0x4014, 7, 0},
        {"TXDRVSWCTRL", 0x4018, 7, 7},
        {"TXTERMCALMODE", 0x401C, 5, 4},
        {"TXDRVREGLVL", 0x401E, 10, 6},
        {"TXTAPMAPDONE", 0x4034, 14, 14},
        {"TX_TRAINING_FIRPOST1", 0x4038, 15, 11},
        {"TX_TRAINING_FIRMAIN", 0x4038, 10, 5},
        {"TX_TRAINING_FIRPRE1", 0x4038, 4, 0},
        {"PICODEIN_SEL", 0x4042, 10, 10},
        {"TXDRV_MAP_SEL", 0x4044, 4, 4},
        {"TXDRV_RESSEL", 0x4044, 1, 0},
        {"TX_SPARE12", 0x405E, 15, 0},
        {"PCIE_SAS_PIN_EN", 0x4060, 14, 14},
        {"PMA_MODE", 0x4060, 13, 12},
        {"RXCAPBYPASS", 0x4080, 13, 13},
        {"RXMUTE", 0x4080, 12, 12},
        {"WORDCLKDIV_PWRDNB", 0x4080, 3, 3},
        {"CTLEPASSGN", 0x4080, 2, 0},
        {"CTLEBST1", 0x4082, 15, 12},
        {"CTLECMBAND2", 0x4084, 11, 10},
        {"CTLESQH3", 0x4086, 4, 2},
        {"DFEFXTAP1", 0x408A, 15, 9},
        {"DFEFXTAP2", 0x408A, 5, 0},
        {"DFEFXTAP5", 0x408C, 4, 0},
        {"DFEMVTAP6", 0x4092, 4, 0},
        {"RXDWIDTH", 0x4094, 14, 12},
        {"RXPOLARITY", 0x4094, 8, 8},
        {"CDR_MODE", 0x4094, 6, 6},
        {"CDRFREEZE", 0x4094, 3, 3},
        {"CDRPHSGN", 0x4096, 13, 11},
        {"CPHSOFST", 0x4098, 15, 8},
        {"EPHSOFST", 0x4098, 7, 0},
        {"LOSANA", 0x409A, 0, 0},
        {"SIGDET_CLKDIV", 0x409C, 14, 14},
        {"CTLEOFST1", 0x40B8, 14, 10},
        {"CTLEOFST7", 0x40BC, 14, 10},
        {"WORDCLK_DIVSEL", 0x40BE, 3, 3},
        {"RXTERM_RESSEL", 0x40BE, 5, 4},
        {"MEVNSNSAMPOFST", 0x40C6, 15, 9},
        {"MODDSNSAMPOFST", 0x40C6, 6, 0},
        {"RXTERMCALDIR", 0x40C8, 14, 14},
        {"RXTERMCAL", 0x40C8, 4, 0},
        {"CTLEACTGN1", 0x40D2, 15, 12},
        {"CTLEACTGN4", 0x40D2, 3, 0},
        {"SIGDET_ENABLE", 0x40F8, 15, 15},
        {"CLKSPINESEL", 0x4100, 13, 13},
        {"DSADCCOMPCLKPREDIV", 0x4126, 14, 8},
        {"SIGDET_LOS", 0x419E, 15, 15},
        {"DS_TOP_FSM_API", 0x1FFD8, 15, 12},
        {"ALOS_STATUES_API", 0x1FFDA, 14, 14},
        {"BAD_EYE_STATUS_API", 0x1FFDA, 7, 7},
    };
    serlane_test::ExpectNamedFields(g_tavix_tq5r2_reg, g_tavix_tq5r2_reg_num, fields);
}

// Registers come up zero but for the normal PMA mode and the lane powers that bring-up never sets.
TEST(Tq5FieldMap, OnlyPmaModeAndTheLanePowersResetNonZero) {
    EXPECT_EQ(DefaultsOffTheirRegister(g_tavix_tq5r2_reg, g_tavix_tq5r2_reg_num), std::vector<std::string>{});
    std::vector<std::string> nonzero;
    for (u32 i = 0; i < g_tavix_tq5r2_reg_num; ++i) {
        const SERDES_REG_S &e = g_tavix_tq5r2_reg[i];
        // Whole registers are skipped because their reset values repeat those of their fields: the
        // 0x8000 of DS_RX_CSR0 is RXPWRDB=1 at bit 15.
        if (e.reg_flag != 1 && e.default1 != 0) {
            nonzero.push_back(std::string(e.name_) + "=" + std::to_string(e.default1));
        }
    }
    // The comparison depends on order, and the names come in table order: receiver, transmitter,
    // then lane clock.
    EXPECT_EQ(nonzero, (std::vector<std::string>{"RXPWRDB=1", "TXPWRDB=1", "PMA_MODE=2", "RXTXPWRDNB=1"}));
}

// The ids the 16G class adds in the gaps of the shared register enumeration.
TEST(Tq5FieldMap, SixteenGOnlyRegistersFillTheSharedIdGaps) {
    // Both ends of each run are pinned. CSR56 to CSR63 is a step of 7 in number and in id, so an
    // id inserted or lost within the run would move one end.
    EXPECT_EQ(CS_DEBUG_CSR56r, 149);
    EXPECT_EQ(CS_DEBUG_CSR63r, 156);
    EXPECT_EQ(DS_TX_CSR39r, 196);
    EXPECT_EQ(DS_TX_CSR62r, 219);
    EXPECT_EQ(DSCLK_CSR20r, 355);
    EXPECT_EQ(DSCLK_CSR32r, 367);
    // Ties the enumeration to the table: the entry for this register must carry the same id.
    EXPECT_EQ(g_tavix_tq5r2_reg[TQ5_DS_TX_CSR39_ALLf].reg_id, 196u);
}

class Tq5FieldAccess : public FieldAccessTest {};

// Lane registers: +512 per lane; lane API words: -36 per lane; MCU and clock slice: lane id 0.
TEST_F(Tq5FieldAccess, LaneAddressingThroughTheFieldLayer) {
    // Expected values are bus offsets, twice the register address. DS_CALIB_EN_API on lane 3 is at
    // 0x1FFC2 - 108 = 0x1FF56 and so at offset 0x3FEAC.
    ExpectLaneAddresses(5, {
                               {TQ5_PMA_MODEf, 3, 2 * (0x4060 + 3 * 512)},
                               {TQ5_DS_CALIB_EN_APIf, 3, 2 * (0x1FFC2 - 3 * 36)},
                               {TQ5_MCURSTBf, 0, 2 * 0x3FFF0},
                               {TQ5_DSPWRDNBf, 7, 2 * (0x413C + 7 * 512)},
                               {TQ5_SIGDET_LOSf, 1, 2 * (0x419E + 512)},
                           });
}

// Reserved entries have no name: the empty name finds nothing, real names are found in any case.
TEST_F(Tq5FieldAccess, NameSearchSkipsReservedEntries) {
    CHIP_SERDES_INFO_ALL_S ctx = Ctx(5);
    SERDES_REG_S found{};
    // A search that compared names alone would match the first reserved entry here, since its name
    // is empty too.
    EXPECT_EQ(tavsd_name_search(&ctx, "", &found), 1u);
    EXPECT_EQ(tavsd_name_search(&ctx, "NO_SUCH_FIELD", &found), 1u);
    for (const char *name : {"PMA_MODE", "pma_mode", "Pma_Mode"}) {
        // Fatal because found is reused for each spelling: after a failed search, the id left by
        // the previous spelling could still pass the check below.
        ASSERT_EQ(tavsd_name_search(&ctx, name, &found), 0u) << name;
        EXPECT_EQ(found.field_id, static_cast<u32>(TQ5_PMA_MODEf)) << name;
    }
    // The reported count is the full table length, reserved entries included, although the name
    // search passes over those.
    EXPECT_EQ(tavsd_get_reg_num(&ctx), 1893u);
}

}  // namespace
