#include "fake_chip_ops.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "chip0_serdes.h"
#include "tavsd_chip_api.h"

namespace fake {
namespace {

ChipOps *g_current = nullptr;

// The attribute has the compiler check arguments against the format. Text past 255 characters is
// cut, which bounds what a long name adds to a log line.
std::string Fmt(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Fmt(const char *fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    return buf;
}

// Wraps the index because ChipOps::lane() does not check it: lane 70 shares the state of lane 2,
// while the log still shows 70.
LaneState &L(u32 lane) {
    return ChipOps::Current().lane(lane % kLanes);
}

u32 SetTxSwing(u32, u32 lane, u32 amp) {
    // State changes before Record() picks the status, so a scripted failure still leaves the new
    // value stored.
    L(lane).swing = amp;
    return ChipOps::Current().Record("set_tx_swing", lane, Fmt("%u", amp));
}
// The output is filled even when a failure is scripted, so a test can see what the caller does
// with a value that came with an error.
u32 GetTxSwing(u32, u32 lane, u32 *amp) {
    *amp = L(lane).swing;
    return ChipOps::Current().Record("get_tx_swing", lane, "");
}
u32 SetTxFir(u32, u32 lane, const TAVIX_TX_FIR_PARA_S *f) {
    L(lane).fir = *f;
    return ChipOps::Current().Record(
        "set_tx_fir", lane,
        Fmt("%d,%d,%u,%d,%d", f->fir_pre2, f->fir_pre1, f->fir_main, f->fir_post1, f->fir_post2));
}
u32 GetTxFir(u32, u32 lane, TAVIX_TX_FIR_PARA_S *f) {
    *f = L(lane).fir;
    return ChipOps::Current().Record("get_tx_fir", lane, "");
}
// Walks the struct as raw bytes, so the text has sizeof(*c) decimal numbers and changes with the
// struct's layout.
std::string CtleText(const TAVIX_SERDES_CTLE_FIELD_S *c) {
    std::string s;
    const u8 *b = reinterpret_cast<const u8 *>(c);
    for (std::size_t i = 0; i < sizeof(*c); ++i) {
        s += (i ? "," : "") + std::to_string(b[i]);
    }
    return s;
}
u32 SetRxPara(u32, u32 lane, const TAVIX_SERDES_CTLE_FIELD_S *c) {
    L(lane).ctle = *c;
    return ChipOps::Current().Record("set_rx_para", lane, CtleText(c));
}
u32 GetRxPara(u32, u32 lane, TAVIX_SERDES_CTLE_FIELD_S *c) {
    *c = L(lane).ctle;
    return ChipOps::Current().Record("get_rx_para", lane, "");
}
// Stores the whole struct but logs just taps 0, 1 and 19, with a literal \"..\" for those between.
u32 SetRxTap(u32, u32 lane, TAVIX_SERDES_RX_TAP_S *t) {
    L(lane).taps = *t;
    return ChipOps::Current().Record("set_rx_tap", lane,
                                     Fmt("%d,%d,..,%d", t->tap_value[0], t->tap_value[1], t->tap_value[19]));
}
u32 GetRxTap(u32, u32 lane, TAVIX_SERDES_RX_TAP_S *t) {
    *t = L(lane).taps;
    return ChipOps::Current().Record("get_rx_tap", lane, "");
}
u32 SetPn(u32, u32 lane, SERDES_DIRECTION_E dir, u32 en) {
    return ChipOps::Current().Record("set_pn_change", lane, Fmt("%u,%u", (u32)dir, en));
}
// Logs without storing: GetTxPrbs keeps answering with the lane's tx_prbs, which the test sets
// itself. SetRxPrbs and SetLoopback behave alike.
u32 SetTxPrbs(u32, u32 lane, SERDES_PRBS_TYPE_E t) {
    return ChipOps::Current().Record("set_tx_prbs", lane, Fmt("%u", (u32)t));
}
u32 SetRxPrbs(u32, u32 lane, SERDES_PRBS_TYPE_E t) {
    return ChipOps::Current().Record("set_rx_prbs", lane, Fmt("%u", (u32)t));
}
u32 SetPrbsData(u32, u32 lane, const TAVIX_PRBS_CUSTOM_DATA_S *d) {
    return ChipOps::Current().Record(
        "set_prbs_data", lane,
        Fmt("%u,%u,%u,%u,%u,%u", d->data[0], d->data[1], d->data[2], d->data[3], d->data[4], d->data[5]));
}
u32 GetPrbsStatus(u32, u32 lane, SERDES_PRBS_STATUS_S *s) {
    *s = L(lane).prbs;
    return ChipOps::Current().Record("get_prbs_status", lane, "");
}
u32 EyeFourPoint(u32, u32 lane, TAVIX_EYE_RESULT_S *e) {
    // The status comes first here, and on failure the caller's result struct stays untouched.
    u32 ret = ChipOps::Current().Record("eye_scan_four_point", lane, "");
    if (ret == 0) {
        *e = L(lane).eye;
    }
    return ret;
}
// Filed under ds, so Fail() for this slot matches on ds and not on macro. Macro 1, ds 3, name x,
// value 5 logs as name_write(3,1,3,x,5).
u32 NameWrite(u32, u32 macro, u32 ds, const char *name, u32 value) {
    return ChipOps::Current().Record("name_write", ds, Fmt("%u,%u,%s,%u", macro, ds, name, value));
}
u32 NameRead(u32, u32 macro, u32 ds, const char *name, u32 *value) {
    *value = 0x5a;
    return ChipOps::Current().Record("name_read", ds, Fmt("%u,%u,%s", macro, ds, name));
}
u32 WriteRegByAddr(u32, u32 lane, u32 addr, u32 value) {
    return ChipOps::Current().Record("write_reg_by_addr", lane, Fmt("0x%x,0x%x", addr, value));
}
u32 ReadRegByAddr(u32, u32 lane, u32 addr, u32 *value) {
    *value = L(lane).reg_value;
    return ChipOps::Current().Record("read_reg_by_addr", lane, Fmt("0x%x", addr));
}
u32 GetAdc(u32, u32 lane, TAVIX_ADC_PARA_S *p, u16 *mv) {
    *mv = L(lane).adc_mv;
    return ChipOps::Current().Record("get_adc", lane, Fmt("%u", p->adc_type));
}
// Leaves the buffer and the offset as they were; a test sees the dump in the call log alone.
u32 DumpCs(u32, u32 lane, u32 cs, char *, u32, u32 *) {
    return ChipOps::Current().Record("dump_cs_reg", lane, Fmt("%u", cs));
}
u32 DumpDs(u32, u32 lane, char *, u32, u32 *) {
    return ChipOps::Current().Record("dump_ds_reg", lane, "");
}
u32 DumpCsds(u32, u32 lane, char *, u32, u32 *) {
    return ChipOps::Current().Record("dump_csds_reg", lane, "");
}
u32 DumpRam(u32, u32 lane, char *, u32, u32 *) {
    return ChipOps::Current().Record("dump_ram_reg", lane, "");
}
// Appends at *off and moves it on, so output can follow text already in the buffer. Lane 9 with
// cfg_text_len 3 adds <ds9>abc and advances *off by 8.
u32 ShowDsCfg(u32, u32 lane, char *out, u32 len, u32 *off) {
    u32 ret = ChipOps::Current().Record("show_ds_cfg", lane, "");
    if (ret == 0) {
        *off += static_cast<u32>(std::snprintf(out + *off, len - *off, "<ds%u>", lane));
        // Stops with one byte of the buffer left, whatever length the test asked for.
        for (u32 i = 0; i < L(lane).cfg_text_len && *off + 1 < len; ++i) {
            out[(*off)++] = static_cast<char>('a' + i % 26);
        }
    }
    return ret;
}

u32 GetAlos(u32, u32 lane, u32 *alos) {
    *alos = L(lane).alos;
    return ChipOps::Current().Record("get_alos_status", lane, "");
}
u32 GetSpineSel(u32, u32 lane, u32 *spine) {
    *spine = L(lane).spine;
    return ChipOps::Current().Record("get_spine_sel", lane, "");
}
// Answers with the direction's own number, so a caller that mixes up the two directions prints
// them in the wrong order.
u32 GetPn(u32, u32 lane, SERDES_DIRECTION_E dir, u32 *en) {
    *en = (u32)dir;
    return ChipOps::Current().Record("get_pn_change", lane, Fmt("%u", (u32)dir));
}
u32 GetRxPower(u32, u32 lane, SERDES_POWER_TYPE_E *p) {
    *p = SERDES_POWER_UP;
    return ChipOps::Current().Record("get_rx_power", lane, "");
}
u32 GetTxPower(u32, u32 lane, SERDES_POWER_TYPE_E *p) {
    *p = SERDES_POWER_DOWN;
    return ChipOps::Current().Record("get_tx_power", lane, "");
}
u32 GetDataRate(u32, u32 lane, u32 *rate) {
    *rate = L(lane).data_rate;
    return ChipOps::Current().Record("get_data_rate", lane, "");
}
// Writes the word the lane reports, whatever it is, as a lane function of the platform would.
u32 GetLoopback(u32, u32 lane, SERDES_LOOPBACK_TYPE_E *t) {
    // Copying bytes lets a word with no matching enumerator, such as 7, through without a
    // conversion to the enum.
    std::memcpy(t, &L(lane).loopback, sizeof(*t));
    return ChipOps::Current().Record("get_loopback", lane, "");
}
u32 SetLoopback(u32, u32 lane, SERDES_LOOPBACK_TYPE_E t) {
    return ChipOps::Current().Record("set_loopback", lane, Fmt("%u", (u32)t));
}
u32 GetRxPrbs(u32, u32 lane, SERDES_PRBS_TYPE_E *t) {
    std::memcpy(t, &L(lane).rx_prbs, sizeof(*t));
    return ChipOps::Current().Record("get_rx_prbs", lane, "");
}
u32 GetTxPrbs(u32, u32 lane, SERDES_PRBS_TYPE_E *t) {
    std::memcpy(t, &L(lane).tx_prbs, sizeof(*t));
    return ChipOps::Current().Record("get_tx_prbs", lane, "");
}
u32 LaneReinit(u32, u32 lane, TAVIX_CS_CALIB_VER_E ver) {
    return ChipOps::Current().Record("lane_reinit", lane, Fmt("%u", (u32)ver));
}
// The records are indexed from the macro's first lane, so the loop needs the lane count and not
// first. The list is cleared beforehand, which leaves it empty for a macro the lookup rejects, and
// it is filled even if a failure is scripted. The macro number takes the lane's place in Record()
// and Fail().
u32 MacroReinit(u32, u32 macro, TAVIX_API_SERDES_INIT_S *records) {
    ChipOps &ops = ChipOps::Current();
    u32 first = 0;
    u32 num = 0;
    ops.reinit_use_modes.clear();
    if (chip0_serdes_get_macro_2_phy_and_num(0, macro, &first, &num) == 0) {
        for (u32 i = 0; i < num; ++i) {
            ops.reinit_use_modes.push_back((u32)records[i].use_mode);
        }
    }
    return ops.Record("macro_reinit", macro, "");
}
u32 SetSscPpm(u32, u32 macro, char *param) {
    return ChipOps::Current().Record("set_ssc_ppm", macro, param);
}

}  // namespace

ChipOps::ChipOps(u32 chip) : chip_(chip) {
    TAVIX_API_REGISTER_S &t = table();
    // The copy must precede the assignments below, as t refers to the live table. Slots not
    // assigned here keep their functions.
    saved_ = t;
    g_current = this;
    t.p_chip_serdes_set_tx_swing = SetTxSwing;
    t.p_chip_serdes_get_tx_swing = GetTxSwing;
    t.p_chip_serdes_set_tx_fir = SetTxFir;
    t.p_chip_serdes_get_tx_fir = GetTxFir;
    t.p_chip_serdes_set_rx_para = SetRxPara;
    t.p_chip_serdes_get_rx_para = GetRxPara;
    t.p_chip_serdes_set_rx_tap = SetRxTap;
    t.p_chip_serdes_get_rx_tap = GetRxTap;
    t.p_chip_serdes_set_pn_change = SetPn;
    t.p_chip_serdes_set_tx_prbs = SetTxPrbs;
    t.p_chip_serdes_set_rx_prbs = SetRxPrbs;
    t.p_chip_serdes_set_prbs_data = SetPrbsData;
    t.p_chip_serdes_get_prbs_status = GetPrbsStatus;
    t.p_chip_serdes_eye_scan_four_point = EyeFourPoint;
    t.p_chip_serdes_name_write = NameWrite;
    t.p_chip_serdes_name_read = NameRead;
    t.p_chip_serdes_write_reg_by_addr = WriteRegByAddr;
    t.p_chip_serdes_read_reg_by_addr = ReadRegByAddr;
    t.p_chip_serdes_get_adc = GetAdc;
    t.p_chip_serdes_show_ds_cfg = ShowDsCfg;
    t.p_chip_serdes_dump_cs_reg = DumpCs;
    t.p_chip_serdes_dump_ds_reg = DumpDs;
    t.p_chip_serdes_dump_csds_reg = DumpCsds;
    t.p_chip_serdes_dump_ram_reg = DumpRam;
    t.p_chip_serdes_get_alos_status = GetAlos;
    t.p_chip_serdes_get_spine_sel = GetSpineSel;
    t.p_chip_serdes_get_pn_change = GetPn;
    t.p_chip_serdes_get_rx_power = GetRxPower;
    t.p_chip_serdes_get_tx_power = GetTxPower;
    t.p_chip_serdes_get_data_rate = GetDataRate;
    t.p_chip_serdes_get_loopback = GetLoopback;
    t.p_chip_serdes_set_loopback = SetLoopback;
    t.p_chip_serdes_get_rx_prbs = GetRxPrbs;
    t.p_chip_serdes_get_tx_prbs = GetTxPrbs;
    t.p_chip_serdes_lane_reinit = LaneReinit;
    t.p_chip_serdes_macro_reinit = MacroReinit;
    t.p_chip_serdes_set_ssc_ppm = SetSscPpm;
}

ChipOps::~ChipOps() {
    // Restores the whole struct, which also undoes changes a test made through table() in the
    // meantime.
    table() = saved_;
    g_current = nullptr;
}

TAVIX_API_REGISTER_S &ChipOps::table() {
    return *tavsd_chip_operations_get(chip_);
}

ChipOps &ChipOps::Current() {
    return *g_current;
}

// Logs the call before looking for a failure, so failed calls are in calls() too. Lane 2 with args
// \"2\" gives set_loopback(2,2); empty args give get_loopback(2).
u32 ChipOps::Record(const std::string &slot, u32 lane, const std::string &args) {
    calls_.push_back(slot + "(" + std::to_string(lane) + (args.empty() ? "" : "," + args) + ")");
    // The exact lane is tried before kAnyLane, so a status of 0 scripted for one lane exempts it
    // from a failure set for all. Entries are not used up: a slot keeps failing on later calls.
    for (u32 key : {lane, kAnyLane}) {
        auto it = fail_.find({slot, key});
        if (it != fail_.end()) {
            return it->second;
        }
    }
    return 0;
}

}  // namespace fake
