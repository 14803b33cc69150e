// A recording stand-in for slots of a registered chip's operation table: the lane functions then
// reach these fakes, which log each call as text, answer from per-lane state the test sets and fail
// where the test scripts a status.
#ifndef SERLANE_FAKE_CHIP_OPS_H
#define SERLANE_FAKE_CHIP_OPS_H

#include <map>
#include <string>
#include <vector>

#include "chip_serdes_dfx.h"

namespace fake {

constexpr u32 kLanes = 68;

struct LaneState {
    u32 swing = 0;
    TAVIX_TX_FIR_PARA_S fir{};
    TAVIX_SERDES_CTLE_FIELD_S ctle{};
    TAVIX_SERDES_RX_TAP_S taps{};
    SERDES_PRBS_STATUS_S prbs{};
    TAVIX_EYE_RESULT_S eye{};
    u32 reg_value = 0;
    u16 adc_mv = 0;
    u32 alos = 0;
    u32 spine = 0;
    u32 data_rate = 0;
    u32 loopback = 0;  // as the lane reports it, any value
    u32 rx_prbs = 0;
    u32 tx_prbs = 0;
    u32 cfg_text_len = 0;  // the lane configuration print adds this many characters after its tag
};

class ChipOps {
  public:
    // Puts the fakes into every slot they stand for; the chip's table comes back on destruction.
    explicit ChipOps(u32 chip = 0);
    ~ChipOps();
    ChipOps(const ChipOps &) = delete;
    ChipOps &operator=(const ChipOps &) = delete;

    TAVIX_API_REGISTER_S &table();
    // The slot (named without its p_chip_serdes_ prefix) fails with status for one lane, or for
    // every lane with lane = kAnyLane.
    static constexpr u32 kAnyLane = 0xFFFFFFFF;
    void Fail(const std::string &slot, u32 lane, u32 status) { fail_[{slot, lane}] = status; }
    const std::vector<std::string> &calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    LaneState &lane(u32 n) { return lanes_[n]; }
    // Use modes of the records of the last macro re-init.
    std::vector<u32> reinit_use_modes;

    // Used by the fakes.
    static ChipOps &Current();
    u32 Record(const std::string &slot, u32 lane, const std::string &args);

  private:
    u32 chip_;
    TAVIX_API_REGISTER_S saved_;
    std::map<std::pair<std::string, u32>, u32> fail_;
    std::vector<std::string> calls_;
    LaneState lanes_[kLanes];
};

}  // namespace fake

#endif
