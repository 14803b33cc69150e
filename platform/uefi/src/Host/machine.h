// The machine's host firmware as one whole: its cores and services, which the platform builds,
// resets and runs through the phases. A part reaches another by its own header (Current...() or an
// argument), not through this. Private to platform/uefi.
#ifndef UEFI_HOST_HOST_MACHINE_H
#define UEFI_HOST_HOST_MACHINE_H

#include <uefi_host/platform.h>

#include "CodeBase/boot_option_records.h"
#include "CodeBase/code_base.h"
#include "Core/Dxe/dxe_core.h"
#include "Core/Pei/pei_core.h"
#include "Core/Smm/smm_core.h"
#include "Library/DebugLib/debug_log.h"
#include "Library/FirmwareVersionLib/firmware_version_table.h"
#include "Host/host_memory.h"
#include "Host/images.h"
#include "Library/H2OCpLib/checkpoint_registry.h"
#include "Library/PerformanceLib/performance_log.h"
#include "Library/RngLib/rdrand.h"
#include "ReferenceCode/reference_code.h"
#include "Universal/Console/console.h"
#include "Universal/PCD/pcd_database.h"
#include "Universal/ResetSystem/reset_requests.h"
#include "Universal/Variable/variable_store.h"

#include <string>

namespace uefi_host {

// The machine's host firmware: one state per core and service, each declared in its own folder;
// what one needs of another goes through the named functions below.
struct Platform::Impl {
    explicit Impl(Platform &p);
    ~Impl();

    Platform &platform;

    // Kept for the machine's life; first, so that it is there while the rest goes.
    DebugLog debug;
    ResetRequests resets;

    // Reset at every power-on (the PCDs to their defaults, the variable store to its non-volatile
    // variables; what the harness set for every boot stays) or released at reboot (memory).
    PcdDatabase pcd;
    PeiCore pei;
    DxeCore dxe;
    SmmCore smm;
    CheckpointRegistry checkpoints;
    PerformanceLog performance;
    HostMemory memory;
    VariableStore variable_store;

    // Kept across boots.
    ImageTable loader;
    CodeBaseServices code_base;
    BootOptionRecords boot_options;
    ReferenceCodeData reference_code;
    RdrandModel rdrand;
    FirmwareVersionTable firmware_versions;
    Consoles console;

    void ResetBootState();
    void UnloadImages();
    // Unloads the pre-memory copies of shadowed PEIMs (at the end of PEI).
    void ClosePreMemoryCopies();
    void SetGlobals(Phase phase);
    // Maps a fresh copy of an image's file (read by the boot's first load, kept for the next) after
    // checking its kind, its segments and its imports; nullptr when it cannot, with the reason in
    // error when the copy could not be made, else (the file refused, the load failed) in refused and
    // the debug log.
    void *OpenImage(LoadedImage &image, std::string &error, std::string &refused);
    void RunImages(ImageType type);
    // A DXE image whose entry point failed: its handle and the protocols on it go.
    void UnloadImage(LoadedImage &image, EFI_HANDLE handle);
    // After the DXE dispatch: the PCI functions get their handles and every handle is connected.
    void ConnectAll();
    // What the code base and the phase cores provide when a phase begins.
    void InstallPhaseServices(Phase phase);
};

}  // namespace uefi_host

#endif
