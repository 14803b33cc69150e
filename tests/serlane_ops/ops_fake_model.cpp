/*
 * Stands in for the serdes model classes by filling each model's function table with lambdas that
 * log their call and answer as the test scripted. A slot reaches the live Model through one global
 * pointer. Getter slots first ask output() for the value to write, then go through record(), which
 * appends the call and picks the returned status. Constructing a Model installs the slots and
 * destroying it empties them, so code that dispatches through the tables must run inside that
 * lifetime. One mutex guards the log, the scripts and the kept init records, and test callbacks
 * run outside it.
 */
#include "ops_fake_model.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <stdexcept>

#include "tavsd_sink.h"
#include "vclock/clock.h"

namespace opsfake {

namespace {

// The slots are plain function pointers made from captureless lambdas, so they cannot carry a
// Model with them and find it here instead. There is room for one Model at a time: a second one
// built while the first lives takes over the pointer.
Model *g_model = nullptr;

// A fake class report's mark, appended to the caller's text as the class reports append theirs.
__attribute__((format(printf, 4, 5))) void MarkText(char *out, u32 len, u32 *off, const char *fmt, ...) {
    // Formatting happens here first because a va_list cannot be passed on to a variadic printer.
    // vsnprintf cuts at 63 characters plus the terminator; the longest mark used below, the key
    // register one, needs 29 characters even with two ten-digit numbers.
    char mark[64];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(mark, sizeof(mark), fmt, args);
    va_end(args);
    // The sink is set up over the caller's own buffer, length and offset, so the mark lands in the
    // report the caller is building. Passing it through "%s" keeps a percent sign in the mark from
    // being read as a format.
    TAVSD_SINK_S sink;
    tavsd_sink_init(&sink, out, len, off);
    tavsd_sink_printf(&sink, "%s", mark);
}

// Builds a bitmap of the chip's macros whose two semaphores are both non-zero at this moment. With
// both taken on macros 0 and 3 the result is 1 | 8 = 9; a macro with just one of the two taken
// leaves its bit clear.
u32 HeldMask(u32 chip) {
    u32 mask = 0;
    // The chip number comes straight from the slot's context, so it is bounded before it indexes
    // the table. An out-of-range chip reads the same as one with nothing held.
    if (chip >= CHIP0_CHIP_NUM) {
        return 0;
    }
    for (u32 m = 0; m < CHIP0_SERDES_ALL_MACRO_NUM; ++m) {
        // The two counters are read one after the other without a lock, so the mask is a snapshot
        // and not an atomic view of the pair.
        if (atomic_read(&g_chip0_macro_use[chip][m].hw_macro_sema) != 0 &&
            atomic_read(&g_chip0_macro_use[chip][m].hw_eye_sema) != 0) {
            // One bit per macro in a u32, so the scheme holds for macro numbers up to 31.
            mask |= 1u << m;
        }
    }
    return mask;
}

// A slot's call recorded with its arguments, answered with the scripted status.
#define RECORD_SLOT_CALL(name, ctx, ...) Model::current()->record(name, ctx, {__VA_ARGS__})
// The value a getter slot writes through its output pointer.
#define SCRIPTED_SLOT_OUTPUT(name, ctx, ...) Model::current()->output(name, ctx, {__VA_ARGS__})
// The arguments go into a braced list of 64-bit values, where an enum or signed value could be
// rejected as narrowing without the cast. A negative value is sign-extended: -1 is logged as
// 0xFFFFFFFFFFFFFFFF, so expectations need the same cast. A single argument makes a one-element
// list, not a length, and a slot without arguments logs an empty list.
#define SLOT_ARG(x) static_cast<std::uint64_t>(x)

using T = TAVIX_CFG_FUN_REGISTER_S;

// Every slot: records, writes scripted outputs, answers the scripted status.
void Fill(T &t) {
    // Each lambda must keep exactly the parameter list of its table slot, and its name string must
    // match the member's name, because scripts, hooks and log lookups are keyed by that string.
    t.tavsd_set_macro_powerup = [](CTX_S *c) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_macro_powerup", c);
    };
    t.tavsd_macro_reset = [](CTX_S *c) -> u32 { return RECORD_SLOT_CALL("tavsd_macro_reset", c); };
    t.tavsd_set_macro_powerdown = [](CTX_S *c) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_macro_powerdown", c);
    };
    // Enum arguments are logged as their numeric value, after the lane number.
    t.tavsd_set_ds_power = [](CTX_S *c, u32 ds, SERDES_POWER_TYPE_E p) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_ds_power", c, SLOT_ARG(ds), SLOT_ARG(p));
    };
    // The pattern shared by the getters: the output value is fetched and written first, then the
    // call is recorded. output() adds nothing to the log, so one getter call gives one entry. The
    // value is written even when the scripted status is an error, and it is 0 if no output was
    // scripted.
    t.tavsd_get_ds_power = [](CTX_S *c, u32 ds, SERDES_POWER_TYPE_E *p) -> u32 {
        *p = static_cast<SERDES_POWER_TYPE_E>(SCRIPTED_SLOT_OUTPUT("tavsd_get_ds_power", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_get_ds_power", c, SLOT_ARG(ds));
    };
    t.tavsd_set_tx_power = [](CTX_S *c, u32 ds, SERDES_POWER_TYPE_E p) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_tx_power", c, SLOT_ARG(ds), SLOT_ARG(p));
    };
    t.tavsd_get_tx_power = [](CTX_S *c, u32 ds, SERDES_POWER_TYPE_E *p) -> u32 {
        *p = static_cast<SERDES_POWER_TYPE_E>(SCRIPTED_SLOT_OUTPUT("tavsd_get_tx_power", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_get_tx_power", c, SLOT_ARG(ds));
    };
    t.tavsd_set_rx_power = [](CTX_S *c, u32 ds, SERDES_POWER_TYPE_E p) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_rx_power", c, SLOT_ARG(ds), SLOT_ARG(p));
    };
    t.tavsd_get_rx_power = [](CTX_S *c, u32 ds, SERDES_POWER_TYPE_E *p) -> u32 {
        *p = static_cast<SERDES_POWER_TYPE_E>(SCRIPTED_SLOT_OUTPUT("tavsd_get_rx_power", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_get_rx_power", c, SLOT_ARG(ds));
    };
    t.tavsd_set_mcu_reset = [](CTX_S *c, SERDES_RESET_TYPE_E r) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_mcu_reset", c, SLOT_ARG(r));
    };
    t.tavsd_set_ds_api_reset = [](CTX_S *c, u32 ds, SERDES_RESET_TYPE_E r) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_ds_api_reset", c, SLOT_ARG(ds), SLOT_ARG(r));
    };
    t.tavsd_set_tx_reset = [](CTX_S *c, u32 ds, SERDES_RESET_TYPE_E r) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_tx_reset", c, SLOT_ARG(ds), SLOT_ARG(r));
    };
    t.tavsd_set_rx_reset = [](CTX_S *c, u32 ds, SERDES_RESET_TYPE_E r) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_rx_reset", c, SLOT_ARG(ds), SLOT_ARG(r));
    };
    t.tavsd_set_rxterm_floating = [](CTX_S *c, u32 ds, u32 f) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_rxterm_floating", c, SLOT_ARG(ds), SLOT_ARG(f));
    };
    t.tavsd_get_spine_sel = [](CTX_S *c, u32 ds, u32 *s) -> u32 {
        *s = SCRIPTED_SLOT_OUTPUT("tavsd_get_spine_sel", c, SLOT_ARG(ds));
        return RECORD_SLOT_CALL("tavsd_get_spine_sel", c, SLOT_ARG(ds));
    };
    // The mark spells out the arguments, so a report can be checked for which PLL and reference
    // were asked for: pll 1 and ref 0 append "[cs1 ref0]".
    t.tavsd_show_cs_cfg = [](CTX_S *c, u32 pll, u32 ref, char *o, u32 l, u32 *off) -> u32 {
        MarkText(o, l, off, "[cs%u ref%u]", pll, ref);
        return RECORD_SLOT_CALL("tavsd_show_cs_cfg", c, SLOT_ARG(pll), SLOT_ARG(ref));
    };
    t.tavsd_show_tx_cfg = [](CTX_S *c, u32 ds, char *o, u32 l, u32 *off) -> u32 {
        MarkText(o, l, off, "[tx%u]", ds);
        return RECORD_SLOT_CALL("tavsd_show_tx_cfg", c, SLOT_ARG(ds));
    };
    t.tavsd_show_rx_cfg = [](CTX_S *c, u32 ds, char *o, u32 l, u32 *off) -> u32 {
        MarkText(o, l, off, "[rx%u]", ds);
        return RECORD_SLOT_CALL("tavsd_show_rx_cfg", c, SLOT_ARG(ds));
    };
    t.tavsd_set_pn_change = [](CTX_S *c, u32 ds, SERDES_DIRECTION_E d, u32 en) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_pn_change", c, SLOT_ARG(ds), SLOT_ARG(d), SLOT_ARG(en));
    };
    // The direction is handed to the output function as the second argument after the lane, so a
    // test can answer differently for each direction of the same lane.
    t.tavsd_get_pn_change = [](CTX_S *c, u32 ds, SERDES_DIRECTION_E d, u32 *en) -> u32 {
        *en = SCRIPTED_SLOT_OUTPUT("tavsd_get_pn_change", c, SLOT_ARG(ds), SLOT_ARG(d));
        return RECORD_SLOT_CALL("tavsd_get_pn_change", c, SLOT_ARG(ds), SLOT_ARG(d));
    };
    t.tavsd_set_bitorder = [](CTX_S *c, u32 ds, SERDES_DIRECTION_E d, SERDES_BITORDER_E b) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_bitorder", c, SLOT_ARG(ds), SLOT_ARG(d), SLOT_ARG(b));
    };
    t.tavsd_get_bitorder = [](CTX_S *c, u32 ds, SERDES_DIRECTION_E d, SERDES_BITORDER_E *b) -> u32 {
        *b = static_cast<SERDES_BITORDER_E>(
            SCRIPTED_SLOT_OUTPUT("tavsd_get_bitorder", c, SLOT_ARG(ds), SLOT_ARG(d)));
        return RECORD_SLOT_CALL("tavsd_get_bitorder", c, SLOT_ARG(ds), SLOT_ARG(d));
    };
    t.tavsd_set_cdr_freeze = [](CTX_S *c, u32 ds, u32 en) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_cdr_freeze", c, SLOT_ARG(ds), SLOT_ARG(en));
    };
    t.tavsd_get_alos_status = [](CTX_S *c, u32 ds, u32 *a) -> u32 {
        *a = SCRIPTED_SLOT_OUTPUT("tavsd_get_alos_status", c, SLOT_ARG(ds));
        return RECORD_SLOT_CALL("tavsd_get_alos_status", c, SLOT_ARG(ds));
    };
    t.tavsd_status_get = [](CTX_S *c, u32 pll, TAVIX_PLL_STATUS_TYPE_E *s) -> u32 {
        *s = static_cast<TAVIX_PLL_STATUS_TYPE_E>(SCRIPTED_SLOT_OUTPUT("tavsd_status_get", c, SLOT_ARG(pll)));
        return RECORD_SLOT_CALL("tavsd_status_get", c, SLOT_ARG(pll));
    };
    // The dump slots return nothing, so a scripted status has no effect on them, though a hook
    // still runs. The field id is read through its pointer at the time of the call, which means
    // the caller must have set that pointer.
    t.tavsd_dump_cs_reg = [](CTX_S *c, u32 cs, TAVIX_SERDES_DUMP_S *d) {
        MarkText(d->out_str, d->str_len, d->ptr_str_offset, "[cs dump]");
        (void)RECORD_SLOT_CALL("tavsd_dump_cs_reg", c, SLOT_ARG(cs), SLOT_ARG(d->log_type),
                               SLOT_ARG(d->first_print_flag), SLOT_ARG(*d->ptr_cur_field_id));
    };
    t.tavsd_dump_ds_reg = [](CTX_S *c, u32 ds, TAVIX_SERDES_DUMP_S *d) {
        MarkText(d->out_str, d->str_len, d->ptr_str_offset, "[ds dump]");
        (void)RECORD_SLOT_CALL("tavsd_dump_ds_reg", c, SLOT_ARG(ds), SLOT_ARG(d->log_type),
                               SLOT_ARG(d->first_print_flag), SLOT_ARG(*d->ptr_cur_field_id));
    };
    t.tavsd_dump_csds_reg = [](CTX_S *c, u32 ds, TAVIX_SERDES_DUMP_S *d) {
        MarkText(d->out_str, d->str_len, d->ptr_str_offset, "[csds dump]");
        (void)RECORD_SLOT_CALL("tavsd_dump_csds_reg", c, SLOT_ARG(ds), SLOT_ARG(d->log_type),
                               SLOT_ARG(d->first_print_flag), SLOT_ARG(*d->ptr_cur_field_id));
    };
    // The text buffer is ignored here and in the ROM dump: no mark is appended and the offset
    // stays as it was.
    t.tavsd_dump_ram_reg = [](CTX_S *c, char *, u32, u32 *) -> u32 {
        return RECORD_SLOT_CALL("tavsd_dump_ram_reg", c);
    };
    t.tavsd_dump_rom_reg = [](CTX_S *c, char *, u32, u32 *) -> u32 {
        return RECORD_SLOT_CALL("tavsd_dump_rom_reg", c);
    };
    // The dump record is not looked at, so unlike the register dumps this slot leaves no mark and
    // does not log the print settings.
    t.tavsd_dump_adapt_log = [](CTX_S *c, u32 ds, TAVIX_SERDES_DUMP_S *) -> u32 {
        return RECORD_SLOT_CALL("tavsd_dump_adapt_log", c, SLOT_ARG(ds));
    };
    t.tavsd_set_tx_prbs = [](CTX_S *c, u32 ds, SERDES_PRBS_TYPE_E p, u32 clk, u32 align) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_tx_prbs", c, SLOT_ARG(ds), SLOT_ARG(p), SLOT_ARG(clk),
                                SLOT_ARG(align));
    };
    t.tavsd_get_tx_prbs = [](CTX_S *c, u32 ds, SERDES_PRBS_TYPE_E *p) -> u32 {
        *p = static_cast<SERDES_PRBS_TYPE_E>(SCRIPTED_SLOT_OUTPUT("tavsd_get_tx_prbs", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_get_tx_prbs", c, SLOT_ARG(ds));
    };
    // The first data word stands for the whole pattern in the log; a test that must tell patterns
    // apart has to vary that word.
    t.tavsd_set_prbs_data = [](CTX_S *c, u32 ds, const TAVIX_PRBS_CUSTOM_DATA_S *d) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_prbs_data", c, SLOT_ARG(ds), SLOT_ARG(d->data[0]));
    };
    t.tavsd_set_rx_prbs = [](CTX_S *c, u32 ds, SERDES_PRBS_TYPE_E p) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_rx_prbs", c, SLOT_ARG(ds), SLOT_ARG(p));
    };
    t.tavsd_get_rx_prbs = [](CTX_S *c, u32 ds, SERDES_PRBS_TYPE_E *p) -> u32 {
        *p = static_cast<SERDES_PRBS_TYPE_E>(SCRIPTED_SLOT_OUTPUT("tavsd_get_rx_prbs", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_get_rx_prbs", c, SLOT_ARG(ds));
    };
    // Just the error count is written. The other fields of the status keep what the caller put
    // there.
    t.tavsd_get_prbs_status = [](CTX_S *c, u32 ds, SERDES_PRBS_STATUS_S *s) -> u32 {
        s->error_cnt = SCRIPTED_SLOT_OUTPUT("tavsd_get_prbs_status", c, SLOT_ARG(ds));
        return RECORD_SLOT_CALL("tavsd_get_prbs_status", c, SLOT_ARG(ds));
    };
    t.tavsd_set_loopback = [](CTX_S *c, u32 ds, SERDES_LOOPBACK_TYPE_E l, u32 clk) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_loopback", c, SLOT_ARG(ds), SLOT_ARG(l), SLOT_ARG(clk));
    };
    t.tavsd_get_loopback = [](CTX_S *c, u32 ds, SERDES_LOOPBACK_TYPE_E *l) -> u32 {
        *l = static_cast<SERDES_LOOPBACK_TYPE_E>(SCRIPTED_SLOT_OUTPUT("tavsd_get_loopback", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_get_loopback", c, SLOT_ARG(ds));
    };
    t.tavsd_eye_rx_power_reset_check = [](CTX_S *c, u32 ds, u32 rate) -> u32 {
        return RECORD_SLOT_CALL("tavsd_eye_rx_power_reset_check", c, SLOT_ARG(ds), SLOT_ARG(rate));
    };
    // The 32-bit output is reinterpreted as signed, so a function returning 0xFFFFFFFB gives the
    // caller an eye value of -5.
    t.tavsd_eye_scan_four_point = [](CTX_S *c, u32 ds, TAVIX_EYE_RESULT_S *r, u32 rate, u32 ch) -> u32 {
        r->iVp = static_cast<s32>(SCRIPTED_SLOT_OUTPUT("tavsd_eye_scan_four_point", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_eye_scan_four_point", c, SLOT_ARG(ds), SLOT_ARG(rate), SLOT_ARG(ch));
    };
    t.tavsd_eye_scan_full = [](CTX_S *c, u32 ds, TAVIX_EYE_MODE_SEL_S *e, char *o, u32 l, u32 *off) -> u32 {
        MarkText(o, l, off, "[eye mode%u]", static_cast<u32>(e->scan_mode));
        return RECORD_SLOT_CALL("tavsd_eye_scan_full", c, SLOT_ARG(ds), SLOT_ARG(e->scan_mode),
                                SLOT_ARG(e->data_rate_k), SLOT_ARG(e->eye_mode.chnl_sel));
    };
    // Fills in the scan mode of the first point and reports one valid point, whatever n says, so
    // the caller must supply room for at least one. The value n is logged so that the capacity
    // passed down can be checked.
    t.tavsd_eye_scan_full_data = [](CTX_S *c, u32 ds, TAVIX_EYE_MODE_SEL_S *e, TAVIX_FULL_EYE_POINT_S *p,
                                    u32 n, u32 *valid) -> u32 {
        p[0].scan_mode = e->scan_mode;
        *valid = 1;
        return RECORD_SLOT_CALL("tavsd_eye_scan_full_data", c, SLOT_ARG(ds), SLOT_ARG(e->scan_mode),
                                SLOT_ARG(e->data_rate_k), SLOT_ARG(n));
    };
    t.tavsd_set_tx_fir = [](CTX_S *c, u32 ds, TAVIX_SERDES_FIR_MODE_E m,
                            const TAVIX_TX_FIR_PARA_S *f) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_tx_fir", c, SLOT_ARG(ds), SLOT_ARG(m), SLOT_ARG(f->fir_main));
    };
    // The mode is an input to the log here, not an output: what the caller had in *m on entry is
    // recorded and left unchanged. The FIR value keeps its low 16 bits, so a scripted 0x10005
    // arrives as 5.
    t.tavsd_get_tx_fir = [](CTX_S *c, u32 ds, TAVIX_SERDES_FIR_MODE_E *m, TAVIX_TX_FIR_PARA_S *f) -> u32 {
        f->fir_main = static_cast<u16>(SCRIPTED_SLOT_OUTPUT("tavsd_get_tx_fir", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_get_tx_fir", c, SLOT_ARG(ds), SLOT_ARG(*m));
    };
    t.tavsd_set_tx_swing = [](CTX_S *c, u32 ds, u32 a) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_tx_swing", c, SLOT_ARG(ds), SLOT_ARG(a));
    };
    t.tavsd_get_tx_swing = [](CTX_S *c, u32 ds, u32 *a) -> u32 {
        *a = SCRIPTED_SLOT_OUTPUT("tavsd_get_tx_swing", c, SLOT_ARG(ds));
        return RECORD_SLOT_CALL("tavsd_get_tx_swing", c, SLOT_ARG(ds));
    };
    t.tavsd_set_rx_para = [](CTX_S *c, u32 ds, const TAVIX_SERDES_CTLE_FIELD_S *f) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_rx_para", c, SLOT_ARG(ds), SLOT_ARG(f->CTLEACTGN1));
    };
    // One CTLE field is written, cut to 8 bits: a scripted 0x1FF arrives as 0xFF. The setter above
    // logs the same field, so a value can be followed both ways.
    t.tavsd_get_rx_para = [](CTX_S *c, u32 ds, TAVIX_SERDES_CTLE_FIELD_S *f) -> u32 {
        f->CTLEACTGN1 = static_cast<u8>(SCRIPTED_SLOT_OUTPUT("tavsd_get_rx_para", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_get_rx_para", c, SLOT_ARG(ds));
    };
    // The first tap is logged as a sign-extended 64-bit value, so a tap of -2 must be compared as
    // static_cast<std::uint64_t>(-2).
    t.tavsd_set_rx_tap = [](CTX_S *c, u32 ds, TAVIX_SERDES_RX_TAP_S *f) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_rx_tap", c, SLOT_ARG(ds), SLOT_ARG(f->tap_value[0]));
    };
    t.tavsd_get_rx_tap = [](CTX_S *c, u32 ds, TAVIX_SERDES_RX_TAP_S *f) -> u32 {
        f->tap_value[0] = static_cast<s32>(SCRIPTED_SLOT_OUTPUT("tavsd_get_rx_tap", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_get_rx_tap", c, SLOT_ARG(ds));
    };
    t.tavsd_set_cdr_cfg = [](CTX_S *c, u32 ds, const TAVIX_SERDES_CDR_S cdr) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_cdr_cfg", c, SLOT_ARG(ds), SLOT_ARG(cdr.cphsofst));
    };
    // This getter and the two impedance getters below never ask output() for a value. Their
    // structures stay as the caller left them, and an output function scripted for these names is
    // not run.
    t.tavsd_get_cdr_cfg = [](CTX_S *c, u32 ds, TAVIX_SERDES_CDR_S *) -> u32 {
        return RECORD_SLOT_CALL("tavsd_get_cdr_cfg", c, SLOT_ARG(ds));
    };
    t.tavsd_get_rx_impedance = [](CTX_S *c, u32 ds, TAVIX_SERDES_RX_IMPEDANCE_S *) -> u32 {
        return RECORD_SLOT_CALL("tavsd_get_rx_impedance", c, SLOT_ARG(ds));
    };
    t.tavsd_get_tx_impedance = [](CTX_S *c, u32 ds, TAVIX_SERDES_TX_IMPEDANCE_S *) -> u32 {
        return RECORD_SLOT_CALL("tavsd_get_tx_impedance", c, SLOT_ARG(ds));
    };
    t.tavsd_set_adapt_api = [](CTX_S *c, u32 ds, SERDES_ADAPT_API_CFG_S *a) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_adapt_api", c, SLOT_ARG(ds), SLOT_ARG(a->adapt_api_value[0]));
    };
    t.tavsd_set_ctle_dfe_api = [](CTX_S *c, u32 ds, u32 d1, u32 d0) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_ctle_dfe_api", c, SLOT_ARG(ds), SLOT_ARG(d1), SLOT_ARG(d0));
    };
    // The process type, the mode, the first adapt value and the detect flag are logged in that
    // order after the lane; the slot writes nothing back into the structure.
    t.tavsd_adapt_process = [](CTX_S *c, u32 ds, TAVIX_ADAPT_PROCESS_S *p) -> u32 {
        return RECORD_SLOT_CALL("tavsd_adapt_process", c, SLOT_ARG(ds), SLOT_ARG(p->process_type),
                                SLOT_ARG(p->adapt_mode), SLOT_ARG(p->adapt_api.adapt_api_value[0]),
                                SLOT_ARG(p->adapt_en_det));
    };
    t.tavsd_ctle_coarse_tune = [](CTX_S *c, u32 ds, u32 w) -> u32 {
        return RECORD_SLOT_CALL("tavsd_ctle_coarse_tune", c, SLOT_ARG(ds), SLOT_ARG(w));
    };
    t.tavsd_ctle_fine_tune = [](CTX_S *c, u32 ds, u32 w) -> u32 {
        return RECORD_SLOT_CALL("tavsd_ctle_fine_tune", c, SLOT_ARG(ds), SLOT_ARG(w));
    };
    t.tavsd_recover_dfe = [](CTX_S *c) -> u32 { return RECORD_SLOT_CALL("tavsd_recover_dfe", c); };
    t.tavsd_get_ds_top_status = [](CTX_S *c, u32 ds, TAVIX_DS_TOP_FSM_E *s) -> u32 {
        *s =
            static_cast<TAVIX_DS_TOP_FSM_E>(SCRIPTED_SLOT_OUTPUT("tavsd_get_ds_top_status", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_get_ds_top_status", c, SLOT_ARG(ds));
    };
    // The firmware bytes are not read; their length is what gets logged.
    t.tavsd_load_fw = [](CTX_S *c, const u8 *, u32 n) -> u32 {
        return RECORD_SLOT_CALL("tavsd_load_fw", c, SLOT_ARG(n));
    };
    // Logs 1 or 0 for whether each pointer was given, and does not write through either, so the
    // caller's buffer pointer and size stay unchanged.
    t.tavsd_upgrade_fw = [](CTX_S *c, u32 type, u8 **b, u32 *n) -> u32 {
        return RECORD_SLOT_CALL("tavsd_upgrade_fw", c, SLOT_ARG(type), SLOT_ARG(b != nullptr),
                                SLOT_ARG(n != nullptr));
    };
    t.tavsd_get_fw_version = [](CTX_S *c, char *o, u32 l, u32 *off) -> u32 {
        MarkText(o, l, off, "[fw]");
        return RECORD_SLOT_CALL("tavsd_get_fw_version", c);
    };
    t.tavsd_lane_init = [](CTX_S *c, u32 ds, u32, TAVIX_CS_USE_S *, u32, const TAVIX_DS_USE_S *) -> u32 {
        return RECORD_SLOT_CALL("tavsd_lane_init", c, SLOT_ARG(ds));
    };
    // Writes one FIR value deep in the init structure as a tracer that a test can look for later;
    // the remaining fields keep the caller's contents.
    t.tavsd_get_reinit_data = [](CTX_S *c, u32 ds, TAVIX_API_SERDES_INIT_S *r) -> u32 {
        r->tx_pre_cfg.fir_main =
            static_cast<u16>(SCRIPTED_SLOT_OUTPUT("tavsd_get_reinit_data", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_get_reinit_data", c, SLOT_ARG(ds));
    };
    t.tavsd_macro_step_init = [](CTX_S *c, u32 step, TAVIX_MACRO_INIT_S *r) -> u32 {
        // The init record is copied before the call is recorded, so a hook on this slot that asks
        // macro_record() already sees the state passed to this step.
        Model::current()->keep_record(c, r);
        return RECORD_SLOT_CALL("tavsd_macro_step_init", c, SLOT_ARG(step),
                                SLOT_ARG(r->macro_initialized_flag), SLOT_ARG(r->macro_cs_init_flag),
                                SLOT_ARG(r->macro_ds_init_flag));
    };
    t.tavsd_sync_from_hw = [](CTX_S *c) -> u32 { return RECORD_SLOT_CALL("tavsd_sync_from_hw", c); };
    // Both reference arguments appear in the log, but the output function is given the PLL number
    // alone and cannot answer by reference.
    t.tavsd_get_cs_clk_freq = [](CTX_S *c, u32 pll, u32 r0, u32 r1, u32 *hs) -> u32 {
        *hs = SCRIPTED_SLOT_OUTPUT("tavsd_get_cs_clk_freq", c, SLOT_ARG(pll));
        return RECORD_SLOT_CALL("tavsd_get_cs_clk_freq", c, SLOT_ARG(pll), SLOT_ARG(r0), SLOT_ARG(r1));
    };
    t.tavsd_get_ds_data_rate = [](CTX_S *c, u32 ds, u32 *rate) -> u32 {
        *rate = SCRIPTED_SLOT_OUTPUT("tavsd_get_ds_data_rate", c, SLOT_ARG(ds));
        return RECORD_SLOT_CALL("tavsd_get_ds_data_rate", c, SLOT_ARG(ds));
    };
    t.tavsd_get_dpm_info = [](CTX_S *c, char *, u32, u32 *) -> u32 {
        return RECORD_SLOT_CALL("tavsd_get_dpm_info", c);
    };
    t.tavsd_dravik_scan = [](CTX_S *c, u32 ds, u32, TAVIX_DRAVIK_RES_S *, u32) -> u32 {
        return RECORD_SLOT_CALL("tavsd_dravik_scan", c, SLOT_ARG(ds));
    };
    // The macro number comes from the context and the lane from the argument, so macro 2 lane 1
    // gives "[key m2 d1]", and the order of a walk over macros can be read from the report text.
    t.tavsd_get_key_register_info = [](CTX_S *c, u32 ds, u32 rate, char *o, u32 l, u32 *off) -> u32 {
        MarkText(o, l, off, "[key m%u d%u]", c->macro_id, ds);
        return RECORD_SLOT_CALL("tavsd_get_key_register_info", c, SLOT_ARG(ds), SLOT_ARG(rate));
    };
    // The ADC type is logged but not passed to the output function, which here receives an empty
    // argument list. The lane variant below passes the lane. The code is cut to 16 bits in the
    // three ADC slots.
    t.tavsd_cs_get_adc = [](CTX_S *c, TAVIX_ADC_PARA_S *p, u16 *code) -> u32 {
        *code = static_cast<u16>(SCRIPTED_SLOT_OUTPUT("tavsd_cs_get_adc", c));
        return RECORD_SLOT_CALL("tavsd_cs_get_adc", c, SLOT_ARG(p->adc_type));
    };
    t.tavsd_ds_get_adc = [](CTX_S *c, u32 ds, TAVIX_ADC_PARA_S *p, u16 *code) -> u32 {
        *code = static_cast<u16>(SCRIPTED_SLOT_OUTPUT("tavsd_ds_get_adc", c, SLOT_ARG(ds)));
        return RECORD_SLOT_CALL("tavsd_ds_get_adc", c, SLOT_ARG(ds), SLOT_ARG(p->adc_type));
    };
    t.tavsd_ss_get_adc = [](CTX_S *c, TAVIX_ADC_PARA_S *p, u16 *code) -> u32 {
        *code = static_cast<u16>(SCRIPTED_SLOT_OUTPUT("tavsd_ss_get_adc", c));
        return RECORD_SLOT_CALL("tavsd_ss_get_adc", c, SLOT_ARG(p->adc_type));
    };
    // Records which of the two result pointers the caller supplied, as 1 or 0, and leaves what
    // they point to unwritten.
    t.tavsd_get_hvcc_lvcc = [](CTX_S *c, u32 ds, u16 *hvcc, u16 *lvcc) -> u32 {
        return RECORD_SLOT_CALL("tavsd_get_hvcc_lvcc", c, SLOT_ARG(ds), SLOT_ARG(hvcc != nullptr),
                                SLOT_ARG(lvcc != nullptr));
    };
    t.tavsd_set_ssc_ppm = [](CTX_S *c, u32 pll, u32 f, u32 a, u32 camp, u32 type) -> u32 {
        return RECORD_SLOT_CALL("tavsd_set_ssc_ppm", c, SLOT_ARG(pll), SLOT_ARG(f), SLOT_ARG(a),
                                SLOT_ARG(camp), SLOT_ARG(type));
    };
    // The lane number indexes the record's ds_info directly, so it must be a valid lane. As with
    // the macro step, the copy is kept before any hook runs.
    t.tavsd_lane_reset = [](CTX_S *c, u32 ds, TAVIX_MACRO_INIT_S *r) -> u32 {
        Model::current()->keep_record(c, r);
        return RECORD_SLOT_CALL("tavsd_lane_reset", c, SLOT_ARG(ds),
                                SLOT_ARG(r->ds_info[ds].serdes_rate_type),
                                SLOT_ARG(r->ds_info[ds].ds_init_type));
    };
}

// Pairs the member's spelling with its byte position, so the lookup key is the same string that
// the slot passes to record().
#define SLOT_OFFSET(name) \
    { #name, offsetof(TAVIX_CFG_FUN_REGISTER_S, name) }

// Maps a slot name to its place in the function table, for empty(). The map is built once, on
// first use, and shared afterwards. A slot added to Fill needs an entry here too, or empty()
// throws for it.
const std::map<std::string, std::size_t> &Offsets() {
    static const std::map<std::string, std::size_t> offsets = {
        SLOT_OFFSET(tavsd_set_macro_powerup),
        SLOT_OFFSET(tavsd_macro_reset),
        SLOT_OFFSET(tavsd_set_macro_powerdown),
        SLOT_OFFSET(tavsd_set_ds_power),
        SLOT_OFFSET(tavsd_get_ds_power),
        SLOT_OFFSET(tavsd_set_tx_power),
        SLOT_OFFSET(tavsd_get_tx_power),
        SLOT_OFFSET(tavsd_set_rx_power),
        SLOT_OFFSET(tavsd_get_rx_power),
        SLOT_OFFSET(tavsd_set_mcu_reset),
        SLOT_OFFSET(tavsd_set_ds_api_reset),
        SLOT_OFFSET(tavsd_set_tx_reset),
        SLOT_OFFSET(tavsd_set_rx_reset),
        SLOT_OFFSET(tavsd_set_rxterm_floating),
        SLOT_OFFSET(tavsd_get_spine_sel),
        SLOT_OFFSET(tavsd_show_cs_cfg),
        SLOT_OFFSET(tavsd_show_tx_cfg),
        SLOT_OFFSET(tavsd_show_rx_cfg),
        SLOT_OFFSET(tavsd_set_pn_change),
        SLOT_OFFSET(tavsd_get_pn_change),
        SLOT_OFFSET(tavsd_set_bitorder),
        SLOT_OFFSET(tavsd_get_bitorder),
        SLOT_OFFSET(tavsd_set_cdr_freeze),
        SLOT_OFFSET(tavsd_get_alos_status),
        SLOT_OFFSET(tavsd_status_get),
        SLOT_OFFSET(tavsd_dump_cs_reg),
        SLOT_OFFSET(tavsd_dump_ds_reg),
        SLOT_OFFSET(tavsd_dump_csds_reg),
        SLOT_OFFSET(tavsd_dump_ram_reg),
        SLOT_OFFSET(tavsd_dump_rom_reg),
        SLOT_OFFSET(tavsd_dump_adapt_log),
        SLOT_OFFSET(tavsd_set_tx_prbs),
        SLOT_OFFSET(tavsd_get_tx_prbs),
        SLOT_OFFSET(tavsd_set_prbs_data),
        SLOT_OFFSET(tavsd_set_rx_prbs),
        SLOT_OFFSET(tavsd_get_rx_prbs),
        SLOT_OFFSET(tavsd_get_prbs_status),
        SLOT_OFFSET(tavsd_set_loopback),
        SLOT_OFFSET(tavsd_get_loopback),
        SLOT_OFFSET(tavsd_eye_rx_power_reset_check),
        SLOT_OFFSET(tavsd_eye_scan_four_point),
        SLOT_OFFSET(tavsd_eye_scan_full),
        SLOT_OFFSET(tavsd_eye_scan_full_data),
        SLOT_OFFSET(tavsd_set_tx_fir),
        SLOT_OFFSET(tavsd_get_tx_fir),
        SLOT_OFFSET(tavsd_set_tx_swing),
        SLOT_OFFSET(tavsd_get_tx_swing),
        SLOT_OFFSET(tavsd_set_rx_para),
        SLOT_OFFSET(tavsd_get_rx_para),
        SLOT_OFFSET(tavsd_set_rx_tap),
        SLOT_OFFSET(tavsd_get_rx_tap),
        SLOT_OFFSET(tavsd_set_cdr_cfg),
        SLOT_OFFSET(tavsd_get_cdr_cfg),
        SLOT_OFFSET(tavsd_get_rx_impedance),
        SLOT_OFFSET(tavsd_get_tx_impedance),
        SLOT_OFFSET(tavsd_set_adapt_api),
        SLOT_OFFSET(tavsd_set_ctle_dfe_api),
        SLOT_OFFSET(tavsd_adapt_process),
        SLOT_OFFSET(tavsd_ctle_coarse_tune),
        SLOT_OFFSET(tavsd_ctle_fine_tune),
        SLOT_OFFSET(tavsd_recover_dfe),
        SLOT_OFFSET(tavsd_get_ds_top_status),
        SLOT_OFFSET(tavsd_load_fw),
        SLOT_OFFSET(tavsd_upgrade_fw),
        SLOT_OFFSET(tavsd_get_fw_version),
        SLOT_OFFSET(tavsd_lane_init),
        SLOT_OFFSET(tavsd_get_reinit_data),
        SLOT_OFFSET(tavsd_macro_step_init),
        SLOT_OFFSET(tavsd_sync_from_hw),
        SLOT_OFFSET(tavsd_get_cs_clk_freq),
        SLOT_OFFSET(tavsd_get_ds_data_rate),
        SLOT_OFFSET(tavsd_get_dpm_info),
        SLOT_OFFSET(tavsd_dravik_scan),
        SLOT_OFFSET(tavsd_get_key_register_info),
        SLOT_OFFSET(tavsd_cs_get_adc),
        SLOT_OFFSET(tavsd_ds_get_adc),
        SLOT_OFFSET(tavsd_ss_get_adc),
        SLOT_OFFSET(tavsd_get_hvcc_lvcc),
        SLOT_OFFSET(tavsd_set_ssc_ppm),
        SLOT_OFFSET(tavsd_lane_reset),
    };
    return offsets;
}

}  // namespace

Model::Model() {
    // Published before the tables are filled, so a slot is not installed while current() still has
    // no Model to give it.
    g_model = this;
    for (u32 m = 0; m < TAVIX_SERDES_MODEL_END; ++m) {
        T &t = *tavsd_cfg_fun_ptr_get(m);
        // Wiping the table first leaves any slot that Fill does not assign null, instead of
        // holding an earlier registration.
        t = T{};
        // Each model class gets the same lambdas, and the model number is not part of a recorded
        // call; the log identifies calls by chip, macro and lane.
        Fill(t);
    }
}

Model::~Model() {
    // The tables are emptied before the global pointer is cleared, since a slot called in between
    // would otherwise dereference a null Model. The slots end up null; registrations from before
    // the Model was built are not put back.
    for (u32 m = 0; m < TAVIX_SERDES_MODEL_END; ++m) {
        *tavsd_cfg_fun_ptr_get(m) = T{};
    }
    g_model = nullptr;
}

Model *Model::current() {
    return g_model;
}

// Sets the status a slot returns on each later call; a slot with no script returns 0. A second
// script for the same slot replaces the first, and a hook on the slot takes precedence over it.
void Model::script(const std::string &slot, u32 status) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_[slot] = status;
}

// The function receives the recorded call and its result becomes the slot's status. An empty
// function still hides a scripted status, and the slot then returns 0.
void Model::hook(const std::string &slot, std::function<u32(const Call &)> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    hooks_[slot] = std::move(fn);
}

// Sets the function that computes a getter's written value. It must be callable, because output()
// invokes it without a check, and it runs before the same call is recorded.
void Model::out(const std::string &slot, std::function<u32(const Call &)> fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    outs_[slot] = std::move(fn);
}

// Nulls one slot in one model's table, leaving the other models' copies in place, so a test can
// exercise how callers treat a class that lacks the operation. The effect lasts until a new Model
// refills the tables or this one is destroyed.
void Model::empty(const std::string &slot, u32 model) {
    auto it = Offsets().find(slot);
    // An unknown name throws here, so a misspelling stops the test. script(), hook() and out()
    // accept any string, and a misspelled name there simply never matches a call.
    if (it == Offsets().end()) {
        throw std::invalid_argument("no such slot in the fake's list: " + slot);
    }
    // The slot is reached as table address plus byte offset and overwritten as a pointer-sized
    // null, which avoids needing each slot's own function type.
    auto *base = reinterpret_cast<unsigned char *>(tavsd_cfg_fun_ptr_get(model));
    *reinterpret_cast<void **>(base + it->second) = nullptr;
}

// Stores a copy, so changes the caller makes afterwards do not show. The key is the macro number
// without the chip: the same macro on two chips shares one entry, and the latest call wins.
void Model::keep_record(const CHIP_SERDES_INFO_ALL_S *ctx, const TAVIX_MACRO_INIT_S *r) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_[ctx->macro_id] = *r;
}

TAVIX_MACRO_INIT_S Model::macro_record(u32 macro) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = records_.find(macro);
    // A macro that was never recorded yields a value-initialised record, which a caller cannot
    // tell apart from a recorded one that was all zero.
    return it == records_.end() ? TAVIX_MACRO_INIT_S{} : it->second;
}

std::vector<Call> Model::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is made while the lock is held, so the caller can walk it while other threads go on
    // recording.
    return calls_;
}

// Keeps the order in which the matching calls were recorded; a slot that was not called gives an
// empty list.
std::vector<Call> Model::calls(const std::string &slot) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Call> out;
    for (const Call &c : calls_) {
        if (c.slot == slot) {
            out.push_back(c);
        }
    }
    return out;
}

// Drops the log alone. Scripts, hooks, output functions and kept init records stay in force for
// the calls that follow.
void Model::clear_calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

// Logs one slot call and decides its status: a hook's result if there is one, else the scripted
// status, else 0. With status 3 scripted and a hook returning 5, the caller gets 5.
u32 Model::record(const char *slot, const CHIP_SERDES_INFO_ALL_S *ctx, std::vector<std::uint64_t> args) {
    // The semaphore mask and the virtual time are taken on entry, before any hook runs, so they
    // show the state in which the driver made the call.
    Call call{slot,
              ctx->chip_id,
              ctx->macro_id,
              ctx->ds_id,
              std::move(args),
              HeldMask(ctx->chip_id),
              vclock::Clock::instance().now()};
    std::function<u32(const Call &)> fn;
    u32 status = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Appended before the hook runs, so a hook that reads calls() finds its own call there,
        // and slots it triggers are logged after it.
        calls_.push_back(call);
        auto h = hooks_.find(slot);
        if (h != hooks_.end()) {
            // The hook is copied out and called after the lock is released. The mutex is not
            // recursive, so a hook that used calls(), script() or another slot would deadlock if
            // it ran under the lock.
            fn = h->second;
        } else {
            // Uses find instead of operator[], so looking up an unscripted slot does not add an
            // entry.
            auto s = status_.find(slot);
            status = s == status_.end() ? 0 : s->second;
        }
    }
    return fn ? fn(call) : status;
}

// Computes the value a getter writes, without logging the call; the slot's following record() does
// that.
u32 Model::output(const char *slot, const CHIP_SERDES_INFO_ALL_S *ctx, std::vector<std::uint64_t> args) {
    std::function<u32(const Call &)> fn;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto o = outs_.find(slot);
        if (o == outs_.end()) {
            return 0;
        }
        // Copied for the same reason as the hook in record(): the function runs unlocked and may
        // call back into the Model.
        fn = o->second;
    }
    // The last two fields, the held mask and the time, are plain zeros here. An output function
    // can rely on the slot, the ids and the arguments; a check on semaphores or timing belongs in
    // a hook.
    Call call{slot, ctx->chip_id, ctx->macro_id, ctx->ds_id, std::move(args), 0, 0};
    return fn(call);
}

}  // namespace opsfake
