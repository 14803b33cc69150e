// Timer events on the virtual clock. The clock marks a timer fired when its time comes; the event
// is signalled at the next dispatch point (a delay, a TPL restore, an event check or wait), as a
// timer interrupt's notifications run once the firmware lowers its TPL.
#include "Core/Dxe/dxe_core.h"

#include <vclock/clock.h>

namespace uefi_host {

namespace {

void Schedule(Event *event, std::uint64_t due) {
    event->timer_due = due;
    std::weak_ptr<std::atomic<bool>> token = event->timer_fired;
    vclock::Clock::instance().at(due, [token] {
        if (auto fired = token.lock()) {
            fired->store(true);
        }
    });
}

}  // namespace

EFI_STATUS DxeCore::ArmTimer(Event *event, EFI_TIMER_DELAY type, UINT64 trigger_time) {
    if ((event->type & EVT_TIMER) == 0) {
        return EFI_INVALID_PARAMETER;
    }
    // A new token orphans whatever the clock still holds for the previous setting.
    event->timer_fired.reset();
    event->timer_period = 0;
    if (type == TimerCancel) {
        return EFI_SUCCESS;
    }
    if (type != TimerRelative && type != TimerPeriodic) {
        return EFI_INVALID_PARAMETER;
    }
    std::uint64_t interval = trigger_time * 100;  // 100 ns units
    if (type == TimerPeriodic) {
        event->timer_period = interval == 0 ? 1 : interval;
    }
    event->timer_fired = std::make_shared<std::atomic<bool>>(false);
    Schedule(event, vclock::Clock::instance().now() + interval);
    return EFI_SUCCESS;
}

void DxeCore::DispatchTimers() {
    std::vector<Event *> due;
    for (auto &e : events) {
        if (!e->closed && e->timer_fired && e->timer_fired->exchange(false)) {
            due.push_back(e.get());
        }
    }
    for (Event *e : due) {
        if (e->timer_period != 0) {
            Schedule(e, e->timer_due + e->timer_period);
        } else {
            e->timer_fired.reset();
        }
        SignalEventInternal(e);
    }
}

bool DxeCore::NextTimerDue(const std::vector<Event *> &among, std::uint64_t *due) const {
    bool any = false;
    for (const Event *e : among) {
        if (e->timer_fired && (!any || e->timer_due < *due)) {
            *due = e->timer_due;
            any = true;
        }
    }
    return any;
}

}  // namespace uefi_host
