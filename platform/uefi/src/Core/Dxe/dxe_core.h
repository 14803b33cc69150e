// State of the DXE core: the boot services and system tables, the handle database, events and
// timers, configuration tables and the driver model's protocol opens. Device models reach it through
// DxeView. Private to platform/uefi.
#ifndef UEFI_HOST_CORE_DXE_DXE_CORE_H
#define UEFI_HOST_CORE_DXE_DXE_CORE_H

#include <uefi_host/dxe.h>

#include "Core/Common/protocol_database.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace uefi_host {

struct Event {
    UINT32 type;
    EFI_TPL tpl;
    EFI_EVENT_NOTIFY notify;
    void *context;
    bool has_group;
    EFI_GUID group;
    bool signaled = false;
    bool closed = false;
    std::size_t order;
    // Timer: set by the clock when due; dispatched at the next service call or delay.
    std::shared_ptr<std::atomic<bool>> timer_fired;
    std::uint64_t timer_due = 0;     // virtual ns
    std::uint64_t timer_period = 0;  // virtual ns, 0 for a one-shot timer
};

// One open of a protocol on a handle, by an agent for a controller.
struct ProtocolOpen {
    EFI_HANDLE handle;
    EFI_GUID guid;
    EFI_HANDLE agent;
    EFI_HANDLE controller;
    UINT32 attributes;
};

struct DxeCore final : DxeView {
    DxeCore() = default;

    EFI_STATUS install_protocol(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface) override;

    ProtocolDatabase db;
    std::vector<std::unique_ptr<Event>> events;
    EFI_TPL tpl = TPL_APPLICATION;
    bool interrupts_enabled = true;
    bool boot_services_exited = false;
    std::vector<EFI_CONFIGURATION_TABLE> config_tables;
    // Driver model: protocol opens, and the driver bindings started on each controller.
    std::vector<ProtocolOpen> protocol_opens;
    std::vector<std::pair<EFI_HANDLE, void *>> started_bindings;

    EFI_BOOT_SERVICES bs{};
    EFI_RUNTIME_SERVICES rt{};
    EFI_SYSTEM_TABLE st{};

    // The end of a boot: no handles, events or protocol opens.
    void ClearHandles();
    // A new boot: cleared handles, no configuration tables; TPL and interrupts as at power-on.
    void Reset();
    void SignalEventInternal(Event *event);
    // Signals the events of a group: higher TPL first, creation order within a TPL.
    void SignalGroup(const EFI_GUID &group);
    EFI_STATUS ArmTimer(Event *event, EFI_TIMER_DELAY type, UINT64 trigger_time);
    // Signals the timer events whose time has come.
    void DispatchTimers();
    // Earliest due time of an armed timer among events; false when none is armed.
    bool NextTimerDue(const std::vector<Event *> &among, std::uint64_t *due) const;
    // Removes a handle's protocols and the opens its agent holds (an image whose entry point failed).
    void RemoveImageHandle(EFI_HANDLE handle);
};

// The running machine's DXE core; the OrNull form for callers that may run without a machine.
DxeCore &CurrentDxe();
DxeCore *CurrentDxeOrNull();

// Fill the boot services table: the core services, and the driver-model services of
// Core/Dxe/driver_model.cpp (open, close, connect, disconnect).
void InitBootServices(DxeCore &dxe);
void InitDriverModel(DxeCore &dxe);
// True once the boot services are gone (ExitBootServices): the variable store serves runtime
// variables only.
bool BootServicesExited();

}  // namespace uefi_host

#endif
