/*
 * Wraps a copy of the chip's macro table so that a register access first asks the test's rule and
 * is then either failed with 0x24 or passed on to the original table's accessor.
 */
#include "faulty_access.h"

namespace serlane_test {

namespace {
// The hooks are static and get no object, so they find the latest constructed instance here; it
// must outlive the accesses.
FaultyAccess *g_active = nullptr;
const CHIP_MACRO_INFO_S *g_real = nullptr;
}  // namespace

FaultyAccess::FaultyAccess() : info_(g_chip0_serdes_info) {
    macros_.assign(g_chip0_serdes_info.chip_macro_info,
                   g_chip0_serdes_info.chip_macro_info + g_chip0_serdes_info.chip_macro_num);
    for (CHIP_MACRO_INFO_S &m : macros_) {
        m.write_reg_ptr = Write;
        m.read_reg_ptr = Read;
    }
    info_.chip_macro_info = macros_.data();
    g_real = g_chip0_serdes_info.chip_macro_info;
    g_active = this;
}

FaultyAccess::~FaultyAccess() {
    g_active = nullptr;
}

// A failed access answers as the window callback does for a busy record it cannot have.
u32 FaultyAccess::Write(u32 chip, u32 macro, u32 reg, u32 data) {
    if (g_active->rule_ && g_active->rule_(true, macro, reg)) {
        return 0x24;
    }
    return g_real[macro].write_reg_ptr(chip, macro, reg, data);
}

u32 FaultyAccess::Read(u32 chip, u32 macro, u32 reg, u32 *data) {
    if (g_active->rule_ && g_active->rule_(false, macro, reg)) {
        return 0x24;
    }
    return g_real[macro].read_reg_ptr(chip, macro, reg, data);
}

}  // namespace serlane_test
