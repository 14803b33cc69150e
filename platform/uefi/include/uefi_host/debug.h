// Harness view of the debug log: every DEBUG line the firmware printed this machine's life, with
// its level, and every ASSERT that failed. The firmware writes through the log's own face, private
// to platform/uefi; this is what a test reads.
#ifndef UEFI_HOST_DEBUG_H
#define UEFI_HOST_DEBUG_H

#include <Uefi.h>

#include <string>
#include <vector>

namespace uefi_host {

struct DebugLine {
    UINTN level;
    std::string text;
};

class DebugView {
  public:
    DebugView(const DebugView &) = delete;
    DebugView &operator=(const DebugView &) = delete;

    virtual const std::vector<DebugLine> &log() const = 0;
    // The lines' texts, in order.
    std::vector<std::string> texts() const;
    // Each failed ASSERT of the machine's life, in order, as "FILE(LINE): EXPRESSION" with FILE as
    // the tree names it ("IbvDriversPkg/X/X.cpp(12): !EFI_ERROR (Status)"). The firmware goes on,
    // as a build without dead-loop asserts does; the harness judges it.
    virtual const std::vector<std::string> &assertions() const = 0;
    virtual void clear() = 0;

  protected:
    DebugView() = default;
    ~DebugView() = default;
};

}  // namespace uefi_host

#endif
