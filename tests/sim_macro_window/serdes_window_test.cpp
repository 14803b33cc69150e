// The bus face both SerDes macro models share, as the SoC maps them: what it accepts, and that
// any other access on a SerDes window is a bus error the model never sees.
#include <gtest/gtest.h>

#include <vector>

#include "sim/arm_soc.h"
#include "sim/serdes16_bank.h"
#include "sim/serdes30_bank.h"

namespace {

constexpr std::uint32_t kRamWord = 0x18100;  // a word of MCU RAM, plain storage in both classes

// Both macros out of global reset, so their registers take writes.
class SerdesWindowTest : public ::testing::Test {
  protected:
    SerdesWindowTest() {
        bank30.macro(0, 1).set_grstb_pin(true);
        bank16.macro(0, 5).set_grstb_pin(true);
    }

    sim::ArmSoc soc{sim::ChipVersion::Cs};
    sim::Serdes30Bank bank30{soc};
    sim::Serdes16Bank bank16{soc};

    struct Model {
        const char *what;
        unsigned macro;
        sim::SerdesWindow &window;
    };
    std::vector<Model> Models() {
        return {{"30G macro 1", 1, bank30.macro(0, 1)}, {"16G macro 5", 5, bank16.macro(0, 5)}};
    }
    std::uint64_t Base(unsigned macro) { return sim::serdes_base(soc.version(), 0, macro); }
};

TEST_F(SerdesWindowTest, ARegisterIsOneAlignedWordAtTwiceItsAddress) {
    for (const Model &m : Models()) {
        SCOPED_TRACE(m.what);
        m.window.clear_log();
        soc.bus().write(Base(m.macro) + 2 * kRamWord, 4, 0x1234BEEF);  // the upper half is dropped
        EXPECT_EQ(soc.bus().read(Base(m.macro) + 2 * kRamWord, 4), 0x0000BEEFu);
        EXPECT_EQ(soc.bus().read(Base(m.macro) + 2 * kRamWord + 4, 4), 0u);  // the next register
        EXPECT_EQ(m.window.log(), (std::vector<hwbus::Access>{{true, kRamWord, 2, 0xBEEF},
                                                              {false, kRamWord, 2, 0xBEEF},
                                                              {false, kRamWord + 2, 2, 0}}));
        EXPECT_TRUE(soc.bus().errors().empty());
    }
}

TEST_F(SerdesWindowTest, MisalignedOrOtherWidthOrPastTheWindowIsABusError) {
    struct Case {
        const char *what;
        bool is_write;
        std::uint64_t offset;
        unsigned width;
        std::uint64_t value;  // written, or what the refused read answers
    };
    const Case cases[] = {
        {"read of the register's upper half", false, 2 * kRamWord + 2, 4, 0xFFFFFFFF},
        {"write of the register's upper half", true, 2 * kRamWord + 2, 4, 0x5555},
        {"16-bit read", false, 2 * kRamWord, 2, 0xFFFF},
        {"16-bit write", true, 2 * kRamWord, 2, 0x5555},
        {"byte read", false, 2 * kRamWord + 1, 1, 0xFF},
        {"64-bit write over two registers", true, 2 * kRamWord, 8, 0x5555'00005555},
        {"64-bit read across the window's end", false, sim::kSerdesWindow - 4, 8, ~0ull},
    };
    for (const Model &m : Models()) {
        soc.bus().write(Base(m.macro) + 2 * kRamWord, 4, 0xBEEF);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(m.what) + ": " + c.what);
            m.window.clear_log();
            soc.bus().clear_errors();
            const std::uint64_t at = Base(m.macro) + c.offset;
            if (c.is_write) {
                soc.bus().write(at, c.width, c.value);
            } else {
                EXPECT_EQ(soc.bus().read(at, c.width), c.value);
            }
            EXPECT_EQ(soc.bus().errors(), (std::vector<hwbus::Access>{{c.is_write, at, c.width, c.value}}));
            EXPECT_TRUE(m.window.log().empty());
            EXPECT_EQ(soc.bus().read(Base(m.macro) + 2 * kRamWord, 4), 0xBEEFu);  // the write never landed
        }
    }
}

// A window mapped wider than the SerDes window (a bridge forwarding a larger range) still refuses
// what lies past the last register.
TEST_F(SerdesWindowTest, AccessPastTheLastRegisterIsRefusedWhateverTheMapping) {
    for (const Model &m : Models()) {
        SCOPED_TRACE(m.what);
        EXPECT_TRUE(m.window.accepts(sim::kSerdesWindow - 4, 4));
        EXPECT_FALSE(m.window.accepts(sim::kSerdesWindow, 4));
        hwbus::Bus wide("wide");
        wide.map(0x100000, 2 * sim::kSerdesWindow, &m.window, m.what);
        m.window.clear_log();
        EXPECT_EQ(wide.read(0x100000 + sim::kSerdesWindow, 4), 0xFFFFFFFFu);
        wide.write(0x100000 + sim::kSerdesWindow + 2 * kRamWord, 4, 0x5555);
        EXPECT_EQ(wide.errors(), (std::vector<hwbus::Access>{
                                     {false, 0x100000 + sim::kSerdesWindow, 4, 0xFFFFFFFF},
                                     {true, 0x100000 + sim::kSerdesWindow + 2 * kRamWord, 4, 0x5555}}));
        EXPECT_TRUE(m.window.log().empty());
    }
}

}  // namespace
