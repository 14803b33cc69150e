// The load-time capture of 80 valid ports (four chips, every port valid), and one port reset from
// controller reset to the restored configuration, over the controller model and the fake serlane.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "hostkernel/harness.h"
#include "pcie_link_config.h"
#include "pcie_reg_base.h"
#include "serlane_fake.h"
#include "sim/arm_soc.h"

extern "C" {
// Starting value only: each Machine below overwrites it with its own chip count before it maps the
// windows.
unsigned int env_chips = 4;
}

namespace {

// Twenty x2 ports per chip: every position valid.
const sim::PcieBoard &full_board() {
    // A function-local static, so the lambda builds the twenty entries once.
    static const sim::PcieBoard board = [] {
        sim::PcieBoard b;
        for (unsigned p = 0; p < 20; ++p) {
            b.ports.push_back({p, 1, 4, 2, {}});
        }
        return b;
    }();
    return board;
}

// One benchmark's machine. The constructor sets env_chips before pcie_apb_probe maps the windows
// and registers the record buffer before a capture fills it. The destructor withdraws the buffer's
// address while the vector still exists, then unmaps.
struct Machine {
    sim::ArmSoc soc;
    hk::Kernel kernel;
    std::vector<std::uint8_t> records;
    explicit Machine(unsigned chips, const sim::PcieBoard &board)
        : soc(sim::ChipVersion::Cs, chips, board),
          kernel(soc.bus(), PLATFORM_MODULE_DIR),
          records(MAX_PORTS * PCIE_RC_LTSSM_SIZE) {
        env_chips = chips;
        if (pcie_apb_probe() != 0) {
            __builtin_trap();
        }
        pcie_rc_ltssm_addr_set(records.data());
        (void)pcie_port_lock_init();
    }
    ~Machine() {
        pcie_rc_ltssm_addr_clear();
        pcie_apb_remove();
    }
};

// Bitmap 0xFFFFF has one bit for each of a chip's 20 positions, so an iteration captures 4 * 20 =
// 80 ports.
void BM_CaptureEightyPorts(benchmark::State &state) {
    Machine m(4, full_board());
    for (auto _ : state) {
        for (u32 chip = 0; chip < 4; ++chip) {
            (void)pcie_get_bios_config_each_chip(chip, 0xFFFFF);
        }
        hk::clear_log();
    }
    state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_CaptureEightyPorts)->Unit(benchmark::kMillisecond);

void BM_PortReset(benchmark::State &state) {
    // Captured once, outside the timed loop, because the reset restores port 8 from its record.
    Machine m(1, sim::default_pcie_board());
    (void)pcie_get_bios_config_each_chip(0, m.soc.pcie(0).valid_ports());
    for (auto _ : state) {
        if (pcie_port_reset(8) != 0) {
            state.SkipWithError("port reset failed");
            break;
        }
        // These three clears keep the call list and both logs from growing with the iteration
        // count.
        serlane_fake_reset();
        m.soc.pcie(0).clear_log();
        hk::clear_log();
    }
}
BENCHMARK(BM_PortReset)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
