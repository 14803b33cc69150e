// Every row of the lane list, reached through its exported function on registered chip 0: the
// argument checks in order, the step of a failed lane lookup, the class operation reached with its
// arguments, the step of an empty or failing class operation, and whether the macro's busy words are
// held around it. Each row is written from the register description of the operations, not from the
// list, so that a changed row fails here.
#include <cstddef>
#include <cstring>
#include <functional>
#include <ostream>
#include <regex>

#include "chip_serdes_api.h"
#include "ops_fixture.h"

namespace serlane_ops_test::lane_rows {
namespace {

using opsfake::Call;

// An operation on a lane (or a macro, for the rows that take one); bit i of bad makes the argument
// of the row's check i fail it, kNoSink drops the text of a text result.
using Op = std::function<u32(u32 lane, u32 bad)>;
constexpr u32 kNoSink = 1u << 8;

template <typename T>
T *Nul(u32 bad, u32 check, T *p) {
    return ((bad >> check) & 1u) != 0 ? nullptr : p;
}
template <typename T>
T Over(u32 bad, u32 check, T refused, T good) {
    return ((bad >> check) & 1u) != 0 ? refused : good;
}

struct Check {
    const char *cond;  // the condition named by the refusal
    u32 status;
};

// Rows name their fields; a field left out takes the default given here.
struct Row {
    const char *op;  // chip_<op> calls chip0_<op>
    Op call;
    std::vector<Check> checks = {};  // the argument checks, in order
    u32 resolve_step;
    const char *member;                    // class operation reached
    std::vector<std::uint64_t> args = {};  // what it is handed after the context (lane 38: macro 5, lane 2)
    u32 call_step;                         // 0: the class operation gives no status
    bool busy = false;                     // the macro's busy words are held around it
    std::function<std::uint64_t()> out = nullptr;  // the caller's result the class operation writes
    u32 empty = 0;                 // status of an empty class operation when it is not (14 << 4) | call step
    u32 no_sink = 0;               // status of a text result without its text, once the class operation ran
    const char *before = nullptr;  // a class operation asked first, without the busy words
    u32 save_step = 0;             // step of the record written before the class operation, if any
};
// The checks of a row, as (condition, status) pairs in order, and the arguments a class operation
// is handed: plain calls keep the rows short.
std::vector<Check> Refuses(const char *cond, u32 status) {
    return {{cond, status}};
}
std::vector<Check> Refuses(const char *cond1, u32 status1, const char *cond2, u32 status2) {
    return {{cond1, status1}, {cond2, status2}};
}
template <typename... A>
std::vector<std::uint64_t> Args(A... a) {
    return {static_cast<std::uint64_t>(a)...};
}

// Test names carry the row's name, not its bytes (pointers and padding change from run to run).
void PrintTo(const Row &r, std::ostream *os) {
    *os << r.op;
}

constexpr u32 kLane = 38;  // macro 5, lane 2: a 16G-class lane whose ids all differ
constexpr u32 kMacro = 5;
constexpr u32 kDs = 2;
constexpr u32 kScript = 0x2A;  // what a getter's class operation writes
constexpr u8 kAdcTypeDs = 2;   // the ADC of the lane itself

// An enumeration output as the bytes the class operation stored: the fake stores kScript, which
// names no enumerator, so reading it as the enumeration would be undefined.
template <typename E>
u32 Raw(const E &e) {
    static_assert(sizeof(E) == sizeof(u32));
    u32 v = 0;
    std::memcpy(&v, &e, sizeof(v));
    return v;
}

SERDES_POWER_TYPE_E g_power;
u32 g_word;
SERDES_BITORDER_E g_bitorder;
SERDES_PRBS_TYPE_E g_prbs;
SERDES_LOOPBACK_TYPE_E g_lpbk;
TAVIX_DS_TOP_FSM_E g_top;
TAVIX_TX_FIR_PARA_S g_fir_in, g_fir_out;
TAVIX_SERDES_CTLE_FIELD_S g_ctle_in, g_ctle_out;
TAVIX_SERDES_RX_TAP_S g_tap_in, g_tap_out;
TAVIX_PRBS_CUSTOM_DATA_S g_pattern;
SERDES_PRBS_STATUS_S g_prbs_status;
SERDES_ADAPT_API_CFG_S g_adapt_api;
TAVIX_EYE_RESULT_S g_eye;
TAVIX_ADC_PARA_S g_adc;
u16 g_code;
char g_text[256];
u32 g_offset;

char *Text(u32 bad) {
    g_offset = 0;
    return (bad & kNoSink) != 0 ? nullptr : g_text;
}

SERDES_POWER_TYPE_E Power(u32 v) {
    return static_cast<SERDES_POWER_TYPE_E>(v);
}
SERDES_DIRECTION_E Dir(u32 v) {
    return static_cast<SERDES_DIRECTION_E>(v);
}
SERDES_RESET_TYPE_E Reset(u32 bad) {
    return Over(bad, 0, SERDES_RESET_END, SERDES_UNDO_RESET);
}

const Row kRows[] = {
    // Macro-wide: the lane only picks the macro.
    {.op = "serdes_set_macro_powerup",
     .call = [](u32 l, u32) { return chip_serdes_set_macro_powerup(0, l); },
     .resolve_step = 1,
     .member = "tavsd_set_macro_powerup",
     .call_step = 2},
    {.op = "serdes_macro_reset",
     .call = [](u32 l, u32) { return chip_serdes_macro_reset(0, l); },
     .resolve_step = 1,
     .member = "tavsd_macro_reset",
     .call_step = 2},
    {.op = "serdes_set_macro_powerdown",
     .call = [](u32 l, u32) { return chip_serdes_set_macro_powerdown(0, l); },
     .resolve_step = 1,
     .member = "tavsd_set_macro_powerdown",
     .call_step = 2},
    {.op = "serdes_set_mcu_reset",
     .call = [](u32 l, u32 b) { return chip_serdes_set_mcu_reset(0, l, Reset(b)); },
     .checks = Refuses("reset_type >= SERDES_RESET_END", 1),
     .resolve_step = 1,
     .member = "tavsd_set_mcu_reset",
     .args = Args(1),
     .call_step = 3},
    // Lane power and resets; power type 5 is the last one passed.
    {.op = "serdes_set_ds_power",
     .call = [](u32 l, u32 b) { return chip_serdes_set_ds_power(0, l, Power(Over(b, 0, 6u, 5u))); },
     .checks = Refuses("power_type >= SERDES_POWER_END", 1),
     .resolve_step = 2,
     .member = "tavsd_set_ds_power",
     .args = Args(kDs, 5),
     .call_step = 3,
     .busy = true},
    {.op = "serdes_get_ds_power",
     .call = [](u32 l, u32 b) { return chip_serdes_get_ds_power(0, l, Nul(b, 0, &g_power)); },
     .checks = Refuses("power_type == NULL", 1),
     .resolve_step = 1,
     .member = "tavsd_get_ds_power",
     .args = Args(kDs),
     .call_step = 3,
     .out = [] { return Raw(g_power); }},
    {.op = "serdes_set_tx_power",
     .call = [](u32 l, u32 b) { return chip_serdes_set_tx_power(0, l, Power(Over(b, 0, 6u, 5u))); },
     .checks = Refuses("power_type >= SERDES_POWER_END", 1),
     .resolve_step = 2,
     .member = "tavsd_set_tx_power",
     .args = Args(kDs, 5),
     .call_step = 3},
    {.op = "serdes_get_tx_power",
     .call = [](u32 l, u32 b) { return chip_serdes_get_tx_power(0, l, Nul(b, 0, &g_power)); },
     .checks = Refuses("power_type == NULL", 1),
     .resolve_step = 1,
     .member = "tavsd_get_tx_power",
     .args = Args(kDs),
     .call_step = 3,
     .out = [] { return Raw(g_power); }},
    {.op = "serdes_set_rx_power",
     .call = [](u32 l, u32 b) { return chip_serdes_set_rx_power(0, l, Power(Over(b, 0, 6u, 5u))); },
     .checks = Refuses("power_type >= SERDES_POWER_END", 1),
     .resolve_step = 1,
     .member = "tavsd_set_rx_power",
     .args = Args(kDs, 5),
     .call_step = 3},
    {.op = "serdes_get_rx_power",
     .call = [](u32 l, u32 b) { return chip_serdes_get_rx_power(0, l, Nul(b, 0, &g_power)); },
     .checks = Refuses("power_type == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_get_rx_power",
     .args = Args(kDs),
     .call_step = 3,
     .out = [] { return Raw(g_power); }},
    {.op = "serdes_set_ds_api_reset",
     .call = [](u32 l, u32 b) { return chip_serdes_set_ds_api_reset(0, l, Reset(b)); },
     .checks = Refuses("ctle_reset >= SERDES_RESET_END", 1),
     .resolve_step = 2,
     .member = "tavsd_set_ds_api_reset",
     .args = Args(kDs, 1),
     .call_step = 3},
    {.op = "serdes_set_tx_reset",
     .call = [](u32 l, u32 b) { return chip_serdes_set_tx_reset(0, l, Reset(b)); },
     .checks = Refuses("reset_type >= SERDES_RESET_END", 1),
     .resolve_step = 2,
     .member = "tavsd_set_tx_reset",
     .args = Args(kDs, 1),
     .call_step = 3},
    {.op = "serdes_set_rx_reset",
     .call = [](u32 l, u32 b) { return chip_serdes_set_rx_reset(0, l, Reset(b)); },
     .checks = Refuses("reset_type >= SERDES_RESET_END", 1),
     .resolve_step = 2,
     .member = "tavsd_set_rx_reset",
     .args = Args(kDs, 1),
     .call_step = 3},
    {.op = "serdes_get_spine_sel",
     .call = [](u32 l, u32 b) { return chip_serdes_get_spine_sel(0, l, Nul(b, 0, &g_word)); },
     .checks = Refuses("spine_sel == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_get_spine_sel",
     .args = Args(kDs),
     .call_step = 3,
     .out = [] { return g_word; }},
    {.op = "serdes_get_ds_top_status",
     .call = [](u32 l, u32 b) { return chip_serdes_get_ds_top_status(0, l, Nul(b, 0, &g_top)); },
     .checks = Refuses("status == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_get_ds_top_status",
     .args = Args(kDs),
     .call_step = 4,
     .busy = true,
     .out = [] { return Raw(g_top); }},
    // Polarity (the recording setter refuses TX_RX on its own, see lane_ops_test) and bit order;
    // direction TX_RX (2) is the last one passed.
    {.op = "serdes_set_pn_change",
     .call = [](u32 l, u32 b) { return chip_serdes_set_pn_change(0, l, Dir(Over(b, 0, 3u, 1u)), 1); },
     .checks = Refuses("direction >= SERDES_DIRECTION_END", 1),
     .resolve_step = 2,
     .member = "tavsd_set_pn_change",
     .args = Args(kDs, 1, 1),
     .call_step = 4},
    {.op = "serdes_set_pn_reg",
     .call = [](u32 l, u32 b) { return chip_serdes_set_pn_reg(0, l, Dir(Over(b, 0, 3u, 2u)), 1); },
     .checks = Refuses("direction >= SERDES_DIRECTION_END", 1),
     .resolve_step = 2,
     .member = "tavsd_set_pn_change",
     .args = Args(kDs, 2, 1),
     .call_step = 4},
    {.op = "serdes_get_pn_change",
     .call =
         [](u32 l, u32 b) {
             return chip_serdes_get_pn_change(0, l, Dir(Over(b, 1, 3u, 2u)), Nul(b, 0, &g_word));
         },
     .checks = Refuses("ctl_en == NULL", 1, "direction >= SERDES_DIRECTION_END", 2),
     .resolve_step = 3,
     .member = "tavsd_get_pn_change",
     .args = Args(kDs, 2),
     .call_step = 4,
     .out = [] { return g_word; }},
    {.op = "serdes_set_bitorder",
     .call =
         [](u32 l, u32 b) {
             return chip_serdes_set_bitorder(0, l, Dir(Over(b, 0, 3u, 2u)),
                                             Over(b, 1, SERDES_BITORDER_END, SERDES_BITORDER_MSB));
         },
     .checks = Refuses("direction >= SERDES_DIRECTION_END", 1, "bitordes >= SERDES_BITORDER_END", 2),
     .resolve_step = 3,
     .member = "tavsd_set_bitorder",
     .args = Args(kDs, 2, 1),
     .call_step = 4},
    {.op = "serdes_get_bitorder",
     .call =
         [](u32 l, u32 b) {
             return chip_serdes_get_bitorder(0, l, Dir(Over(b, 1, 3u, 2u)), Nul(b, 0, &g_bitorder));
         },
     .checks = Refuses("bitordes == NULL", 1, "direction >= SERDES_DIRECTION_END", 2),
     .resolve_step = 3,
     .member = "tavsd_get_bitorder",
     .args = Args(kDs, 2),
     .call_step = 4,
     .out = [] { return Raw(g_bitorder); }},
    // TX FIR, swing, RX CTLE and taps, CDR, adaptation words, ADC, loss of signal.
    {.op = "serdes_set_tx_fir",
     .call = [](u32 l, u32 b) { return chip_serdes_set_tx_fir(0, l, Nul(b, 0, &g_fir_in)); },
     .checks = Refuses("ds_pre_post == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_set_tx_fir",
     .args = Args(kDs, 4, 53),
     .call_step = 4,
     .save_step = 3},
    {.op = "serdes_set_tx_fir_reg",
     .call = [](u32 l, u32 b) { return chip_serdes_set_tx_fir_reg(0, l, Nul(b, 0, &g_fir_in)); },
     .checks = Refuses("ds_pre_post == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_set_tx_fir",
     .args = Args(kDs, 4, 53),
     .call_step = 3},
    {.op = "serdes_get_tx_fir",
     .call = [](u32 l, u32 b) { return chip_serdes_get_tx_fir(0, l, Nul(b, 0, &g_fir_out)); },
     .checks = Refuses("ds_pre_post == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_get_tx_fir",
     .args = Args(kDs, 2),
     .call_step = 2,
     .out = [] { return g_fir_out.fir_main; }},
    {.op = "serdes_get_tx_swing",
     .call = [](u32 l, u32 b) { return chip_serdes_get_tx_swing(0, l, Nul(b, 0, &g_word)); },
     .checks = Refuses("amp_ctl == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_get_tx_swing",
     .args = Args(kDs),
     .call_step = 2,
     .out = [] { return g_word; }},
    {.op = "serdes_set_tx_swing",
     .call = [](u32 l, u32) { return chip_serdes_set_tx_swing(0, l, 9); },
     .resolve_step = 2,
     .member = "tavsd_set_tx_swing",
     .args = Args(kDs, 9),
     .call_step = 2},
    {.op = "serdes_set_rx_para",
     .call = [](u32 l, u32 b) { return chip_serdes_set_rx_para(0, l, Nul(b, 0, &g_ctle_in)); },
     .checks = Refuses("ctle_cfg == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_set_rx_para",
     .args = Args(kDs, 7),
     .call_step = 3,
     .save_step = 4},
    {.op = "serdes_get_rx_para",
     .call = [](u32 l, u32 b) { return chip_serdes_get_rx_para(0, l, Nul(b, 0, &g_ctle_out)); },
     .checks = Refuses("ctle_cfg == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_get_rx_para",
     .args = Args(kDs),
     .call_step = 3,
     .out = [] { return g_ctle_out.CTLEACTGN1; }},
    {.op = "serdes_set_rx_tap",
     .call = [](u32 l, u32 b) { return chip_serdes_set_rx_tap(0, l, Nul(b, 0, &g_tap_in)); },
     .checks = Refuses("tap_cfg == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_set_rx_tap",
     .args = Args(kDs, 11),
     .call_step = 3},
    {.op = "serdes_get_rx_tap",
     .call = [](u32 l, u32 b) { return chip_serdes_get_rx_tap(0, l, Nul(b, 0, &g_tap_out)); },
     .checks = Refuses("tap_cfg == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_get_rx_tap",
     .args = Args(kDs),
     .call_step = 3,
     .out = [] { return static_cast<std::uint64_t>(g_tap_out.tap_value[0]); }},
    {.op = "serdes_set_cdr_freeze",
     .call = [](u32 l, u32) { return chip_serdes_set_cdr_freeze(0, l, 1); },
     .resolve_step = 1,
     .member = "tavsd_set_cdr_freeze",
     .args = Args(kDs, 1),
     .call_step = 2},
    {.op = "serdes_set_ctle_dfe_api",
     .call = [](u32 l, u32) { return chip_serdes_set_ctle_dfe_api(0, l, 0x11, 0x22); },
     .resolve_step = 1,
     .member = "tavsd_set_ctle_dfe_api",
     .args = Args(kDs, 0x11, 0x22),
     .call_step = 4,
     .busy = true,
     .before = "tavsd_eye_rx_power_reset_check"},
    {.op = "serdes_set_adapt_api",
     .call = [](u32 l, u32 b) { return chip_serdes_set_adapt_api(0, l, Nul(b, 0, &g_adapt_api)); },
     .checks = Refuses("adapt_cfg == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_set_adapt_api",
     .args = Args(kDs, 0x1234),
     .call_step = 3,
     .busy = true},
    {.op = "serdes_get_adc",
     .call = [](u32 l, u32 b) { return chip_serdes_get_adc(0, l, Nul(b, 0, &g_adc), Nul(b, 1, &g_code)); },
     .checks = Refuses("pst_adc_para == NULL", 1, "p_mos_df_code == NULL", 2),
     .resolve_step = 3,
     .member = "tavsd_ds_get_adc",
     .args = Args(kDs, kAdcTypeDs),
     .call_step = 5,
     .out = [] { return g_code; }},
    {.op = "serdes_get_alos_status",
     .call = [](u32 l, u32 b) { return chip_serdes_get_alos_status(0, l, Nul(b, 0, &g_word)); },
     .checks = Refuses("alos_flag == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_get_alos_status",
     .args = Args(kDs),
     .call_step = 3,
     .out = [] { return g_word; }},
    // Text results and register dumps (a dump gives no status and passes its sink's layout).
    {.op = "serdes_show_tx_cfg",
     .call = [](u32 l, u32 b) { return chip_serdes_show_tx_cfg(0, l, Text(b), sizeof(g_text), &g_offset); },
     .resolve_step = 2,
     .member = "tavsd_show_tx_cfg",
     .args = Args(kDs),
     .call_step = 4,
     .no_sink = 1},
    {.op = "serdes_show_rx_cfg",
     .call = [](u32 l, u32 b) { return chip_serdes_show_rx_cfg(0, l, Text(b), sizeof(g_text), &g_offset); },
     .resolve_step = 2,
     .member = "tavsd_show_rx_cfg",
     .args = Args(kDs),
     .call_step = 2,
     .no_sink = 3},
    {.op = "serdes_dump_cs_reg",
     .call = [](u32 l,
                u32 b) { return chip_serdes_dump_cs_reg(0, l, 1, Text(b), sizeof(g_text), &g_offset); },
     .resolve_step = 1,
     .member = "tavsd_dump_cs_reg",
     .args = Args(0, TAVIX_DUMP_LOG_NORMAL, 1, 0),
     .call_step = 0,
     .empty = 2,
     .no_sink = 3},
    {.op = "serdes_dump_ds_reg",
     .call = [](u32 l, u32 b) { return chip_serdes_dump_ds_reg(0, l, Text(b), sizeof(g_text), &g_offset); },
     .resolve_step = 2,
     .member = "tavsd_dump_ds_reg",
     .args = Args(kDs, TAVIX_DUMP_LOG_NORMAL, 1, 0),
     .call_step = 0,
     .empty = 3,
     .no_sink = 4},
    {.op = "serdes_dump_csds_reg",
     .call = [](u32 l, u32 b) { return chip_serdes_dump_csds_reg(0, l, Text(b), sizeof(g_text), &g_offset); },
     .resolve_step = 2,
     .member = "tavsd_dump_csds_reg",
     .args = Args(kDs, TAVIX_DUMP_LOG_NORMAL, 1, 0),
     .call_step = 0,
     .empty = 3,
     .no_sink = 4},
    {.op = "serdes_dump_ram_reg",
     .call = [](u32 l, u32 b) { return chip_serdes_dump_ram_reg(0, l, Text(b), sizeof(g_text), &g_offset); },
     .resolve_step = 2,
     .member = "tavsd_dump_ram_reg",
     .call_step = 3,
     .no_sink = 1},
    {.op = "serdes_dump_rom_reg",
     .call = [](u32 l, u32 b) { return chip_serdes_dump_rom_reg(0, l, Text(b), sizeof(g_text), &g_offset); },
     .resolve_step = 2,
     .member = "tavsd_dump_rom_reg",
     .call_step = 3,
     .no_sink = 1},
    {.op = "serdes_pcie_link_log",
     .call =
         [](u32 l, u32 b) {
             return chip_serdes_pcie_link_log(0, l, 1, Nul(b, 0, Text(b)), sizeof(g_text), &g_offset);
         },
     .checks = Refuses("(out_str == NULL) || (str_offset == NULL)", 1),
     .resolve_step = 2,
     .member = "tavsd_get_key_register_info",
     .args = Args(kDs, 0xC0000000u),
     .call_step = 3},
    // PRBS, loopback read and the four-point eye (no plan on the lane: rate 0, channel 1).
    {.op = "serdes_set_tx_prbs",
     .call = [](u32 l, u32) { return chip_serdes_set_tx_prbs(0, l, static_cast<SERDES_PRBS_TYPE_E>(7)); },
     .resolve_step = 2,
     .member = "tavsd_set_tx_prbs",
     .args = Args(kDs, 7, 0, 0),
     .call_step = 3},
    {.op = "serdes_get_tx_prbs",
     .call = [](u32 l, u32 b) { return chip_serdes_get_tx_prbs(0, l, Nul(b, 0, &g_prbs)); },
     .checks = Refuses("prbs_type == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_get_tx_prbs",
     .args = Args(kDs),
     .call_step = 3,
     .out = [] { return Raw(g_prbs); }},
    {.op = "serdes_set_prbs_data",
     .call = [](u32 l, u32 b) { return chip_serdes_set_prbs_data(0, l, Nul(b, 0, &g_pattern)); },
     .checks = Refuses("custom_data == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_set_prbs_data",
     .args = Args(kDs, 0x1357),
     .call_step = 3},
    {.op = "serdes_set_rx_prbs",
     .call = [](u32 l, u32) { return chip_serdes_set_rx_prbs(0, l, static_cast<SERDES_PRBS_TYPE_E>(3)); },
     .resolve_step = 1,
     .member = "tavsd_set_rx_prbs",
     .args = Args(kDs, 3),
     .call_step = 2,
     .busy = true},
    {.op = "serdes_get_rx_prbs",
     .call = [](u32 l, u32 b) { return chip_serdes_get_rx_prbs(0, l, Nul(b, 0, &g_prbs)); },
     .checks = Refuses("prbs_type == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_get_rx_prbs",
     .args = Args(kDs),
     .call_step = 3,
     .out = [] { return Raw(g_prbs); }},
    {.op = "serdes_get_prbs_status",
     .call = [](u32 l, u32 b) { return chip_serdes_get_prbs_status(0, l, Nul(b, 0, &g_prbs_status)); },
     .checks = Refuses("status == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_get_prbs_status",
     .args = Args(kDs),
     .call_step = 3,
     .out = [] { return g_prbs_status.error_cnt; }},
    {.op = "serdes_get_loopback",
     .call = [](u32 l, u32 b) { return chip_serdes_get_loopback(0, l, Nul(b, 0, &g_lpbk)); },
     .checks = Refuses("loopback_type == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_get_loopback",
     .args = Args(kDs),
     .call_step = 3,
     .out = [] { return Raw(g_lpbk); }},
    {.op = "serdes_eye_scan_four_point",
     .call = [](u32 l, u32 b) { return chip_serdes_eye_scan_four_point(0, l, Nul(b, 0, &g_eye)); },
     .checks = Refuses("rslt == NULL", 1),
     .resolve_step = 2,
     .member = "tavsd_eye_scan_four_point",
     .args = Args(kDs, 0, 1),
     .call_step = 4,
     .busy = true,
     .out = [] { return static_cast<std::uint64_t>(g_eye.iVp); }},
};

std::string Escaped(const std::string &s) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(s, special, R"(\$&)");
}

class LaneRows : public OpsTest, public ::testing::WithParamInterface<Row> {
  protected:
    void SetUp() override {
        OpsTest::SetUp();
        g_fir_in = {};
        g_fir_in.fir_main = 53;
        g_ctle_in = {};
        g_ctle_in.CTLEACTGN1 = 7;
        g_tap_in = {};
        g_tap_in.tap_value[0] = 11;
        g_pattern = {};
        g_pattern.data[0] = 0x1357;
        g_adapt_api = {};
        g_adapt_api.adapt_api_value[0] = 0x1234;
        g_adc = {};
        g_adc.adc_type = kAdcTypeDs;
    }
    std::string Func() const { return std::string("chip0_") + GetParam().op; }
    u32 Held() const { return GetParam().busy ? 1u << kMacro : 0u; }
};

// Each check refuses on its own, before every later one, with its status and its line; nothing is
// reached and no busy word is taken.
TEST_P(LaneRows, ChecksRefuseInOrderBeforeAnythingElse) {
    const Row &r = GetParam();
    const u32 n = static_cast<u32>(r.checks.size());
    for (u32 i = 0; i < n; ++i) {
        SCOPED_TRACE(r.checks[i].cond);
        hk::clear_log();
        const u32 bad = ((1u << n) - 1u) & ~((1u << i) - 1u);  // this check and every later one
        EXPECT_EQ(r.call(kLane, bad), r.checks[i].status);
        EXPECT_TRUE(std::regex_match(hk::log_text(), std::regex("Serdes para err " + Func() + " \\d+: " +
                                                                Escaped(r.checks[i].cond) + "\r\n")))
            << hk::log_text();
        EXPECT_TRUE(model->calls().empty());
        EXPECT_TRUE(BusyFree(0, kMacro));
    }
}

// A lane beyond the map fails the lookup: its lines, the operation's line, (18 << 4) | resolve step.
TEST_P(LaneRows, LaneSixtyEightFailsAtTheResolveStep) {
    const Row &r = GetParam();
    EXPECT_EQ(r.call(68, 0), SERDES_STEP(18, r.resolve_step));
    EXPECT_TRUE(LogMatches("Serdes chk err " + Func() + " \\d+: chip_get_serdes_info_all\\(chip_id, " +
                           "phy_sds_id, .* ret 0x12\r\n"))
        << hk::log_text();
    EXPECT_TRUE(model->calls().empty());
}

// The class operation reached, once, on the lane's macro and lane, with the arguments handed on, under
// the busy words or not; its result reaches the caller and the words are free afterwards.
TEST_P(LaneRows, ReachesItsClassOperationWithItsArguments) {
    const Row &r = GetParam();
    model->out(r.member, [](const Call &) { return kScript; });
    EXPECT_EQ(r.call(kLane, 0), 0u);
    EXPECT_FALSE(LogHas("Serdes")) << hk::log_text();
    std::vector<std::string> reached;
    for (const Call &c : model->calls()) {
        reached.push_back(c.slot);
    }
    std::vector<std::string> want;
    if (r.before != nullptr) {
        want.push_back(r.before);
    }
    want.push_back(r.member);
    ASSERT_EQ(reached, want);
    const Call c = model->calls().back();
    EXPECT_EQ(c.chip, 0u);
    EXPECT_EQ(c.macro, kMacro);
    EXPECT_EQ(c.ds, kDs);
    EXPECT_EQ(c.args, r.args);
    EXPECT_EQ(c.held, Held());
    if (r.before != nullptr) {
        EXPECT_EQ(model->calls().front().held, 0u);
    }
    if (r.out) {
        EXPECT_EQ(r.out(), kScript);
    }
    EXPECT_TRUE(BusyFree(0, kMacro));
    // A text result still runs its class operation without the text, then says the text is missing.
    if (r.no_sink != 0) {
        EXPECT_EQ(r.call(kLane, kNoSink), r.no_sink);
        EXPECT_EQ(model->calls(r.member).size(), 2u);
        EXPECT_FALSE(LogHas("Serdes"));
    }
}

// A failing class operation's status r comes back as (r << 4) | call step; an empty one is named and
// never called: (14 << 4) | call step. The words are given back either way.
TEST_P(LaneRows, FailingOrEmptyClassOperationGivesTheCallStep) {
    const Row &r = GetParam();
    if (r.call_step != 0) {
        model->script(r.member, 5);
        EXPECT_EQ(r.call(kLane, 0), SERDES_STEP(5, r.call_step));
        EXPECT_TRUE(LogMatches(ChkErr(Func(), "ret", 5)));
        ASSERT_EQ(model->calls(r.member).size(), 1u);
        EXPECT_EQ(model->calls(r.member)[0].held, Held());
        EXPECT_TRUE(BusyFree(0, kMacro));
    }
    if (r.save_step != 0) {
        // A chip without its save area: the record fails (0x315) and the class operation is not run.
        u8 *save_area = g_chip_diff_info[0]->soft_rst_save_addr;
        g_chip_diff_info[0]->soft_rst_save_addr = nullptr;
        model->clear_calls();
        EXPECT_EQ(r.call(kLane, 0), SERDES_STEP(0x315, r.save_step));
        EXPECT_TRUE(model->calls().empty());
        g_chip_diff_info[0]->soft_rst_save_addr = save_area;
    }
    model->clear_calls();
    model->empty(r.member, TAVIX_SERDES_MODEL_TQ5BP_V200);
    hk::clear_log();
    if (r.call_step == 0) {
        EXPECT_EQ(r.call(kLane, 0), r.empty);
        EXPECT_TRUE(hk::log_lines().empty());
    } else {
        EXPECT_EQ(r.call(kLane, 0), r.empty != 0 ? r.empty : SERDES_STEP(14, r.call_step));
        EXPECT_TRUE(LogHas(std::string("Serdes call null function tavix_cfg_func->") + r.member + "! \r\n"));
        EXPECT_TRUE(LogMatches(ChkErr(Func(), "ret", 0xe)));
    }
    EXPECT_TRUE(model->calls(r.member).empty());
    EXPECT_TRUE(BusyFree(0, kMacro));
}

INSTANTIATE_TEST_SUITE_P(LaneList, LaneRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row> &i) { return std::string(i.param.op); });

// The rows that reach the register layer instead of a class operation: their checks, the lane's
// resolve step (0: the row names a macro, not a lane), and the step of an access the layer refuses.
struct RegRow {
    const char *op;
    Op call;
    std::vector<Check> checks;
    u32 resolve_step;
    std::function<u32()> refused;  // an access the register layer refuses with inner
    const char *call_text;
    u32 inner;
    u32 call_step;
};

const RegRow kRegRows[] = {
    {.op = "serdes_read_reg_by_addr",
     .call = [](u32 l,
                u32 b) { return chip_serdes_read_reg_by_addr(0, l, Over(b, 0, 0x1001u, 0x4000u), &g_word); },
     .checks = Refuses("(reg_addr % 2) != 0", 1),
     .resolve_step = 2,
     .refused = [] { return chip_serdes_read_reg_by_addr(0, kLane, 0x40000, &g_word); },  // past the window
     .call_text = "tavsd_read_reg_by_addr(&chip_info, reg_addr, reg_value)",
     .inner = 0x33,
     .call_step = 3},
    {.op = "serdes_write_reg_by_addr",
     .call = [](u32 l,
                u32 b) { return chip_serdes_write_reg_by_addr(0, l, Over(b, 0, 0x1001u, 0x4000u), 5); },
     .checks = Refuses("(reg_addr % 2) != 0", 1),
     .resolve_step = 2,
     .refused = [] { return chip_serdes_write_reg_by_addr(0, kLane, 0x40000, 5); },
     .call_text = "tavsd_write_reg_by_addr(&chip_info, reg_addr, reg_value)",
     .inner = 0x33,
     .call_step = 3},
    // The fake classes have no field map: the name is not found (1 at the field layer's step 2).
    {.op = "serdes_name_read",
     .call =
         [](u32 m, u32 b) {
             return chip_serdes_name_read(0, Over(b, 1, 11u, m), 0, Nul(b, 0, "CS_CSR0"), &g_word);
         },
     .checks = Refuses("field_name == NULL", 1, "macro_id >= chip_info->chip_macro_num", 2),
     .resolve_step = 0,
     .refused = [] { return chip_serdes_name_read(0, kMacro, 0, "CS_CSR0", &g_word); },
     .call_text = "tavsd_name_read(&chip_info_all, cs_or_ds_id, field_name, reg_value)",
     .inner = 0x12,
     .call_step = 3},
    {.op = "serdes_name_write",
     .call = [](u32 m,
                u32 b) { return chip_serdes_name_write(0, Over(b, 1, 11u, m), 0, Nul(b, 0, "CS_CSR0"), 1); },
     .checks = Refuses("field_name == NULL", 1, "macro_id >= chip_info->chip_macro_num", 2),
     .resolve_step = 0,
     .refused = [] { return chip_serdes_name_write(0, kMacro, 0, "CS_CSR0", 1); },
     .call_text = "tavsd_name_write(&chip_info_all, cs_or_ds_id, field_name, reg_value)",
     .inner = 0x12,
     .call_step = 3},
};

using RegRowsTest = OpsTest;

TEST_F(RegRowsTest, ChecksResolveAndTheRefusedAccessEachGiveTheirStatus) {
    for (const RegRow &r : kRegRows) {
        SCOPED_TRACE(r.op);
        const std::string func = std::string("chip0_") + r.op;
        const u32 target = r.resolve_step != 0 ? kLane : kMacro;
        const u32 n = static_cast<u32>(r.checks.size());
        for (u32 i = 0; i < n; ++i) {
            hk::clear_log();
            EXPECT_EQ(r.call(target, ((1u << n) - 1u) & ~((1u << i) - 1u)), r.checks[i].status);
            EXPECT_TRUE(std::regex_match(hk::log_text(), std::regex("Serdes para err " + func + " \\d+: " +
                                                                    Escaped(r.checks[i].cond) + "\r\n")))
                << hk::log_text();
        }
        EXPECT_EQ(AllWrites(), 0u);
        if (r.resolve_step != 0) {
            EXPECT_EQ(r.call(68, 0), SERDES_STEP(18, r.resolve_step));
        }
        hk::clear_log();
        EXPECT_EQ(r.refused(), SERDES_STEP(r.inner, r.call_step));
        EXPECT_TRUE(LogMatches(ChkErr(func, Escaped(r.call_text), r.inner))) << hk::log_text();
    }
    EXPECT_TRUE(model->calls().empty());
}

// The rows whose operation is written by hand beyond one class operation (their behaviour has its
// own tests) and the rows left empty on this chip: the exported function reaches its own slot of
// the chip's table, after the chip id and the registration.
struct SlotRow {
    const char *op;
    std::size_t slot;  // offset in TAVIX_API_REGISTER_S
    std::function<u32(u32 chip)> call;
    bool empty;  // the slot has no operation on this chip
};

#define API_SLOT(member) offsetof(TAVIX_API_REGISTER_S, member)

const SlotRow kSlotRows[] = {
    {"get_serdes_info_all", API_SLOT(p_chip_get_serdes_info_all),
     [](u32 c) { return chip_get_serdes_info_all(c, 0, nullptr, nullptr); }, false},
    {"get_serdes_macro_use", API_SLOT(p_chip_get_serdes_macro_use),
     [](u32 c) { return chip_get_serdes_macro_use(nullptr, c, 0); }, false},
    {"serdes_core_pwr", API_SLOT(p_chip_serdes_core_pwr), [](u32 c) { return chip_serdes_core_pwr(c, 0, 0); },
     false},
    {"serdes_core_rst", API_SLOT(p_chip_serdes_core_rst), [](u32 c) { return chip_serdes_core_rst(c, 0, 0); },
     false},
    {"serdes_lane_rst", API_SLOT(p_chip_serdes_lane_rst), [](u32 c) { return chip_serdes_lane_rst(c, 0, 0); },
     false},
    {"get_temperature", API_SLOT(p_chip_get_temperature),
     [](u32 c) { return chip_get_temperature(c, nullptr); }, false},
    {"serdes_get_phy_2_macro", API_SLOT(p_chip_serdes_get_phy_2_macro),
     [](u32 c) { return chip_serdes_get_phy_2_macro(c, 0, nullptr); }, false},
    {"serdes_get_macro_2_first_phy", API_SLOT(p_chip_serdes_get_macro_2_first_phy),
     [](u32 c) { return chip_serdes_get_macro_2_first_phy(c, 0, nullptr); }, false},
    {"serdes_get_macro_2_phy_and_num", API_SLOT(p_chip_serdes_get_macro_2_phy_and_num),
     [](u32 c) { return chip_serdes_get_macro_2_phy_and_num(c, 0, nullptr, nullptr); }, false},
    {"serdes_get_phy_2_ds", API_SLOT(p_chip_serdes_get_phy_2_ds),
     [](u32 c) { return chip_serdes_get_phy_2_ds(c, 0, nullptr, nullptr); }, false},
    {"serdes_get_ds_2_phy", API_SLOT(p_chip_serdes_get_ds_2_phy),
     [](u32 c) { return chip_serdes_get_ds_2_phy(c, 0, 0, nullptr); }, false},
    {"serdes_show_id_map", API_SLOT(p_chip_serdes_show_id_map),
     [](u32 c) { return chip_serdes_show_id_map(c, nullptr, 0, nullptr); }, false},
    {"serdes_show_fre_plan", API_SLOT(p_chip_serdes_show_fre_plan),
     [](u32 c) { return chip_serdes_show_fre_plan(c, 0, nullptr, 0, nullptr); }, false},
    {"serdes_get_mclk", API_SLOT(p_chip_serdes_get_mclk),
     [](u32 c) { return chip_serdes_get_mclk(c, 0, 0, nullptr, nullptr); }, false},
    {"serdes_get_data_rate", API_SLOT(p_chip_serdes_get_data_rate),
     [](u32 c) { return chip_serdes_get_data_rate(c, 0, nullptr); }, false},
    {"serdes_macro_reinit", API_SLOT(p_chip_serdes_macro_reinit),
     [](u32 c) { return chip_serdes_macro_reinit(c, 0, nullptr); }, false},
    {"serdes_macro_reinit_use_mode", API_SLOT(p_chip_serdes_macro_reinit_usemode),
     [](u32 c) { return chip_serdes_macro_reinit_use_mode(c, 0, nullptr, 0); }, false},
    {"serdes_get_init_value", API_SLOT(p_chip_serdes_get_init_value),
     [](u32 c) { return chip_serdes_get_init_value(c, 0, 0, nullptr); }, true},
    {"serdes_par_init", API_SLOT(p_chip_serdes_par_init),
     [](u32 c) { return chip_serdes_par_init(c, 0, nullptr); }, false},
    {"serdes_lane_reinit", API_SLOT(p_chip_serdes_lane_reinit),
     [](u32 c) { return chip_serdes_lane_reinit(c, 0, static_cast<TAVIX_CS_CALIB_VER_E>(0)); }, false},
    {"serdes_upgrade_fw", API_SLOT(p_chip_serdes_upgrade_fw),
     [](u32 c) { return chip_serdes_upgrade_fw(c, 0, 0, nullptr, nullptr); }, false},
    {"serdes_set_ssc_ppm", API_SLOT(p_chip_serdes_set_ssc_ppm),
     [](u32 c) { return chip_serdes_set_ssc_ppm(c, 0, nullptr); }, false},
    {"serdes_adapt_process", API_SLOT(p_chip_serdes_adapt_process),
     [](u32 c) { return chip_serdes_adapt_process(c, 0, nullptr); }, false},
    {"serdes_show_cs_cfg", API_SLOT(p_chip_serdes_show_cs_cfg),
     [](u32 c) { return chip_serdes_show_cs_cfg(c, 0, 0, nullptr, 0, nullptr); }, false},
    {"serdes_show_ds_cfg", API_SLOT(p_chip_serdes_show_ds_cfg),
     [](u32 c) { return chip_serdes_show_ds_cfg(c, 0, nullptr, 0, nullptr); }, false},
    {"serdes_dump_adapt_log", API_SLOT(p_chip_serdes_dump_adapt_log),
     [](u32 c) { return chip_serdes_dump_adapt_log(c, 0, nullptr, 0, nullptr); }, true},
    {"serdes_set_loopback", API_SLOT(p_chip_serdes_set_loopback),
     [](u32 c) { return chip_serdes_set_loopback(c, 0, SERDES_LOOPBACL_ALL_DISABLE); }, false},
    {"serdes_eye_scan_full", API_SLOT(p_chip_serdes_eye_scan_full),
     [](u32 c) { return chip_serdes_eye_scan_full(c, 0, nullptr, 0, nullptr); }, false},
    {"serdes_eye_scan_full_data", API_SLOT(p_chip_serdes_eye_scan_full_data),
     [](u32 c) { return chip_serdes_eye_scan_full_data(c, 0, nullptr, 0, nullptr); }, false},
    {"serdes_eye_scan_full_print", API_SLOT(p_chip_serdes_eye_scan_full_print),
     [](u32 c) { return chip_serdes_eye_scan_full_print(c, 0, nullptr, 0, nullptr); }, false},
};

using SlotRowsTest = OpsTest;

TEST_F(SlotRowsTest, EachFunctionReachesItsOwnSlot) {
    auto *table = reinterpret_cast<unsigned char *>(&g_chip_diff_info[0]->chip_api_fun_ptr);
    for (const SlotRow &r : kSlotRows) {
        SCOPED_TRACE(r.op);
        void *op = nullptr;
        std::memcpy(&op, table + r.slot, sizeof(op));
        EXPECT_EQ(op == nullptr, r.empty);
        EXPECT_EQ(r.call(8), CHIP_SERDES_API_BAD_CHIP);
        EXPECT_EQ(r.call(1), 0x4001u);  // chip 1 was never registered
        // With its slot empty it answers 0x4000 without calling anything else.
        void *none = nullptr;
        std::memcpy(table + r.slot, &none, sizeof(none));
        EXPECT_EQ(r.call(0), CHIP_SERDES_API_NO_FUNC);
        std::memcpy(table + r.slot, &op, sizeof(op));
    }
    EXPECT_TRUE(model->calls().empty());
    EXPECT_TRUE(hk::log_lines().empty());
}

}  // namespace
}  // namespace serlane_ops_test::lane_rows
