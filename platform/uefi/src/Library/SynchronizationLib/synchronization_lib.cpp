// SynchronizationLib: the interlocked operations as sequentially consistent atomics on the
// processors' shared memory (LOCK CMPXCHG and LOCK XADD on the real processor).
#include <Library/SynchronizationLib.h>

#include <atomic>

namespace {

// The library's callers hand plain (volatile) memory: the atomic view is taken per operation.
template <typename T>
std::atomic_ref<T> Shared(volatile T *value) {
    return std::atomic_ref<T>(*const_cast<T *>(value));
}

template <typename T>
T CompareExchange(volatile T *value, T compare, T exchange) {
    Shared(value).compare_exchange_strong(compare, exchange, std::memory_order_seq_cst);
    return compare;  // on failure it was given the value found
}

}  // namespace

UINT32 EFIAPI InterlockedIncrement(IN volatile UINT32 *Value) {
    return Shared(Value).fetch_add(1, std::memory_order_seq_cst) + 1;
}

UINT32 EFIAPI InterlockedDecrement(IN volatile UINT32 *Value) {
    return Shared(Value).fetch_sub(1, std::memory_order_seq_cst) - 1;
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
