// The variable store behind gRT, the SMM variable protocol and the PEI read-only variable PPI; the
// machine's description reads and seeds it through VariableView. Private to platform/uefi.
#ifndef UEFI_HOST_UNIVERSAL_VARIABLE_VARIABLE_STORE_H
#define UEFI_HOST_UNIVERSAL_VARIABLE_VARIABLE_STORE_H

#include <Ppi/ReadOnlyVariable2.h>
#include <Protocol/SmmVariable.h>
#include <uefi_host/variables.h>

#include <cstdint>
#include <string>
#include <vector>

namespace uefi_host {

struct VariableStore final : VariableView {
    VariableStore() = default;

    std::vector<VariableRecord> records() const override { return variables; }
    void put(const std::u16string &name, const EFI_GUID &guid, UINT32 attributes,
             std::vector<std::uint8_t> data) override;

    std::vector<VariableRecord> variables;  // survives reboots (volatile ones go at power-on)
    EFI_SMM_VARIABLE_PROTOCOL smm_variable{};
    EFI_PEI_READ_ONLY_VARIABLE2_PPI read_only_variable{};
    EFI_PEI_PPI_DESCRIPTOR read_only_variable_desc{};

    // A new boot: the volatile variables go.
    void DropVolatile();
};

// The services, shared by gRT, the SMM variable protocol and the PEI PPI.
EFI_STATUS VariableGet(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *size, void *data);
EFI_STATUS VariableGetNextName(UINTN *name_size, CHAR16 *name, EFI_GUID *guid);
EFI_STATUS VariableSet(const CHAR16 *name, const EFI_GUID *guid, UINT32 attributes, UINTN size,
                       const void *data);

// The running machine's variable store.
VariableStore &CurrentVariables();

// The runtime services table, and the SMM variable protocol and PEI PPI over the same store.
void InitRuntimeServices(VariableStore &store, EFI_RUNTIME_SERVICES &rt);

}  // namespace uefi_host

#endif
