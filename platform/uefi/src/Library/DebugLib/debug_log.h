// The machine's debug log: DebugLib, the image loader and the cores add lines and failed
// assertions; tests read them through DebugView. Private to platform/uefi.
#ifndef UEFI_HOST_LIBRARY_DEBUGLIB_DEBUG_LOG_H
#define UEFI_HOST_LIBRARY_DEBUGLIB_DEBUG_LOG_H

#include <uefi_host/debug.h>

#include <mutex>
#include <string>
#include <vector>

namespace uefi_host {

class DebugLog final : public DebugView {
  public:
    DebugLog() = default;

    const std::vector<DebugLine> &log() const override { return lines_; }
    const std::vector<std::string> &assertions() const override { return assertions_; }
    void clear() override { lines_.clear(); }

    // SMM processors print at the same time: lines are added under a lock.
    void add_line(UINTN level, std::string text);
    void add_assertion(std::string text);

  private:
    std::vector<DebugLine> lines_;
    std::mutex lines_mutex_;
    std::vector<std::string> assertions_;
};

}  // namespace uefi_host

#endif
