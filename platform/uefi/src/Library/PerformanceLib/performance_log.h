// PerformanceLib's records of the boot (SMM processors may measure at once): the library adds and
// ends them; tests read them through PerformanceView. Private to platform/uefi.
#ifndef UEFI_HOST_LIBRARY_PERFORMANCELIB_PERFORMANCE_LOG_H
#define UEFI_HOST_LIBRARY_PERFORMANCELIB_PERFORMANCE_LOG_H

#include <uefi_host/performance.h>

#include <deque>
#include <mutex>
#include <vector>

namespace uefi_host {

struct PerformanceLog final : PerformanceView {
    PerformanceLog() = default;

    std::vector<PerformanceRecord> records() const override;

    std::deque<PerformanceRecord> measurements;
    mutable std::mutex lock;

    void Clear();
};

// The running machine's performance records.
PerformanceLog &CurrentPerformance();

}  // namespace uefi_host

#endif
