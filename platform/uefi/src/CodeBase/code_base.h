// The code base's services of the machine: the boot manager's boot-option records (kept across
// boots) and the IPMI transport's interfaces. Private to platform/uefi.
#ifndef UEFI_HOST_CODEBASE_CODE_BASE_H
#define UEFI_HOST_CODEBASE_CODE_BASE_H

#include <PiPei.h>
#include <Protocol/IpmiInterfaceProtocol.h>

#include <cstdint>
#include <map>
#include <vector>

namespace uefi_host {

struct CodeBaseServices {
    // The boot manager's boot options: 584-byte records by option number.
    std::map<std::uint16_t, std::vector<std::uint8_t>> boot_option_records;
    // The IPMI interfaces are process-wide (see CodeBase/ipmi_transport.cpp).
    IPMI_INTERFACE_PROTOCOL *ipmi_dxe = nullptr;
    IPMI_INTERFACE_PROTOCOL *ipmi_smm = nullptr;
    EFI_PEI_PPI_DESCRIPTOR *ipmi_pei_desc = nullptr;
};

}  // namespace uefi_host

#endif
