// The BIOS code base's IPMI interface: one structure for the DXE protocol, the SMM protocol and
// the PEI PPI. ExecuteIpmiCmd sends one request to the BMC; Command is the header word
// (command << 8) | (network function << 2) | LUN. The response starts with the completion code;
// on entry *ResponseSize is the buffer's size, on return the number of bytes the BMC sent.
#ifndef UEFI_HOST_IPMI_INTERFACE_PROTOCOL_H
#define UEFI_HOST_IPMI_INTERFACE_PROTOCOL_H

#include <Uefi/UefiBaseType.h>

typedef struct _IPMI_INTERFACE_PROTOCOL IPMI_INTERFACE_PROTOCOL;

typedef EFI_STATUS(EFIAPI *IPMI_EXECUTE_COMMAND)(IN IPMI_INTERFACE_PROTOCOL *This, IN UINT16 Command,
                                                 IN VOID *Request OPTIONAL, IN UINT8 RequestSize,
                                                 OUT VOID *Response OPTIONAL, IN OUT UINT8 *ResponseSize);
// BmcStatus: 1 when the BMC is working.
typedef EFI_STATUS(EFIAPI *IPMI_GET_BMC_STATUS)(IN IPMI_INTERFACE_PROTOCOL *This, OUT UINT8 *BmcStatus);

#define IPMI_BMC_STATUS_OK 1

struct _IPMI_INTERFACE_PROTOCOL {
    IPMI_EXECUTE_COMMAND ExecuteIpmiCmd;
    IPMI_GET_BMC_STATUS GetBmcStatus;
};

#define IPMI_HEADER_WORD(NetFn, Cmd) ((UINT16)(((UINT16)(Cmd) << 8) | ((UINT16)(NetFn) << 2)))

// {BB46188C-7157-4FEC-A1D8-C0BBFCE03BC7}
extern EFI_GUID gIpmiInterfaceProtocolGuid;
// {FF2184AF-1367-477A-847B-FF0965926CFC}
extern EFI_GUID gSmmIpmiInterfaceProtocolGuid;

#endif
