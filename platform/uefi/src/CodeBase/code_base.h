// The code base's services of the machine: the IPMI transport's interfaces. Private to
// platform/uefi.
#ifndef UEFI_HOST_CODEBASE_CODE_BASE_H
#define UEFI_HOST_CODEBASE_CODE_BASE_H

#include <PiPei.h>
#include <Protocol/IpmiInterfaceProtocol.h>

namespace uefi_host {

struct CodeBaseServices {
    // The IPMI interfaces are process-wide (see CodeBase/ipmi_transport.cpp).
    IPMI_INTERFACE_PROTOCOL *ipmi_dxe = nullptr;
    IPMI_INTERFACE_PROTOCOL *ipmi_smm = nullptr;
    EFI_PEI_PPI_DESCRIPTOR *ipmi_pei_desc = nullptr;
};

void InitIpmiTransport(CodeBaseServices &code_base);

}  // namespace uefi_host

#endif
