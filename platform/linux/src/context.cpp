// Execution context: the current task, interrupt and atomic context, and kernel bugs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "state.h"

#include <linux/kernel.h>
#include <linux/sched.h>

namespace hk::detail {
namespace {

thread_local task_struct *tl_current = nullptr;
thread_local int tl_irq_depth = 0;

}  // namespace

thread_local int tl_atomic_depth = 0;

task_struct *kernel_task()
{
    static task_struct *t = [] {
        auto *k = new task_struct{};
        k->pid = 1;
        k->tgid = 1;
        std::strncpy(k->comm, "insmod", TASK_COMM_LEN - 1);
        return k;
    }();
    return t;
}

void set_current(task_struct *t)
{
    tl_current = t;
}

}  // namespace hk::detail

using namespace hk::detail;

extern "C" {

struct task_struct *hk_current(void)
{
    return tl_current != nullptr ? tl_current : kernel_task();
}

void hk_bug(const char *file, int line, const char *what)
{
    printk(KERN_EMERG "kernel BUG at %s:%d: %s\n", file, line, what);
    std::fprintf(stderr, "kernel BUG at %s:%d: %s\n", file, line, what);
    std::abort();
}

void might_sleep(void)
{
    if (tl_irq_depth > 0 || tl_atomic_depth > 0) {
        hk_bug(__FILE__, __LINE__, "sleeping function called from invalid context");
    }
}

int in_interrupt(void) { return tl_irq_depth > 0; }
int in_irq(void) { return tl_irq_depth > 0; }
int in_atomic(void) { return tl_irq_depth > 0 || tl_atomic_depth > 0; }

int signal_pending(struct task_struct *p)
{
    (void)p;
    State &s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    return s.signal_pending ? 1 : 0;
}

}  // extern "C"

namespace hk {

void run_in_irq(void (*fn)(void *), void *arg)
{
    ++tl_irq_depth;
    fn(arg);
    --tl_irq_depth;
}

}  // namespace hk
