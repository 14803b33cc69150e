// The code base's checkpoint handlers of the boot, by checkpoint and priority. Private to
// platform/uefi.
#ifndef UEFI_HOST_LIBRARY_H2OCPLIB_CHECKPOINT_REGISTRY_H
#define UEFI_HOST_LIBRARY_H2OCPLIB_CHECKPOINT_REGISTRY_H

#include <Library/H2OCpLib.h>

#include <memory>
#include <vector>

namespace uefi_host {

struct CheckpointRegistry {
    struct Checkpoint {
        EFI_GUID guid;
        H2O_CP_HANDLER handler;
        H2O_CP_PRIORITY priority;
        bool removed = false;
    };
    std::vector<std::unique_ptr<Checkpoint>> handlers;

    // Runs the handlers of a checkpoint, higher priority first.
    void Trigger(const EFI_GUID &guid);
};

// The running machine's checkpoint handlers.
CheckpointRegistry &CurrentCheckpoints();

}  // namespace uefi_host

#endif
