// Performance measurements: a start and an end time stamp (performance-counter ticks) per
// measurement, named by a handle, a token and a module. The records of one boot outlive the phase
// that made them; the harness reads them back (uefi_host::PerformanceView::records).
// Measurements are taken only while bit 0 of PcdPerformanceLibraryPropertyMask is set.
#ifndef UEFI_HOST_PERFORMANCE_LIB_H
#define UEFI_HOST_PERFORMANCE_LIB_H

#include <Base.h>
#include <Uefi/UefiBaseType.h>

extern EFI_GUID gEfiMdePkgTokenSpaceGuid;

#define _PCD_TOKEN_PcdPerformanceLibraryPropertyMask 0x00000009
#define _PCD_GUID_PcdPerformanceLibraryPropertyMask gEfiMdePkgTokenSpaceGuid

#define PERFORMANCE_LIBRARY_PROPERTY_MEASUREMENT_ENABLED 0x00000001

// TimeStamp 0 takes the current counter value. RETURN_OUT_OF_RESOURCES when the log is full.
RETURN_STATUS EFIAPI StartPerformanceMeasurement(IN CONST VOID *Handle OPTIONAL,
                                                 IN CONST CHAR8 *Token OPTIONAL,
                                                 IN CONST CHAR8 *Module OPTIONAL, IN UINT64 TimeStamp);
// Ends the latest open measurement of the same handle, token and module; RETURN_NOT_FOUND when none.
RETURN_STATUS EFIAPI EndPerformanceMeasurement(IN CONST VOID *Handle OPTIONAL, IN CONST CHAR8 *Token OPTIONAL,
                                               IN CONST CHAR8 *Module OPTIONAL, IN UINT64 TimeStamp);
// Reads the record of LogEntryKey (0 for the first) and returns the key of the next one; 0 when
// LogEntryKey is past the last record (nothing is read then).
UINTN EFIAPI GetPerformanceMeasurement(IN UINTN LogEntryKey, OUT CONST VOID **Handle, OUT CONST CHAR8 **Token,
                                       OUT CONST CHAR8 **Module, OUT UINT64 *StartTimeStamp,
                                       OUT UINT64 *EndTimeStamp);
BOOLEAN EFIAPI PerformanceMeasurementEnabled(VOID);

#define PERF_START(Handle, Token, Module, TimeStamp)                       \
    do {                                                                   \
        if (PerformanceMeasurementEnabled()) {                             \
            StartPerformanceMeasurement(Handle, Token, Module, TimeStamp); \
        }                                                                  \
    } while (FALSE)

#define PERF_END(Handle, Token, Module, TimeStamp)                       \
    do {                                                                 \
        if (PerformanceMeasurementEnabled()) {                           \
            EndPerformanceMeasurement(Handle, Token, Module, TimeStamp); \
        }                                                                \
    } while (FALSE)

#endif
