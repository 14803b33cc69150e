// The chip operation table and the per-lane operations of the common shape: argument checks, lane
// resolution, empty class slots, status composition and the recorded settings.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <ostream>

#include "ops_fixture.h"

namespace serlane_ops_test {
namespace {

using opsfake::Call;

// The slots chip0's table leaves NULL, by name; every other slot holds an operation.
TEST(ChipTable, FillsEightyFourSlotsAndLeavesTheElevenOthersEmpty) {
    // The empty slots are listed by byte offset, so the check follows the struct's layout and
    // needs no hand-counted indexes. Together the two groups make 95 slots.
    const TAVIX_API_REGISTER_S *api = chip_serdes_api_ptr_get();
    const std::vector<std::size_t> empty = {
        offsetof(TAVIX_API_REGISTER_S, p_chip_set_reset_intf_for_serdes_loop),
        offsetof(TAVIX_API_REGISTER_S, p_chip_undo_reset_intf_for_serdes_loop),
        offsetof(TAVIX_API_REGISTER_S, p_chip_serdes_dump_adapt_log),
        offsetof(TAVIX_API_REGISTER_S, p_chip_serdes_adapt_protect),
        offsetof(TAVIX_API_REGISTER_S, p_chip_serdes_macro_sram_protect),
        offsetof(TAVIX_API_REGISTER_S, p_chip_serdes_sram_protect),
        offsetof(TAVIX_API_REGISTER_S, p_chip_serdes_init),
        offsetof(TAVIX_API_REGISTER_S, p_chip_serdes_get_init_value),
        offsetof(TAVIX_API_REGISTER_S, p_chip_serdes_datarate_switch),
        offsetof(TAVIX_API_REGISTER_S, p_chip_serdes_set_cross_point),
        offsetof(TAVIX_API_REGISTER_S, p_chip_serdes_show_version),
    };
    void *slots[TAVIX_API_SLOT_NUM];
    // Copying the table into an array of pointers lets the loop walk it by index. This relies on
    // the struct being made of pointer-sized slots and nothing else.
    std::memcpy(slots, api, sizeof(slots));
    for (unsigned i = 0; i < TAVIX_API_SLOT_NUM; ++i) {
        // Slot i starts at byte i times the pointer size, so with 8-byte pointers slot 3 is looked
        // up as offset 24.
        bool want_empty = std::find(empty.begin(), empty.end(), i * sizeof(void *)) != empty.end();
        EXPECT_EQ(slots[i] == nullptr, want_empty) << "slot " << i;
    }
    // The bytes are compared and not the addresses, so the two getters may return one table or two
    // equal ones.
    EXPECT_EQ(std::memcmp(api, tavsd_so_api_func_ptr_get(), sizeof(*api)), 0);
    // A slot that holds the wrong function would pass the null check above, so a few are also
    // compared with the exact operation.
    EXPECT_EQ(api->p_chip_serdes_macro_reinit_usemode, &chip0_serdes_macro_reinit_use_mode);
    EXPECT_EQ(api->p_chip_serdes_set_ds_power, &chip0_serdes_set_ds_power);
    EXPECT_EQ(api->p_chip_serdes_pcie_link_log, &chip0_serdes_pcie_link_log);
}

// One operation called on a lane; the case names the class slot it reaches and its call step.
struct LaneCase {
    const char *name;
    std::function<u32(u32 lane)> op;
    const char *slot;
    // A step is the low part of a returned status and tells which check failed. It differs between
    // operations: get_pn_change spends steps 1 and 2 on its arguments, so it resolves the lane at
    // 3 and calls the slot at 4.
    u32 resolve_step;
    u32 call_step;
};
// Test names carry the case's name, not its bytes (pointers and padding change from run to run).
void PrintTo(const LaneCase &c, std::ostream *os) {
    *os << c.name;
}

// The operations need somewhere to write or read, and these objects outlive the case table. They
// are shared by all the cases, so no parameterised test relies on what an earlier one left in
// them.
SERDES_POWER_TYPE_E g_power;
u32 g_word;
SERDES_BITORDER_E g_bitorder;
SERDES_PRBS_TYPE_E g_prbs;
SERDES_LOOPBACK_TYPE_E g_lpbk;
TAVIX_TX_FIR_PARA_S g_fir;
TAVIX_SERDES_CTLE_FIELD_S g_ctle;
TAVIX_SERDES_RX_TAP_S g_tap;
TAVIX_PRBS_CUSTOM_DATA_S g_pattern;
SERDES_PRBS_STATUS_S g_prbs_status;
char g_text[256];
u32 g_offset;

// Where both steps are equal, as for get_tx_fir, the upper bits still tell the failures apart: an
// unresolved lane gives 0x122 and an empty slot 0xe2.
const LaneCase kCases[] = {
    {"macro_powerup", [](u32 l) { return chip0_serdes_set_macro_powerup(0, l); }, "tavsd_set_macro_powerup",
     1, 2},
    {"macro_reset", [](u32 l) { return chip0_serdes_macro_reset(0, l); }, "tavsd_macro_reset", 1, 2},
    {"get_ds_power", [](u32 l) { return chip0_serdes_get_ds_power(0, l, &g_power); }, "tavsd_get_ds_power", 1,
     3},
    {"set_tx_power", [](u32 l) { return chip0_serdes_set_tx_power(0, l, SERDES_POWER_UP_WITHOUT_DSCLK); },
     "tavsd_set_tx_power", 2, 3},
    {"set_rx_power", [](u32 l) { return chip0_serdes_set_rx_power(0, l, SERDES_POWER_UP); },
     "tavsd_set_rx_power", 1, 3},
    {"get_rx_power", [](u32 l) { return chip0_serdes_get_rx_power(0, l, &g_power); }, "tavsd_get_rx_power", 2,
     3},
    {"mcu_reset", [](u32 l) { return chip0_serdes_set_mcu_reset(0, l, SERDES_UNDO_RESET); },
     "tavsd_set_mcu_reset", 1, 3},
    {"tx_reset", [](u32 l) { return chip0_serdes_set_tx_reset(0, l, SERDES_RESET); }, "tavsd_set_tx_reset", 2,
     3},
    {"spine_sel", [](u32 l) { return chip0_serdes_get_spine_sel(0, l, &g_word); }, "tavsd_get_spine_sel", 2,
     3},
    {"set_pn_reg", [](u32 l) { return chip0_serdes_set_pn_reg(0, l, SERDES_DIRECTION_RX, 1); },
     "tavsd_set_pn_change", 2, 4},
    {"get_pn_change", [](u32 l) { return chip0_serdes_get_pn_change(0, l, SERDES_DIRECTION_TX, &g_word); },
     "tavsd_get_pn_change", 3, 4},
    {"set_bitorder",
     [](u32 l) { return chip0_serdes_set_bitorder(0, l, SERDES_DIRECTION_TX, SERDES_BITORDER_MSB); },
     "tavsd_set_bitorder", 3, 4},
    {"get_bitorder", [](u32 l) { return chip0_serdes_get_bitorder(0, l, SERDES_DIRECTION_RX, &g_bitorder); },
     "tavsd_get_bitorder", 3, 4},
    {"cdr_freeze", [](u32 l) { return chip0_serdes_set_cdr_freeze(0, l, 1); }, "tavsd_set_cdr_freeze", 1, 2},
    {"alos", [](u32 l) { return chip0_serdes_get_alos_status(0, l, &g_word); }, "tavsd_get_alos_status", 2,
     3},
    {"get_tx_prbs", [](u32 l) { return chip0_serdes_get_tx_prbs(0, l, &g_prbs); }, "tavsd_get_tx_prbs", 2, 3},
    {"prbs_data", [](u32 l) { return chip0_serdes_set_prbs_data(0, l, &g_pattern); }, "tavsd_set_prbs_data",
     2, 3},
    {"prbs_status", [](u32 l) { return chip0_serdes_get_prbs_status(0, l, &g_prbs_status); },
     "tavsd_get_prbs_status", 2, 3},
    {"get_loopback", [](u32 l) { return chip0_serdes_get_loopback(0, l, &g_lpbk); }, "tavsd_get_loopback", 2,
     3},
    {"tx_fir_reg", [](u32 l) { return chip0_serdes_set_tx_fir_reg(0, l, &g_fir); }, "tavsd_set_tx_fir", 2, 3},
    {"get_tx_fir", [](u32 l) { return chip0_serdes_get_tx_fir(0, l, &g_fir); }, "tavsd_get_tx_fir", 2, 2},
    {"get_tx_swing", [](u32 l) { return chip0_serdes_get_tx_swing(0, l, &g_word); }, "tavsd_get_tx_swing", 2,
     2},
    {"set_tx_swing", [](u32 l) { return chip0_serdes_set_tx_swing(0, l, 9); }, "tavsd_set_tx_swing", 2, 2},
    {"get_rx_para", [](u32 l) { return chip0_serdes_get_rx_para(0, l, &g_ctle); }, "tavsd_get_rx_para", 2, 3},
    {"set_rx_tap", [](u32 l) { return chip0_serdes_set_rx_tap(0, l, &g_tap); }, "tavsd_set_rx_tap", 2, 3},
    {"get_rx_tap", [](u32 l) { return chip0_serdes_get_rx_tap(0, l, &g_tap); }, "tavsd_get_rx_tap", 2, 3},
    {"set_tx_fir", [](u32 l) { return chip0_serdes_set_tx_fir(0, l, &g_fir); }, "tavsd_set_tx_fir", 2, 4},
    {"set_rx_para", [](u32 l) { return chip0_serdes_set_rx_para(0, l, &g_ctle); }, "tavsd_set_rx_para", 2, 3},
    {"set_tx_prbs", [](u32 l) { return chip0_serdes_set_tx_prbs(0, l, SERDES_PRBS_DISABLE); },
     "tavsd_set_tx_prbs", 2, 3},
    {"show_rx_cfg", [](u32 l) { return chip0_serdes_show_rx_cfg(0, l, g_text, sizeof(g_text), &g_offset); },
     "tavsd_show_rx_cfg", 2, 2},
    {"dump_ram", [](u32 l) { return chip0_serdes_dump_ram_reg(0, l, g_text, sizeof(g_text), &g_offset); },
     "tavsd_dump_ram_reg", 2, 3},
};

// Each case runs through all the parameterised tests below, so a new operation of this shape needs
// only a new row with its slot and its two steps.
class LaneOps : public OpsTest, public ::testing::WithParamInterface<LaneCase> {};

// A lane beyond the map: the lookup's own two lines, the operation's check line, (18 << 4) | step.
TEST_P(LaneOps, LaneSixtyEightFailsAtTheResolveStep) {
    // Lanes run from 0 to 67, so 68 is the first one outside. For macro_powerup, with resolve step
    // 1, the result is (18 << 4) | 1 = 0x121.
    const LaneCase &c = GetParam();
    EXPECT_EQ(c.op(68), SERDES_STEP(18, c.resolve_step));
    EXPECT_TRUE(
        LogMatches("Serdes para err chip0_serdes_get_phy_2_ds \\d+: phy_sds_id >= "
                   "chip_info->chip_phy_serdes_num\r\n"));
    EXPECT_TRUE(LogMatches(ChkErr("chip0_\\w+",
                                  "chip_get_serdes_info_all\\(chip_id, phy_sds_id, \\(void\\*\\)"
                                  "&chip_info, \\(void\\*\\*\\)&tavix_cfg_func\\)",
                                  18)));
    // An unresolved lane has no class to go to, so nothing at all may have reached the model.
    EXPECT_TRUE(model->calls().empty());
}

// An empty class slot is named and never called: (14 << 4) | call step.
TEST_P(LaneOps, EmptySlotIsNamedAndComposedAtTheCallStep) {
    const LaneCase &c = GetParam();
    // Lane 36 belongs to macro 5, so the slot is emptied in the table of that macro's class and
    // the other class keeps its own.
    model->empty(c.slot, TAVIX_SERDES_MODEL_TQ5BP_V200);
    // The log is cleared after the slot is emptied, so that the lines checked below come from the
    // operation alone.
    hk::clear_log();
    EXPECT_EQ(c.op(36), SERDES_STEP(14, c.call_step));
    EXPECT_TRUE(LogHas(std::string("Serdes call null function tavix_cfg_func->") + c.slot + "! \r\n"));
    EXPECT_TRUE(LogMatches(ChkErr("chip0_\\w+", "ret", 0xe)));
    EXPECT_TRUE(model->calls(c.slot).empty());
}

// A failing slot's status s comes back as (s << 4) | call step, after a check line with "ret".
TEST_P(LaneOps, FailingSlotComposesItsStatus) {
    const LaneCase &c = GetParam();
    // With call step 2 a scripted status of 5 comes back as (5 << 4) | 2 = 0x52, so the caller can
    // read both the class's status and the step from one value.
    model->script(c.slot, 0x5);
    g_offset = 0;
    EXPECT_EQ(c.op(36), SERDES_STEP(0x5, c.call_step));
    EXPECT_TRUE(LogMatches(ChkErr("chip0_\\w+", "ret", 0x5)));
    // Exactly one call means that the operation does not retry a failing slot. The size is
    // asserted because the next lines index the first entry.
    ASSERT_EQ(model->calls(c.slot).size(), 1u);
    EXPECT_EQ(model->calls(c.slot)[0].macro, 5u);
    EXPECT_EQ(model->calls(c.slot)[0].chip, 0u);
}

TEST_P(LaneOps, SuccessfulSlotGivesZeroWithoutALogLine) {
    const LaneCase &c = GetParam();
    // The text operations write at the offset they are given and move it on, so the shared offset
    // is set back before each call.
    g_offset = 0;
    // Lane 27 covers the other class than the failure tests do. It is the highest 30G lane and yet
    // sits on macro 0, so macro numbers cannot be taken to rise with lane numbers.
    EXPECT_EQ(c.op(27), 0u);
    EXPECT_FALSE(LogHas("Serdes chk err"));
    auto calls = model->calls(c.slot);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].macro, 0u);
    // Lane operations reach the class without the macro's busy words.
    EXPECT_EQ(calls[0].held, 0u);
}

INSTANTIATE_TEST_SUITE_P(CommonShape, LaneOps, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LaneCase> &i) {
                             // The test library accepts only letters, digits and underscores here
                             // and requires the names to be unique, which restricts what a case
                             // may be called.
                             return std::string(i.param.name);
                         });

using LaneOpsTest = OpsTest;

TEST_F(LaneOpsTest, ArgumentChecksComeFirstInTheirOrder) {
    // Both the direction and the pointer are bad. Status 1 shows that the pointer is checked
    // first.
    EXPECT_EQ(chip0_serdes_get_pn_change(0, 36, static_cast<SERDES_DIRECTION_E>(5), nullptr), 1u);
    EXPECT_TRUE(LogMatches("Serdes para err chip0_serdes_get_pn_change \\d+: ctl_en == NULL\r\n"));
    // A bad direction is step 1 for the setter but step 2 for the getter below, whose output
    // pointer takes step 1.
    EXPECT_EQ(chip0_serdes_set_bitorder(0, 36, static_cast<SERDES_DIRECTION_E>(3), SERDES_BITORDER_LSB), 1u);
    EXPECT_EQ(chip0_serdes_set_bitorder(0, 36, SERDES_DIRECTION_TX, SERDES_BITORDER_END), 2u);
    EXPECT_EQ(chip0_serdes_get_bitorder(0, 36, static_cast<SERDES_DIRECTION_E>(3), &g_bitorder), 2u);
    EXPECT_TRUE(
        LogMatches("Serdes para err chip0_serdes_get_bitorder \\d+: direction >= SERDES_DIRECTION_END\r\n"));
    EXPECT_EQ(chip0_serdes_set_tx_power(0, 36, SERDES_POWER_END), 1u);
    EXPECT_TRUE(
        LogMatches("Serdes para err chip0_serdes_set_tx_power \\d+: power_type >= SERDES_POWER_END\r\n"));
    // The lane is out of range as well, but the result is the plain 1 and not 0x121, so arguments
    // are checked before the lane is resolved.
    EXPECT_EQ(chip0_serdes_get_ds_power(0, 68, nullptr), 1u);
    EXPECT_TRUE(model->calls().empty());
    EXPECT_EQ(chip0_serdes_set_tx_power(0, 36, SERDES_POWER_UP_WITHOUT_DSCLK), 0u);
    ASSERT_EQ(model->calls("tavsd_set_tx_power").size(), 1u);
    // The recorded arguments are the lane's index within its macro, 0 for lane 36, and the power
    // type, which reaches the class unchanged as 5.
    EXPECT_EQ(model->calls("tavsd_set_tx_power")[0].args, (std::vector<std::uint64_t>{0, 5}));
}

TEST_F(LaneOpsTest, ThirtyGigLanesHaveNoLaneResetsAndNoLaneRomDumpAnywhere) {
    model->empty("tavsd_set_tx_reset", TAVIX_SERDES_MODEL_TQ7BP_V200);
    model->empty("tavsd_dump_rom_reg", TAVIX_SERDES_MODEL_TQ7BP_V200);
    // The status is (14 << 4) | 3 = 0xe3, status 14 standing for an empty slot and 3 being the
    // call step.
    EXPECT_EQ(chip0_serdes_set_tx_reset(0, 20, SERDES_RESET), 0xe3u);
    EXPECT_TRUE(LogHas("Serdes call null function tavix_cfg_func->tavsd_set_tx_reset! \r\n"));
    // The same operation works on lane 36, because slots are looked up in the table of the lane's
    // own class and only the 30G table was emptied.
    EXPECT_EQ(chip0_serdes_set_tx_reset(0, 36, SERDES_RESET), 0u);
    EXPECT_EQ(chip0_serdes_dump_rom_reg(0, 3, g_text, sizeof(g_text), &g_offset), 0xe3u);
}

TEST_F(LaneOpsTest, MacroWideOperationsPassTheMacroAndNoLane) {
    // A macro-wide operation is still addressed by a lane, which only serves to find the macro:
    // lane 45 leads to macro 6 and lane 64 to macro 10.
    EXPECT_EQ(chip0_serdes_set_mcu_reset(0, 45, SERDES_UNDO_RESET), 0u);
    EXPECT_EQ(chip0_serdes_set_macro_powerdown(0, 64), 0u);
    auto calls = model->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].slot, "tavsd_set_mcu_reset");
    EXPECT_EQ(calls[0].macro, 6u);
    // The single argument is the reset value; a lane index in front of it would mean that the
    // operation acts on one lane only.
    EXPECT_EQ(calls[0].args, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(calls[1].slot, "tavsd_set_macro_powerdown");
    EXPECT_EQ(calls[1].macro, 10u);
    EXPECT_TRUE(calls[1].args.empty());
}

TEST_F(LaneOpsTest, TxFirIsSetInModeFourAndReadWithModeTwo) {
    TAVIX_TX_FIR_PARA_S fir = {0, -10, 53, 0, 0, 0, 0};
    EXPECT_EQ(chip0_serdes_set_tx_fir_reg(0, 40, &fir), 0u);
    model->out("tavsd_get_tx_fir", [](const Call &) { return 61u; });
    TAVIX_TX_FIR_PARA_S got = {};
    EXPECT_EQ(chip0_serdes_get_tx_fir(0, 40, &got), 0u);
    EXPECT_EQ(got.fir_main, 61);
    // Lane 40 has index 4 within macro 5, so the first 4 is the lane and the second the mode; 53
    // is the third value of the struct above. The read passes the lane and mode 2.
    EXPECT_EQ(model->calls("tavsd_set_tx_fir")[0].args, (std::vector<std::uint64_t>{4, 4, 53}));
    EXPECT_EQ(model->calls("tavsd_get_tx_fir")[0].args, (std::vector<std::uint64_t>{4, 2}));
}

TEST_F(LaneOpsTest, TxPrbsRunsOnTheRecordedTxClocking) {
    // The settings are recorded under macro 5 and index 2, which is where lane 38 resolves to. The
    // operation has no parameters for them and must fetch them from the save area itself.
    Save(5, TAVIX_SAVE_TYPE_DS_TX_CLK_SEL, 2, 5);
    Save(5, TAVIX_SAVE_TYPE_DS_ALIGNMODE, 2, 3);
    EXPECT_EQ(chip0_serdes_set_tx_prbs(0, 38, static_cast<SERDES_PRBS_TYPE_E>(7)), 0u);
    // In order these are the lane index, the pattern type given by the caller, the recorded clock
    // select and the recorded align mode.
    EXPECT_EQ(model->calls("tavsd_set_tx_prbs")[0].args, (std::vector<std::uint64_t>{2, 7, 5, 3}));
}

// The value is recorded before the class slot runs and stays recorded when the slot fails.
TEST_F(LaneOpsTest, RecordedSettingsAreSavedBeforeTheSlotAndKeptWhenItFails) {
    std::vector<u32> seen;
    // The hook runs in place of the class slot, so what it reads from the save area is what had
    // been recorded by the time the slot was reached.
    model->hook("tavsd_set_pn_change", [&](const Call &) {
        seen.push_back(Saved(5, TAVIX_SAVE_TYPE_DS_RX_PN, 1));
        return 1u;
    });
    // The hook's status 1 at call step 4 gives (1 << 4) | 4 = 0x14.
    EXPECT_EQ(chip0_serdes_set_pn_change(0, 37, SERDES_DIRECTION_RX, 1), 0x14u);
    EXPECT_EQ(seen, (std::vector<u32>{1}));
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_RX_PN, 1), 1u);
    // Each direction has its own record, so setting RX must leave the one for TX untouched.
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_TX_PN, 1), 0u);

    TAVIX_TX_FIR_PARA_S fir = {1, -2, 40, 3, -4, 5, 0};
    std::vector<std::uint8_t> saved_fir;
    model->hook("tavsd_set_tx_fir", [&](const Call &c) {
        // The save area holds one block per macro. Within it the TX settings start at 0x180 with
        // 16 bytes per lane, so lane index 3 is at 0x180 + 48 = 0x1b0, of which the first 12 bytes
        // are compared.
        const u8 *block = g_chip_diff_info[0]->soft_rst_save_addr + 5 * SOFT_RSVD_MACRO_SIZE;
        saved_fir.assign(block + 0x180 + 16 * c.ds, block + 0x180 + 16 * c.ds + 12);
        return 3u;
    });
    EXPECT_EQ(chip0_serdes_set_tx_fir(0, 39, &fir), 0x34u);
    EXPECT_EQ(saved_fir,
              std::vector<std::uint8_t>(reinterpret_cast<u8 *>(&fir), reinterpret_cast<u8 *>(&fir) + 12));

    TAVIX_SERDES_CTLE_FIELD_S ctle = {};
    // Two fields are made nonzero because an all-zero struct could match a save area that was
    // never written.
    ctle.CTLEACTGN1 = 7;
    ctle.RXCTLEIBIASTUNE = 9;
    model->script("tavsd_set_rx_para", 2);
    EXPECT_EQ(chip0_serdes_set_rx_para(0, 40, &ctle), 0x23u);
    const u8 *block = g_chip_diff_info[0]->soft_rst_save_addr + 5 * SOFT_RSVD_MACRO_SIZE;
    // RX settings start at 0xC0 with 24 bytes per lane, so index 4 is at 0xC0 + 96 = 0x120. They
    // are read after the operation has returned 0x23, which shows that a failing slot does not
    // undo the record.
    EXPECT_EQ(std::memcmp(block + 0xC0 + 24 * 4, &ctle, 24), 0);
}

// A setting that cannot be recorded (the chip has no save area) is not applied: the failed record is
// named and composed at its own step, and the class slot never runs.
TEST_F(LaneOpsTest, SettingThatCannotBeRecordedIsNotApplied) {
    // Static storage lets the lambdas below use both objects without capturing them.
    static const TAVIX_TX_FIR_PARA_S fir = {1, -2, 40, 3, -4, 5, 0};
    static const TAVIX_SERDES_CTLE_FIELD_S ctle = {};
    struct SaveCase {
        const char *op;
        std::function<u32()> call;
        const char *save_type;
        const char *slot;
        u32 status;
    };
    // Both statuses carry the record's own 0x315 above the step. For set_rx_para that step is 4
    // although its slot call is step 3 and runs later, so step numbers identify a check and do not
    // give the order of execution.
    const SaveCase cases[] = {
        {"chip0_serdes_set_tx_fir", [] { return chip0_serdes_set_tx_fir(0, 39, &fir); },
         "TAVIX_SAVE_TYPE_DS_TX_PARA", "tavsd_set_tx_fir", 0x3153u},
        {"chip0_serdes_set_rx_para", [] { return chip0_serdes_set_rx_para(0, 40, &ctle); },
         "TAVIX_SAVE_TYPE_DS_RX_PARA", "tavsd_set_rx_para", 0x3154u},
    };
    // The pointer is taken away and put back by hand. The loop uses only expectations, which do
    // not return early, so the restore at the end is reached even when a case fails.
    u8 *save_area = g_chip_diff_info[0]->soft_rst_save_addr;
    g_chip_diff_info[0]->soft_rst_save_addr = nullptr;
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(c.call(), c.status);
        EXPECT_TRUE(
            LogMatches(std::string("Serdes chk err ") + c.op +
                       " \\d+: chip_info\\.chip_info->save_process_ptr\\(chip_id, chip_info\\.macro_id, "
                       "TAVIX_WRITE, " +
                       c.save_type + ", chip_info\\.ds_id, &save_data\\) ret 0x315\r\n"));
        // The slot must not run here, or the hardware would hold a setting of which the save area
        // knows nothing.
        EXPECT_TRUE(model->calls(c.slot).empty());
    }
    g_chip_diff_info[0]->soft_rst_save_addr = save_area;
}

// Decided: a direction that cannot be recorded is refused before anything is saved or applied.
TEST_F(LaneOpsTest, PolarityForBothDirectionsIsRefusedAndRecordsNothing) {
    // The save types exist per direction, RX and TX, so a combined direction has no single record
    // to go to.
    EXPECT_EQ(chip0_serdes_set_pn_change(0, 36, SERDES_DIRECTION_TX_RX, 1), 1u);
    EXPECT_TRUE(LogMatches(
        "Serdes para err chip0_serdes_set_pn_change \\d+: direction == SERDES_DIRECTION_TX_RX\r\n"));
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_TX_PN, 0), 0u);
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_RX_PN, 0), 0u);
    EXPECT_TRUE(model->calls().empty());
    // The register-only setter still hands TX_RX to the class, which decides.
    EXPECT_EQ(chip0_serdes_set_pn_reg(0, 36, SERDES_DIRECTION_TX_RX, 1), 0u);
    EXPECT_EQ(model->calls("tavsd_set_pn_change").size(), 1u);
}

TEST_F(LaneOpsTest, TextAndDumpOperationsRunWithoutASinkAndSaySo) {
    char text[256] = {};
    u32 offset = 0;
    // A missing buffer or offset gives a bare step number with no status above it. The class slot
    // has still been called by then, as the call counts below show.
    EXPECT_EQ(chip0_serdes_dump_ds_reg(0, 36, nullptr, sizeof(text), &offset), 4u);
    EXPECT_EQ(chip0_serdes_show_rx_cfg(0, 36, text, sizeof(text), nullptr), 3u);
    EXPECT_EQ(chip0_serdes_dump_ram_reg(0, 36, nullptr, 0, nullptr), 1u);
    EXPECT_EQ(model->calls("tavsd_dump_ds_reg").size(), 1u);
    EXPECT_EQ(model->calls("tavsd_show_rx_cfg").size(), 1u);
    // Unlike the failures of the lane operations above, a missing sink leaves no log line, so the
    // returned step is the only sign of it.
    EXPECT_FALSE(LogHas("Serdes"));

    // The clock-slice dump always dumps clock slice 0 in the plain layout from the first field.
    EXPECT_EQ(chip0_serdes_dump_cs_reg(0, 43, 1, text, sizeof(text), &offset), 0u);
    EXPECT_EQ(chip0_serdes_dump_csds_reg(0, 43, text, sizeof(text), &offset), 0u);
    // The second dump follows the first in the same buffer because the offset moves on with each
    // one; starting it again from zero would overwrite the text.
    EXPECT_STREQ(text, "[cs dump][csds dump]");
    // The caller's third argument was 1, yet the class receives 0 in first place.
    EXPECT_EQ(model->calls("tavsd_dump_cs_reg")[0].args, (std::vector<std::uint64_t>{0, 0, 1, 0}));
    // The first argument is the lane index within its macro, 7 for lane 43; the rest are the same
    // as for the clock-slice dump.
    EXPECT_EQ(model->calls("tavsd_dump_csds_reg")[0].args, (std::vector<std::uint64_t>{7, 0, 1, 0}));

    // An empty dump slot answers without a line.
    model->empty("tavsd_dump_cs_reg", TAVIX_SERDES_MODEL_TQ5BP_V200);
    model->empty("tavsd_dump_csds_reg", TAVIX_SERDES_MODEL_TQ5BP_V200);
    hk::clear_log();
    // The dumps return the bare step, 2 or 3, where a lane operation with an empty slot would
    // compose it with status 14 and name the slot in the log.
    EXPECT_EQ(chip0_serdes_dump_cs_reg(0, 43, 0, text, sizeof(text), &offset), 2u);
    EXPECT_EQ(chip0_serdes_dump_csds_reg(0, 43, text, sizeof(text), &offset), 3u);
    EXPECT_TRUE(hk::log_lines().empty());
}

}  // namespace
}  // namespace serlane_ops_test
