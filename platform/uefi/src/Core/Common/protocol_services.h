// The protocol services the boot-services table and the SMM system table share, over the database
// Db() returns: the argument checks of their EFI signatures, then the database.
#ifndef UEFI_HOST_CORE_COMMON_PROTOCOL_SERVICES_H
#define UEFI_HOST_CORE_COMMON_PROTOCOL_SERVICES_H

#include "Core/Common/protocol_database.h"

#include <algorithm>
#include <vector>

namespace uefi_host {

// Adapts a protocol database to the plain function pointers that EFI tables hold. Static members
// have no object to work on, so the template parameter names a function that returns the database,
// and it is called anew for each request. Null GUID pointers are refused before they are turned
// into references; LocateHandle passes the pointer on instead, because not every search type needs
// a GUID and the database checks it where one does.
template <ProtocolDatabase &(*Db)()>
struct ProtocolServices {
    static EFI_STATUS EFIAPI Install(IN OUT EFI_HANDLE *Handle, IN EFI_GUID *Protocol,
                                     IN EFI_INTERFACE_TYPE InterfaceType, IN VOID *Interface) {
        if (Protocol == nullptr || InterfaceType != EFI_NATIVE_INTERFACE) {
            return EFI_INVALID_PARAMETER;
        }
        return Db().Install(Handle, *Protocol, Interface);
    }

    static EFI_STATUS EFIAPI Uninstall(IN EFI_HANDLE Handle, IN EFI_GUID *Protocol, IN VOID *Interface) {
        if (Protocol == nullptr) {
            return EFI_INVALID_PARAMETER;
        }
        return Db().Uninstall(Handle, *Protocol, Interface);
    }

    static EFI_STATUS EFIAPI HandleProtocol(IN EFI_HANDLE Handle, IN EFI_GUID *Protocol,
                                            OUT VOID **Interface) {
        if (Protocol == nullptr) {
            return EFI_INVALID_PARAMETER;
        }
        return Db().HandleProtocol(Handle, *Protocol, Interface);
    }

    static EFI_STATUS EFIAPI LocateHandle(IN EFI_LOCATE_SEARCH_TYPE SearchType, IN EFI_GUID *Protocol,
                                          IN VOID *SearchKey, IN OUT UINTN *BufferSize,
                                          OUT EFI_HANDLE *Buffer) {
        if (BufferSize == nullptr) {
            return EFI_INVALID_PARAMETER;
        }
        std::vector<EFI_HANDLE> handles;
        EFI_STATUS status = Db().LocateHandle(SearchType, Protocol, SearchKey, handles);
        if (EFI_ERROR(status)) {
            return status;
        }
        // The size travels in bytes. With three handles of 8 bytes, a caller offering 0 gets
        // EFI_BUFFER_TOO_SMALL and 24, and can call again with a buffer of that size.
        UINTN need = handles.size() * sizeof(EFI_HANDLE);
        if (*BufferSize < need) {
            *BufferSize = need;
            return EFI_BUFFER_TOO_SMALL;
        }
        *BufferSize = need;
        // Tested only after the size, so a caller that merely asks for the size may pass a null
        // Buffer.
        if (Buffer == nullptr) {
            return EFI_INVALID_PARAMETER;
        }
        std::copy(handles.begin(), handles.end(), Buffer);
        return EFI_SUCCESS;
    }

    static EFI_STATUS EFIAPI LocateProtocol(IN EFI_GUID *Protocol, IN VOID *Registration,
                                            OUT VOID **Interface) {
        if (Protocol == nullptr) {
            return EFI_INVALID_PARAMETER;
        }
        return Db().LocateProtocol(*Protocol, Registration, Interface);
    }
};

}  // namespace uefi_host

#endif
