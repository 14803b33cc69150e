// The chip's topology with the register access of its macros wrapped, so that a test can make
// chosen accesses fail as the core reports a failed access (the macro's busy record or window).
#ifndef SERLANE_FAULTY_ACCESS_H
#define SERLANE_FAULTY_ACCESS_H

#include <functional>
#include <utility>
#include <vector>

#include "chip0_serdes.h"

namespace serlane_test {

class FaultyAccess {
  public:
    // Returns true when the access at (macro, register address) fails.
    using Rule = std::function<bool(bool is_write, u32 macro, u32 reg)>;

    FaultyAccess();
    ~FaultyAccess();
    FaultyAccess(const FaultyAccess &) = delete;
    FaultyAccess &operator=(const FaultyAccess &) = delete;

    void fail(Rule rule) { rule_ = std::move(rule); }
    CHIP_MACRO_INFO_S &macro(u32 m) { return macros_.at(m); }
    // The wrapped topology, for a test that swaps one of its other services too.
    CHIP_SERDES_INFO_S &topology() { return info_; }
    CHIP_SERDES_INFO_ALL_S Ctx(u32 macro, u32 ds = 0) const {
        return CHIP_SERDES_INFO_ALL_S{&info_, 0, macro, ds};
    }

    static u32 Write(u32 chip, u32 macro, u32 reg, u32 data);
    static u32 Read(u32 chip, u32 macro, u32 reg, u32 *data);

  private:
    CHIP_SERDES_INFO_S info_{};
    std::vector<CHIP_MACRO_INFO_S> macros_;
    Rule rule_;
};

}  // namespace serlane_test

#endif
