// The processor's random-number instruction, modelled: a seeded generator (every run repeats) that
// a test can make fail, and the RngLib retry loop over it.
#include "Library/RngLib/rdrand.h"

#include <Library/RngLib.h>
#include <uefi_host/platform.h>

namespace {
constexpr unsigned kRetryLimit = 10;
}

namespace uefi_host {

bool RdrandModel::execute(std::uint64_t *value) {
    Fault failing = platform_.fault(FaultSite::Rdrand);
    if (failing.failing_executions > 0) {
        if (failing.failing_executions != Fault::kEvery) {
            --failing.failing_executions;
            platform_.arm_fault(failing);
        }
        return false;
    }
    // splitmix64: a well-spread sequence from any seed.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    *value = z ^ (z >> 31);
    return true;
}

}  // namespace uefi_host

namespace {

// The library's retry loop around the instruction.
bool RandomWithRetries(std::uint64_t *value) {
    for (unsigned i = 0; i < kRetryLimit; ++i) {
        if (uefi_host::CurrentRdrand().execute(value)) {
            return true;
        }
    }
    return false;
}

}  // namespace

BOOLEAN EFIAPI GetRandomNumber16(OUT UINT16 *Rand) {
    std::uint64_t v = 0;
    if (Rand == nullptr || !RandomWithRetries(&v)) {
        return FALSE;
    }
    *Rand = static_cast<UINT16>(v);
    return TRUE;
}

BOOLEAN EFIAPI GetRandomNumber32(OUT UINT32 *Rand) {
    std::uint64_t v = 0;
    if (Rand == nullptr || !RandomWithRetries(&v)) {
        return FALSE;
    }
    *Rand = static_cast<UINT32>(v);
    return TRUE;
}
