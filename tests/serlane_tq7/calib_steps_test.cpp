// Pieces of the 30G-class bring-up steps over the macro model: the work-list tables, the lane
// configuration before calibration, the DPM temperature settle and the VCO calibration start.
#include <cstring>
#include <vector>

#include "tq7_fixture.h"

namespace {

using namespace serlane_tq7_test;

// Bits 13:0 hold one bypass bit per clock-slice calibration, where 0 runs it and 1 skips it. Bit
// 14 is the recalibration request and is not part of the work list.
constexpr std::uint32_t kCsApiCsr3 = 0x1FFEC;
constexpr std::uint32_t kCsCsr18 = 0x0024;  // PLL1CPCALRSTLVL [6:4]

TEST(Tq7CalibTables, CaseAndBypassTablesHoldTheirRows) {
    ASSERT_EQ(TQ7_CS_API_CASE_NUM, 6u);
    ASSERT_EQ(TQ7_CS_BYPASS_NUM, 14u);
    // The 23 rows cover all 16 bits of DSAPI_CSR2 and bits 15:9 of DSAPI_CSR3.
    ASSERT_EQ(TQ7_DS_BYPASS_NUM, 23u);
    EXPECT_EQ(g_tavix_cs_api_case_tq7[1].pll_bit_map, 0u);
    // Rows count from 0 but case ids from 1, so row 5 is case 6.
    EXPECT_EQ(g_tavix_cs_api_case_tq7[5].case_id, 6u);
    EXPECT_EQ(g_tavix_cs_bypass_cfg_tq7[4].field_id, static_cast<u32>(TQ7_PLL1VCOCALBYPASS_APIf));
    // The six values are the column entries of cases 1 to 6. This field is bit 9 of the API word,
    // so case 4 (0x3FEF) skips the VCO of PLL1, while case 5 (0x3DFF) runs it.
    EXPECT_EQ(std::vector<u32>(g_tavix_cs_bypass_cfg_tq7[4].value, g_tavix_cs_bypass_cfg_tq7[4].value + 6),
              (std::vector<u32>{0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(g_tavix_ds_bypass_cfg_tq7[19].field_id, static_cast<u32>(TQ7_TXCENTERPABYPASS_APIf));
    EXPECT_EQ(g_tavix_ds_bypass_cfg_tq7[19].reg_id, static_cast<u32>(DSAPI_CSR2r));
    // Only case 6 runs this calibration, which matches bit 12 of DSAPI_CSR3 being clear only in
    // 0xEE00 among the lane cases.
    EXPECT_EQ(std::vector<u32>(g_tavix_ds_bypass_cfg_tq7[18].value, g_tavix_ds_bypass_cfg_tq7[18].value + 6),
              (std::vector<u32>{1, 1, 1, 1, 1, 0}));
    // Every field is one bit of its API word.
    for (const TAVIX_DS_BYPASS_S &row : g_tavix_ds_bypass_cfg_tq7) {
        EXPECT_EQ(g_tavix_tq7_reg[row.field_id].width, 1u);
    }
}

// Calls single steps directly on macro 1 without a full bring-up, so each test has to put the
// registers it depends on into a known state itself.
class Tq7CalibStepTest : public Tq7Test {
  protected:
    void SetUp() override {
        Tq7Test::SetUp();
        ReleaseGlobalReset(1);
        ctx = Ctx(1);
    }
    CHIP_SERDES_INFO_ALL_S ctx{};
};

TEST_F(Tq7CalibStepTest, ClockSliceWorkListIsTheCaseColumnOrNothing) {
    struct Case {
        u32 band_gap_en, pll_bit_map, switch_flag;
        u32 status;
        std::uint16_t csr3;
    };
    // With band_gap_en and both PLLs everything runs, and with no PLL only bits 2:0 do. Without
    // band_gap_en those three bits are skipped instead (0x0007). With switch_flag set only the
    // VCOs of the requested PLLs run: bit 4 for PLL0, bit 9 for PLL1, so both together give 0x3FFF
    // less 0x0210, which is 0x3DEF.
    const Case cases[] = {
        {1, 3, 0, 0, 0x0000}, {1, 0, 0, 0, 0x3FF8}, {0, 3, 0, 0, 0x0007},
        {0, 1, 1, 0, 0x3FEF}, {0, 2, 1, 0, 0x3DFF}, {0, 3, 1, 0, 0x3DEF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.csr3);
        Macro(1).poke(kCsApiCsr3, 0x4000);  // the recalibration request is not the work list's
        EXPECT_EQ(tavsd_cs_api_cfg_tq7(&ctx, c.band_gap_en, c.pll_bit_map, c.switch_flag), c.status);
        EXPECT_EQ(Macro(1).peek(kCsApiCsr3), 0x4000 | c.csr3);
    }
    // A re-initialisation that requests no PLL matches no case: nothing is written.
    Macro(1).poke(kCsApiCsr3, 0x1234);
    EXPECT_EQ(tavsd_cs_api_cfg_tq7(&ctx, 0, 0, 1), 5u);
    EXPECT_EQ(Macro(1).peek(kCsApiCsr3), 0x1234);
}

TEST_F(Tq7CalibStepTest, LaneWorkListOutsideTheCasesWritesNothing) {
    // Valid cases are 1 to 6, so 0 and 7 are the nearest bad values on either side.
    for (u32 c : {0u, 7u}) {
        Macro(1).clear_log();
        EXPECT_EQ(tavsd_ds_calib_bypass_cfg_tq7(&ctx, 3, c), 2u);
        EXPECT_TRUE(Writes(1).empty());
    }
    EXPECT_TRUE(LogHas("case_index_tmp >= sizeof(bypass_cfg[0]) / sizeof(bypass_cfg[0][0])\r\n"));
    ASSERT_EQ(tavsd_ds_calib_bypass_cfg_tq7(&ctx, 3, 3), 0u);
    // Case 3: DCD calibration and centre phase only.
    EXPECT_EQ(Macro(1).peek(0x1FFC6 - 36 * 3), 0xFFFD);
    EXPECT_EQ(Macro(1).peek(0x1FFC8 - 36 * 3), 0x7E00);
}

// Each case sets the lane's two bypass words bit by bit from its column: DSAPI_CSR2 whole,
// DSAPI_CSR3 bits 15:9 (bits 8:0 stay as they were). 1 skips a calibration, 0 runs it.
TEST_F(Tq7CalibStepTest, LaneWorkListCasesSetTheirBypassBits) {
    struct Case {
        u32 id;
        const char *what;
        std::uint16_t csr2, csr3_high;
    };
    // Comparing rows shows single bits: the centre phase is bit 1 of DSAPI_CSR2 (0xFFFD) and the
    // DCD calibration is bit 15 of DSAPI_CSR3 (0x7E00). Case 3 clears both, cases 4 and 5 one
    // each.
    const Case cases[] = {
        {1, "first calibration", 0x0800, 0x3200},
        {2, "all but data and TX regulators", 0x020C, 0x1200},
        {3, "DCD and centre phase", 0xFFFD, 0x7E00},
        {4, "centre phase only", 0xFFFD, 0xFE00},
        {5, "DCD only", 0xFFFF, 0x7E00},
        {6, "loopback DCD only", 0xFFFF, 0xEE00},
    };
    // The API words of successive lanes go down by 36, so lane 5 has them at 0x1FF12 and 0x1FF14.
    const std::uint32_t csr2 = 0x1FFC6 - 36 * 5, csr3 = 0x1FFC8 - 36 * 5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each bypass bit starts as the opposite of its expected value, so a bit the call fails to
        // write shows up. In case 1 DSAPI_CSR3 starts at 0xCD55 and must end at 0x3355, with the
        // low pattern 0x155 kept.
        Macro(1).poke(csr2, static_cast<std::uint16_t>(~c.csr2));
        Macro(1).poke(csr3, static_cast<std::uint16_t>(~c.csr3_high & 0xFE00) | 0x0155);
        Macro(1).clear_log();
        ASSERT_EQ(tavsd_ds_calib_bypass_cfg_tq7(&ctx, 5, c.id), 0u);
        EXPECT_EQ(Macro(1).peek(csr2), c.csr2);
        EXPECT_EQ(Macro(1).peek(csr3), c.csr3_high | 0x0155);
        // Only the lane's two words are written.
        for (const auto &[addr, value] : Writes(1)) {
            EXPECT_TRUE(addr == csr2 || addr == csr3) << std::hex << addr;
        }
    }
}

TEST_F(Tq7CalibStepTest, DpmTemperatureMustSettleBeforeTheVcoCalibrationStarts) {
    // Two equal readings in a row count as settled, and the settled value 5 is then expected in
    // PLL1CPCALRSTLVL.
    Macro(1).script_dpm_temperature({5, 5});
    ASSERT_EQ(tavsd_vco_hw_calib_init(&ctx, 1), 0u);
    EXPECT_EQ((Macro(1).peek(kCsCsr18) >> 4) & 7, 5);
    EXPECT_EQ(Macro(1).peek(kCsCsr58) & 0xBFFF, 0x9000);  // PLL1's task, started

    // No two neighbouring readings agree, so the call gives up with status 4.
    Macro(1).script_dpm_temperature({4, 5, 4, 5, 4, 5, 4, 5, 4, 5, 4, 5});
    // Clears the task started by the first call; otherwise the check that nothing was started
    // could not hold.
    Macro(1).poke(kCsCsr58, 0);
    hk::clear_log();
    EXPECT_EQ(tavsd_vco_hw_calib_init(&ctx, 0), 4u);
    EXPECT_EQ(Macro(1).peek(kCsCsr58), 0);
    EXPECT_TRUE(LogHas("\nchip0 macro_id1 DPMTEMPERATURE changes all the time!!! temp1 5 temp2 4  "));
}

// The lane configuration with a plan table of the test's own, so rates sit on the boundaries.
class Tq7LaneCfgTest : public Tq7CalibStepTest {
  protected:
    void SetUp() override {
        Tq7CalibStepTest::SetUp();
        // The test edits a copy of the chip description, so the global one and its plan table stay
        // unchanged for other tests.
        topo = g_chip0_serdes_info;
        for (unsigned i = 0; i < 8; ++i) {
            plans[i] = topo.chip_serdes_plan[12];
        }
        // Plans 1 to 6 sit on both sides of the CTLE rate limits. 25000000 kHz belongs to the
        // fastest band, whereas 20000000 and 15000000 each belong to the slower band below them.
        // Entry 0 is not used, and plan 0 keeps the copied rate.
        const u32 rates[8] = {0, 25000000, 24999999, 20000001, 20000000, 15000001, 15000000, 26000000};
        for (unsigned i = 1; i < 8; ++i) {
            plans[i].info.data_rate_khz = rates[i];
        }
        topo.chip_serdes_plan = plans;
        topo.chip_serdes_plan_num = 8;
        ctx.chip_info = &topo;
        d.serdes_rate_type = 1;
        d.rx_cfg_csr = 0x8006;
        d.tx_cfg_csr = 0x8008;
        d.rxo_16b32b = 8;
        d.ds_pre_post = {0, 0, 40, 0, 0, 0, 0};
        d.use_mode = TAVIX_USE_MODE_ETH;
    }
    // Lane registers repeat every 512 addresses and these tests configure lane 4, so 0x4004 is
    // read at 0x4804.
    std::uint16_t LaneReg(std::uint32_t lane0_addr) { return Macro(1).peek(lane0_addr + 512 * 4); }

    CHIP_SERDES_INFO_S topo{};
    TAVIX_SERDES_PLAN_S plans[8]{};
    TAVIX_DS_USE_S d{};
};

TEST_F(Tq7LaneCfgTest, CtleZerosFollowTheLaneRate) {
    struct Case {
        u32 plan;
        u8 za2, za3;
    };
    for (const Case &c :
         {Case{1, 1, 0}, Case{2, 2, 0}, Case{3, 2, 0}, Case{4, 5, 2}, Case{5, 5, 2}, Case{6, 5, 5}}) {
        SCOPED_TRACE(c.plan);
        d.serdes_rate_type = c.plan;
        // The call writes its chosen zeros back into the record, so the values of the previous
        // case are cleared first.
        d.rx_ctle_cfg = TAVIX_SERDES_CTLE_FIELD_S{};
        ASSERT_EQ(tavsd_ds_before_calib_tq7(&ctx, 4, &d), 0u);
        EXPECT_EQ(d.rx_ctle_cfg.CTLEZA1, 5);
        EXPECT_EQ(d.rx_ctle_cfg.CTLEZA2, c.za2);
        EXPECT_EQ(d.rx_ctle_cfg.CTLEZA3, c.za3);
        EXPECT_EQ(d.rx_ctle_cfg.CTLESQH2, 1);
        EXPECT_EQ((LaneReg(0x4084) >> 5) & 7, c.za2);  // DS_RX_CSR2: CTLEZA2
        EXPECT_EQ((LaneReg(0x4086) >> 5) & 7, c.za3);  // DS_RX_CSR3: CTLEZA3
    }
}

TEST_F(Tq7LaneCfgTest, AuxiliaryClockDividerOrTheLaneFails) {
    struct Case {
        u32 rxo;
        u32 status;
        std::uint16_t pwrdb, div;
    };
    // The divider codes are 3 for 4, 0 for 8, 1 for 16 and 2 for 32, and 0 leaves the clock
    // unpowered. The order matters: the unsupported 12 fails without changing the divider, so it
    // still reads the 2 left by the case of 32.
    for (const Case &c : {Case{0, 0, 0, 0}, Case{4, 0, 1, 3}, Case{8, 0, 1, 0}, Case{16, 0, 1, 1},
                          Case{32, 0, 1, 2}, Case{12, 0x16, 1, 2}}) {
        SCOPED_TRACE(c.rxo);
        d.rxo_16b32b = c.rxo;
        EXPECT_EQ(tavsd_ds_before_calib_tq7(&ctx, 4, &d), c.status);
        EXPECT_EQ((LaneReg(0x4080) >> 14) & 1, c.pwrdb);
        EXPECT_EQ((LaneReg(0x4080) >> 3) & 3, c.div);
    }
}

TEST_F(Tq7LaneCfgTest, QolxDeadBandBySpeedAndTheWordsWritten) {
    struct Case {
        TAVIX_USE_MODE_E mode;
        u32 rate_khz;
        std::uint16_t tx_csr2;  // DEADBANDSEL [3], BITORDER [9]
        std::uint16_t ext;      // TXDEADBANDSELEXT
        std::uint16_t qolxen;
    };
    // Starting from tx_cfg_csr 0x8008, QOLX sets BITORDER, giving 0x8208. At 26000000 kHz it also
    // clears DEADBANDSEL, giving 0x8200, and sets the extension bit instead. The rate that counts
    // here is serdes_rate_khz, since the plan stays the same in all three cases.
    for (const Case &c : {Case{TAVIX_USE_MODE_QOLX, 26000000, 0x8200, 1, 1},
                          Case{TAVIX_USE_MODE_QOLX, 27000000, 0x8208, 0, 1},
                          Case{TAVIX_USE_MODE_ETH, 10312500, 0x8008, 0, 0}}) {
        SCOPED_TRACE(c.rate_khz);
        // Clears bit 13, the QOLX enable, so that a 1 must come from this call and the ETH case
        // does not see the one left by QOLX.
        Macro(1).poke(0x4100 + 512 * 4, static_cast<std::uint16_t>(LaneReg(0x4100) & ~0x2000));
        d.use_mode = c.mode;
        d.serdes_rate_khz = c.rate_khz;
        ASSERT_EQ(tavsd_ds_before_calib_tq7(&ctx, 4, &d), 0u);
        EXPECT_EQ(LaneReg(0x4004), c.tx_csr2);
        EXPECT_EQ((LaneReg(0x4006) >> 5) & 1, c.ext);
        EXPECT_EQ((LaneReg(0x4100) >> 13) & 1, c.qolxen);
    }
}

}  // namespace
