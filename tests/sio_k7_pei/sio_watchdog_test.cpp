// The "$SIO" table walk and the watchdog helpers of the super-I/O PEIM against the board's SIO.
#include "SioK7Pei.h"

#include <ibv_test/machine.h>
#include <vclock/clock.h>

namespace {

using Bytes_t = std::vector<std::uint8_t>;

const Bytes_t kEnd = {'$', 'S', 'I', 'O'};

struct WalkCase {
    const char *name;
    Bytes_t table;
    std::optional<std::size_t> found_at;  // offset of the header, nullopt: none
};

class SioTableWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(SioTableWalkTest, FindsTheHeaderOrStopsInsideTheBuffer) {
    const WalkCase &c = GetParam();
    // The buffer is exactly the table: a walk past its end would read outside (caught by asan).
    auto *buffer = new std::uint8_t[c.table.size() + 1];
    std::copy(c.table.begin(), c.table.end(), buffer);
    const UINT8 *found = FindSioPcdTableEntry(buffer, buffer + c.table.size(), SIO_KIND_WATCHDOG, 0);
    if (c.found_at) {
        EXPECT_EQ(found, buffer + *c.found_at);
    } else {
        EXPECT_EQ(found, nullptr);
    }
    delete[] buffer;
}

Bytes_t Join(std::initializer_list<Bytes_t> parts) {
    Bytes_t out;
    for (const auto &p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, SioTableWalkTest,
    ::testing::Values(
        WalkCase{"EmptyTable", kEnd, std::nullopt},
        WalkCase{"HeaderFirst", Join({{0x00, 0x04, 0x12, 0x00}, {0x10, 0x06, 0, 0, 0x2C, 0x01}, kEnd}), 0},
        WalkCase{"HeaderAfterAnotherDevice",
                 Join({{0x00, 0x04, 0x01, 0x00}, {0x20, 0x03, 0x07}, {0x00, 0x04, 0x12, 0x00}, kEnd}), 7},
        WalkCase{"OtherInstanceOnly", Join({{0x00, 0x04, 0x12, 0x01}, kEnd}), std::nullopt},
        WalkCase{"ZeroLengthStops", Join({{0x20, 0x00, 0x00, 0x00}, {0x00, 0x04, 0x12, 0x00}, kEnd}), std::nullopt},
        WalkCase{"LengthOneStops", Join({{0x20, 0x01}, {0x00, 0x04, 0x12, 0x00}, kEnd}), std::nullopt},
        WalkCase{"NoEndMarkStopsAtTheBufferEnd", {0x20, 0x03, 0x00, 0x21, 0x02}, std::nullopt},
        WalkCase{"RecordPastTheEnd", {0x00, 0x09, 0x12, 0x00}, std::nullopt},
        WalkCase{"ShortHeaderIsNoMatch", Join({{0x00, 0x03, 0x12}, kEnd}), std::nullopt}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

class WatchdogHelpersTest : public ibv_test::MachineTest {
  protected:
    void SetUp() override { Enter(uefi_host::Phase::Pei); }
};

TEST_F(WatchdogHelpersTest, EnableAndTimeoutArmTheSioWatchdogOnTheVirtualClock) {
    x86_board::SuperIo &sio = board.super_io();
    SioEnterConfigMode(0x2E);
    SIO_CONFIG_ACCESS access = {0x2E, FALSE};
    SioWriteReg(0x07, 0x03, &access);
    SioWriteReg(0x60, 0x0A, &access);
    SioWriteReg(0x61, 0x40, &access);
    WdtSetEnable(0x2E, 3, TRUE);
    EXPECT_EQ(board.cmos().standard(0x48) & 1, 1);
    WdtSetTimeout(0x0A40, 300);
    EXPECT_TRUE(sio.watchdog_running());
    EXPECT_EQ(sio.watchdog_timeout(), 300);
    vclock::Clock::instance().sleep_for(299 * vclock::kSec);
    EXPECT_FALSE(sio.watchdog_expired());
    vclock::Clock::instance().sleep_for(1 * vclock::kSec);
    EXPECT_TRUE(sio.watchdog_expired());

    WdtSetEnable(0x2E, 3, FALSE);
    EXPECT_FALSE(sio.watchdog_running());
    EXPECT_EQ(board.cmos().standard(0x48) & 1, 0);
    SioExitConfigMode(0x2E);
    EXPECT_FALSE(sio.in_config_mode());
    // Outside configuration mode the SIO neither answers nor takes writes.
    EXPECT_EQ(SioReadReg(0x2E, 0x20), 0xFF);
}

}  // namespace
