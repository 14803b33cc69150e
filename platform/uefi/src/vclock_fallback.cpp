// Single-threaded stand-in for the virtual clock, built only while the tree has no clock
// implementation of its own.
#include <vclock/clock.h>

namespace vclock {

namespace {
Nanos g_now = 0;
}

Clock &Clock::instance()
{
    static Clock clock;
    return clock;
}

Nanos Clock::now() const
{
    return g_now;
}

void Clock::sleep_for(Nanos d)
{
    g_now += d;
}

void Clock::reset()
{
    g_now = 0;
}

}  // namespace vclock
