// The host firmware behind the UEFI and PI tables: its cores and services, and what they need of
// one another. Private to platform/uefi.
#ifndef UEFI_HOST_INTERNAL_H
#define UEFI_HOST_INTERNAL_H

#include <Guid/EventGroup.h>
#include <Ppi/EndOfPeiPhase.h>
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

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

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
    // Maps an image file after checking its imports; nullptr (with the reason in the debug log)
    // when it is refused or cannot be loaded.
    void *OpenImage(const std::string &name, const std::string &file);
    // Maps a fresh copy of a PEIM for its run after memory; nullptr when it cannot, with the reason
    // in error (or, when the copy was refused, in the debug log).
    void *OpenShadowCopy(const LoadedImage &image, std::string &error);
    void RunImages(ImageType type);
    // A DXE image whose entry point failed: its handle and the protocols on it go.
    void UnloadImage(LoadedImage &image, EFI_HANDLE handle);
    // After the DXE dispatch: the PCI functions get their handles and every handle is connected.
    void ConnectAll();
    // What the code base and the phase cores provide when a phase begins.
    void InstallPhaseServices(Phase phase);
};

// What the cores ask of one another.
// True once the boot services are gone (ExitBootServices): the variable store serves runtime
// variables only.
bool BootServicesExited();

// Table builders (one file each), each filling its own core's or service's tables.
void InitBootServices(DxeCore &dxe);
// The runtime services table, and the SMM variable protocol and PEI PPI over the same store.
void InitRuntimeServices(VariableStore &store, EFI_RUNTIME_SERVICES &rt);
void InitPeiServices(PeiCore &pei);
void InitSmst(SmmCore &smm, std::uint32_t cpu_count);
void InitIpmiTransport(CodeBaseServices &code_base);
// gST->ConOut and StdErr.
void InitConsole(Consoles &console, EFI_SYSTEM_TABLE &st);
// The SMM services of the code base and the chipset: GPI dispatch, CPU service, chipset services.
void InstallSmmChipsetServices(Platform::Impl &impl);

// The boot manager's boot-option record protocol, installed when DXE begins.
void InstallBootOptionRecords(Platform::Impl &impl);
// The reference code's system information protocol (DXE) and host data HOB (PEI).
void InstallSystemInformation(Platform::Impl &impl);
void BuildHostDataHob(Platform::Impl &impl);

// Number of the processor running the caller: 0 unless inside a procedure started on an AP.
UINTN CurrentProcessor();
void SetCurrentProcessor(UINTN cpu);

// SMM processors (Core/Smm/processors.cpp). A job runs on a thread of its own; the start returns once
// the job has reached its first step (a delay or a halt) or its end, so no virtual time passes.
EFI_STATUS StartupThisAp(EFI_AP_PROCEDURE procedure, UINTN cpu, VOID *arg);
// Runs an SMI on the executing processor's thread and waits for its end and its jobs' (halted
// processors aside), then the SMIs raised meanwhile; after() runs on the raiser's thread once the
// SMI ended, unless the machine went off. An SMI raised during another (or while the SMM drivers
// run, which run_smm runs the same way) is queued.
void RunSmi(std::function<void()> dispatch, std::function<void()> after = {});
// A processor's step (the delay services call it): lets its starter go on; unwinds a stopped one.
void ProcessorStep();
bool OnSmmProcessor();
// At the end of a boot: stops the processors, waits for their threads, forgets their state.
void ResetProcessors();
// The SMM dispatch protocols of the chipset for software SMIs, the power button and sleep entry.
void InstallSmmSmiSources(Platform::Impl &impl);
// SMM lives from its phase on, and on under the operating system; outside that life no SMI handler runs.
bool SmmAlive(Phase phase);
void InstallTextOutputPpi(Platform::Impl &impl);

// The driver-model services of the boot services table (open, close, connect, disconnect).
void InitDriverModel(DxeCore &dxe);
// The PCI bus driver's stand-in: a handle with PCI I/O and a device path per present function.
void EnumeratePciBus(Platform::Impl &impl);
// The TCG or TCG2 protocol of the TPM at the interface registers, when one answers.
void InstallTpmServices(Platform::Impl &impl);
// The reference code's IIO universal data, from the CPU bus information its PEI part left.
void InstallIioUds(Platform::Impl &impl);

// The device-path-to-text protocol of the DXE phase.
void InstallDevicePathToText(Platform::Impl &impl);

}  // namespace uefi_host

#endif
