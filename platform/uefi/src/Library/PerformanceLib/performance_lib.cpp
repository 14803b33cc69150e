// PerformanceLib: the records of the boot live in the platform, so a measurement started in one
// image copy (a PEIM before its shadow) can be ended in another.
#include "Library/PerformanceLib/performance_log.h"

#include <Library/PcdLib.h>
#include <Library/PerformanceLib.h>
#include <Library/TimerLib.h>

// Keeps a log of timed measurements that are opened, closed and then listed by index. Starting
// appends a record, ending finds the matching open one, and listing walks the log with a key that
// each call returns for the next. The log and its mutex are shared, and each function that touches
// the records holds the lock throughout.
EFI_GUID gEfiMdePkgTokenSpaceGuid = {
    0x914AEBE7, 0x4635, 0x459B, {0xAA, 0x1C, 0x11, 0xE2, 0x19, 0xB0, 0x3A, 0x10}};

namespace {

// A null name is stored and compared as an empty string, so a measurement started with a null
// token can be ended with one.
std::string Text(CONST CHAR8 *Text) {
    return Text == nullptr ? std::string() : std::string(Text);
}

// Zero asks for the current counter value; other stamps are kept as given.
UINT64 Stamp(UINT64 TimeStamp) {
    return TimeStamp != 0 ? TimeStamp : GetPerformanceCounter();
}

}  // namespace

BOOLEAN EFIAPI PerformanceMeasurementEnabled(VOID) {
    return (PcdGet8(PcdPerformanceLibraryPropertyMask) & PERFORMANCE_LIBRARY_PROPERTY_MEASUREMENT_ENABLED) !=
           0;
}

RETURN_STATUS EFIAPI StartPerformanceMeasurement(IN CONST VOID *Handle, IN CONST CHAR8 *Token,
                                                 IN CONST CHAR8 *Module, IN UINT64 TimeStamp) {
    auto &records = uefi_host::CurrentPerformance();
    std::lock_guard<std::mutex> lock(records.lock);
    // Ended records still count towards the limit, since ending one does not free its slot.
    if (records.measurements.size() >= uefi_host::PerformanceView::kRecordLimit) {
        return RETURN_OUT_OF_RESOURCES;
    }
    records.measurements.push_back({Handle, Text(Token), Text(Module), Stamp(TimeStamp), 0, false});
    return RETURN_SUCCESS;
}

RETURN_STATUS EFIAPI EndPerformanceMeasurement(IN CONST VOID *Handle, IN CONST CHAR8 *Token,
                                               IN CONST CHAR8 *Module, IN UINT64 TimeStamp) {
    auto &records = uefi_host::CurrentPerformance();
    std::lock_guard<std::mutex> lock(records.lock);
    // The search runs from newest to oldest, so with two open measurements of the same handle,
    // token and module, the inner one ends first. If A starts at 10 and again at 20, the first end
    // closes the one from 20.
    for (auto it = records.measurements.rbegin(); it != records.measurements.rend(); ++it) {
        if (!it->ended && it->handle == Handle && it->token == Text(Token) && it->module == Text(Module)) {
            it->end = Stamp(TimeStamp);
            it->ended = true;
            return RETURN_SUCCESS;
        }
    }
    return RETURN_NOT_FOUND;
}

UINTN EFIAPI GetPerformanceMeasurement(IN UINTN LogEntryKey, OUT CONST VOID **Handle, OUT CONST CHAR8 **Token,
                                       OUT CONST CHAR8 **Module, OUT UINT64 *StartTimeStamp,
                                       OUT UINT64 *EndTimeStamp) {
    auto &records = uefi_host::CurrentPerformance();
    std::lock_guard<std::mutex> lock(records.lock);
    // A key past the end returns 0, which also stops the caller's loop. With two records, keys 0
    // and 1 return 1 and 2, and key 2 returns 0.
    if (LogEntryKey >= records.measurements.size() || Handle == nullptr || Token == nullptr ||
        Module == nullptr || StartTimeStamp == nullptr || EndTimeStamp == nullptr) {
        return 0;
    }
    // A deque keeps its elements in place, so the names stay valid while the log grows.
    const auto &record = records.measurements[LogEntryKey];
    *Handle = record.handle;
    *Token = record.token.c_str();
    *Module = record.module.c_str();
    *StartTimeStamp = record.start;
    *EndTimeStamp = record.end;
    return LogEntryKey + 1;
}

namespace uefi_host {

void PerformanceLog::Clear() {
    std::lock_guard<std::mutex> hold(lock);
    measurements.clear();
}

// Returns a copy made under the lock, so the caller can go through it while measurements continue.
std::vector<PerformanceRecord> PerformanceLog::records() const {
    std::lock_guard<std::mutex> hold(lock);
    return {measurements.begin(), measurements.end()};
}

}  // namespace uefi_host
