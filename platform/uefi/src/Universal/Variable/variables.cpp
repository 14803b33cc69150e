// Runtime variable services: one store reached through gRT, the SMM variable protocol and the PEI
// read-only variable PPI. Non-volatile variables survive a reboot of the machine.
#include "Core/Dxe/dxe_core.h"
#include "Universal/ResetSystem/reset_requests.h"
#include "Host/images.h"
#include "Universal/Variable/variable_store.h"

#include <uefi_host/platform.h>
#include <uefi_host/text.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace uefi_host {

namespace {

// Capacity in bytes, 131072, charged for non-volatile variables only; volatile ones are stored
// without counting against it.
constexpr std::size_t kNvStoreSize = 128 * 1024;

// Copies the name up to its terminating zero, so the pointer must lead to a terminated string;
// null gives an empty string.
std::u16string NameOf(const CHAR16 *name) {
    return name != nullptr ? std::u16string(name) : std::u16string();
}

// Before ExitBootServices this holds for every record; afterwards only for those with the runtime
// attribute. Hidden records stay in the store, they are just not found or listed.
bool Visible(const VariableRecord &v) {
    return !BootServicesExited() || (v.attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0;
}

// The pointer leads into the vector, so a push_back or an erase on the store ends its use; callers
// finish with it before they change the list. A hidden variable gives nullptr, as an absent one
// does.
VariableRecord *Find(VariableStore &store, const std::u16string &name, const EFI_GUID &guid) {
    for (VariableRecord &v : store.variables) {
        if (v.name == name && guid_equal(v.guid, guid) && Visible(v)) {
            return &v;
        }
    }
    return nullptr;
}

// Charges each non-volatile record for its name with the terminator in UCS-2, its data, the
// 16-byte GUID and 8 bytes more. A 4-character name with 10 bytes of data costs 10 + 10 + 16 + 8 =
// 44.
std::size_t NvUsed(const VariableStore &store) {
    std::size_t used = 0;
    for (const VariableRecord &v : store.variables) {
        if ((v.attributes & EFI_VARIABLE_NON_VOLATILE) != 0) {
            used += (v.name.size() + 1) * 2 + v.data.size() + sizeof(EFI_GUID) + 8;
        }
    }
    return used;
}

}  // namespace

// Serves gRT, SMM and PEI alike. On success size becomes the data's true length, which may be less
// than the buffer; attributes may be null and are filled in only on success.
EFI_STATUS VariableGet(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *size,
                       void *data) {
    if (name == nullptr || guid == nullptr || size == nullptr || name[0] == 0) {
        return EFI_INVALID_PARAMETER;
    }
    VariableRecord *v = Find(CurrentVariables(), NameOf(name), *guid);
    if (v == nullptr) {
        return EFI_NOT_FOUND;
    }
    // Comes before the check of data, so a caller may pass size 0 and a null buffer to learn the
    // length. With 6 bytes stored and size 4, size becomes 6 and nothing is copied; the short read
    // is also noted with both numbers.
    if (*size < v->data.size()) {
        NoteShortVariableRead("variable " + Utf8FromUcs2(v->name) + " (" + guid_text(*guid) + ") holds " +
                              std::to_string(v->data.size()) + " bytes, " + std::to_string(*size) +
                              " were asked for");
        *size = v->data.size();
        return EFI_BUFFER_TOO_SMALL;
    }
    if (data == nullptr && !v->data.empty()) {
        return EFI_INVALID_PARAMETER;
    }
    // An empty variable may be read with a null buffer, and memcpy must not be given null even for
    // zero bytes.
    if (!v->data.empty()) {
        std::memcpy(data, v->data.data(), v->data.size());
    }
    *size = v->data.size();
    if (attributes != nullptr) {
        *attributes = v->attributes;
    }
    return EFI_SUCCESS;
}

// The walk has no state of its own: the caller hands back the last name and GUID, and their
// position among the visible records gives the next one. An empty name starts the walk, and the
// order is that of the vector.
EFI_STATUS VariableGetNextName(UINTN *name_size, CHAR16 *name, EFI_GUID *guid) {
    if (name_size == nullptr || name == nullptr || guid == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    VariableStore &store = CurrentVariables();
    std::vector<VariableRecord *> visible;
    for (VariableRecord &v : store.variables) {
        if (Visible(v)) {
            visible.push_back(&v);
        }
    }
    std::size_t next = 0;
    if (name[0] != 0) {
        std::u16string current = NameOf(name);
        auto it = std::find_if(visible.begin(), visible.end(), [&](const VariableRecord *v) {
            return v->name == current && guid_equal(v->guid, *guid);
        });
        // The name handed in must still exist and be visible; after a caller deletes the variable
        // it stands on, the walk cannot go on from there.
        if (it == visible.end()) {
            return EFI_INVALID_PARAMETER;
        }
        next = static_cast<std::size_t>(it - visible.begin()) + 1;
    }
    if (next >= visible.size()) {
        return EFI_NOT_FOUND;
    }
    const VariableRecord *v = visible[next];
    // Sizes are in bytes with the terminator: an 8-character name needs 18. When the buffer is too
    // small, name and guid stay as they were, so the caller can repeat the call with a larger one
    // from the same position.
    UINTN need = (v->name.size() + 1) * sizeof(CHAR16);
    if (*name_size < need) {
        *name_size = need;
        return EFI_BUFFER_TOO_SMALL;
    }
    std::memcpy(name, v->name.c_str(), need);
    *guid = v->guid;
    *name_size = need;
    return EFI_SUCCESS;
}

// Creates, replaces, appends to or deletes a variable. The checks run first and the store is
// changed only at the end, so a refused call leaves it as it was.
EFI_STATUS VariableSet(const CHAR16 *name, const EFI_GUID *guid, UINT32 attributes, UINTN size,
                       const void *data) {
    if (name == nullptr || name[0] == 0 || guid == nullptr || (size != 0 && data == nullptr)) {
        return EFI_INVALID_PARAMETER;
    }
    VariableStore &store = CurrentVariables();
    // A fault set for this site ends the call with its status before the attributes are looked at
    // and before the store is touched.
    if (Fault fault = Platform::current().fault(FaultSite::SetVariable); fault.status != EFI_SUCCESS) {
        return fault.status;
    }
    if ((attributes &
         (EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS |
          EFI_VARIABLE_HARDWARE_ERROR_RECORD)) != 0) {
        return EFI_UNSUPPORTED;
    }
    // Runtime access is accepted only together with boot service access.
    if ((attributes & EFI_VARIABLE_RUNTIME_ACCESS) != 0 &&
        (attributes & EFI_VARIABLE_BOOTSERVICE_ACCESS) == 0) {
        return EFI_INVALID_PARAMETER;
    }
    // Once boot services are gone, a write must carry runtime access. Attributes of 0 pass here
    // because they ask for a deletion, handled below.
    if (BootServicesExited() && attributes != 0 && (attributes & EFI_VARIABLE_RUNTIME_ACCESS) == 0) {
        return EFI_INVALID_PARAMETER;
    }
    if (size > kMaxVariableSize) {
        return EFI_OUT_OF_RESOURCES;
    }
    std::u16string key = NameOf(name);
    VariableRecord *existing = Find(store, key, *guid);
    bool append = (attributes & EFI_VARIABLE_APPEND_WRITE) != 0;
    // The append flag describes this call and not the variable, so it is stripped before
    // attributes are stored or compared; left in, an append would never match the existing record.
    UINT32 stored_attributes = attributes & ~EFI_VARIABLE_APPEND_WRITE;
    // Size 0 without append deletes, as do attributes of 0 whatever the size. This precedes the
    // attribute comparison, so a deletion need not repeat the stored attributes.
    if ((size == 0 && !append) || stored_attributes == 0) {
        if (existing == nullptr) {
            return EFI_NOT_FOUND;
        }
        // Matches by address, so exactly the record that was found goes. The pointer is dead
        // afterwards, hence the immediate return.
        std::erase_if(store.variables, [&](const VariableRecord &v) { return &v == existing; });
        return EFI_SUCCESS;
    }
    // Attributes are fixed when a variable is created; changing them takes a deletion and a new
    // write.
    if (existing != nullptr && existing->attributes != stored_attributes) {
        return EFI_INVALID_PARAMETER;
    }
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    std::vector<std::uint8_t> value;
    // An append starts from a copy of the old bytes, so the record stays intact if the quota check
    // below refuses the result. Appending to an absent variable creates it.
    if (append && existing != nullptr) {
        value = existing->data;
    }
    value.insert(value.end(), bytes, bytes + size);
    if ((stored_attributes & EFI_VARIABLE_NON_VOLATILE) != 0) {
        // The old data is taken off because the new value replaces it. For a new variable old is
        // 0, and the 24 is the GUID and 8 bytes that NvUsed charges.
        std::size_t old = existing != nullptr ? existing->data.size() : 0;
        if (NvUsed(store) - old + value.size() + (key.size() + 1) * 2 + 24 > kNvStoreSize) {
            return EFI_OUT_OF_RESOURCES;
        }
    }
    if (existing != nullptr) {
        existing->data = std::move(value);
    } else {
        store.variables.push_back({key, *guid, stored_attributes, std::move(value)});
    }
    return EFI_SUCCESS;
}

namespace {

EFI_STATUS EFIAPI RtGetVariable(IN CHAR16 *VariableName, IN EFI_GUID *VendorGuid, OUT UINT32 *Attributes,
                                IN OUT UINTN *DataSize, OUT VOID *Data) {
    return VariableGet(VariableName, VendorGuid, Attributes, DataSize, Data);
}

EFI_STATUS EFIAPI RtGetNextVariableName(IN OUT UINTN *VariableNameSize, IN OUT CHAR16 *VariableName,
                                        IN OUT EFI_GUID *VendorGuid) {
    return VariableGetNextName(VariableNameSize, VariableName, VendorGuid);
}

EFI_STATUS EFIAPI RtSetVariable(IN CHAR16 *VariableName, IN EFI_GUID *VendorGuid, IN UINT32 Attributes,
                                IN UINTN DataSize, IN VOID *Data) {
    return VariableSet(VariableName, VendorGuid, Attributes, DataSize, Data);
}

// Attributes are checked only for being nonzero; the figures are those of the non-volatile store
// whichever kind is asked about.
EFI_STATUS EFIAPI RtQueryVariableInfo(IN UINT32 Attributes, OUT UINT64 *MaximumVariableStorageSize,
                                      OUT UINT64 *RemainingVariableStorageSize,
                                      OUT UINT64 *MaximumVariableSize) {
    if (MaximumVariableStorageSize == nullptr || RemainingVariableStorageSize == nullptr ||
        MaximumVariableSize == nullptr || Attributes == 0) {
        return EFI_INVALID_PARAMETER;
    }
    *MaximumVariableStorageSize = kNvStoreSize;
    *RemainingVariableStorageSize = kNvStoreSize - NvUsed(CurrentVariables());
    *MaximumVariableSize = kMaxVariableSize;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RtGetTime(OUT EFI_TIME *, OUT EFI_TIME_CAPABILITIES *) {
    // The real-time clock is the board's CMOS; read it there.
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtSetTime(IN EFI_TIME *) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtGetWakeupTime(OUT BOOLEAN *, OUT BOOLEAN *, OUT EFI_TIME *) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtSetWakeupTime(IN BOOLEAN, IN EFI_TIME *) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtSetVirtualAddressMap(IN UINTN, IN UINTN, IN UINT32, IN EFI_MEMORY_DESCRIPTOR *) {
    return EFI_UNSUPPORTED;
}

// Leaves the pointer unchanged and reports success; RtSetVirtualAddressMap refuses every map, so
// there is no new address to convert to.
EFI_STATUS EFIAPI RtConvertPointer(IN UINTN, IN OUT VOID **) {
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI RtGetNextHighMonotonicCount(OUT UINT32 *HighCount) {
    if (HighCount == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *HighCount = 0;
    return EFI_SUCCESS;
}

// Only the reset type is passed on; the status and the reset data are dropped.
VOID EFIAPI RtResetSystem(IN EFI_RESET_TYPE ResetType, IN EFI_STATUS, IN UINTN, IN VOID *) {
    CurrentResets().request(ResetType);
}

EFI_STATUS EFIAPI RtUpdateCapsule(IN VOID **, IN UINTN, IN EFI_PHYSICAL_ADDRESS) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI RtQueryCapsuleCapabilities(IN VOID **, IN UINTN, OUT UINT64 *, OUT EFI_RESET_TYPE *) {
    return EFI_UNSUPPORTED;
}

// The PPI pointer is ignored: the read goes to the running machine's store through VariableGet.
EFI_STATUS EFIAPI PeiGetVariable(IN CONST EFI_PEI_READ_ONLY_VARIABLE2_PPI *, IN CONST CHAR16 *VariableName,
                                 IN CONST EFI_GUID *VariableGuid, OUT UINT32 *Attributes,
                                 IN OUT UINTN *DataSize, OUT VOID *Data) {
    return VariableGet(VariableName, VariableGuid, Attributes, DataSize, Data);
}

EFI_STATUS EFIAPI PeiNextVariableName(IN CONST EFI_PEI_READ_ONLY_VARIABLE2_PPI *,
                                      IN OUT UINTN *VariableNameSize, IN OUT CHAR16 *VariableName,
                                      IN OUT EFI_GUID *VariableGuid) {
    return VariableGetNextName(VariableNameSize, VariableName, VariableGuid);
}

}  // namespace

// The functions installed here work on CurrentVariables(); the store argument only supplies the
// SMM and PEI tables to fill.
void InitRuntimeServices(VariableStore &store, EFI_RUNTIME_SERVICES &rt) {
    rt.Hdr.Signature = EFI_RUNTIME_SERVICES_SIGNATURE;
    // Major version in the upper 16 bits, minor in the lower: 2 and 70 give 0x00020046, UEFI 2.7.
    rt.Hdr.Revision = (2u << 16) | 70u;
    rt.Hdr.HeaderSize = sizeof(EFI_RUNTIME_SERVICES);
    rt.GetTime = RtGetTime;
    rt.SetTime = RtSetTime;
    rt.GetWakeupTime = RtGetWakeupTime;
    rt.SetWakeupTime = RtSetWakeupTime;
    rt.SetVirtualAddressMap = RtSetVirtualAddressMap;
    rt.ConvertPointer = RtConvertPointer;
    rt.GetVariable = RtGetVariable;
    rt.GetNextVariableName = RtGetNextVariableName;
    rt.SetVariable = RtSetVariable;
    rt.GetNextHighMonotonicCount = RtGetNextHighMonotonicCount;
    rt.ResetSystem = RtResetSystem;
    rt.UpdateCapsule = RtUpdateCapsule;
    rt.QueryCapsuleCapabilities = RtQueryCapsuleCapabilities;
    rt.QueryVariableInfo = RtQueryVariableInfo;

    store.smm_variable.SmmGetVariable = RtGetVariable;
    store.smm_variable.SmmGetNextVariableName = RtGetNextVariableName;
    store.smm_variable.SmmSetVariable = RtSetVariable;
    store.smm_variable.SmmQueryVariableInfo = RtQueryVariableInfo;

    store.read_only_variable.GetVariable = PeiGetVariable;
    store.read_only_variable.NextVariableName = PeiNextVariableName;
    // The terminate flag makes this single descriptor a complete PPI list.
    store.read_only_variable_desc.Flags = EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST;
    store.read_only_variable_desc.Guid = &gEfiPeiReadOnlyVariable2PpiGuid;
    // Points into the store itself, so the store must stay at its address while the descriptor is
    // in use.
    store.read_only_variable_desc.Ppi = &store.read_only_variable;
}

void VariableStore::DropVolatile() {
    std::erase_if(variables,
                  [](const VariableRecord &v) { return (v.attributes & EFI_VARIABLE_NON_VOLATILE) == 0; });
}

// Writes without the checks, quota and faults of VariableSet, and replaces a record even when its
// attributes differ or it is hidden. The replacement goes to the end, which moves it in the name
// walk.
void VariableStore::put(const std::u16string &name, const EFI_GUID &guid, UINT32 attributes,
                        std::vector<std::uint8_t> data) {
    std::erase_if(variables,
                  [&](const VariableRecord &v) { return v.name == name && guid_equal(v.guid, guid); });
    variables.push_back({name, guid, attributes, std::move(data)});
}

}  // namespace uefi_host
