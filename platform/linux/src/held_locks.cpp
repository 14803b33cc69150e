// The locks each thread holds, as the kernel's lock debugging tracks them: a spinlock still held
// when a driver's entry point or a module's init returns, or any lock still held when its exit
// returns, fails the test with the lock and the place that took it named.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <link.h>

#include "elf_symbols/elf_symbols.h"
#include "vclock/clock.h"

#include "state.h"

#include <linux/mutex.h>
#include <linux/sched.h>
#include <linux/spinlock.h>

namespace hk::detail {
namespace {

struct HeldLock {
    const void *lock;
    bool spinlock;       // else a mutex
    const void *holder;  // the spinlock's owning task, or the mutex's holding thread
    const void *taken_at;
    std::uint64_t seq;
};

// Only the thread itself touches its list. A lock released by another thread leaves its entry
// behind; the lock's own state tells whether the entry still holds.
thread_local std::vector<HeldLock> tl_held;
thread_local std::uint64_t tl_seq = 0;

bool still_held(const HeldLock &h) {
    if (h.spinlock) {
        const auto *l = static_cast<const spinlock_t *>(h.lock);
        return __atomic_load_n(&l->locked, __ATOMIC_RELAXED) != 0 &&
               __atomic_load_n(&l->owner, __ATOMIC_RELAXED) == h.holder;
    }
    const auto *m = static_cast<const struct mutex *>(h.lock);
    std::lock_guard<std::mutex> g(vclock::Clock::instance().lock());
    return m->locked != 0 && m->holder == h.holder;
}

std::string lock_name(const HeldLock &h) {
    const char *name = h.spinlock ? static_cast<const spinlock_t *>(h.lock)->name
                                  : static_cast<const struct mutex *>(h.lock)->name;
    return std::string(h.spinlock ? "spinlock " : "mutex ") +
           (name != nullptr ? std::string(name) : address_name(h.lock));
}

// The loaded object of a module's handle.
const void *object_of_handle(void *handle) {
    struct link_map *map = nullptr;
    return handle != nullptr && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

}  // namespace

std::string code_name(const void *addr) {
    std::string fn = elf_symbols::function_at(addr);
    if (fn.empty()) {
        return address_name(addr);
    }
    std::string where = address_name(addr);
    std::size_t plus = where.find('+');
    return plus == std::string::npos || where.compare(0, 2, "0x") == 0
               ? fn
               : fn + " [" + where.substr(0, plus) + "]";
}

void lock_taken(const void *lock, bool spinlock, const void *holder, const void *caller) {
    tl_held.push_back({lock, spinlock, holder, caller, ++tl_seq});
}

void lock_dropped(const void *lock) {
    for (auto it = tl_held.rbegin(); it != tl_held.rend(); ++it) {
        if (it->lock == lock) {
            tl_held.erase(std::next(it).base());
            return;
        }
    }
}

LockBalance::LockBalance(std::string what, const void *fn, bool sleeping_too, void *module_handle)
    : what_(std::move(what)),
      fn_(fn),
      sleeping_too_(sleeping_too),
      module_handle_(module_handle),
      mark_(tl_seq) {}

namespace {

// The kernel bug of what returning with the calling thread's locks held: those of them that
// count, each with the place that took it. what is named only then: naming code reads its file.
void report_held(const std::function<std::string()> &what, bool (*counts)(const HeldLock &, const void *ctx),
                 const void *ctx) {
    std::vector<std::string> lines;
    for (const HeldLock &h : tl_held) {
        if (counts(h, ctx) && still_held(h)) {
            lines.push_back("BUG: " + what() + " returned with " + lock_name(h) + " held, taken at " +
                            code_name(h.taken_at) + ": " + current->comm + "/" +
                            std::to_string(current->pid));
        }
    }
    if (!lines.empty()) {
        die(lines);
    }
}

}  // namespace

LockBalance::~LockBalance() {
    report_held([this] { return what_ + (fn_ != nullptr ? " " + code_name(fn_) : ""); },
                [](const HeldLock &h, const void *ctx) {
                    const auto *self = static_cast<const LockBalance *>(ctx);
                    const void *module = object_of_handle(self->module_handle_);
                    bool module_lock =
                        module != nullptr && (object_of(h.lock) == module || object_of(h.taken_at) == module);
                    return (h.spinlock || self->sleeping_too_) && (h.seq > self->mark_ || module_lock);
                },
                this);
}

}  // namespace hk::detail

void hk::return_to_user(const std::string &from) {
    hk::detail::report_held([&from] { return from; },
                            [](const hk::detail::HeldLock &h, const void *) { return h.spinlock; }, nullptr);
}
