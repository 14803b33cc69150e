// Kernel threads: host threads that take part in virtual time and run as their own kernel task.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "vclock/clock.h"

#include "state.h"

#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/kthread.h>

namespace {

struct KThread {
    task_struct task{};
    int (*fn)(void *) = nullptr;
    void *data = nullptr;
    // Guarded by the clock's lock.
    bool woken = false;
    bool should_stop = false;
    bool waited = false;  // its function reached its first wait (or the thread its end)
    bool exited = false;
    int result = 0;
    std::unique_ptr<vclock::Thread> thread;
};

vclock::Clock &clk() {
    return vclock::Clock::instance();
}

// Every thread created and not yet stopped; guarded by the clock's lock.
std::vector<KThread *> &created() {
    static std::vector<KThread *> threads;
    return threads;
}

void run(KThread *k) {
    hk::detail::set_current(&k->task);
    clk().wait([k] { return k->woken || k->should_stop; },
               [k] { return std::string(k->task.comm) + " created, not yet woken"; });
    bool run_fn;
    {
        std::lock_guard<std::mutex> g(clk().lock());
        run_fn = k->woken && !k->should_stop;
    }
    vclock::on_next_wait([k] { k->waited = true; });
    int result = run_fn ? k->fn(k->data) : -EINTR;
    {
        std::lock_guard<std::mutex> g(clk().lock());
        k->result = result;
        k->exited = true;
    }
    clk().notify();
    hk::detail::set_current(nullptr);
}

}  // namespace

extern "C" {

struct task_struct *kthread_create(int (*threadfn)(void *data), void *data, const char *namefmt, ...) {
    might_sleep();
    if (hk::detail::consume_fault(hk::FaultSite::KthreadCreate)) {
        return static_cast<struct task_struct *>(ERR_PTR(-ENOMEM));
    }
    auto *k = new KThread;
    k->fn = threadfn;
    k->data = data;
    va_list ap;
    va_start(ap, namefmt);
    std::vsnprintf(k->task.comm, TASK_COMM_LEN, namefmt, ap);
    va_end(ap);
    k->task.pid = hk::detail::new_kernel_pid();
    k->task.tgid = k->task.pid;
    k->task.hk_cap_effective = ~0ULL;
    k->task.hk_kthread = k;
    hk::detail::register_task(&k->task);
    {
        std::lock_guard<std::mutex> g(clk().lock());
        created().push_back(k);
    }
    try {
        k->thread = std::make_unique<vclock::Thread>(k->task.comm, [k] { run(k); });
    } catch (const std::system_error &e) {
        // A host that starts no more threads (a process limit): the module sees the error as the
        // kernel gives one, and unwinds what it made.
        {
            std::lock_guard<std::mutex> g(clk().lock());
            std::erase(created(), k);
        }
        hk::detail::unregister_task(&k->task);
        delete k;
        return static_cast<struct task_struct *>(
            ERR_PTR(-(e.code().value() > 0 ? e.code().value() : EAGAIN)));
    }
    return &k->task;
}

int wake_up_process(struct task_struct *p) {
    auto *k = static_cast<KThread *>(p->hk_kthread);
    if (k == nullptr) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> g(clk().lock());
        if (k->woken) {
            return 0;
        }
        k->woken = true;
    }
    clk().notify();
    // The new thread runs alone up to its first wait, as if the waker had been preempted: what it
    // does first (a round of its loop before its first sleep, say) does not race with what the
    // waker does next, so a run repeats exactly. A waker that may not sleep goes on at once.
    if (!in_atomic()) {
        clk().wait([k] { return k->waited || k->exited; },
                   [k] { return std::string(k->task.comm) + " to reach its first wait"; });
    }
    return 1;
}

int kthread_stop(struct task_struct *p) {
    might_sleep();
    auto *k = static_cast<KThread *>(p->hk_kthread);
    if (k == nullptr) {
        return -EINVAL;
    }
    {
        std::lock_guard<std::mutex> g(clk().lock());
        k->should_stop = true;
    }
    clk().notify();
    k->thread->join();
    {
        std::lock_guard<std::mutex> g(clk().lock());
        std::erase(created(), k);
    }
    int result = k->result;
    hk::detail::unregister_task(&k->task);
    delete k;
    return result;
}

bool kthread_should_stop(void) {
    auto *k = static_cast<KThread *>(current->hk_kthread);
    if (k == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> g(clk().lock());
    return k->should_stop;
}

}  // extern "C"

std::vector<std::string> hk::detail::kthreads_running_in(void *module_handle) {
    struct link_map *module = nullptr;
    std::vector<std::string> out;
    if (dlinfo(module_handle, RTLD_DI_LINKMAP, &module) != 0) {
        return out;
    }
    std::lock_guard<std::mutex> g(clk().lock());
    for (const KThread *k : created()) {
        if (!k->exited && hk::detail::object_of(reinterpret_cast<const void *>(k->fn)) == module) {
            out.push_back(std::string(k->task.comm) + "/" + std::to_string(k->task.pid));
        }
    }
    return out;
}
