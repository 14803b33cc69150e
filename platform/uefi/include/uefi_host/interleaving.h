// Harness API: a hold point in the interlocked operations (Library/SynchronizationLib.h), so a test
// can choose how processors that share memory interleave.
//
// While a ScopedInterlockedHook lives, every interlocked operation calls it on the calling
// processor's thread right after the operation took effect, with the address it worked on. A hook
// that holds one processor there (a vclock wait until another processor has done its part) makes
// that processor's next step meet what the other changed meanwhile:
//
//     uefi_host::ScopedInterlockedHook hold([&](const volatile void *address) {
//         if (address == &shared_byte && first) { vclock::Clock::instance().wait(other_done); }
//     });
//
// The hook runs on the firmware's thread with no lock of the host held, so it may wait on the clock
// and notify it; a wait condition therefore reads shared memory directly, never through an
// interlocked operation. One hook at a time per process; the guard goes only when no processor runs
// a job that could still call it.
#ifndef UEFI_HOST_INTERLEAVING_H
#define UEFI_HOST_INTERLEAVING_H

#include <functional>

namespace uefi_host {

using InterlockedHook = std::function<void(const volatile void *address)>;

class ScopedInterlockedHook {
  public:
    explicit ScopedInterlockedHook(InterlockedHook hook);
    ~ScopedInterlockedHook();
    ScopedInterlockedHook(const ScopedInterlockedHook &) = delete;
    ScopedInterlockedHook &operator=(const ScopedInterlockedHook &) = delete;

  private:
    InterlockedHook hook_;
};

}  // namespace uefi_host

#endif
