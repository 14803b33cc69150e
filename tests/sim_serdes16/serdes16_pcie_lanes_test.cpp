// A chip's PCIe link training driven by the 16G macros' lane power: a root port trains only while
// every SerDes lane it maps to is powered, and loses its link as soon as one of them goes.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/arm_soc.h"
#include "sim/serdes16_bank.h"
#include "vclock/clock.h"

namespace {

constexpr std::uint32_t kDsclkCsr30 = 0x413C;  // bit 15 DSPWRDNB, bit 14 RXTXPWRDNB
constexpr std::uint16_t kLaneUp = 0xC000;
constexpr std::uint64_t kPwrdbPin = 0x2A14;
constexpr std::uint64_t kGrstbPin = 0x2A18;
constexpr std::uint64_t kLinkInfo = 0x3060;
constexpr std::uint64_t kDebugPipe8 = 0x324C;

// Port 0 x8 on macro 5 and port 4 x8 on macro 6, both trained by firmware.
const sim::PcieBoard &board() {
    static const sim::PcieBoard b{{
        {0, 3, 4, 8, {0x68, 0x200, 0x68, 0x10, 0x68, 0x200}},
        {4, 3, 4, 8, {0x68, 0x200, 0x68, 0x10, 0x68, 0x200}},
    }};
    return b;
}

class Serdes16PcieLanes : public ::testing::Test {
  protected:
    void pins(unsigned macro, bool high) {
        soc.bus().write(sim::cfg_base(soc.version(), 0, macro) + kGrstbPin, 4, high ? 1 : 0);
        soc.bus().write(sim::cfg_base(soc.version(), 0, macro) + kPwrdbPin, 4, high ? 1 : 0);
    }
    void lane(unsigned macro, unsigned l, std::uint16_t v) {
        soc.bus().write(sim::serdes_base(soc.version(), 0, macro) + 2ull * (kDsclkCsr30 + 0x200 * l), 4, v);
    }
    void lanes(unsigned macro, unsigned n, std::uint16_t v) {
        for (unsigned l = 0; l < n; ++l) {
            lane(macro, l, v);
        }
    }
    std::uint32_t rd(unsigned port, std::uint64_t off) {
        return static_cast<std::uint32_t>(
            soc.bus().read(sim::pcie_chip_base(0) + sim::pcie_port_window(port) + off, 4));
    }
    static void sleep_ms(int ms) { vclock::Clock::instance().sleep_for(ms * vclock::kMs); }

    sim::ArmSoc soc{sim::ChipVersion::Cs, 1, board()};
    sim::Serdes16Bank bank{soc};
};

TEST_F(Serdes16PcieLanes, APortTrainsOnlyWithAllItsLanesPoweredAndDropsWhenOneGoes) {
    sim::PcieController &pcie = soc.pcie(0);
    ASSERT_EQ(rd(0, kDebugPipe8), 0xFFu);  // as firmware left it: eight receivers detected
    // The macros are still in reset: wiring them in drops both links.
    bank.drive_pcie_lane_power(0);
    EXPECT_FALSE(pcie.link_up(0));
    EXPECT_FALSE(pcie.link_up(4));
    EXPECT_EQ(rd(0, kLinkInfo), 0u);
    EXPECT_EQ(rd(0, kDebugPipe8), 0u);

    pins(5, true);
    lanes(5, 8, kLaneUp);
    pins(6, true);
    lanes(6, 7, kLaneUp);  // lane 7 of macro 6 stays down
    EXPECT_EQ(bank.macro(0, 5).powered_lanes(), 0xFFu);
    sleep_ms(2);
    EXPECT_EQ(rd(0, kLinkInfo), 0x10010408u);  // L0, link up, speed 4, x8
    EXPECT_EQ(rd(0, kDebugPipe8), 0xFFu);
    EXPECT_FALSE(pcie.link_up(4));
    EXPECT_EQ(rd(4, kDebugPipe8), 0u);
    lane(6, 7, kLaneUp);
    sleep_ms(2);
    EXPECT_TRUE(pcie.link_up(4));

    // One lane of macro 5 powered down: port 0 drops at once, port 4 keeps its link.
    lane(5, 3, 0x4000);
    EXPECT_EQ(rd(0, kLinkInfo), 0u);
    EXPECT_EQ(rd(0, kDebugPipe8), 0u);
    EXPECT_TRUE(pcie.link_up(4));
    // The macro's power pin dropped takes port 4's link with it.
    soc.bus().write(sim::cfg_base(soc.version(), 0, 6) + kPwrdbPin, 4, 0);
    EXPECT_FALSE(pcie.link_up(4));
    EXPECT_EQ(rd(4, kDebugPipe8), 0u);
    // Powered again, port 0 trains 1 ms later.
    lane(5, 3, kLaneUp);
    sleep_ms(2);
    EXPECT_EQ(rd(0, kLinkInfo), 0x10010408u);
    EXPECT_FALSE(pcie.link_up(4));
}

}  // namespace
