#include "vclock/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vclock::Clock;
using vclock::kMs;
using vclock::kUs;

TEST(VirtualClock, SleepAdvancesExactlyAndRunsActionsInOrder)
{
    Clock &c = Clock::instance();
    std::vector<std::string> seen;
    c.at(5 * kMs, [&] { seen.push_back("a@" + std::to_string(c.now())); });
    c.at(2 * kMs, [&] { seen.push_back("b@" + std::to_string(c.now())); });
    c.sleep_for(10 * kMs);
    EXPECT_EQ(c.now(), 10 * kMs);
    EXPECT_EQ(seen, (std::vector<std::string>{"b@2000000", "a@5000000"}));
}

TEST(VirtualClock, ThreadsInterleaveByVirtualTime)
{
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

TEST(VirtualClock, WaitReturnsWhenAnotherThreadMakesTheConditionTrue)
{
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

TEST(VirtualClock, WaitUntilTimesOut)
{
    Clock &c = Clock::instance();
    EXPECT_FALSE(c.wait_until([] { return false; }, 3 * kMs));
    EXPECT_EQ(c.now(), 3 * kMs);
}
