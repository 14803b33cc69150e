// The register layer of pcxbase linked into the test, over a SoC whose chips' PCIe controllers log
// every access: chips mapped as a load with env_chips = chips maps them.
#ifndef PCXBASE_REGS_FIXTURE_H
#define PCXBASE_REGS_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "pcie_link_config.h"
#include "pcie_reg_base.h"
#include "pcxbase_reg_names.h"
#include "sim/arm_soc.h"

namespace pcxbase_reg {
// A PCS lane's register block in a core's PCS window (chip-relative).
constexpr std::uint64_t pcs_lane(unsigned core, unsigned lane) {
    return sim::pcie_pcs(core) + PCIE_PCS_LANE_BASE + lane * PCIE_PCS_LANE_STRIDE;
}
}  // namespace pcxbase_reg

class PcxbaseRegs : public ::testing::Test {
  protected:
    explicit PcxbaseRegs(unsigned chips = 2, const sim::PcieBoard &board = sim::default_pcie_board())
        : soc(sim::ChipVersion::Cs, chips, board), kernel(soc.bus(), PLATFORM_MODULE_DIR) {
        env_chips = chips;
    }
    void SetUp() override {
        ASSERT_EQ(pcie_apb_probe(), 0);
        for (unsigned c = 0; c < soc.chips(); ++c) {
            soc.pcie(c).clear_log();
        }
        hk::clear_log();
    }
    void TearDown() override { pcie_apb_remove(); }

    std::vector<hwbus::Access> log(unsigned chip) { return soc.pcie(chip).log(); }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const hk::LogLine &l : hk::log_lines()) {
            out.push_back(l.text);
        }
        return out;
    }
    // The lines with text: a message ending in a line end leaves an empty line after it.
    std::vector<std::string> nonempty_texts() {
        std::vector<std::string> out;
        for (const hk::LogLine &l : hk::log_lines()) {
            if (!l.text.empty()) {
                out.push_back(l.text);
            }
        }
        return out;
    }

    sim::ArmSoc soc;
    hk::Kernel kernel;
};

// The same, with the 80 port records (zeroed, as the shared memory starts) and the port locks.
class PcxbaseRecords : public PcxbaseRegs {
  protected:
    using PcxbaseRegs::PcxbaseRegs;
    void SetUp() override {
        PcxbaseRegs::SetUp();
        records.assign(MAX_PORTS * PCIE_RC_LTSSM_SIZE, 0);
        pcie_rc_ltssm_addr_set(records.data());
        (void)pcie_port_lock_init();
        // What the load-time capture enables for the RAS checks starts empty, as in a fresh load.
        std::memset(pcie_ras_check_info(), 0, sizeof(ras_check_info));
    }
    void TearDown() override {
        pcie_rc_ltssm_addr_clear();
        PcxbaseRegs::TearDown();
    }
    std::vector<std::uint8_t> records;
};

#endif
