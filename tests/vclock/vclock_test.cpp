#include "vclock/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using vclock::Clock;
using vclock::kMs;
using vclock::kUs;

namespace {

// Every case starts its clock at zero, whether CTest runs it alone or the binary runs them all.
class FreshClockPerCase : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { Clock::instance().reset(); }
};

const bool g_fresh_clock = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshClockPerCase);
    return true;
}();

}  // namespace

TEST(VirtualClock, SleepAdvancesExactlyAndRunsActionsInOrder) {
    Clock &c = Clock::instance();
    std::vector<std::string> seen;
    c.at(5 * kMs, [&] { seen.push_back("a@" + std::to_string(c.now())); });
    c.at(2 * kMs, [&] { seen.push_back("b@" + std::to_string(c.now())); });
    c.sleep_for(10 * kMs);
    EXPECT_EQ(c.now(), 10 * kMs);
    EXPECT_EQ(seen, (std::vector<std::string>{"b@2000000", "a@5000000"}));
}

TEST(VirtualClock, ThreadsInterleaveByVirtualTime) {
    Clock &c = Clock::instance();
    std::mutex m;
    std::vector<std::string> order;
    auto note = [&](const char *who) {
        std::lock_guard<std::mutex> g(m);
        order.push_back(std::string(who) + "@" + std::to_string(c.now() / kUs));
    };
    {
        vclock::Thread a([&] {
            for (int i = 0; i < 3; ++i) {
                c.sleep_for(300 * kUs);
                note("a");
            }
        });
        vclock::Thread b([&] {
            c.sleep_for(500 * kUs);
            note("b");
        });
        a.join();
        b.join();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"a@300", "b@500", "a@600", "a@900"}));
}

TEST(VirtualClock, WaitReturnsWhenAnotherThreadMakesTheConditionTrue) {
    Clock &c = Clock::instance();
    int tokens = 0;
    vclock::Thread producer([&] {
        c.sleep_for(7 * kMs);
        {
            std::lock_guard<std::mutex> g(c.lock());
            ++tokens;
        }
        c.notify();
    });
    c.wait([&] {
        if (tokens == 0) {
            return false;
        }
        --tokens;
        return true;
    });
    EXPECT_EQ(c.now(), 7 * kMs);
    producer.join();
}

TEST(VirtualClock, WaitUntilTimesOut) {
    Clock &c = Clock::instance();
    EXPECT_FALSE(c.wait_until([] { return false; }, 3 * kMs));
    EXPECT_EQ(c.now(), 3 * kMs);
}

namespace {

// Two conditions that only the other thread could make true.
void wait_on_each_other() {
    Clock &c = Clock::instance();
    bool a_done = false;
    bool b_done = false;
    vclock::Thread a("worker-a", [&] {
        c.wait([&] { return b_done; }, [] { return std::string("worker-b's flag"); });
        a_done = true;
    });
    vclock::Thread b("worker-b", [&] {
        c.wait([&] { return a_done; }, [] { return std::string("worker-a's flag"); });
        b_done = true;
    });
    a.join();
    b.join();
}

// An undeclared deadlock would hang until the test runner's time-out.
TEST(VirtualClockDeathTest, ThreadsWaitingOnEachOtherFailNamingEveryWaiter) {
    EXPECT_DEATH(wait_on_each_other(),
                 "vclock: deadlock at virtual time 0 ns: every thread waits and nothing is scheduled\n"
                 "(vclock:   [^\n]+\n)*"
                 "vclock:   worker-[ab] waits on worker-[ab]'s flag\n"
                 "(vclock:   [^\n]+\n)*"
                 "vclock:   worker-[ab] waits on worker-[ab]'s flag\n");
}

TEST(VirtualClockDeathTest, AJoinOnADeadlockedThreadIsNamedToo) {
    EXPECT_DEATH(
        {
            vclock::set_thread_name("main");
            vclock::Thread t("stuck", [] { Clock::instance().wait([] { return false; }); });
            t.join();
        },
        "vclock:   main waits on the end of stuck\nvclock:   stuck waits on a condition\n");
}

// Waits on the clock for a condition that a thread outside it makes true 50 ms of host time later.
void wait_for_a_host_thread() {
    Clock &c = Clock::instance();
    bool released = false;
    std::thread host([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        {
            std::lock_guard<std::mutex> g(c.lock());
            released = true;
        }
        c.notify();
    });
    c.wait([&] { return released; });
    host.join();
}

TEST(VirtualClock, AWaitWithASleeperOrAHostNotifierIsNoDeadlock) {
    Clock &c = Clock::instance();
    bool flag = false;
    vclock::Thread sleeper([&] {
        c.sleep_for(5 * kMs);
        {
            std::lock_guard<std::mutex> g(c.lock());
            flag = true;
        }
        c.notify();
    });
    c.wait([&] { return flag; });
    EXPECT_EQ(c.now(), 5 * kMs);
    sleeper.join();

    // A thread outside the clock may make the condition true after host time has passed.
    wait_for_a_host_thread();
    EXPECT_EQ(c.now(), 5 * kMs);
}

// A stall that a host thread ends, then a real deadlock while the first stall's grace still runs.
void stall_then_deadlock() {
    Clock &c = Clock::instance();
    wait_for_a_host_thread();
    c.wait([] { return false; }, [] { return std::string("nothing"); });
}

TEST(VirtualClockDeathTest, ADeadlockAfterAStallThatEndedIsStillReported) {
    EXPECT_DEATH(stall_then_deadlock(), "vclock:   thread [0-9]+ waits on nothing\n");
}

}  // namespace

TEST(VirtualClockDeathTest, AScheduledActionThatSleepsIsRefused) {
    EXPECT_DEATH(
        {
            Clock &c = Clock::instance();
            c.at(1 * kMs, [&c] { c.sleep_for(1 * kMs); });
            c.sleep_for(2 * kMs);
        },
        "vclock: an action scheduled with Clock::at tried to block on a sleep; actions run while time stands "
        "still and must not sleep or wait");
}

TEST(VirtualClock, AScheduledActionMayWaitOnAConditionThatAlreadyHolds) {
    Clock &c = Clock::instance();
    bool ran = false;
    c.at(1 * kMs, [&] { ran = c.wait_until([] { return true; }, c.now() + kMs); });
    c.sleep_for(2 * kMs);
    EXPECT_TRUE(ran);
}

TEST(VirtualClock, AWaitMetBeforeItsDeadlineLeavesNoWakeUpBehind) {
    Clock &c = Clock::instance();
    const vclock::Nanos start = c.now();
    bool flag = false;
    c.at(start + 1 * kMs, [&] {
        std::lock_guard<std::mutex> g(c.lock());
        flag = true;
    });
    EXPECT_TRUE(c.wait_until([&] { return flag; }, start + 5 * kMs));
    EXPECT_EQ(c.now(), start + 1 * kMs);
    // The met wait's deadline passes while two threads sleep across it; each wakes at its own time.
    std::vector<vclock::Nanos> woke;
    vclock::Thread other([&] {
        c.sleep_for(7 * kMs);
        std::lock_guard<std::mutex> g(c.lock());
        woke.push_back(c.now_unlocked() - start);
    });
    c.sleep_for(9 * kMs);
    other.join();
    woke.push_back(c.now() - start);
    EXPECT_EQ(woke, (std::vector<vclock::Nanos>{8 * kMs, 10 * kMs}));
}

namespace {

// What a thread does once its hook is set: each way it can stop running.
struct StopCase {
    const char *name;
    void (*stop)();
};

const StopCase kStops[] = {
    {"sleep", [] { Clock::instance().sleep_for(5 * kMs); }},
    {"condition", [] { Clock::instance().wait_until([] { return false; }, 5 * kMs); }},
    {"join",
     [] {
         vclock::Thread inner([] { Clock::instance().sleep_for(5 * kMs); });
         inner.join();
     }},
    {"outside_wait", [] { vclock::OutsideWait host_wait; }},
    {"exit", [] {}},
};

class NextWaitTest : public ::testing::TestWithParam<StopCase> {};

// The waiter goes on at the time the thread stopped running, before any sleep of it can move the
// clock on.
TEST_P(NextWaitTest, AThreadWaitingForAnotherToReachItsWaitGoesOnAtThatTime) {
    Clock &c = Clock::instance();
    bool reached = false;  // guarded by the clock's lock
    vclock::Thread worker([&] {
        c.sleep_for(1 * kMs);
        vclock::on_next_wait([&] { reached = true; });
        GetParam().stop();
    });
    c.wait([&] { return reached; });
    EXPECT_EQ(c.now(), 1 * kMs);
    worker.join();
}

INSTANTIATE_TEST_SUITE_P(Stops, NextWaitTest, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase> &p) {
                             return std::string(p.param.name);
                         });

}  // namespace
