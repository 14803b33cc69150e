// Handle and protocol database shared by the boot services and the SMM core.
#include "Core/Common/protocol_database.h"

#include <Library/UefiBootServicesTableLib.h>
#include <uefi_host/platform.h>

#include <algorithm>

namespace uefi_host {

namespace {
// Keeps handles, each with its list of GUID and interface pairs, beside a log of installs. Install
// and Reinstall append to the log and then call Fire, which runs an SMM function or signals a
// boot-services event. A registration made by AddNotify holds a position in that log, and the
// locate functions advance it to hand out new installs one at a time.
constexpr UINT64 kHandleSignature = SIGNATURE_64('h', 'n', 'd', 'l', 'h', 'o', 's', 't');
}

bool ProtocolDatabase::ValidHandle(EFI_HANDLE handle) const {
    // Only addresses are compared, so the argument is not dereferenced and a null or foreign
    // pointer just gives false.
    return std::any_of(handles_.begin(), handles_.end(), [&](const auto &h) { return h.get() == handle; });
}

EFI_STATUS ProtocolDatabase::Install(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface) {
    if (handle == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    Handle *h = nullptr;
    if (*handle == nullptr) {
        handles_.push_back(std::make_unique<Handle>());
        h = handles_.back().get();
        h->signature = kHandleSignature;
    } else {
        if (!ValidHandle(*handle)) {
            return EFI_INVALID_PARAMETER;
        }
        h = static_cast<Handle *>(*handle);
        // A handle carries at most one interface per GUID, so a duplicate is refused before
        // anything changes.
        for (auto &[g, i] : h->protocols) {
            if (guid_equal(g, guid)) {
                return EFI_INVALID_PARAMETER;
            }
        }
    }
    h->protocols.emplace_back(guid, iface);
    *handle = h;
    // The handle and the log are updated before Fire, so a notified function that looks up its
    // registration already finds this install.
    log_.push_back({guid, iface, h});
    Fire(guid, iface, h);
    return EFI_SUCCESS;
}

void ProtocolDatabase::Fire(const EFI_GUID &guid, void *iface, EFI_HANDLE handle) {
    // Matches are collected first because a callback may add a registration and reallocate
    // notifies_. The Notify objects themselves do not move.
    std::vector<Notify *> due;
    for (auto &n : notifies_) {
        if (guid_equal(n->guid, guid)) {
            due.push_back(n.get());
        }
    }
    for (Notify *n : due) {
        if (n->smm_function != nullptr) {
            n->smm_function(&n->guid, iface, handle);
        } else if (n->event != nullptr && gBS != nullptr) {
            gBS->SignalEvent(n->event);
        }
    }
}

EFI_STATUS ProtocolDatabase::Uninstall(EFI_HANDLE handle, const EFI_GUID &guid, void *iface) {
    if (!ValidHandle(handle)) {
        return EFI_INVALID_PARAMETER;
    }
    Handle *h = static_cast<Handle *>(handle);
    auto it = std::find_if(h->protocols.begin(), h->protocols.end(),
                           [&](const auto &p) { return guid_equal(p.first, guid) && p.second == iface; });
    if (it == h->protocols.end()) {
        return EFI_NOT_FOUND;
    }
    h->protocols.erase(it);
    // Log entries are blanked, not erased: each registration's seen is an index into the log, and
    // erasing would shift the entries behind it.
    for (Installed &entry : log_) {
        if (entry.handle == h && guid_equal(entry.guid, guid) && entry.iface == iface) {
            entry.handle = nullptr;
        }
    }
    // A handle exists only while it has a protocol. Once the last one goes, ValidHandle rejects
    // its address.
    if (h->protocols.empty()) {
        std::erase_if(handles_, [&](const auto &p) { return p.get() == h; });
    }
    return EFI_SUCCESS;
}

EFI_STATUS ProtocolDatabase::Reinstall(EFI_HANDLE handle, const EFI_GUID &guid, void *old_iface,
                                       void *new_iface) {
    if (!ValidHandle(handle)) {
        return EFI_INVALID_PARAMETER;
    }
    Handle *h = static_cast<Handle *>(handle);
    for (auto &[g, i] : h->protocols) {
        // Both the GUID and the old pointer must match, so a caller with an outdated interface
        // gets EFI_NOT_FOUND.
        if (guid_equal(g, guid) && i == old_iface) {
            i = new_iface;
            log_.push_back({guid, new_iface, h});
            // The loop ends right after Fire, since a callback may change this handle's protocol
            // list and invalidate the iteration.
            Fire(guid, new_iface, h);
            return EFI_SUCCESS;
        }
    }
    return EFI_NOT_FOUND;
}

EFI_STATUS ProtocolDatabase::HandleProtocol(EFI_HANDLE handle, const EFI_GUID &guid, void **iface) const {
    // An invalid handle leaves the caller's pointer untouched, whereas a valid handle without the
    // protocol sets it to null and gives EFI_UNSUPPORTED.
    if (iface == nullptr || !ValidHandle(handle)) {
        return EFI_INVALID_PARAMETER;
    }
    const Handle *h = static_cast<const Handle *>(handle);
    for (const auto &[g, i] : h->protocols) {
        if (guid_equal(g, guid)) {
            *iface = i;
            return EFI_SUCCESS;
        }
    }
    *iface = nullptr;
    return EFI_UNSUPPORTED;
}

EFI_STATUS ProtocolDatabase::LocateProtocol(const EFI_GUID &guid, void *registration, void **iface) {
    if (iface == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *iface = nullptr;
    // With a registration the search resumes at its log position, skipping other GUIDs and
    // uninstalled entries. If the log holds A, B, A and seen is 0, successive calls for A return
    // the first entry, the third, then EFI_NOT_FOUND.
    if (registration != nullptr) {
        Notify *n = static_cast<Notify *>(registration);
        while (n->seen < log_.size()) {
            const Installed &entry = log_[n->seen++];
            if (entry.handle != nullptr && guid_equal(entry.guid, guid)) {
                *iface = entry.iface;
                return EFI_SUCCESS;
            }
        }
        return EFI_NOT_FOUND;
    }
    // Without a registration the first match in order of handle creation wins.
    for (const auto &h : handles_) {
        for (const auto &[g, i] : h->protocols) {
            if (guid_equal(g, guid)) {
                *iface = i;
                return EFI_SUCCESS;
            }
        }
    }
    return EFI_NOT_FOUND;
}

EFI_STATUS ProtocolDatabase::LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *guid, void *key,
                                          std::vector<EFI_HANDLE> &out) {
    out.clear();
    switch (type) {
        case AllHandles:
            for (const auto &h : handles_) {
                out.push_back(h.get());
            }
            break;
        case ByProtocol:
            if (guid == nullptr) {
                return EFI_INVALID_PARAMETER;
            }
            for (const auto &h : handles_) {
                for (const auto &[g, i] : h->protocols) {
                    if (guid_equal(g, *guid)) {
                        out.push_back(h.get());
                        break;
                    }
                }
            }
            break;
        case ByRegisterNotify: {
            if (key == nullptr) {
                return EFI_INVALID_PARAMETER;
            }
            // Gives at most one handle per call and matches the GUID saved in the registration,
            // not the guid argument. The position is the one LocateProtocol also advances.
            Notify *n = static_cast<Notify *>(key);
            while (n->seen < log_.size()) {
                const Installed &entry = log_[n->seen++];
                if (entry.handle != nullptr && guid_equal(entry.guid, n->guid)) {
                    out.push_back(entry.handle);
                    break;
                }
            }
            break;
        }
        default:
            return EFI_INVALID_PARAMETER;
    }
    return out.empty() ? EFI_NOT_FOUND : EFI_SUCCESS;
}

ProtocolDatabase::Notify *ProtocolDatabase::AddNotify(const EFI_GUID &guid, EFI_EVENT event,
                                                      EFI_SMM_NOTIFY_FN fn) {
    auto n = std::make_unique<Notify>();
    n->guid = guid;
    n->event = event;
    n->smm_function = fn;
    // Starting at the end of the log means that installs made before the registration are not
    // reported through it.
    n->seen = log_.size();
    notifies_.push_back(std::move(n));
    return notifies_.back().get();
}

std::vector<EFI_GUID *> ProtocolDatabase::ProtocolsOn(EFI_HANDLE handle) {
    std::vector<EFI_GUID *> out;
    if (!ValidHandle(handle)) {
        return out;
    }
    for (auto &[g, i] : static_cast<Handle *>(handle)->protocols) {
        // These pointers lead into the handle's own vector, so a later install or uninstall on
        // that handle can invalidate them.
        out.push_back(&g);
    }
    return out;
}

void ProtocolDatabase::Clear() {
    // Handles and registrations given out earlier become dangling here, so callers must drop
    // theirs too.
    handles_.clear();
    log_.clear();
    notifies_.clear();
}

}  // namespace uefi_host
