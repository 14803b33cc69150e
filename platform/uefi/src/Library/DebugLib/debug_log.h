// The machine's debug log: DebugLib, the image loader and the cores add lines and failed
// assertions; tests read them through DebugView. Private to platform/uefi.
#ifndef UEFI_HOST_LIBRARY_DEBUGLIB_DEBUG_LOG_H
#define UEFI_HOST_LIBRARY_DEBUGLIB_DEBUG_LOG_H

#include <uefi_host/debug.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace uefi_host {

class DebugLog final : public DebugView {
  public:
    DebugLog() = default;

    const std::vector<DebugLine> &log() const override;
    const std::vector<std::string> &assertions() const override { return assertions_; }
    void clear() override;

    // SMM processors print at the same time, each on a host thread of its own: a processor's line is
    // held with its virtual time until the processors' work is over, then the held lines join the
    // log ordered by time, then processor, so two runs print them alike. Other lines join at once.
    void add_line(UINTN level, std::string text);
    void add_assertion(std::string text);
    // The held lines join the log (the processors' work is over, or the log is read).
    void flush();

  private:
    struct HeldLine {
        std::uint64_t time;
        UINTN cpu;
        DebugLine line;
    };
    void flush_locked() const;

    // Flushed by readers too, hence mutable.
    mutable std::vector<DebugLine> lines_;
    mutable std::vector<HeldLine> held_;
    mutable std::mutex lines_mutex_;
    std::vector<std::string> assertions_;
};

// The running machine's debug log; the OrNull form for output printed without a machine.
DebugLog &CurrentDebugLog();
DebugLog *CurrentDebugLogOrNull();

}  // namespace uefi_host

#endif
