// The processor's random-number instruction, modelled: a seeded generator that fails while the
// machine's Rdrand fault is armed. Private to platform/uefi.
#ifndef UEFI_HOST_LIBRARY_RNGLIB_RDRAND_H
#define UEFI_HOST_LIBRARY_RNGLIB_RDRAND_H

#include <uefi_host/rdrand.h>

#include <cstdint>

namespace uefi_host {

class Platform;

class RdrandModel final : public RdrandView {
  public:
    explicit RdrandModel(Platform &platform) : platform_(platform) {}

    void set_seed(std::uint64_t seed) override { state_ = seed; }
    bool execute(std::uint64_t *value) override;

  private:
    Platform &platform_;
    std::uint64_t state_ = 0x5EED;
};

// The running machine's RDRAND model.
RdrandModel &CurrentRdrand();

}  // namespace uefi_host

#endif
