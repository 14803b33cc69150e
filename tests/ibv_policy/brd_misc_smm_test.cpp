// The watchdog SMI driver on a four-processor board: pad set-up at entry, one flush per processor
// per boot, the cold reset of a faulty node.
#include <ibv_test/machine.h>

#include <string>
#include <vector>

namespace {

using ibv_test::MachineTest;
using x86_board::kWatchdogPad;

// Each test sets up the CPLD or GPIO state, calls Boot to load the one SMM image, and then reads
// the pad registers, the flush list, the resets and the debug text. The set-up has to come before
// Boot because the driver configures the pad and registers its handler at entry. Only after that
// can assert_watchdog reach the handler. CPLD register 0x6A decides the outcome of the interrupt:
// with 0 the caches are flushed and nothing else happens, with 1 a cold reset follows the flush.
class BrdMiscSmmTest : public MachineTest {
  protected:
    void Boot() {
        platform.images().add(BRD_MISC_SMM_IMAGE, uefi_host::ImageType::SmmDriver);
        platform.boot();
        // EntryStatus reads results()[0], so exactly one result must exist. A failed ASSERT leaves
        // only Boot, and the calling test still runs on.
        ASSERT_EQ(platform.images().results().size(), 1u);
    }
    EFI_STATUS EntryStatus() { return platform.images().results()[0].status; }

    // Keeps whole lines in log order, so a caller can compare the processor numbers and their
    // sequence as well as the count.
    std::vector<std::string> FlushLines() {
        std::vector<std::string> out;
        for (const auto &text : platform.debug().texts()) {
            if (text.find("Executing FlushCache") != std::string::npos) {
                out.push_back(text);
            }
        }
        return out;
    }
};

TEST_F(BrdMiscSmmTest, EntryRoutesTheWatchdogPadToSmiAndRegistersItsGpi) {
    Boot();
    EXPECT_EQ(EntryStatus(), EFI_SUCCESS);
    // GPIO mode, input, routed to SMI and IOxAPIC.
    EXPECT_EQ(board.gpio().dw0(kWatchdogPad), 0x00000100u | (1u << 18) | (1u << 20) | 0x2u);
    EXPECT_EQ(board.smi_control().value(), 1u);
    auto texts = platform.debug().texts();
    std::vector<std::string> expected = {
        " [BrdMiscSmmEntry]:SmmLocateProtocol:Success\n",
        "[WatchDogGpioInit] GpioSetPadConfig\n",
        "[WatchDogGpioInit] GpioClearGpiSmiSts WATCHDOG_GPIO_N = Success\n",
        " [BrdMiscSmmEntry] GpiNum = 133 Status = Success.\n",
    };
    // The full list is compared, so an extra, missing or reordered message fails the test.
    EXPECT_EQ(texts, expected);
}

TEST_F(BrdMiscSmmTest, WatchdogFlushesEveryProcessorOnceAndASecondAssertionRunsNothing) {
    board.cpld().set(0x6A, 0);
    Boot();
    platform.debug().clear();
    board.assert_watchdog();
    // These indices start at 0 while the log numbers start at 1: processor 0 appears below as
    // BspNumber:0x1.
    EXPECT_EQ(platform.smm().cache_flushes(), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(FlushLines(), (std::vector<std::string>{
                                "[FlushCache.cpp] Executing FlushCache BspNumber:0x1\n",
                                "[FlushCache.cpp] Executing FlushCache ApNumber:0x2\n",
                                "[FlushCache.cpp] Executing FlushCache ApNumber:0x3\n",
                                "[FlushCache.cpp] Executing FlushCache ApNumber:0x4\n",
                            }));
    EXPECT_TRUE(platform.resets().requests().empty());
    EXPECT_EQ(board.gpio().gpi_smi_status(4), 0u);

    board.assert_watchdog();
    // Neither record is cleared between the two assertions, so a second round of flushes would
    // make both counts 8.
    EXPECT_EQ(platform.smm().cache_flushes().size(), 4u);
    EXPECT_EQ(FlushLines().size(), 4u);
}

TEST_F(BrdMiscSmmTest, FaultNodeGetsOneColdResetAfterTheFlush) {
    board.cpld().set(0x6A, 1);
    Boot();
    board.assert_watchdog();
    board.assert_watchdog();
    EXPECT_EQ(platform.smm().cache_flushes().size(), 4u);
    EXPECT_TRUE(Logged("Find a fault node, BIOS triggers a ResetSystem !!!\n"));
    using Kind = x86_board::ResetControl::Kind;
    // The one reset is checked at both ends, as it reached the board and as it was requested from
    // the platform.
    EXPECT_EQ(board.reset_control().resets(), std::vector<Kind>{Kind::Cold});
    EXPECT_EQ(platform.resets().requests(), std::vector<EFI_RESET_TYPE>{EfiResetCold});
}

TEST_F(BrdMiscSmmTest, UnreadablePadLeavesTheWatchdogUnhandled) {
    // The fault must be in place before Boot, since the pad is configured during entry.
    board.gpio().fail_pad(kWatchdogPad);
    Boot();
    EXPECT_EQ(EntryStatus(), EFI_NOT_STARTED);
    EXPECT_TRUE(Logged("GpiDispatch->Register Status:Invalid Parameter\n"));
    EXPECT_EQ(board.smi_control().value(), 0u);
    board.assert_watchdog();
    EXPECT_TRUE(platform.smm().cache_flushes().empty());
}

}  // namespace
