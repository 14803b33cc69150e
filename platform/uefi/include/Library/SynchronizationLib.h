// Synchronization library: atomic compare-exchange, increment and decrement on memory that
// processors share. Each operation is a full barrier: what a processor wrote before it is seen by
// any processor that sees its result.
#ifndef UEFI_HOST_LIBRARY_SYNCHRONIZATION_LIB_H
#define UEFI_HOST_LIBRARY_SYNCHRONIZATION_LIB_H

#include <Base.h>

// Adds one to *Value and returns the new value (wrapping at 2^32).
UINT32 EFIAPI InterlockedIncrement(IN volatile UINT32 *Value);
// Takes one from *Value and returns the new value (wrapping at 0).
UINT32 EFIAPI InterlockedDecrement(IN volatile UINT32 *Value);

// Stores ExchangeValue in *Value if *Value equals CompareValue; returns what *Value held before, so
// the exchange happened when that equals CompareValue.
UINT8 EFIAPI InterlockedCompareExchange8(IN OUT volatile UINT8 *Value, IN UINT8 CompareValue,
                                         IN UINT8 ExchangeValue);
UINT16 EFIAPI InterlockedCompareExchange16(IN OUT volatile UINT16 *Value, IN UINT16 CompareValue,
                                           IN UINT16 ExchangeValue);
UINT32 EFIAPI InterlockedCompareExchange32(IN OUT volatile UINT32 *Value, IN UINT32 CompareValue,
                                           IN UINT32 ExchangeValue);
UINT64 EFIAPI InterlockedCompareExchange64(IN OUT volatile UINT64 *Value, IN UINT64 CompareValue,
                                           IN UINT64 ExchangeValue);
VOID *EFIAPI InterlockedCompareExchangePointer(IN OUT VOID *volatile *Value, IN VOID *CompareValue,
                                               IN VOID *ExchangeValue);

#endif
