// pcxbase loaded with one chip over the fake serlane, on a board whose ports show the diagnostics:
// two x8 ports on core 0, an x16 port on core 1 and an x8 port on core 2.
#ifndef PCXBASE_DFX_FIXTURE_H
#define PCXBASE_DFX_FIXTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "pcxbase_fixture.h"
#include "serlane_fake.h"
#include "sim/pcie_ctrl.h"

inline const sim::PcieBoard &dfx_board() {
    static const sim::PcieBoard board{{
        {0, 3, 4, 8, {}},
        {4, 3, 4, 8, {}},
        {8, 4, 4, 16, {}},
        {16, 3, 4, 8, {}},
    }};
    return board;
}

class PcxbaseDfx : public PcxbaseTest {
  public:
    using PcxbaseTest::sym;  // for the tables of calls

  protected:
    PcxbaseDfx() : PcxbaseTest(1, dfx_board()) {}
    void SetUp() override {
        PcxbaseTest::SetUp();
        ASSERT_EQ(load_pcxbase("env_chips=1"), 0) << hk::log_text();
        sym<void()>("serlane_fake_reset")();
        ctrl().clear_log();
        hk::clear_log();
    }
    sim::PcieController &ctrl() { return soc.pcie(0); }
    static std::uint64_t mac(unsigned port, std::uint64_t off) {
        return sim::pcie_port_window(port) + sim::kPcieMac + off;
    }
    static std::uint64_t rp(unsigned port, std::uint64_t off) {
        return sim::pcie_port_window(port) + sim::kPcieRp + off;
    }
    static std::uint64_t lane_reg(unsigned core, unsigned lane, std::uint64_t off) {
        return sim::pcie_pcs(core) + 0x1000 + lane * 0x80 + off;
    }
    std::vector<serlane_fake_call> calls() {
        auto count = sym<serlane_fake_u32()>("serlane_fake_call_count");
        auto get = sym<int(serlane_fake_u32, serlane_fake_call *)>("serlane_fake_call_get");
        std::vector<serlane_fake_call> out(count());
        for (serlane_fake_u32 i = 0; i < out.size(); ++i) {
            get(i, &out[i]);
        }
        return out;
    }
    // The log lines with text, without the empty line a message ending in "\n" leaves.
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const std::string &t : texts()) {
            if (!t.empty()) {
                out.push_back(t);
            }
        }
        return out;
    }
    // The text of a zorvlog line after its "PCX Base: [LEVEL]: function: line: " head.
    static std::string body(const std::string &line) {
        std::size_t p = 0;
        for (int i = 0; i < 4 && p != std::string::npos; ++i) {
            p = line.find(": ", p);
            if (p != std::string::npos) {
                p += 2;
            }
        }
        return p == std::string::npos ? line : line.substr(p);
    }
    static std::vector<std::string> bodies() {
        std::vector<std::string> out;
        for (const std::string &l : lines()) {
            out.push_back(body(l));
        }
        return out;
    }
};

#endif
