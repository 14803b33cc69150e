// The per-macro busy words: taken macro word first, released eye word first, contended by two
// threads on virtual time.
#include <atomic>
#include <thread>

#include <vclock/clock.h>

#include "serlane_fixture.h"
#include "tavsd_save.h"

namespace serlane_test {
namespace {

using BusyWords = SerlaneCore;

TEST_F(BusyWords, TakeHoldsBothWordsAndGiveFreesThem) {
    const CHIP_SERDES_INFO_ALL_S ctx = Ctx(6);
    CHIP_MACRO_USE_S &use = g_chip0_macro_use[0][6];
    void *handle = nullptr;
    void *eye = nullptr;
    tavsd_eye_mutex_take(&ctx, &handle, &eye);
    // The handles are the addresses of the macro's own words, not copies, so the checks below read
    // the very words that were taken.
    EXPECT_EQ(handle, &use.hw_macro_sema);
    EXPECT_EQ(eye, &use.hw_eye_sema);
    EXPECT_EQ(atomic_read(&use.hw_macro_sema), 1);
    EXPECT_EQ(atomic_read(&use.hw_eye_sema), 1);
    EXPECT_EQ(atomic_read(&g_chip0_macro_use[0][7].hw_macro_sema), 0);
    tavsd_eye_mutex_give(&ctx, handle, eye);
    EXPECT_EQ(atomic_read(&use.hw_macro_sema), 0);
    EXPECT_EQ(atomic_read(&use.hw_eye_sema), 0);
}

TEST_F(BusyWords, ALookupThatFailsTakesNothing) {
    // The third argument is the chip; chip 4 makes the lookup fail, and both handles must keep the
    // null they started with.
    const CHIP_SERDES_INFO_ALL_S ctx = Ctx(3, 0, 4);
    void *handle = nullptr;
    void *eye = nullptr;
    tavsd_eye_mutex_take(&ctx, &handle, &eye);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(eye, nullptr);
    // Giving back after a failed lookup only has to return, even with one handle set and the other
    // null.
    tavsd_eye_mutex_give(&ctx, &g_chip0_macro_use[0][3].hw_macro_sema, nullptr);
    // Chip 1 is not initialised: its records have no words to take.
    const CHIP_SERDES_INFO_ALL_S chip1 = Ctx(3, 0, 1);
    tavsd_eye_mutex_take(&chip1, &handle, &eye);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(BusyWords, ASecondTakerSleepsInTwoMillisecondStepsUntilTheFirstGives) {
    const CHIP_SERDES_INFO_ALL_S ctx = Ctx(2);
    vclock::Clock &clock = vclock::Clock::instance();
    std::atomic<bool> first_holds{false};
    std::atomic<bool> second_tries{false};
    vclock::Nanos first_gives = 0;
    vclock::Nanos second_takes = 0;
    // The handshakes happen before either thread first sleeps, so the order does not depend on
    // when each thread joins virtual time.
    std::thread first([&] {
        void *handle = nullptr;
        void *eye = nullptr;
        tavsd_eye_mutex_take(&ctx, &handle, &eye);
        first_holds = true;
        // Waiting by yield keeps virtual time out of the handshake. The first thread starts its
        // sleep only once the second is about to try, so the two really contend.
        while (!second_tries) {
            std::this_thread::yield();
        }
        // With 2 ms retries counted from about the same moment, attempts fall near 8 ms and 10 ms.
        // Releasing at 9 ms lands between them, so the second thread should get the words about 1
        // ms later.
        osal_msleep(9);
        // The time is read before the words are released. Read afterwards, it could be later than
        // the moment the second thread took them, and the order check would fail for no reason.
        first_gives = clock.now();
        tavsd_eye_mutex_give(&ctx, handle, eye);
    });
    std::thread second([&] {
        while (!first_holds) {
            std::this_thread::yield();
        }
        void *handle = nullptr;
        void *eye = nullptr;
        second_tries = true;
        tavsd_eye_mutex_take(&ctx, &handle, &eye);
        second_takes = clock.now();
        tavsd_eye_mutex_give(&ctx, handle, eye);
    });
    {
        vclock::OutsideWait w;
        // The two times are plain variables, so they may be read only after both threads have been
        // joined.
        first.join();
        second.join();
    }
    EXPECT_GE(second_takes, first_gives);
    // One 2 ms step plus 0.4 ms of slack.
    EXPECT_LE(second_takes - first_gives, 2400 * vclock::kUs);  // within one retry step
    EXPECT_EQ(atomic_read(&g_chip0_macro_use[0][2].hw_macro_sema), 0);
    EXPECT_EQ(atomic_read(&g_chip0_macro_use[0][2].hw_eye_sema), 0);
}

TEST_F(BusyWords, DifferentMacrosDoNotWaitForEachOther) {
    const CHIP_SERDES_INFO_ALL_S a = Ctx(0);
    const CHIP_SERDES_INFO_ALL_S b = Ctx(1);
    void *ha = nullptr;
    void *ea = nullptr;
    void *hb = nullptr;
    void *eb = nullptr;
    vclock::Nanos t0 = vclock::Clock::instance().now();
    tavsd_eye_mutex_take(&a, &ha, &ea);
    tavsd_eye_mutex_take(&b, &hb, &eb);
    // Unchanged virtual time shows that neither take slept. If the two macros shared a word, the
    // second take would wait on its own thread, which releases nothing until later.
    EXPECT_EQ(vclock::Clock::instance().now(), t0);
    tavsd_eye_mutex_give(&b, hb, eb);
    tavsd_eye_mutex_give(&a, ha, ea);
}

}  // namespace
}  // namespace serlane_test
