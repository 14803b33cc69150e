// RetrainQ50 booted as an image against the root-port model: gates, retrain cycles, virtual time.
#include <ibv_test/machine.h>

#include <vclock/clock.h>

#include <optional>

namespace {

using x86_board::RootPort;

// Runs the retrain image in PEI against a model of the root port and compares its register writes,
// debug lines and virtual time with what a given number of cycles should produce. The fixture
// starts with a slot and board type that pass both gates, and each test changes one condition
// before calling Boot(). Boot() empties the port log after power-on and stores the elapsed time,
// so Writes(), RetrainLines() and elapsed are read only afterwards. Link failures are scripted on
// the port, which lets a test choose the attempt that succeeds.
struct Write {
    std::uint64_t offset;
    std::uint64_t value;
    bool operator==(const Write &) const = default;
};

// One power cycle and retrain as the root port sees it.
const std::vector<Write> kCycle = {
    {RootPort::kSlotControl, 0x0400}, {RootPort::kSlotControl, 0x0000}, {RootPort::kLinkControl, 0x0020}};

class RetrainTest : public ibv_test::MachineTest {
  protected:
    RetrainTest() {
        // Slot 0 queries index 0 and slot 5 queries index 1; both indexes answer 0x11, the type
        // that lets the module go on.
        board.cpld().set(x86_board::Cpld::kSlotId, 0);
        bmc().set_board_type(0, 0x11);
        bmc().set_board_type(1, 0x11);
    }

    // Runs PEI with the module; returns its status and the virtual time PEI took.
    EFI_STATUS Boot() {
        platform.images().add(RETRAIN_Q50_IMAGE, uefi_host::ImageType::Peim);
        platform.power_on();
        // Cleared after power_on so that only accesses made during PEI are counted.
        board.root_port().clear_log();
        vclock::Nanos start = vclock::Clock::instance().now();
        platform.run_pei();
        elapsed = vclock::Clock::instance().now() - start;
        EXPECT_EQ(platform.images().results().size(), 1u);
        return platform.images().results().empty() ? EFI_NOT_STARTED
                                                   : platform.images().results().back().status;
    }

    std::vector<Write> Writes() {
        std::vector<Write> out;
        for (const auto &a : board.root_port().log()) {
            if (a.is_write) {
                // Each recorded write has to be 16 bits wide, whatever the test compares
                // afterwards.
                EXPECT_EQ(a.width, 2u);
                out.push_back({a.addr, a.value});
            }
        }
        return out;
    }
    std::vector<std::string> RetrainLines() {
        std::vector<std::string> out;
        for (const auto &t : platform.debug().texts()) {
            if (t.rfind("[Retrain Q50] ", 0) == 0) {
                // 14 is the length of the prefix "[Retrain Q50] ", including its trailing space.
                out.push_back(t.substr(14));
            }
        }
        return out;
    }
    static std::vector<Write> Cycles(unsigned n) {
        std::vector<Write> out;
        for (unsigned i = 0; i < n; ++i) {
            out.insert(out.end(), kCycle.begin(), kCycle.end());
        }
        return out;
    }

    vclock::Nanos elapsed = 0;
};

TEST_F(RetrainTest, LinkUpAtPowerOnPassesWithoutTouchingTheSlot) {
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_TRUE(Writes().empty());
    // A link that is already good must cost no delay at all.
    EXPECT_EQ(elapsed, 0);
    EXPECT_EQ(RetrainLines(),
              (std::vector<std::string>{"Get Slot ID from CPLD: 0x0\n", "Get Board Type from BMC: 0x11\n",
                                        "Check Link Status: Pass\n"}));
}

TEST_F(RetrainTest, LinkUpInTheSecondAttemptEndsThere) {
    board.root_port().set_link_up_after(2);
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(Writes(), Cycles(2));
    // Each cycle takes 600 ms of virtual time: two give 1200 ms here, three give 1800 ms in the
    // next test.
    EXPECT_EQ(elapsed, 1200 * vclock::kMs);
    EXPECT_EQ(RetrainLines(),
              (std::vector<std::string>{
                  "Get Slot ID from CPLD: 0x0\n", "Get Board Type from BMC: 0x11\n",
                  "Check Data Link Layer Link Active: Fail\n",
                  "Check Link Status: Fail, Start to Retrain Link...\n", "Retrain Link Count: 0x1\n",
                  "Check Data Link Layer Link Active: Fail\n", "Check Link Status: Fail\n",
                  "Retrain Link Count: 0x2\n", "Check Link Status: Pass\n"}));
    // The slot must end powered, which depends on the 0x0000 written to slot control after 0x0400
    // in each cycle.
    EXPECT_TRUE(board.root_port().powered());
}

TEST_F(RetrainTest, LinkThatNeverComesUpGetsThreeCyclesAndSuccess) {
    board.root_port().set_link_up_after(std::nullopt);
    // Giving up after three cycles isn't an error for the module: it still returns success with
    // the link down.
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(Writes(), Cycles(3));
    EXPECT_EQ(elapsed, 1800 * vclock::kMs);
    auto lines = RetrainLines();
    // The check before the first cycle logs a longer line, ending in "Start to Retrain Link...",
    // so only the three checks after the cycles match.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Check Link Status: Fail\n"), 3);
    EXPECT_EQ(lines.back(), "Check Link Status: Fail\n");
}

TEST_F(RetrainTest, ActiveLinkBelow8GtRetrains) {
    // The first check reads speed 2 and fails; after one cycle the next reads 3, which is 8 GT/s,
    // and passes.
    board.root_port().set_speed_script({2, 3});
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(Writes(), Cycles(1));
    auto lines = RetrainLines();
    // Guards lines[2], the first line after the slot and board type messages.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "Check Current Link Speed: Fail\n");
    EXPECT_EQ(lines.back(), "Check Link Status: Pass\n");
}

TEST_F(RetrainTest, Slot5AsksForIndexOne) {
    board.cpld().set(x86_board::Cpld::kSlotId, 5);
    // Index 0 now gives a type that fails the gate while index 1 keeps 0x11, so asking for the
    // wrong index would end without any cycle.
    bmc().set_board_type(0, 0x12);
    board.root_port().set_link_up_after(1);
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    auto queries = bmc().requests_for(0x30, 0x93, 0x27);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].data,
              (std::vector<std::uint8_t>{0xE1, 0xB4, 0x00, 0x27, 0x58, 0x01, 0x06, 0x00, 0x02}));
    EXPECT_EQ(Writes(), Cycles(1));
}

TEST_F(RetrainTest, OtherBoardTypeLeavesThePortAlone) {
    bmc().set_board_type(0, 0x12);
    // With the link down, a module that got past the gate would have to write to the port. The
    // empty log rules out reads as well.
    board.root_port().set_link_up_after(std::nullopt);
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_TRUE(board.root_port().log().empty());
}

TEST_F(RetrainTest, FailedBoardTypeQueryIsTheStatusAndNoPortAccess) {
    bmc().fail_next(0x30, 0x93, 0x27, 100, EFI_DEVICE_ERROR);
    // The query's error is passed on as the module's status, and the port is left untouched.
    EXPECT_EQ(Boot(), EFI_DEVICE_ERROR);
    EXPECT_TRUE(board.root_port().log().empty());
    EXPECT_TRUE(Logged("[Retrain Q50] IpmiLibGetBoardType: Device Error\n"));
}

class OtherSlotTest : public RetrainTest, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(OtherSlotTest, NoQueryAndNoConfigAccess) {
    board.cpld().set(x86_board::Cpld::kSlotId, GetParam());
    // The dead link makes a missed slot gate visible as port accesses.
    board.root_port().set_link_up_after(std::nullopt);
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_TRUE(bmc().requests_for(0x30, 0x93, 0x27).empty());
    EXPECT_TRUE(board.root_port().log().empty());
}

INSTANTIATE_TEST_SUITE_P(Slots, OtherSlotTest, ::testing::Values(1, 2, 3, 4, 7));

}  // namespace
