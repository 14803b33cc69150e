// The PCIe controller model through the SoC's bus: where its windows lie, what the board leaves
// in it, its read-only, write-1-to-clear and soft-reset bits, and its one ordered access log.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/arm_soc.h"
#include "sim/pcie_ctrl.h"
#include "vclock/clock.h"

namespace {

using sim::pcie_chip_base;
using sim::pcie_core_global;
using sim::pcie_port_window;

class PcieCtrlModel : public ::testing::Test {
  protected:
    std::uint32_t rd(unsigned chip, std::uint64_t off) {
        return static_cast<std::uint32_t>(soc.bus().read(pcie_chip_base(chip) + off, 4));
    }
    void wr(unsigned chip, std::uint64_t off, std::uint32_t v) {
        soc.bus().write(pcie_chip_base(chip) + off, 4, v);
    }

    sim::ArmSoc soc{sim::ChipVersion::Cs, 2};
};

TEST_F(PcieCtrlModel, WindowsLieAtChipShift45AndAbsentChipsReadAllOnes) {
    struct Case {
        std::uint64_t addr;
        bool claimed;
    } cases[] = {
        {0x148070000, true},     {0x148070FFC, true},  {0x148071000, false}, {0x148200000, true},
        {0x1483C0394, true},     {0x148800000, true},  {0x148BFFFFC, true},  {0x200148220048, true},
        {0x400148220048, false}, {0x148000000, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(soc.bus().claimed(c.addr), c.claimed) << std::hex << c.addr;
    }
    EXPECT_EQ(soc.bus().read(0x400148220048, 4), 0xFFFFFFFFu);
}

TEST_F(PcieCtrlModel, BoardSetsValidPortsStrapsCapabilitiesCreditsAndLinks) {
    EXPECT_EQ(rd(0, 0x220048), 0x15101u);  // ports 0, 8, 12, 14, 16
    EXPECT_EQ(rd(1, 0x220048), 0x15101u);
    EXPECT_EQ(soc.pcie(1).valid_ports(), 0x15101u);
    EXPECT_EQ(rd(0, pcie_core_global(0) + 0xB4), 4u);  // port 0 x16
    // Position k's strap is the byte of slot 2k: positions 0-3 in 0xB4, 4-7 in 0xB8.
    EXPECT_EQ(rd(0, pcie_core_global(1) + 0xB4), 3u);              // port 8 x8
    EXPECT_EQ(rd(0, pcie_core_global(1) + 0xB8), 0x00020002u);     // ports 12 x4, 14 x4
    EXPECT_EQ(rd(0, pcie_core_global(2) + 0xB4), 3u);              // port 16 x8
    EXPECT_EQ(rd(0, pcie_port_window(8) + 0x1000 + 0x4C), 0x84u);  // width 8, speed 4
    EXPECT_EQ(rd(0, pcie_port_window(0) + 0xB1C), 0x0400007Fu);
    EXPECT_EQ(rd(0, pcie_port_window(0) + 0x3060), 0x10010410u);  // L0, link up, speed 4, x16
    EXPECT_EQ(rd(0, pcie_port_window(1) + 0x3060), 0u);
    // Receivers detected on every lane of a trained link (MAC 0x24C bits 15:0), none elsewhere.
    EXPECT_EQ(rd(0, pcie_port_window(0) + 0x324C), 0xFFFFu);
    EXPECT_EQ(rd(0, pcie_port_window(12) + 0x324C), 0xFu);
    EXPECT_EQ(rd(0, pcie_port_window(1) + 0x324C), 0u);
}

TEST_F(PcieCtrlModel, StrapsAreReadOnlyAndStatusBitsClearByWritingOnes) {
    wr(0, pcie_core_global(0) + 0xB4, 0);
    EXPECT_EQ(rd(0, pcie_core_global(0) + 0xB4), 4u);
    struct Case {
        std::uint64_t off;
        std::uint32_t set;
        std::uint32_t write;
        std::uint32_t after;
    } cases[] = {
        {pcie_port_window(3) + 0x1104, 0x00110000, 0x00010000, 0x00100000},  // AER uncorrectable
        {pcie_port_window(3) + 0x1110, 0x41, 0x1, 0x40},                     // AER correctable
        {pcie_port_window(3) + 0x2050, 0x1234, 0x1234, 0x1200},              // LCRC count byte
        {pcie_port_window(3) + 0x2054, 0x12F0, 0x12FF, 0x1200},              // DCRC count byte only
        {pcie_port_window(3) + 0x3054, 0x6, 0x2, 0x4},                       // MAC interrupt status
        {sim::kPciePcs + 0x101C, 0x3, 0x1, 0x2},
        {sim::kPciePcs + 0x10000 + 0x1000 + 5 * 0x80 + 0x4C, 0x3, 0x3, 0x0},
    };
    for (const Case &c : cases) {
        soc.pcie(0).poke(c.off, c.set);
        wr(0, c.off, c.write);
        EXPECT_EQ(rd(0, c.off), c.after) << std::hex << c.off;
    }
}

TEST_F(PcieCtrlModel, PortSoftResetRestoresTheWindowAndDropsTheLink) {
    std::uint64_t w8 = pcie_port_window(8);
    wr(0, w8 + 0xB1C, 0x11112222);
    wr(0, w8 + 0x3058, 0xFFFF);
    wr(0, pcie_port_window(12) + 0x3058, 0xAAAA);
    wr(0, pcie_core_global(1) + 0x0, 1u << 0);  // port 8: position 0 of core 1
    EXPECT_EQ(rd(0, w8 + 0xB1C), 0x02000068u);
    EXPECT_EQ(rd(0, w8 + 0x3058), 0u);
    EXPECT_EQ(rd(0, w8 + 0x3060), 0u);                         // link down
    EXPECT_EQ(rd(0, pcie_port_window(12) + 0x3058), 0xAAAAu);  // other ports untouched
    EXPECT_EQ(rd(0, pcie_port_window(12) + 0x3060) >> 16 & 1, 1u);

    std::uint64_t lane3 = sim::kPciePcs + 0x1000 + 3 * 0x80 + 0x10;
    wr(0, lane3, 0xC040);
    wr(0, pcie_core_global(0) + 0xBC, 1u << 3);
    EXPECT_EQ(rd(0, lane3), 0u);
    EXPECT_EQ(rd(0, pcie_port_window(1) + 0x3060), 0u);

    // A bit already held acts no more: writing it again with another lane's bit keeps lane 3's
    // set-up done meanwhile (as a de-reset of another port does).
    wr(0, lane3, 0x40);
    wr(0, pcie_core_global(0) + 0xBC, 1u << 3 | 1u << 9);
    EXPECT_EQ(rd(0, lane3), 0x40u);
    wr(0, w8 + 0x3058, 0x5);
    wr(0, pcie_core_global(1) + 0x0, 1u << 0 | 1u << 8);
    EXPECT_EQ(rd(0, w8 + 0x3058), 0x5u);
    EXPECT_EQ(rd(0, pcie_port_window(12) + 0x3058), 0u);  // port 12's bit rose
}

TEST_F(PcieCtrlModel, OneOrderedLogOverAllWindowsWithPhysicalAddresses) {
    soc.pcie(1).clear_log();
    wr(1, 0x70010, 1);
    (void)rd(1, 0x3C0394);
    (void)rd(1, 0xA00000);
    wr(1, 0x800004, 2);
    std::uint64_t b = pcie_chip_base(1);
    EXPECT_EQ(soc.pcie(1).log(), (std::vector<hwbus::Access>{{true, b + 0x70010, 4, 1},
                                                             {false, b + 0x3C0394, 4, 0},
                                                             {false, b + 0xA00000, 4, 0},
                                                             {true, b + 0x800004, 4, 2}}));
}

// The diagnostic faces: tracer ring and its read-out, MAC loopback, idle status, AER insertion and
// the TL clock gates.
TEST_F(PcieCtrlModel, TracerRingWrapsAndReadsOutAfterTwoPolls) {
    sim::PcieController &c = soc.pcie(0);
    std::uint64_t mac = pcie_port_window(4) + 0x3000;
    for (unsigned i = 0; i < 66; ++i) {
        c.trace_ltssm(4, static_cast<std::uint64_t>(i) << 32 | (0x100 + i));
    }
    EXPECT_EQ(rd(0, mac + 0x88), 2u | 1u << 6);  // next write 2, rolled back
    wr(0, mac + 0x2F8, 5);
    EXPECT_EQ(rd(0, mac + 0x2A4), 0u);
    EXPECT_EQ(rd(0, mac + 0x2A4), 0u);
    EXPECT_EQ(rd(0, mac + 0x2A4), 1u);
    EXPECT_EQ(rd(0, mac + 0x84), 0x105u);
    EXPECT_EQ(rd(0, mac + 0x2A0), 5u);
    wr(0, mac + 0x2F8, 1);  // slot 1 holds entry 65 now
    EXPECT_EQ(rd(0, mac + 0x84), 0x141u);
    c.fault_trace_never_ready(4, true);
    wr(0, mac + 0x2F8, 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rd(0, mac + 0x2A4), 0u);
    }
    wr(0, mac + 0x50, 3);  // recapture, capture mode
    EXPECT_EQ(rd(0, mac + 0x88), 0u);
    EXPECT_EQ(rd(0, mac + 0x50), 2u);  // recapture clears itself
}

TEST_F(PcieCtrlModel, IdleAerAndTlClockGates) {
    sim::PcieController &c = soc.pcie(0);
    EXPECT_EQ(rd(0, sim::kPcieApIobRxOdr + 0x5A0) >> 16 & 7, 7u);  // port 12 idle
    c.set_traffic_pending(12, true);
    EXPECT_EQ(rd(0, sim::kPcieApIobRxOdr + 0x5A0), 0x77707777u);
    EXPECT_EQ(rd(0, sim::kPcieApIobTx + 0x220C), 0xFEFFFu);
    c.set_traffic_pending(12, false);
    EXPECT_EQ(rd(0, sim::kPcieApIobTx + 0x220C), 0xFFFFFu);

    std::uint64_t w = pcie_port_window(3);
    wr(0, w + 0x2A4, 1u << 24 | 1u << 4);
    wr(0, w + 0x2A4, 0);
    wr(0, w + 0x2A8, 1u << 6);
    EXPECT_EQ(rd(0, w + 0x1104), 1u << 24 | 1u << 4);
    EXPECT_EQ(rd(0, w + 0x1110), 1u << 6);
    wr(0, w + 0x1104, 1u << 4);
    EXPECT_EQ(rd(0, w + 0x1104), 1u << 24);

    wr(0, sim::kPcieSubctrl + 0x3CC, 0xFF00);
    EXPECT_EQ(c.tl_clock_gate(1), 0xFFFF00FFu);
    EXPECT_EQ(rd(0, sim::kPcieSubctrl + 0x3C8), 0xFFFF00FFu);
    wr(0, sim::kPcieSubctrl + 0x3C8, 0x0F00);
    EXPECT_EQ(c.tl_clock_gate(0), 0xFFFF0FFFu);
    wr(0, sim::kPcieSubctrl + 0x3D4, 0xF0);
    EXPECT_EQ(c.tl_clock_gate(2), 0xFF0Fu);
    EXPECT_EQ(c.tl_clock_gate(0), 0xFFFF0FFFu);
}

}  // namespace

namespace {

// Each condition of a trained link, taken away and given back: the link drops at once and trains
// again 1 ms after the condition returns, the tracer recording its way to L0.
TEST_F(PcieCtrlModel, LinkTrainsWhenEverythingHoldsAndDropsWhenOneGoes) {
    sim::PcieController &c = soc.pcie(0);
    const std::uint64_t info = pcie_port_window(8) + 0x3060;  // port 8: x8 at core 1's position 0
    const std::uint64_t waddr = pcie_port_window(8) + 0x3088;
    const std::uint64_t cg1 = pcie_core_global(1);
    const std::uint64_t valid = sim::kPcieGlobal + 0x48;
    struct Cond {
        const char *name;
        std::function<void()> take;
        std::function<void()> give;
    };
    const Cond conds[] = {
        {"enable", [&] { wr(0, cg1 + 0x4, rd(0, cg1 + 0x4) & ~1u); },
         [&] { wr(0, cg1 + 0x4, rd(0, cg1 + 0x4) | 1u); }},
        {"valid", [&] { wr(0, valid, rd(0, valid) & ~(1u << 8)); },
         [&] { wr(0, valid, rd(0, valid) | 1u << 8); }},
        {"soft reset", [&] { wr(0, cg1, 1u); }, [&] { wr(0, cg1, 0); }},
        {"pcs lane", [&] { wr(0, cg1 + 0xBC, 0x80); }, [&] { wr(0, cg1 + 0xBC, 0); }},
        {"tl clock", [&] { wr(0, sim::kPcieSubctrl + 0x3CC, 1u << 23); },
         [&] { wr(0, sim::kPcieSubctrl + 0x3C8, 1u << 23); }},
        {"endpoint", [&] { c.attach_endpoint(8, false); }, [&] { c.attach_endpoint(8, true); }},
        {"lanes", [&] { c.set_lanes_powered([](unsigned p) { return p != 8; }); },
         [&] { c.set_lanes_powered(nullptr); }},
    };
    vclock::Clock &clock = vclock::Clock::instance();
    ASSERT_EQ(rd(0, info), 0x10010408u);
    for (const Cond &k : conds) {
        k.take();
        EXPECT_EQ(rd(0, info) >> 16 & 1, 0u) << k.name;
        EXPECT_EQ(rd(0, pcie_port_window(8) + 0x324C), 0u) << k.name;
        clock.sleep_for(5 * vclock::kMs);
        EXPECT_FALSE(c.link_up(8)) << k.name;
        std::uint32_t before = rd(0, waddr) & 0x3F;
        k.give();
        clock.sleep_for(900 * vclock::kUs);
        EXPECT_FALSE(c.link_up(8)) << k.name;
        clock.sleep_for(100 * vclock::kUs);
        EXPECT_EQ(rd(0, info), 0x10010408u) << k.name;  // L0, up, speed 4, x8
        EXPECT_EQ(rd(0, pcie_port_window(8) + 0x324C), 0xFFu) << k.name;
        if (std::string(k.name) != "soft reset") {  // the reset zeroed the address register, not the ring
            EXPECT_EQ(((rd(0, waddr) & 0x3F) - before) & 0x3F, 11u) << k.name;
        }
        // The last entry traced is L0.
        wr(0, pcie_port_window(8) + 0x32F8, ((rd(0, waddr) & 0x3F) - 1) & 0x3F);
        for (int i = 0; i < 3; ++i) {
            (void)rd(0, pcie_port_window(8) + 0x32A4);
        }
        EXPECT_EQ(rd(0, pcie_port_window(8) + 0x3084) & 0x3F, 0x10u) << k.name;
        EXPECT_TRUE(c.link_up(12)) << k.name;  // the neighbours never moved
    }
}

}  // namespace
