// A recording stand-in for a macro model: it fills chosen slots of one model-table entry with a
// small register-field map, records every call and answers with scripted statuses.
#ifndef SERLANE_FAKE_MACRO_MODEL_H
#define SERLANE_FAKE_MACRO_MODEL_H

#include <map>
#include <string>
#include <vector>

#include "tavsd_cfg_func.h"

namespace fake {

// Map indices of the fake field map.
enum FakeField : u32 {
    kCsCsr0 = 0,    // whole clock-slice register 0x0000
    kCsPwrdb = 1,   // CS_CSR0[0]
    kCsDiv = 2,     // CS_CSR0[7:4]
    kCsCsr1 = 3,    // whole register 0x0002
    kCsEnd = 4,     // first lane entry
    kDsTxCsr0 = 4,  // lane register 0x4000, stride 0x200
    kTxAmp = 5,     // DS_TX_CSR0[12:8]
    kTxOfst = 6,    // DS_TX_CSR0[5:0], sign-magnitude
    kDsWide = 7,    // 32-bit lane word 0x4004
    kDsApi0 = 8,    // lane API word 0x1FFC2, stride -36
    kFarReg = 9,    // register 0x40000: twice that lies past the window
    kShort = 10,    // one-letter name, skipped by dumps
    kNoName = 11,   // no name
    kOther = 12,    // whole register of another model
    kMapEnd = 13,
};

extern const SERDES_REG_S kFakeMap[kMapEnd];

struct Call {
    std::string slot;
    u32 chip;
    u32 macro;
    u32 ds;
    u32 arg;
    bool operator==(const Call &o) const = default;
};

class MacroModel {
  public:
    // Takes model-table entry `model` (0: 16G class, 1: 30G class) with the fake map and no slot.
    explicit MacroModel(u32 model);
    ~MacroModel();  // leaves the entry empty again
    MacroModel(const MacroModel &) = delete;
    MacroModel &operator=(const MacroModel &) = delete;

    // Fills a slot by its member name: tavsd_dump_cs_reg, tavsd_dump_csds_reg, tavsd_set_ds_power,
    // tavsd_macro_step_init, tavsd_sync_from_hw, tavsd_lane_reset.
    MacroModel &fill(const std::string &slot);
    void script(const std::string &slot, u32 status) { status_[slot] = status; }
    // Puts the fake back into its entry after a chip initialisation registered the real model there.
    void reinstall() const { table() = mine_; }

    const std::vector<Call> &calls() const { return calls_; }
    TAVIX_CFG_FUN_REGISTER_S &table() const { return *tavsd_cfg_fun_ptr_get(model_); }

    // Used by the slot functions.
    u32 record(const std::string &slot, const CHIP_SERDES_INFO_ALL_S *ctx, u32 ds, u32 arg);
    static MacroModel *of(const CHIP_SERDES_INFO_ALL_S *ctx);

  private:
    u32 model_;
    std::vector<Call> calls_;
    std::map<std::string, u32> status_;
    TAVIX_CFG_FUN_REGISTER_S mine_{};  // the entry as this fake fills it
};

}  // namespace fake

#endif
