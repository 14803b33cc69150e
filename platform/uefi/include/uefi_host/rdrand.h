// Harness view of the processor's random-number instruction that RngLib runs: a seeded generator,
// so every run repeats; an Rdrand fault (uefi_host/fault.h) makes executions fail.
#ifndef UEFI_HOST_RDRAND_H
#define UEFI_HOST_RDRAND_H

#include <cstdint>

namespace uefi_host {

class Platform;

class RdrandView {
  public:
    explicit RdrandView(Platform &platform) : platform_(&platform) {}

    void set_seed(std::uint64_t seed);
    // One execution: false when it failed (the carry flag clear), value untouched then.
    bool execute(std::uint64_t *value);

  private:
    Platform *platform_;
};

}  // namespace uefi_host

#endif
