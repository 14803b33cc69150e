// Harness view of the debug log: every DEBUG line the firmware printed this machine's life, with
// its level, and every ASSERT that failed.
#ifndef UEFI_HOST_DEBUG_H
#define UEFI_HOST_DEBUG_H

#include <Uefi.h>

#include <string>
#include <vector>

namespace uefi_host {

class Platform;

struct DebugLine {
    UINTN level;
    std::string text;
};

class DebugView {
  public:
    explicit DebugView(Platform &platform) : platform_(&platform) {}

    const std::vector<DebugLine> &log() const;
    // The lines' texts, in order.
    std::vector<std::string> texts() const;
    // Each failed ASSERT of the machine's life, in order, as "FILE(LINE): EXPRESSION" with FILE as
    // the tree names it ("IbvDriversPkg/X/X.cpp(12): !EFI_ERROR (Status)"). The firmware goes on,
    // as a build without dead-loop asserts does; the harness judges it.
    const std::vector<std::string> &assertions() const;
    void clear();
    // SMM processors print at the same time: lines are added under a lock.
    void add_line(UINTN level, std::string text);
    void add_assertion(std::string text);

  private:
    Platform *platform_;
};

}  // namespace uefi_host

#endif
