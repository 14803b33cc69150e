// SynchronizationLib: the interlocked operations as sequentially consistent atomics on the
// processors' shared memory (LOCK CMPXCHG and LOCK XADD on the real processor). Each operation ends
// at the test's hold point, when one is set.
#include <Library/SynchronizationLib.h>
#include <uefi_host/interleaving.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// The test's hold point (uefi_host/interleaving.h); null while none is set.
std::atomic<const uefi_host::InterlockedHook *> g_hook{nullptr};

template <typename T>
void AfterOperation(volatile T *value) {
    if (const uefi_host::InterlockedHook *hook = g_hook.load(std::memory_order_acquire)) {
        (*hook)(value);
    }
}

// The library's callers hand plain (volatile) memory: the atomic view is taken per operation.
template <typename T>
std::atomic_ref<T> Shared(volatile T *value) {
    return std::atomic_ref<T>(*const_cast<T *>(value));
}

template <typename T>
T CompareExchange(volatile T *value, T compare, T exchange) {
    Shared(value).compare_exchange_strong(compare, exchange, std::memory_order_seq_cst);
    AfterOperation(value);
    return compare;  // on failure it was given the value found
}

}  // namespace

namespace uefi_host {

ScopedInterlockedHook::ScopedInterlockedHook(InterlockedHook hook) : hook_(std::move(hook)) {
    const InterlockedHook *none = nullptr;
    if (!g_hook.compare_exchange_strong(none, &hook_, std::memory_order_acq_rel)) {
        std::fputs("uefi_host: a second interlocked hook while one is set\n", stderr);
        std::abort();
    }
}

ScopedInterlockedHook::~ScopedInterlockedHook() {
    g_hook.store(nullptr, std::memory_order_release);
}

}  // namespace uefi_host

UINT32 EFIAPI InterlockedIncrement(IN volatile UINT32 *Value) {
    UINT32 result = Shared(Value).fetch_add(1, std::memory_order_seq_cst) + 1;
    AfterOperation(Value);
    return result;
}

UINT32 EFIAPI InterlockedDecrement(IN volatile UINT32 *Value) {
    UINT32 result = Shared(Value).fetch_sub(1, std::memory_order_seq_cst) - 1;
    AfterOperation(Value);
    return result;
}

UINT8 EFIAPI InterlockedCompareExchange8(IN OUT volatile UINT8 *Value, IN UINT8 CompareValue,
                                         IN UINT8 ExchangeValue) {
    return CompareExchange(Value, CompareValue, ExchangeValue);
}

UINT16 EFIAPI InterlockedCompareExchange16(IN OUT volatile UINT16 *Value, IN UINT16 CompareValue,
                                           IN UINT16 ExchangeValue) {
    return CompareExchange(Value, CompareValue, ExchangeValue);
}

UINT32 EFIAPI InterlockedCompareExchange32(IN OUT volatile UINT32 *Value, IN UINT32 CompareValue,
                                           IN UINT32 ExchangeValue) {
    return CompareExchange(Value, CompareValue, ExchangeValue);
}

UINT64 EFIAPI InterlockedCompareExchange64(IN OUT volatile UINT64 *Value, IN UINT64 CompareValue,
                                           IN UINT64 ExchangeValue) {
    return CompareExchange(Value, CompareValue, ExchangeValue);
}

VOID *EFIAPI InterlockedCompareExchangePointer(IN OUT VOID *volatile *Value, IN VOID *CompareValue,
                                               IN VOID *ExchangeValue) {
    return CompareExchange(Value, CompareValue, ExchangeValue);
}
