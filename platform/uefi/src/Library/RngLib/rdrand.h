// The processor's random-number instruction, modelled: a seeded generator. Private to
// platform/uefi.
#ifndef UEFI_HOST_LIBRARY_RNGLIB_RDRAND_H
#define UEFI_HOST_LIBRARY_RNGLIB_RDRAND_H

#include <cstdint>

namespace uefi_host {

struct RdrandModel {
    std::uint64_t state = 0x5EED;
};

}  // namespace uefi_host

#endif
