// A recording stand-in for both macro models: every slot of both model-table entries records its
// call (slot, lane context, arguments, which macros' busy words were held, virtual time) and answers
// with a scripted status and scripted output values. Slots can be emptied per class.
#ifndef SERLANE_OPS_FAKE_MODEL_H
#define SERLANE_OPS_FAKE_MODEL_H

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "chip0_lane_ops.h"

namespace opsfake {

struct Call {
    std::string slot;
    u32 chip;
    u32 macro;
    u32 ds;  // the context's lane
    std::vector<std::uint64_t> args;
    u32 held;  // bit m: both busy words of macro m of the call's chip were held
    std::uint64_t t_ns;
};

class Model {
  public:
    Model();   // fills every slot of both entries
    ~Model();  // leaves both entries empty
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;

    static Model *current();

    // Status a slot returns (0 unless scripted), or a hook that computes it (it may sleep).
    void script(const std::string &slot, u32 status);
    void hook(const std::string &slot, std::function<u32(const Call &)> fn);
    // Value a getter slot writes through its output (0 unless scripted).
    void out(const std::string &slot, std::function<u32(const Call &)> fn);
    // Empties a slot of one class (0: 16G, 1: 30G).
    void empty(const std::string &slot, u32 model);

    // The bring-up record a macro's last step or lane reset was handed (zeroed if none).
    TAVIX_MACRO_INIT_S macro_record(u32 macro) const;

    std::vector<Call> calls() const;
    std::vector<Call> calls(const std::string &slot) const;
    void clear_calls();

    // Used by the slot functions.
    u32 record(const char *slot, const CHIP_SERDES_INFO_ALL_S *ctx, std::vector<std::uint64_t> args);
    u32 output(const char *slot, const CHIP_SERDES_INFO_ALL_S *ctx, std::vector<std::uint64_t> args);
    void keep_record(const CHIP_SERDES_INFO_ALL_S *ctx, const TAVIX_MACRO_INIT_S *r);

  private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::map<std::string, u32> status_;
    std::map<std::string, std::function<u32(const Call &)>> hooks_;
    std::map<std::string, std::function<u32(const Call &)>> outs_;
    std::map<u32, TAVIX_MACRO_INIT_S> records_;
};

}  // namespace opsfake

#endif
