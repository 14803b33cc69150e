// The code base's IPMI transport: the DXE and SMM protocols and the PEI PPI, all handing requests
// to the BMC attached to the machine. Installed by the phase cores when a BMC is present.
#include "CodeBase/code_base.h"

#include <Guid/HobList.h>
#include <Ppi/IpmiInterfacePpi.h>
#include <Protocol/VariableWrite.h>
#include <uefi_host/platform.h>

#include <cstring>

namespace uefi_host {

namespace {

EFI_STATUS EFIAPI ExecuteIpmiCmd(IN IPMI_INTERFACE_PROTOCOL *, IN UINT16 Command, IN VOID *Request,
                                 IN UINT8 RequestSize, OUT VOID *Response, IN OUT UINT8 *ResponseSize) {
    if (ResponseSize == nullptr || (Request == nullptr && RequestSize != 0) ||
        (Response == nullptr && *ResponseSize != 0)) {
        return EFI_INVALID_PARAMETER;
    }
    IpmiEndpoint *bmc = Platform::current().bmc();
    if (bmc == nullptr) {
        return EFI_NOT_READY;
    }
    auto netfn = static_cast<std::uint8_t>((Command >> 2) & 0x3F);
    auto lun = static_cast<std::uint8_t>(Command & 0x3);
    auto cmd = static_cast<std::uint8_t>(Command >> 8);
    const auto *bytes = static_cast<const std::uint8_t *>(Request);
    std::vector<std::uint8_t> request(bytes, bytes + RequestSize);
    std::vector<std::uint8_t> response;
    EFI_STATUS status = bmc->ipmi_request(netfn, lun, cmd, request, response);
    if (EFI_ERROR(status)) {
        return status;
    }
    if (response.size() > *ResponseSize) {
        if (*ResponseSize != 0) {
            std::memcpy(Response, response.data(), *ResponseSize);
        }
        return EFI_BUFFER_TOO_SMALL;
    }
    if (!response.empty()) {
        std::memcpy(Response, response.data(), response.size());
    }
    *ResponseSize = static_cast<UINT8>(response.size());
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetBmcStatus(IN IPMI_INTERFACE_PROTOCOL *, OUT UINT8 *BmcStatus) {
    if (BmcStatus == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    IpmiEndpoint *bmc = Platform::current().bmc();
    *BmcStatus = (bmc != nullptr && bmc->working()) ? IPMI_BMC_STATUS_OK : 0;
    return EFI_SUCCESS;
}

// Process-wide: libraries linked into a test keep the interface they located across the
// machines of one process, as a module keeps it for the life of its image.
IPMI_INTERFACE_PROTOCOL gIpmiDxe = {ExecuteIpmiCmd, GetBmcStatus};
IPMI_INTERFACE_PROTOCOL gIpmiSmm = {ExecuteIpmiCmd, GetBmcStatus};
IPMI_INTERFACE_PPI gIpmiPei = {ExecuteIpmiCmd, GetBmcStatus};
EFI_PEI_PPI_DESCRIPTOR gIpmiPeiDescriptor = {
    EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &gPeiIpmiInterfacePpiGuid, &gIpmiPei};

}  // namespace

void InitIpmiTransport(CodeBaseServices &code_base) {
    code_base.ipmi_dxe = &gIpmiDxe;
    code_base.ipmi_smm = &gIpmiSmm;
    code_base.ipmi_pei_desc = &gIpmiPeiDescriptor;
}

}  // namespace uefi_host
