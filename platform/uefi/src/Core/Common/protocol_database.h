// Handles and protocol interfaces: one database for boot services, one for the SMM core.
#ifndef UEFI_HOST_CORE_COMMON_PROTOCOL_DATABASE_H
#define UEFI_HOST_CORE_COMMON_PROTOCOL_DATABASE_H

#include <PiSmm.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace uefi_host {

// Maps handles to protocol interfaces and tells registered listeners about installs. The
// unique_ptr lists own the Handle and Notify objects, whose addresses serve callers as EFI handles
// and registration keys and so must not move when a list grows. Interfaces are kept as bare
// pointers and are not freed here. The log keeps installs in order, so that each registration can
// walk it at its own pace.
class ProtocolDatabase {
  public:
    struct Handle {
        UINT64 signature;
        // Holds a GUID at most once, which lets lookups stop at the first match.
        std::vector<std::pair<EFI_GUID, void *>> protocols;
    };
    struct Notify {
        EFI_GUID guid;
        EFI_EVENT event = nullptr;                 // boot services: signalled
        EFI_SMM_NOTIFY_FN smm_function = nullptr;  // SMM: called
        std::size_t seen = 0;                      // install-log position consumed by LocateProtocol
    };

    EFI_STATUS Install(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface);
    EFI_STATUS Uninstall(EFI_HANDLE handle, const EFI_GUID &guid, void *iface);
    EFI_STATUS Reinstall(EFI_HANDLE handle, const EFI_GUID &guid, void *old_iface, void *new_iface);
    EFI_STATUS HandleProtocol(EFI_HANDLE handle, const EFI_GUID &guid, void **iface) const;
    EFI_STATUS LocateProtocol(const EFI_GUID &guid, void *registration, void **iface);
    EFI_STATUS LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *guid, void *key,
                            std::vector<EFI_HANDLE> &out);
    Notify *AddNotify(const EFI_GUID &guid, EFI_EVENT event, EFI_SMM_NOTIFY_FN fn);
    bool ValidHandle(EFI_HANDLE handle) const;
    std::vector<EFI_GUID *> ProtocolsOn(EFI_HANDLE handle);
    void Clear();

  private:
    void Fire(const EFI_GUID &guid, void *iface, EFI_HANDLE handle);
    struct Installed {
        EFI_GUID guid;
        void *iface;
        // Null once that interface has been uninstalled; lookups by registration skip such
        // entries.
        Handle *handle;
    };
    std::vector<std::unique_ptr<Handle>> handles_;
    std::vector<Installed> log_;
    std::vector<std::unique_ptr<Notify>> notifies_;
};

}  // namespace uefi_host

#endif
