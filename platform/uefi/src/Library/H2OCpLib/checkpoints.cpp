// Checkpoints of the code base: handlers by checkpoint and priority, triggered by the boot manager.
#include "Library/H2OCpLib/checkpoint_registry.h"

#include <Library/H2OCpLib.h>
#include <uefi_host/platform.h>

#include <algorithm>

// Keeps checkpoint handlers in the running machine's registry and calls them when their checkpoint
// is triggered. Registration appends an entry whose address becomes the caller's handle;
// unregistration only marks the entry, and triggering skips marked ones. Entries stay allocated
// after removal, so handlers may register or unregister others while a trigger is running.
EFI_GUID gH2OBdsCpBootDeviceEnumAfterGuid = {
    0x16BB17C5, 0x5757, 0x46FC, {0xA3, 0xEF, 0xDB, 0x00, 0xBD, 0xC0, 0xAB, 0xB1}};
EFI_GUID gH2OBdsCpReadyToBootBeforeGuid = {
    0x463EE173, 0x1485, 0x4749, {0xB7, 0x82, 0x91, 0x30, 0xDD, 0xF2, 0x2E, 0xAA}};

EFI_STATUS EFIAPI H2OCpRegisterHandler(IN CONST EFI_GUID *CpGuid, IN H2O_CP_HANDLER Handler,
                                       IN H2O_CP_PRIORITY Priority, OUT H2O_CP_HANDLE *Handle) {
    if (CpGuid == nullptr || Handler == nullptr || Handle == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    auto &registry = uefi_host::CurrentCheckpoints();
    auto cp = std::make_unique<uefi_host::CheckpointRegistry::Checkpoint>();
    cp->guid = *CpGuid;
    cp->handler = Handler;
    cp->priority = Priority;
    *Handle = cp.get();
    // The entry is held by pointer, so the handle stays valid when the vector grows.
    registry.handlers.push_back(std::move(cp));
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI H2OCpUnregisterHandler(IN H2O_CP_HANDLE Handle) {
    for (auto &cp : uefi_host::CurrentCheckpoints().handlers) {
        // The handle is only compared, not dereferenced, so an unknown one is rejected, as is a
        // second removal.
        if (cp.get() == Handle && !cp->removed) {
            cp->removed = true;
            return EFI_SUCCESS;
        }
    }
    return EFI_INVALID_PARAMETER;
}

namespace uefi_host {

void CheckpointRegistry::Trigger(const EFI_GUID &guid) {
    // Works on a snapshot: a handler registered during this run waits for the next trigger.
    std::vector<Checkpoint *> due;
    for (auto &cp : handlers) {
        if (!cp->removed && guid_equal(cp->guid, guid)) {
            due.push_back(cp.get());
        }
    }
    // Equal priorities keep their registration order.
    std::stable_sort(due.begin(), due.end(),
                     [](const Checkpoint *a, const Checkpoint *b) { return a->priority > b->priority; });
    for (Checkpoint *cp : due) {
        // Tested again because an earlier handler in this run may have removed this one.
        if (!cp->removed) {
            cp->handler(nullptr, cp);
        }
    }
}

}  // namespace uefi_host
