// Harness view of the PerformanceLib measurements: what the firmware measured this boot. The
// library keeps them in its own log, private to platform/uefi; this is what a test reads.
#ifndef UEFI_HOST_PERFORMANCE_H
#define UEFI_HOST_PERFORMANCE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace uefi_host {

// One measurement, in counter ticks; end is 0 while it is open (the counter itself reads 0 at
// power-on, so ended tells the two apart).
struct PerformanceRecord {
    const void *handle;
    std::string token;
    std::string module;
    std::uint64_t start;
    std::uint64_t end;
    bool ended;
};

// Measurements are taken while the MdePkg PCD PcdPerformanceLibraryPropertyMask, declared 0, has
// bit 0 set; a boot keeps at most kRecordLimit of them.
class PerformanceView {
  public:
    static constexpr std::size_t kRecordLimit = 256;

    PerformanceView(const PerformanceView &) = delete;
    PerformanceView &operator=(const PerformanceView &) = delete;

    // This boot's measurements, in start order.
    virtual std::vector<PerformanceRecord> records() const = 0;

  protected:
    PerformanceView() = default;
    ~PerformanceView() = default;
};

}  // namespace uefi_host

#endif
