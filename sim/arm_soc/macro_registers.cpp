// Reset values of the SerDes macro registers the driver reads before it writes them.
#include "sim/arm_soc.h"

namespace sim {

void apply_macro_reset_values(RegisterFile &serdes, RegisterFile &cfg, unsigned macro, ChipVersion v)
{
    (void)serdes;
    (void)cfg;
    (void)macro;
    (void)v;
}

}  // namespace sim
