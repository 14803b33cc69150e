// Kernel configuration: the head of the Setup variable, read as a PEIM reads variables.

#include <Library/KernelConfigLib.h>
#include <Ppi/ReadOnlyVariable2.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Copies the first KERNEL_CONFIGURATION_SIZE bytes of a variable, found by this GUID together with
// its name, into the caller's buffer. The PPI is located first, then the variable is read twice:
// once for its size, once for its data.
EFI_GUID gSetupVariableGuid = {0xA04A27F4, 0xDF00, 0x4D42, {0xB5, 0x52, 0x39, 0x51, 0x13, 0x02, 0x11, 0x3D}};

EFI_STATUS EFIAPI GetKernelConfigurationData(IN CONST EFI_PEI_SERVICES **PeiServices,
                                             OUT VOID *KernelConfig) {
    if (PeiServices == nullptr || KernelConfig == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    EFI_PEI_READ_ONLY_VARIABLE2_PPI *variables = nullptr;
    EFI_STATUS status = (*PeiServices)
                            ->LocatePpi(PeiServices, &gEfiPeiReadOnlyVariable2PpiGuid, 0, nullptr,
                                        reinterpret_cast<VOID **>(&variables));
    if (EFI_ERROR(status)) {
        return status;
    }
    static CONST CHAR16 kSetupName[] = u"Setup";
    UINTN size = 0;
    // A zero size and no buffer make this a size query, so "too small" is the expected answer and
    // leaves the needed length in size. Plain success would mean there is no data, and is turned
    // into EFI_NOT_FOUND below.
    status = variables->GetVariable(variables, kSetupName, &gSetupVariableGuid, nullptr, &size, nullptr);
    if (status != EFI_BUFFER_TOO_SMALL) {
        return EFI_ERROR(status) ? status : EFI_NOT_FOUND;
    }
    if (size < KERNEL_CONFIGURATION_SIZE) {
        return EFI_NOT_FOUND;
    }
    // The read needs room for the whole variable, which may be longer than the part the caller
    // wants, so it goes through a temporary buffer.
    std::vector<std::uint8_t> setup(size);
    status = variables->GetVariable(variables, kSetupName, &gSetupVariableGuid, nullptr, &size, setup.data());
    if (EFI_ERROR(status)) {
        return status;
    }
    std::memcpy(KernelConfig, setup.data(), KERNEL_CONFIGURATION_SIZE);
    return EFI_SUCCESS;
}
