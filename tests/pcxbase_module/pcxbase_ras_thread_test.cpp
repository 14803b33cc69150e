// The RAS unmask thread on the virtual clock: the third-pass rule for the chip's two non-fatal
// enables and each port's NFE group, and its read-modify-write of AP MG 0x10 against controller
// resets clearing port bits of the same register at the same moment.
#include "pcie_ctrl_reset.h"
#include "pcxbase_ras_fixture.h"

namespace {

using namespace pcxbase_ras;

class PcxbaseRasThread : public PcxbaseRasFixture {
  protected:
    PcxbaseRasThread() : PcxbaseRasFixture(1) {}
    sim::PcieController &ctrl() { return soc.pcie(0); }
};

TEST_F(PcxbaseRasThread, AGroupMaskedForThreePassesIsUnmaskedInTheThird) {
    ctrl().poke(kNfeMask1, 0x5 | 0x38);  // position 4 (port 4) and position 5, not watched
    ctrl().poke(kNfeMask0, 0x7u << 12);  // position 2 (port 2)
    ASSERT_EQ(pcie_ras_check_port_info_init(4, 1), 0);
    ASSERT_EQ(pcie_ras_check_port_info_init(2, 1), 0);
    ASSERT_EQ(pcie_ras_int_unmask_thread_init(), 0);  // passes at 0, 1000, 2000 ... ms
    sleep_until_ms(1500);
    EXPECT_EQ(ctrl().peek(kNfeMask1), 0x3Du);
    ctrl().poke(kNfeMask0, 0);  // port 2's group clears before the third pass
    sleep_until_ms(2500);
    EXPECT_EQ(ctrl().peek(kNfeMask1), 0x38u);
    EXPECT_TRUE(logged("[INFO]: port_nfe_check: ")) << hk::log_text();
    EXPECT_TRUE(logged(": port:4 ,nfe_mask_1 umask val:0x38\n"));
    ctrl().poke(kNfeMask0, 0x7u << 12 | 0x3);  // masked again: its count starts over
    sleep_until_ms(4500);
    EXPECT_EQ(ctrl().peek(kNfeMask0), 0x7003u);
    EXPECT_FALSE(logged("nfe_mask_0"));
    sleep_until_ms(5500);
    EXPECT_EQ(ctrl().peek(kNfeMask0), 0x3u);
    EXPECT_TRUE(logged(": port:2 ,nfe_mask_0 umask val:0x3\n"));
}

TEST_F(PcxbaseRasThread, EnablesRestoredWhileResetsClearPortBitsKeepBoth) {
    ctrl().poke(kApNfe, 0xFFFFF);  // bits 21:20 clear
    ASSERT_EQ(pcie_ras_check_chip_info_init(0, 1), 0);
    ASSERT_EQ(pcie_ras_int_unmask_thread_init(), 0);
    sleep_until_ms(1500);
    EXPECT_EQ(ctrl().peek(kApNfe), 0xFFFFFu);
    // Twenty port maskings at the moment of the third pass, from another thread.
    vclock::Thread resets([this] {
        sleep_until_ms(2000);
        for (u32 p = 0; p < 20; ++p) {
            (void)pcie_port_int_mask(p);
        }
    });
    resets.join();
    sleep_until_ms(2500);
    EXPECT_EQ(ctrl().peek(kApNfe), 0x300000u);
    // Set again by the thread, they stay: the count restarts.
    sleep_until_ms(6500);
    EXPECT_EQ(ctrl().peek(kApNfe), 0x300000u);
}

TEST_F(PcxbaseRasThread, StopWaitsForThePassAndForgetsTheThread) {
    ASSERT_EQ(pcie_ras_check_chip_info_init(0, 1), 0);
    ASSERT_EQ(pcie_ras_int_unmask_thread_init(), 0);
    sleep_until_ms(1500);
    EXPECT_EQ(pcie_ras_int_unmask_stop_init(), 0);
    ctrl().clear_log();
    sleep_until_ms(5000);
    EXPECT_TRUE(log(0).empty());                    // no pass after the stop
    EXPECT_EQ(pcie_ras_int_unmask_stop_init(), 0);  // nothing left to stop
}

}  // namespace
