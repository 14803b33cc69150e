// Execution context: the current task, interrupt and atomic context, signals, and kernel bugs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "vclock/clock.h"

#include "state.h"

#include <linux/kernel.h>
#include <linux/sched.h>

namespace hk::detail {
namespace {

thread_local task_struct *tl_current = nullptr;
thread_local int tl_irq_depth = 0;

// Tasks that signals can reach: each thread's own kernel task and every user process. Guarded by
// its own lock, taken after the clock's lock where both are held.
struct Tasks {
    std::mutex mutex;
    std::set<task_struct *> live;
    int next_pid = 0;
};

Tasks &tasks() {
    static Tasks *t = new Tasks;
    return *t;
}

// Each thread runs as a kernel task of its own, named after the thread; a thread without a name
// (a test's own thread, which loads the modules) is insmod.
struct ThreadTask {
    std::unique_ptr<task_struct> task;
    ~ThreadTask() {
        if (task) {
            unregister_task(task.get());
        }
    }
};
thread_local ThreadTask tl_task;

int next_kernel_pid() {
    Tasks &ts = tasks();
    std::lock_guard<std::mutex> g(ts.mutex);
    return ++ts.next_pid;
}

}  // namespace

thread_local int tl_atomic_depth = 0;

void register_task(task_struct *t) {
    Tasks &ts = tasks();
    std::lock_guard<std::mutex> g(ts.mutex);
    ts.live.insert(t);
}

void unregister_task(task_struct *t) {
    Tasks &ts = tasks();
    std::lock_guard<std::mutex> g(ts.mutex);
    ts.live.erase(t);
}

void drop_pending_signals() {
    Tasks &ts = tasks();
    std::lock_guard<std::mutex> g(ts.mutex);
    for (task_struct *t : ts.live) {
        __atomic_store_n(&t->hk_sigpending, 0, __ATOMIC_RELEASE);
    }
}

std::string task_name(const void *t) {
    Tasks &ts = tasks();
    std::lock_guard<std::mutex> g(ts.mutex);
    auto *task = static_cast<task_struct *>(const_cast<void *>(t));
    if (t == nullptr || ts.live.count(task) == 0) {
        return "an exited task";
    }
    return std::string(task->comm) + "/" + std::to_string(task->pid);
}

int new_kernel_pid() {
    return next_kernel_pid();
}

void set_current(task_struct *t) {
    tl_current = t;
}

bool take_signal(task_struct *t) {
    return __atomic_load_n(&t->hk_sigpending, __ATOMIC_ACQUIRE) != 0 || take_injected_signal();
}

}  // namespace hk::detail

using namespace hk::detail;

void hk::detail::die(const std::vector<std::string> &lines, const char *level) {
    std::fflush(stdout);  // what the process printed before the oops stays in a piped output
    for (const std::string &l : lines) {
        printk("%s%s\n", level, l.c_str());
        std::fprintf(stderr, "%s\n", l.c_str());
    }
    std::fflush(stderr);
    std::abort();
}

namespace {

std::string who(const task_struct *t) {
    return "pid: " + std::to_string(t->pid) + ", name: " + t->comm;
}

}  // namespace

extern "C" {

struct task_struct *hk_current(void) {
    if (tl_current != nullptr) {
        return tl_current;
    }
    if (!tl_task.task) {
        auto t = std::make_unique<task_struct>();
        t->pid = next_kernel_pid();
        t->tgid = t->pid;
        t->hk_cap_effective = ~0ULL;
        std::string name = vclock::thread_name();
        std::strncpy(t->comm, name.empty() ? "insmod" : name.c_str(), TASK_COMM_LEN - 1);
        register_task(t.get());
        tl_task.task = std::move(t);
    }
    return tl_task.task.get();
}

void hk_bug(const char *file, int line, const char *what) {
    die({std::string("kernel BUG at ") + file + ":" + std::to_string(line) + ": " + what}, KERN_EMERG);
}

// The kernel only warns here; a test fails instead, so the fault cannot pass unseen.
void __might_sleep(const char *file, int line) {
    (void)current;  // a thread that may sleep runs as a task that signals can reach
    if (tl_irq_depth > 0 || tl_atomic_depth > 0) {
        die({std::string("BUG: sleeping function called from invalid context at ") + file + ":" +
                 std::to_string(line),
             "in_atomic(): 1, irqs_disabled(): " + std::to_string(tl_irq_depth > 0 ? 1 : 0) +
                 ", non_block: 0, " + who(current)});
    }
}

}  // extern "C"

void hk::detail::check_schedulable() {
    if (tl_irq_depth > 0 || tl_atomic_depth > 0) {
        char count[16];
        std::snprintf(count, sizeof(count), "0x%08x",
                      static_cast<unsigned>(tl_irq_depth * 0x10000 + tl_atomic_depth));
        die({std::string("BUG: scheduling while atomic: ") + current->comm + "/" +
                 std::to_string(current->pid) + "/" + count,
             "Call trace: (host kernel)"});
    }
}

extern "C" {

int in_interrupt(void) {
    return tl_irq_depth > 0;
}
int in_irq(void) {
    return tl_irq_depth > 0;
}
int in_atomic(void) {
    return tl_irq_depth > 0 || tl_atomic_depth > 0;
}

int signal_pending(struct task_struct *p) {
    return __atomic_load_n(&p->hk_sigpending, __ATOMIC_ACQUIRE);
}

}  // extern "C"

namespace hk {

void run_in_irq(void (*fn)(void *), void *arg) {
    ++tl_irq_depth;
    fn(arg);
    --tl_irq_depth;
}

int send_signal(const std::string &task) {
    int reached = 0;
    {
        // Under the clock's lock, so a waiter's condition sees the signal or is woken after it.
        std::lock_guard<std::mutex> cl(vclock::Clock::instance().lock());
        Tasks &ts = tasks();
        std::lock_guard<std::mutex> g(ts.mutex);
        for (task_struct *t : ts.live) {
            if (task == t->comm) {
                __atomic_store_n(&t->hk_sigpending, 1, __ATOMIC_RELEASE);
                ++reached;
            }
        }
    }
    vclock::Clock::instance().notify();
    return reached > 0 ? 0 : -ESRCH;
}

}  // namespace hk
