// Shared by the builders of the OEM IPMI library.
#ifndef ZEL_OEM_IPMI_LIB_INTERNAL_H
#define ZEL_OEM_IPMI_LIB_INTERNAL_H

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/OemIpmiLib.h>
#include <Library/ZelCommonLib.h>

// Source line as the "%ld" of the library's log prefix takes it.
#define OEM_IPMI_LINE ((INT64)__LINE__)

// A response field is read only from an answer with completion code 0 that holds it:
// EFI_DEVICE_ERROR otherwise.
EFI_STATUS OemIpmiCheckResponse (IN CONST UINT8 *Response, IN UINT8 ResponseSize, IN UINT8 MinSize);

// Zeroes Request (RequestMax bytes) and Response (255 bytes) and writes the OEM header.
VOID OemIpmiPrepare (OUT UINT8 *Request,
                     IN UINTN   RequestMax,
                     IN UINT8   SubCommand,
                     OUT UINT8 *Response,
                     OUT UINT8 *ResponseSize);

// DXE and SMM builds: finds the phase's IPMI protocol (IpmiTransportProtocol.cpp keeps it).
EFI_STATUS OemIpmiLocateProtocol (OUT VOID **Ipmi);

#endif
