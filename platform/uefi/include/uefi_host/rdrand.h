// Harness view of the processor's random-number instruction that RngLib runs: a seeded generator,
// so every run repeats; an Rdrand fault (uefi_host/fault.h) makes executions fail. The model itself
// is private to platform/uefi.
#ifndef UEFI_HOST_RDRAND_H
#define UEFI_HOST_RDRAND_H

#include <cstdint>

namespace uefi_host {

class RdrandView {
  public:
    RdrandView(const RdrandView &) = delete;
    RdrandView &operator=(const RdrandView &) = delete;

    virtual void set_seed(std::uint64_t seed) = 0;
    // One execution: false when it failed (the carry flag clear), value untouched then.
    virtual bool execute(std::uint64_t *value) = 0;

  protected:
    RdrandView() = default;
    ~RdrandView() = default;
};

}  // namespace uefi_host

#endif
