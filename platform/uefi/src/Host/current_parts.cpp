// The parts of the running machine, each reached by the code that needs only it.
#include "Host/machine.h"

namespace uefi_host {

namespace {

// Looks up the current Platform anew on each call and hands out a reference to one member of its
// implementation. Nothing is cached here, so a reference belongs to the machine that was current
// at the call.
Platform::Impl &Machine() {
    return Platform::current().impl();
}

}  // namespace

HostMemory &CurrentMemory() {
    return Machine().memory;
}

DxeCore &CurrentDxe() {
    return Machine().dxe;
}

// Goes through current_or_null() instead of Machine(), so a caller that may run with no current
// machine gets nullptr and has to test for it.
DxeCore *CurrentDxeOrNull() {
    Platform *platform = Platform::current_or_null();
    return platform != nullptr ? &platform->impl().dxe : nullptr;
}

PeiCore &CurrentPei() {
    return Machine().pei;
}

SmmCore &CurrentSmm() {
    return Machine().smm;
}

DebugLog &CurrentDebugLog() {
    return Machine().debug;
}

// Takes the same null path as CurrentDxeOrNull; the caller tests the pointer before it logs.
DebugLog *CurrentDebugLogOrNull() {
    Platform *platform = Platform::current_or_null();
    return platform != nullptr ? &platform->impl().debug : nullptr;
}

ResetRequests &CurrentResets() {
    return Machine().resets;
}

PcdDatabase &CurrentPcds() {
    return Machine().pcd;
}

CheckpointRegistry &CurrentCheckpoints() {
    return Machine().checkpoints;
}

PerformanceLog &CurrentPerformance() {
    return Machine().performance;
}

VariableStore &CurrentVariables() {
    return Machine().variable_store;
}

ImageTable &CurrentImages() {
    return Machine().loader;
}

BootOptionRecords &CurrentBootOptions() {
    return Machine().boot_options;
}

RdrandModel &CurrentRdrand() {
    return Machine().rdrand;
}

FirmwareVersionTable &CurrentFirmwareVersions() {
    return Machine().firmware_versions;
}

Consoles &CurrentConsoles() {
    return Machine().console;
}

}  // namespace uefi_host
