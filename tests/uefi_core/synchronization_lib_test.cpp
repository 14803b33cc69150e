// SynchronizationLib of the host firmware: a compare-exchange swaps only on a match and always
// returns what was there; increment and decrement return the new value and wrap; processors that
// race on one word lose no update and agree on a single winner; a test's hook sees each operation
// after it took effect.
#include <Library/SynchronizationLib.h>
#include <uefi_host/interleaving.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

template <typename T>
struct ExchangeCase {
    T initial;
    T compare;
    T exchange;
    T returned;
    T after;
};

// The same table of cases for every width: a match swaps, a miss leaves memory as it was, and the
// top value of the width goes through whole.
template <typename T>
std::vector<ExchangeCase<T>> ExchangeCases() {
    const T top = static_cast<T>(~T{0});
    return {
        {5, 5, 9, 5, 9},        // match: swapped, the old value returned
        {5, 4, 9, 5, 5},        // miss: unchanged, the current value returned
        {0, 0, top, 0, top},    // the top value stored whole
        {top, top, 1, top, 1},  // and compared whole
        {top, static_cast<T>(top - 1), 1, top, top},
    };
}

template <typename T, typename F>
void ExpectExchanges(F exchange) {
    for (const auto &c : ExchangeCases<T>()) {
        volatile T value = c.initial;
        EXPECT_EQ(exchange(&value, c.compare, c.exchange), c.returned) << +c.initial << " " << +c.compare;
        EXPECT_EQ(value, c.after) << +c.initial << " " << +c.compare;
    }
}

TEST(SynchronizationLibTest, CompareExchangeSwapsOnlyOnAMatchAndReturnsTheOldValue) {
    ExpectExchanges<UINT8>(InterlockedCompareExchange8);
    ExpectExchanges<UINT16>(InterlockedCompareExchange16);
    ExpectExchanges<UINT32>(InterlockedCompareExchange32);
    ExpectExchanges<UINT64>(InterlockedCompareExchange64);
}

TEST(SynchronizationLibTest, CompareExchangePointerSwapsOnlyOnAMatch) {
    int a = 0;
    int b = 0;
    VOID *volatile slot = &a;
    EXPECT_EQ(InterlockedCompareExchangePointer(&slot, &b, nullptr), &a);
    EXPECT_EQ(slot, &a);
    EXPECT_EQ(InterlockedCompareExchangePointer(&slot, &a, &b), &a);
    EXPECT_EQ(slot, &b);
}

TEST(SynchronizationLibTest, IncrementAndDecrementReturnTheNewValueAndWrap) {
    volatile UINT32 value = 0xFFFFFFFEu;
    EXPECT_EQ(InterlockedIncrement(&value), 0xFFFFFFFFu);
    EXPECT_EQ(InterlockedIncrement(&value), 0u);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(InterlockedDecrement(&value), 0xFFFFFFFFu);
    EXPECT_EQ(InterlockedDecrement(&value), 0xFFFFFFFEu);
    EXPECT_EQ(value, 0xFFFFFFFEu);
}

TEST(SynchronizationLibTest, RacingProcessorsLoseNoUpdateAndOneClaimWins) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    volatile UINT32 count = 0;
    volatile UINT32 down = kThreads * kRounds;
    volatile UINT8 claim = 0;
    std::vector<int> won(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                InterlockedIncrement(&count);
                InterlockedDecrement(&down);
            }
            won[t] = InterlockedCompareExchange8(&claim, 0, static_cast<UINT8>(t + 1)) == 0 ? 1 : 0;
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(count, static_cast<UINT32>(kThreads * kRounds));
    EXPECT_EQ(down, 0u);
    int winners = 0;
    for (int t = 0; t < kThreads; ++t) {
        winners += won[t];
        if (won[t] != 0) {
            EXPECT_EQ(claim, t + 1);
        }
    }
    EXPECT_EQ(winners, 1);
}

// Every operation, a missed compare-exchange included, reaches the hook with its address once its
// result is in memory; none does after the guard went.
TEST(SynchronizationLibTest, HookSeesEachOperationAfterItTookEffect) {
    volatile UINT8 byte = 1;
    volatile UINT16 half = 2;
    volatile UINT32 word = 3;
    volatile UINT64 wide = 4;
    VOID *volatile pointer = nullptr;
    int target = 0;
    // What the hook saw: the operand's name and the value it held then (the pointer: 1 once set).
    std::vector<std::pair<std::string, std::uint64_t>> seen;
    {
        uefi_host::ScopedInterlockedHook hook([&](const volatile void *address) {
            if (address == &byte) {
                seen.emplace_back("byte", byte);
            } else if (address == &half) {
                seen.emplace_back("half", half);
            } else if (address == &word) {
                seen.emplace_back("word", word);
            } else if (address == &wide) {
                seen.emplace_back("wide", wide);
            } else if (address == &pointer) {
                seen.emplace_back("pointer", pointer == &target ? 1 : 0);
            } else {
                seen.emplace_back("elsewhere", 0);
            }
        });
        InterlockedCompareExchange8(&byte, 1, 7);
        InterlockedCompareExchange16(&half, 0, 7);
        InterlockedIncrement(&word);
        InterlockedDecrement(&word);
        InterlockedCompareExchange64(&wide, 4, 8);
        InterlockedCompareExchangePointer(&pointer, nullptr, &target);
    }
    InterlockedIncrement(&word);
    const std::vector<std::pair<std::string, std::uint64_t>> expected = {
        {"byte", 7}, {"half", 2}, {"word", 4}, {"word", 3}, {"wide", 8}, {"pointer", 1},
    };
    EXPECT_EQ(seen, expected);
}

}  // namespace
