// The boards firmware leaves. The default one: per chip, one x16 port on core 0, an x8 and two x4
// ports on core 1 and an x8 port on core 2, as firmware trains them (Gen4 capable, credits of the
// port's width). The road board: ports 0 and 4, x8 each.
#include "sim/pcie_ctrl.h"

namespace sim {

const PcieBoard &default_pcie_board() {
    static const PcieBoard board{{
        // port mode speed width   ph    pd     nph   npd   cplh   cpld
        {0, 4, 4, 16, {0x7F, 0x400, 0x7F, 0x20, 0x100, 0x7FF}},
        {8, 3, 4, 8, {0x68, 0x200, 0x68, 0x10, 0x68, 0x200}},
        {12, 2, 4, 4, {0x28, 0xC8, 0x28, 0x4, 0x28, 0xC8}},
        {14, 2, 4, 4, {0x28, 0xC8, 0x28, 0x4, 0x28, 0xC8}},
        {16, 3, 4, 8, {0x68, 0x200, 0x68, 0x10, 0x68, 0x200}},
    }};
    return board;
}

const PcieBoard &port_reset_road_pcie_board() {
    static const PcieBoard board{{
        // port mode speed width   ph    pd     nph   npd   cplh   cpld
        {0, 3, 4, 8, {0x68, 0x200, 0x68, 0x10, 0x68, 0x200}},
        {4, 3, 4, 8, {0x68, 0x200, 0x68, 0x10, 0x68, 0x200}},
    }};
    return board;
}

}  // namespace sim
