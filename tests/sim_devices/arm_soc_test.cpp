/*
 * Drives the simulated SoC through bus addresses computed from chip version, chip number and
 * macro, then peeks at the block objects to see which of them took the write. The parameterised
 * suite covers both chip versions with one, two and four chips. The plain tests cover clearing the
 * access logs and the chip counts that the constructor refuses.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>
#include <vector>

#include "sim/arm_soc.h"

namespace {

using sim::ChipVersion;

// The version picks the address layout and the number says how many chips the board carries.
class ArmSocChips : public ::testing::TestWithParam<std::tuple<ChipVersion, unsigned>> {};

// Every chip the board carries answers at its windows (SerDes, configuration and miscellaneous
// blocks); an absent chip's windows belong to nobody and read all ones.
TEST_P(ArmSocChips, PresentChipsAnswerAndAbsentChipsReadAllOnes) {
    auto [v, chips] = GetParam();
    sim::ArmSoc soc(v, chips);
    ASSERT_EQ(soc.chips(), chips);
    hwbus::Bus &bus = soc.bus();
    // The loop runs to kChips rather than to chips, so the windows of absent chips are tried as
    // well.
    for (unsigned c = 0; c < sim::kChips; ++c) {
        const std::uint64_t windows[] = {sim::serdes_base(v, c, 0), sim::serdes_base(v, c, 10),
                                         sim::cfg_base(v, c, 4), sim::misc_base(v, c)};
        for (std::uint64_t w : windows) {
            // The chip number sits in the low bits (chip 2 writes 0xC0DE0002), so the peeks below
            // show that the value landed in that chip's own block.
            bus.write(w + 0x40, 4, 0xC0DE0000 | c);
            if (c < chips) {
                EXPECT_EQ(bus.read(w + 0x40, 4), 0xC0DE0000u | c) << "chip " << c << std::hex << " at " << w;
            } else {
                EXPECT_EQ(bus.read(w + 0x40, 4), 0xFFFFFFFFu) << "chip " << c << std::hex << " at " << w;
                // The all-ones answer follows the access width: 32 ones for four bytes, 64 for
                // eight.
                EXPECT_EQ(bus.read(w + 0x40, 8), ~0ULL) << "chip " << c << std::hex << " at " << w;
            }
        }
        if (c < chips) {
            EXPECT_EQ(soc.serdes(c, 10).peek(0x40), 0xC0DE0000u | c);
            EXPECT_EQ(soc.cfg(c, 4).peek(0x40), 0xC0DE0000u | c);
            EXPECT_EQ(soc.misc(c).peek(0x40), 0xC0DE0000u | c);
            EXPECT_EQ(soc.misc(c).peek(0x2100), 0u);  // SAS lanes on macro 5 out of reset
        } else {
            EXPECT_THROW(soc.serdes(c, 0), std::out_of_range);
            EXPECT_THROW(soc.misc(c), std::out_of_range);
        }
    }
    // The chip identification is the board's, whatever the socket count.
    EXPECT_EQ(bus.read(sim::kIdBlock0 + 0x8, 1), v == ChipVersion::Es ? 0x20u : 0x30u);
    // Accesses to the absent chips' windows leave no bus error; reading all ones is their normal
    // answer.
    EXPECT_TRUE(bus.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(SocketCounts, ArmSocChips,
                         ::testing::Combine(::testing::Values(ChipVersion::Es, ChipVersion::Cs),
                                            ::testing::Values(1u, 2u, 4u)));

// After clear_logs no block of any chip has an access left in its log; the registers keep what was
// written.
TEST(ArmSoc, ClearLogsEmptiesEveryBlocksLogAndKeepsTheRegisters) {
    const ChipVersion v = ChipVersion::Cs;
    sim::ArmSoc soc(v, 2);
    hwbus::Bus &bus = soc.bus();
    // Bit 45 puts the address on chip 1. The PCIe block's offsets count from kPcieCtrlBase, so its
    // peek below needs kPcieSubctrl + 0x40.
    const std::uint64_t pcie = (1ULL << 45) + sim::kPcieCtrlBase + sim::kPcieSubctrl;
    const std::uint64_t windows[] = {sim::serdes_base(v, 1, 10),
                                     sim::cfg_base(v, 1, 0),
                                     sim::misc_base(v, 1),
                                     pcie,
                                     sim::kIdBlock0,
                                     sim::kIdBlock1};
    // Each kind of block takes a write first; otherwise its log would be empty even if clear_logs
    // did nothing.
    for (std::uint64_t w : windows) {
        bus.write(w + 0x40, 4, 0x5A5A);
    }
    soc.clear_logs();
    const std::vector<hwbus::Access> none;
    for (unsigned c = 0; c < 2; ++c) {
        for (unsigned m = 0; m < sim::kMacros; ++m) {
            EXPECT_EQ(soc.serdes(c, m).log(), none) << "chip " << c << " macro " << m;
            EXPECT_EQ(soc.cfg(c, m).log(), none) << "chip " << c << " macro " << m;
        }
        EXPECT_EQ(soc.misc(c).log(), none) << "chip " << c;
        EXPECT_EQ(soc.pcie(c).log(), none) << "chip " << c;
    }
    EXPECT_EQ(soc.id_block0().log(), none);
    EXPECT_EQ(soc.id_block1().log(), none);
    EXPECT_EQ(soc.serdes(1, 10).peek(0x40), 0x5A5Au);
    EXPECT_EQ(soc.cfg(1, 0).peek(0x40), 0x5A5Au);
    EXPECT_EQ(soc.misc(1).peek(0x40), 0x5A5Au);
    EXPECT_EQ(soc.pcie(1).peek(sim::kPcieSubctrl + 0x40), 0x5A5Au);
    EXPECT_EQ(soc.id_block1().peek(0x40), 0x5A5Au);
}

// Tries the counts just outside the range at both ends; the constructor itself throws.
TEST(ArmSoc, CarriesOneToFourChips) {
    EXPECT_THROW(sim::ArmSoc(ChipVersion::Cs, 0), std::invalid_argument);
    EXPECT_THROW(sim::ArmSoc(ChipVersion::Cs, sim::kChips + 1), std::invalid_argument);
}

}  // namespace
