// Interrupt lines: handlers requested per line, delivered in hard-interrupt context. Delivery
// holds the table's lock, so free_irq returns only once no handler of the line runs any more.
#include <map>
#include <mutex>
#include <vector>

#include "hostkernel/harness.h"
#include "state.h"

#include <linux/errno.h>
#include <linux/interrupt.h>
#include <linux/kernel.h>

namespace {

// Keeps, for each interrupt line in use, the list of actions requested on it, in request order.
// request_irq appends to a list and free_irq takes an entry out by its dev_id; raise_irq hands a
// copy of the list to run_in_irq together with deliver, which calls the handlers one by one. A
// single recursive mutex guards the table across all lines, so the thread that is delivering can
// enter it again.
struct Action {
    irq_handler_t handler;
    unsigned long flags;
    const char *name;
    void *dev_id;
};

struct Lines {
    std::recursive_mutex mutex;  // a handler may raise another line
    std::map<unsigned, std::vector<Action>> actions;
};

Lines &lines() {
    static auto *l = new Lines;
    return *l;
}

struct Delivery {
    std::vector<Action> *actions;
    unsigned irq;
    bool handled;
};

void deliver(void *arg) {
    auto *d = static_cast<Delivery *>(arg);
    for (const Action &a : *d->actions) {
        // One claim does not end the round: the sharers after it are called too.
        if (a.handler(static_cast<int>(d->irq), a.dev_id) == IRQ_HANDLED) {
            d->handled = true;
        }
    }
}

}  // namespace

extern "C" {

int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags, const char *name,
                void *dev_id) {
    might_sleep();
    // free_irq tells sharers apart by dev_id alone, so a shared request must bring one.
    if (handler == nullptr || ((flags & IRQF_SHARED) != 0 && dev_id == nullptr)) {
        return -EINVAL;
    }
    if (hk::detail::consume_fault(hk::FaultSite::RequestIrq)) {
        return -ENOMEM;
    }
    Lines &l = lines();
    std::lock_guard<std::recursive_mutex> g(l.mutex);
    std::vector<Action> &line = l.actions[irq];
    for (const Action &a : line) {
        // Sharing needs both sides to agree: a line held with IRQF_SHARED still turns away a
        // request without it, and the reverse.
        if ((a.flags & IRQF_SHARED) == 0 || (flags & IRQF_SHARED) == 0) {
            return -EBUSY;
        }
    }
    line.push_back(Action{handler, flags, name, dev_id});
    return 0;
}

const void *free_irq(unsigned int irq, void *dev_id) {
    might_sleep();
    Lines &l = lines();
    std::lock_guard<std::recursive_mutex> g(l.mutex);
    auto it = l.actions.find(irq);
    if (it == l.actions.end()) {
        return nullptr;
    }
    for (auto a = it->second.begin(); a != it->second.end(); ++a) {
        if (a->dev_id == dev_id) {
            // Read first, because erase destroys the entry.
            const char *name = a->name;
            it->second.erase(a);
            if (it->second.empty()) {
                l.actions.erase(it);
            }
            return name;
        }
    }
    return nullptr;
}

}  // extern "C"

namespace hk {

// Gives -1 for a line without handlers, 0 when no handler returned IRQ_HANDLED and 1 when at least
// one did.
int raise_irq(unsigned irq) {
    Lines &l = lines();
    std::lock_guard<std::recursive_mutex> g(l.mutex);
    auto it = l.actions.find(irq);
    if (it == l.actions.end() || it->second.empty()) {
        return -1;
    }
    std::vector<Action> copy = it->second;  // a handler may free its own line
    Delivery d{&copy, irq, false};
    run_in_irq(deliver, &d);
    return d.handled ? 1 : 0;
}

int irq_handlers(unsigned irq) {
    Lines &l = lines();
    std::lock_guard<std::recursive_mutex> g(l.mutex);
    auto it = l.actions.find(irq);
    return it == l.actions.end() ? 0 : static_cast<int>(it->second.size());
}

}  // namespace hk
