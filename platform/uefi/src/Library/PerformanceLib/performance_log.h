// PerformanceLib's records of the boot (SMM processors may measure at once). Private to
// platform/uefi.
#ifndef UEFI_HOST_LIBRARY_PERFORMANCELIB_PERFORMANCE_LOG_H
#define UEFI_HOST_LIBRARY_PERFORMANCELIB_PERFORMANCE_LOG_H

#include <uefi_host/platform.h>

#include <deque>
#include <mutex>

namespace uefi_host {

struct PerformanceLog {
    std::deque<PerformanceRecord> records;
    std::mutex lock;

    void Clear();
};

}  // namespace uefi_host

#endif
