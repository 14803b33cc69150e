/*
 * Stands in for one entry of the model table, so that tests can see which slots the code under
 * test calls and decide what they answer. A fake registers itself under its model number and
 * installs the field map; tests then fill the slots they need. Each slot function finds its fake
 * again through the context's macro, logs the call and, where the slot has a status, returns the
 * scripted one. The dump slots also pass a range of the map to the library's register dump.
 */
#include "fake_macro_model.h"

#include <stdexcept>

namespace fake {

namespace {

// Version 3 is what the map's entries share; kOther passes 0 to pose as another model's register.
// The stride is the address step per lane: TXAMP at 0x4000 with stride 0x200 is at 0x4600 for lane
// 3.
constexpr SERDES_REG_S Reg(u32 id, u32 reg_id, u32 addr, u8 whole, u8 pos, u8 width, s16 stride,
                           const char *name, u16 version = 3) {
    return SERDES_REG_S{id, reg_id, addr, whole, 0, 2, 0, pos, width, stride, 0, 0, version, name};
}

// Not owning. There is one place per model, so two fakes for the same model must not be alive
// together.
MacroModel *g_models[TAVIX_SERDES_MODEL_END];

void DumpCs(const CHIP_SERDES_INFO_ALL_S *ctx, u32 cs_id, TAVIX_SERDES_DUMP_S *dump) {
    MacroModel::of(ctx)->record("tavsd_dump_cs_reg", ctx, cs_id, 0);
    (void)tavsd_dump_reg(ctx, 0, *dump->ptr_cur_field_id, kCsEnd, dump);
}

// Clock-slice part unless the resume index already lies in the lane part, then the lane part
// unless the clock-slice part stopped.
void DumpCsds(const CHIP_SERDES_INFO_ALL_S *ctx, u32 ds_id, TAVIX_SERDES_DUMP_S *dump) {
    MacroModel::of(ctx)->record("tavsd_dump_csds_reg", ctx, ds_id, 0);
    if (*dump->ptr_cur_field_id < kCsEnd) {
        (void)tavsd_dump_reg(ctx, 0, *dump->ptr_cur_field_id, kCsEnd, dump);
        // An index of 0 is read as a finished part; anything else is where the dump stopped, and
        // the lane part has to wait for the next call.
        if (*dump->ptr_cur_field_id != 0) {
            return;
        }
    }
    // After a finished clock-slice part the index is 0, so the lane part starts at kCsEnd, 4. A
    // resume index of 6 skips the first part and continues from 6.
    u32 start = *dump->ptr_cur_field_id < kCsEnd ? static_cast<u32>(kCsEnd) : *dump->ptr_cur_field_id;
    (void)tavsd_dump_reg(ctx, ds_id, start, kMapEnd, dump);
}

u32 SetDsPower(const CHIP_SERDES_INFO_ALL_S *ctx, u32 ds_id, SERDES_POWER_TYPE_E type) {
    return MacroModel::of(ctx)->record("tavsd_set_ds_power", ctx, ds_id, type);
}

u32 StepInit(const CHIP_SERDES_INFO_ALL_S *ctx, u32 step, TAVIX_MACRO_INIT_S *) {
    // This slot gets no lane argument, so the lane comes from the context and the step is logged
    // as the argument.
    return MacroModel::of(ctx)->record("tavsd_macro_step_init", ctx, ctx->ds_id, step);
}

u32 SyncFromHw(const CHIP_SERDES_INFO_ALL_S *ctx) {
    return MacroModel::of(ctx)->record("tavsd_sync_from_hw", ctx, ctx->ds_id, 0);
}

u32 LaneReset(const CHIP_SERDES_INFO_ALL_S *ctx, u32 ds_id, TAVIX_MACRO_INIT_S *) {
    return MacroModel::of(ctx)->record("tavsd_lane_reset", ctx, ds_id, 0);
}

}  // namespace

// Entries stand in enum order, so each id equals its index, and the dumps can use ids as range
// bounds. Clock-slice entries must stay ahead of kCsEnd.
const SERDES_REG_S kFakeMap[kMapEnd] = {
    Reg(kCsCsr0, 0, 0x0000, 1, 0, 16, 0, "CS_CSR0"),
    Reg(kCsPwrdb, 0, 0x0000, 0, 0, 1, 0, "CSPWRDB"),
    Reg(kCsDiv, 0, 0x0000, 0, 4, 4, 0, "CSDIV"),
    Reg(kCsCsr1, 1, 0x0002, 1, 0, 16, 0, "CS_CSR1"),
    Reg(kDsTxCsr0, 2, 0x4000, 1, 0, 16, 0x200, "DS_TX_CSR0"),
    Reg(kTxAmp, 2, 0x4000, 0, 8, 5, 0x200, "TXAMP"),
    Reg(kTxOfst, 2, 0x4000, 0, 0, 6, 0x200, "TXOFST"),
    Reg(kDsWide, 3, 0x4004, 1, 0, 32, 0x200, "DS_WIDE"),
    Reg(kDsApi0, 4, 0x1FFC2, 1, 0, 16, -36, "DSAPI_CSR0"),
    Reg(kFarReg, 5, 0x40000, 1, 0, 16, 0, "FAR_REG"),
    Reg(kShort, 6, 0x0004, 1, 0, 16, 0, "X"),
    Reg(kNoName, 7, 0x0006, 1, 0, 16, 0, nullptr),
    Reg(kOther, 8, 0x0008, 1, 0, 16, 0, "OTHER_CSR", 0),
};

MacroModel::MacroModel(u32 model) : model_(model) {
    g_models[model] = this;
    TAVIX_CFG_FUN_REGISTER_S &t = table();
    // Clearing the entry first leaves every slot that is not filled later empty.
    t = TAVIX_CFG_FUN_REGISTER_S{};
    t.module_reg_ptr = kFakeMap;
    t.reg_num = kMapEnd;
    mine_ = t;
}

MacroModel::~MacroModel() {
    table() = TAVIX_CFG_FUN_REGISTER_S{};
    g_models[model_] = nullptr;
}

MacroModel &MacroModel::fill(const std::string &slot) {
    TAVIX_CFG_FUN_REGISTER_S &t = table();
    if (slot == "tavsd_dump_cs_reg") {
        t.tavsd_dump_cs_reg = DumpCs;
    } else if (slot == "tavsd_dump_csds_reg") {
        t.tavsd_dump_csds_reg = DumpCsds;
    } else if (slot == "tavsd_set_ds_power") {
        t.tavsd_set_ds_power = SetDsPower;
    } else if (slot == "tavsd_macro_step_init") {
        t.tavsd_macro_step_init = StepInit;
    } else if (slot == "tavsd_sync_from_hw") {
        t.tavsd_sync_from_hw = SyncFromHw;
    } else if (slot == "tavsd_lane_reset") {
        t.tavsd_lane_reset = LaneReset;
    } else {
        // A mistyped slot name fails at once instead of leaving the slot empty.
        throw std::invalid_argument("fake model has no slot " + slot);
    }
    // The copy is renewed with each slot, or reinstall() would put back an entry without it.
    mine_ = t;
    return *this;
}

u32 MacroModel::record(const std::string &slot, const CHIP_SERDES_INFO_ALL_S *ctx, u32 ds, u32 arg) {
    // Logged before the status is looked up, so calls scripted to fail are recorded too. A slot
    // without a script answers 0.
    calls_.push_back(Call{slot, ctx->chip_id, ctx->macro_id, ds, arg});
    auto it = status_.find(slot);
    return it == status_.end() ? 0 : it->second;
}

MacroModel *MacroModel::of(const CHIP_SERDES_INFO_ALL_S *ctx) {
    // Gives null when no fake is alive for the macro's model; the slot functions use the result
    // unchecked, so the fake must outlive the calls.
    return g_models[ctx->chip_info->chip_macro_info[ctx->macro_id].tavix_model];
}

}  // namespace fake
