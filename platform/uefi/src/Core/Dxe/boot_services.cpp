// Boot services: memory, events, protocols, images' helpers.
#include "Core/Common/protocol_services.h"
#include "Core/Dxe/dxe_core.h"
#include "Host/host_memory.h"
#include "Host/low_memory.h"

#include <Guid/EventGroup.h>
#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/TimerLib.h>
#include <uefi_host/platform.h>
#include <vclock/clock.h>

#include <algorithm>
#include <cstring>

namespace uefi_host {

namespace {

// Fills the boot-services and system tables with functions that act on the current DxeCore. Memory
// comes from a low-memory or a general host allocator, protocols go to the core's database, and
// events are records in its events list. Signalling either runs an event's function at once or
// latches a flag that waiting and checking consume. RestoreTPL, WaitForEvent and CheckEvent also
// call DispatchTimers, which gives due timers their turn. InitBootServices has to run before
// firmware code uses the tables.
ProtocolDatabase &DxeProtocols() {
    return CurrentDxe().db;
}

using DxeProtocolServices = ProtocolServices<DxeProtocols>;

EFI_TPL EFIAPI BsRaiseTpl(IN EFI_TPL NewTpl) {
    DxeCore &dxe = CurrentDxe();
    EFI_TPL old = dxe.tpl;
    dxe.tpl = NewTpl;
    return old;
}

VOID EFIAPI BsRestoreTpl(IN EFI_TPL OldTpl) {
    DxeCore &dxe = CurrentDxe();
    dxe.tpl = OldTpl;
    // The new level is stored first, so DispatchTimers works with the lowered TPL. A restore to
    // TPL_HIGH_LEVEL dispatches nothing.
    if (OldTpl < TPL_HIGH_LEVEL) {
        dxe.DispatchTimers();
    }
}

EFI_STATUS EFIAPI BsAllocatePages(IN EFI_ALLOCATE_TYPE Type, IN EFI_MEMORY_TYPE MemoryType, IN UINTN Pages,
                                  IN OUT EFI_PHYSICAL_ADDRESS *Memory) {
    if (Memory == nullptr || Type >= MaxAllocateType || MemoryType >= EfiMaxMemoryType) {
        return EFI_INVALID_PARAMETER;
    }
    if (Type == AllocateAddress) {
        // Host memory cannot be placed at a chosen address.
        return EFI_NOT_FOUND;
    }
    // The memory type selects the allocator: types that IsLowMemoryType names come from low pages,
    // the others from the machine's general memory.
    void *p = IsLowMemoryType(MemoryType) ? AllocLowPages(Pages) : CurrentMemory().AllocPages(Pages);
    if (p == nullptr) {
        return EFI_OUT_OF_RESOURCES;
    }
    *Memory = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(p);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsFreePages(IN EFI_PHYSICAL_ADDRESS Memory, IN UINTN Pages) {
    (void)Pages;
    void *p = reinterpret_cast<void *>(Memory);
    // The address alone tells who owns the block. Low pages are asked first, and the general
    // allocator only if they do not claim it, so callers need not remember the memory type.
    return FreeLowPages(p) || CurrentMemory().FreePages(p) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI BsGetMemoryMap(IN OUT UINTN *MemoryMapSize, OUT EFI_MEMORY_DESCRIPTOR *, OUT UINTN *MapKey,
                                 OUT UINTN *DescriptorSize, OUT UINT32 *DescriptorVersion) {
    if (MemoryMapSize == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *MemoryMapSize = 0;
    if (MapKey != nullptr) {
        *MapKey = 0;
    }
    if (DescriptorSize != nullptr) {
        *DescriptorSize = sizeof(EFI_MEMORY_DESCRIPTOR);
    }
    if (DescriptorVersion != nullptr) {
        *DescriptorVersion = 1;
    }
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsAllocatePool(IN EFI_MEMORY_TYPE PoolType, IN UINTN Size, OUT VOID **Buffer) {
    if (Buffer == nullptr || PoolType >= EfiMaxMemoryType) {
        return EFI_INVALID_PARAMETER;
    }
    if (IsLowMemoryType(PoolType)) {
        *Buffer = AllocLowPages(EFI_SIZE_TO_PAGES(Size == 0 ? 1 : Size));
    } else {
        *Buffer = CurrentMemory().AllocPool(Size);
    }
    return *Buffer != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS EFIAPI BsFreePool(IN VOID *Buffer) {
    // Pool from low memory was allocated as pages, so it has to be offered to the page allocator
    // before the pool allocator.
    return FreeLowPages(Buffer) || CurrentMemory().FreePool(Buffer) ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

Event *FindEvent(EFI_EVENT event) {
    for (auto &e : CurrentDxe().events) {
        // The handle is compared by address before it is used as an event. A closed event counts
        // as unknown although its record is still in the list.
        if (e.get() == event && !e->closed) {
            return e.get();
        }
    }
    return nullptr;
}

EFI_STATUS CreateEventCommon(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                             const VOID *NotifyContext, const EFI_GUID *EventGroup, EFI_EVENT *EventOut) {
    if (EventOut == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // Only events with a notify flag need a function and a TPL above TPL_APPLICATION and up to
    // TPL_HIGH_LEVEL. A plain event may pass null and any level.
    if ((Type & (EVT_NOTIFY_SIGNAL | EVT_NOTIFY_WAIT)) != 0 &&
        (NotifyFunction == nullptr || NotifyTpl <= TPL_APPLICATION || NotifyTpl > TPL_HIGH_LEVEL)) {
        return EFI_INVALID_PARAMETER;
    }
    DxeCore &dxe = CurrentDxe();
    auto e = std::make_unique<Event>();
    e->type = Type;
    e->tpl = NotifyTpl;
    e->notify = NotifyFunction;
    e->context = const_cast<VOID *>(NotifyContext);
    e->has_group = EventGroup != nullptr;
    if (EventGroup != nullptr) {
        e->group = *EventGroup;
    } else if (Type == EVT_SIGNAL_EXIT_BOOT_SERVICES) {
        // An event of the exit-boot-services type joins the matching group, so SignalGroup reaches
        // it together with events that named the group through CreateEventEx.
        e->has_group = true;
        e->group = gEfiEventExitBootServicesGuid;
    }
    // Records are appended and stay after closing, so this index is unique and follows creation
    // order until the list is cleared.
    e->order = dxe.events.size();
    *EventOut = e.get();
    dxe.events.push_back(std::move(e));
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsCreateEvent(IN UINT32 Type, IN EFI_TPL NotifyTpl, IN EFI_EVENT_NOTIFY NotifyFunction,
                                IN VOID *NotifyContext, OUT EFI_EVENT *Event) {
    return CreateEventCommon(Type, NotifyTpl, NotifyFunction, NotifyContext, nullptr, Event);
}

EFI_STATUS EFIAPI BsCreateEventEx(IN UINT32 Type, IN EFI_TPL NotifyTpl, IN EFI_EVENT_NOTIFY NotifyFunction,
                                  IN CONST VOID *NotifyContext, IN CONST EFI_GUID *EventGroup,
                                  OUT EFI_EVENT *Event) {
    return CreateEventCommon(Type, NotifyTpl, NotifyFunction, NotifyContext, EventGroup, Event);
}

EFI_STATUS EFIAPI BsSetTimer(IN EFI_EVENT Event, IN EFI_TIMER_DELAY Type, IN UINT64 TriggerTime) {
    // The parameter named Event hides the type of the same name, hence the struct keyword here and
    // in the functions below.
    struct Event *e = FindEvent(Event);
    if (e == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    return CurrentDxe().ArmTimer(e, Type, TriggerTime);
}

EFI_STATUS EFIAPI BsWaitForEvent(IN UINTN NumberOfEvents, IN EFI_EVENT *Events, OUT UINTN *Index) {
    if (NumberOfEvents == 0 || Events == nullptr || Index == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    DxeCore &dxe = CurrentDxe();
    std::vector<struct Event *> waited;
    for (UINTN i = 0; i < NumberOfEvents; ++i) {
        struct Event *e = FindEvent(Events[i]);
        // Signalling a notify-signal event runs its function and leaves the signaled flag clear,
        // so a wait on one would not see it.
        if (e == nullptr || (e->type & EVT_NOTIFY_SIGNAL) != 0) {
            return EFI_INVALID_PARAMETER;
        }
        waited.push_back(e);
    }
    for (;;) {
        dxe.DispatchTimers();
        for (UINTN i = 0; i < NumberOfEvents; ++i) {
            // The lowest index wins if several events are signalled. Only that one is consumed;
            // the others stay set for the next call.
            if (waited[i]->signaled) {
                waited[i]->signaled = false;
                *Index = i;
                return EFI_SUCCESS;
            }
        }
        // Only a timer can signal while the firmware waits: sleep until the next one is due.
        std::uint64_t due = 0;
        // With no timer to wait for, nothing could end this loop, so the call gives up instead of
        // hanging.
        if (!dxe.NextTimerDue(waited, &due)) {
            return EFI_UNSUPPORTED;
        }
        std::uint64_t now = vclock::Clock::instance().now();
        // A time already past gives a sleep of 0. With due 100 and now 130, the unsigned
        // subtraction would otherwise wrap to a huge delay.
        vclock::Clock::instance().sleep_for(due > now ? due - now : 0);
    }
}

EFI_STATUS EFIAPI BsSignalEvent(IN EFI_EVENT Event) {
    struct Event *e = FindEvent(Event);
    if (e == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // Signalling one member of a group signals all its open members, in the order SignalGroup
    // sets.
    if (e->has_group) {
        CurrentDxe().SignalGroup(e->group);
    } else {
        CurrentDxe().SignalEventInternal(e);
    }
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsCloseEvent(IN EFI_EVENT Event) {
    struct Event *e = FindEvent(Event);
    if (e == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // The record is marked and not erased, because SignalGroup or BsWaitForEvent may be holding a
    // pointer to it while a notify function closes it.
    e->closed = true;
    e->timer_fired.reset();
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsCheckEvent(IN EFI_EVENT Event) {
    struct Event *e = FindEvent(Event);
    if (e == nullptr || (e->type & EVT_NOTIFY_SIGNAL) != 0) {
        return EFI_INVALID_PARAMETER;
    }
    // Timers run first, so one that has just come due is seen by this very check. A successful
    // check consumes the signal.
    CurrentDxe().DispatchTimers();
    if (e->signaled) {
        e->signaled = false;
        return EFI_SUCCESS;
    }
    return EFI_NOT_READY;
}

EFI_STATUS EFIAPI BsReinstallProtocolInterface(IN EFI_HANDLE Handle, IN EFI_GUID *Protocol,
                                               IN VOID *OldInterface, IN VOID *NewInterface) {
    if (Protocol == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    return CurrentDxe().db.Reinstall(Handle, *Protocol, OldInterface, NewInterface);
}

EFI_STATUS EFIAPI BsRegisterProtocolNotify(IN EFI_GUID *Protocol, IN EFI_EVENT Event,
                                           OUT VOID **Registration) {
    // The event is checked only at registration. The database keeps its raw handle, and Fire
    // signals it later through SignalEvent, which rejects an event closed in the meantime.
    if (Protocol == nullptr || Registration == nullptr || FindEvent(Event) == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *Registration = CurrentDxe().db.AddNotify(*Protocol, Event, nullptr);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsLocateDevicePath(IN EFI_GUID *, IN OUT EFI_DEVICE_PATH_PROTOCOL **, OUT EFI_HANDLE *) {
    return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI BsInstallConfigurationTable(IN EFI_GUID *Guid, IN VOID *Table) {
    if (Guid == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    DxeCore &dxe = CurrentDxe();
    auto &tables = dxe.config_tables;
    auto it = std::find_if(tables.begin(), tables.end(),
                           [&](const EFI_CONFIGURATION_TABLE &t) { return guid_equal(t.VendorGuid, *Guid); });
    // A null Table removes the entry, a known GUID has its pointer replaced in place, and a new
    // GUID is appended.
    if (Table == nullptr) {
        if (it == tables.end()) {
            return EFI_NOT_FOUND;
        }
        tables.erase(it);
    } else if (it != tables.end()) {
        it->VendorTable = Table;
    } else {
        tables.push_back({*Guid, Table});
    }
    // Appending can move the vector's storage and erasing changes the count, so both fields of the
    // system table are renewed after each change. An array pointer that a caller saved earlier may
    // then be stale.
    dxe.st.NumberOfTableEntries = tables.size();
    dxe.st.ConfigurationTable = tables.data();
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsLoadImage(IN BOOLEAN, IN EFI_HANDLE, IN EFI_DEVICE_PATH_PROTOCOL *, IN VOID *, IN UINTN,
                              OUT EFI_HANDLE *) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsStartImage(IN EFI_HANDLE, OUT UINTN *, OUT CHAR16 **) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsExit(IN EFI_HANDLE, IN EFI_STATUS, IN UINTN, IN CHAR16 *) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsUnloadImage(IN EFI_HANDLE) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI BsExitBootServices(IN EFI_HANDLE, IN UINTN) {
    // The image handle and map key are ignored, which fits a memory map whose key is reported as
    // 0.
    Platform::current().exit_boot_services();
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsGetNextMonotonicCount(OUT UINT64 *Count) {
    // Static, so the count goes on rising when the core is reset within one process. The first
    // value handed out is 1.
    static UINT64 count = 0;
    if (Count == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *Count = ++count;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsStall(IN UINTN Microseconds) {
    MicroSecondDelay(Microseconds);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsSetWatchdogTimer(IN UINTN, IN UINT64, IN UINTN, IN CHAR16 *) {
    // Any setting is accepted and no timer is armed.
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsProtocolsPerHandle(IN EFI_HANDLE Handle, OUT EFI_GUID ***ProtocolBuffer,
                                       OUT UINTN *ProtocolBufferCount) {
    DxeCore &dxe = CurrentDxe();
    if (ProtocolBuffer == nullptr || ProtocolBufferCount == nullptr || !dxe.db.ValidHandle(Handle)) {
        return EFI_INVALID_PARAMETER;
    }
    auto guids = dxe.db.ProtocolsOn(Handle);
    // The array is pool memory for the caller to free. Its elements point at GUIDs inside the
    // database, not at copies, so they hold only while the handle's protocols stay unchanged.
    auto **out = static_cast<EFI_GUID **>(CurrentMemory().AllocPool(guids.size() * sizeof(EFI_GUID *)));
    std::copy(guids.begin(), guids.end(), out);
    *ProtocolBuffer = out;
    *ProtocolBufferCount = guids.size();
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsLocateHandleBuffer(IN EFI_LOCATE_SEARCH_TYPE SearchType, IN EFI_GUID *Protocol,
                                       IN VOID *SearchKey, OUT UINTN *NoHandles, OUT EFI_HANDLE **Buffer) {
    if (NoHandles == nullptr || Buffer == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    DxeCore &dxe = CurrentDxe();
    std::vector<EFI_HANDLE> handles;
    *NoHandles = 0;
    *Buffer = nullptr;
    // Both outputs are already cleared, so a failed search leaves a count of 0 and a null buffer.
    EFI_STATUS status = dxe.db.LocateHandle(SearchType, Protocol, SearchKey, handles);
    if (EFI_ERROR(status)) {
        return status;
    }
    auto *out = static_cast<EFI_HANDLE *>(CurrentMemory().AllocPool(handles.size() * sizeof(EFI_HANDLE)));
    std::copy(handles.begin(), handles.end(), out);
    *Buffer = out;
    *NoHandles = handles.size();
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsInstallMultipleProtocolInterfaces(IN OUT EFI_HANDLE *Handle, ...) {
    if (Handle == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    va_list args;
    va_start(args, Handle);
    // The arguments are pairs of GUID and interface, ended by a null GUID. They are read
    // completely before the first install, because the rollback has to go back over them.
    std::vector<std::pair<EFI_GUID *, VOID *>> pairs;
    for (;;) {
        EFI_GUID *guid = va_arg(args, EFI_GUID *);
        if (guid == nullptr) {
            break;
        }
        pairs.emplace_back(guid, va_arg(args, VOID *));
    }
    va_end(args);
    auto &db = CurrentDxe().db;
    EFI_HANDLE original = *Handle;
    std::size_t done = 0;
    EFI_STATUS status = EFI_SUCCESS;
    for (; done < pairs.size(); ++done) {
        status = db.Install(Handle, *pairs[done].first, pairs[done].second);
        if (EFI_ERROR(status)) {
            break;
        }
    }
    if (EFI_ERROR(status)) {
        // Undoes the installs in reverse. If the third of three fails, done is 2 and the loop
        // removes index 1, then 0. A handle created by this call vanishes with its last protocol,
        // so the caller's variable must return to its original value.
        while (done-- > 0) {
            db.Uninstall(*Handle, *pairs[done].first, pairs[done].second);
        }
        *Handle = original;
    }
    return status;
}

EFI_STATUS EFIAPI BsUninstallMultipleProtocolInterfaces(IN EFI_HANDLE Handle, ...) {
    va_list args;
    va_start(args, Handle);
    EFI_STATUS status = EFI_SUCCESS;
    for (;;) {
        EFI_GUID *guid = va_arg(args, EFI_GUID *);
        if (guid == nullptr) {
            break;
        }
        VOID *iface = va_arg(args, VOID *);
        // A failed removal does not stop the loop: the remaining pairs are still processed, and
        // the failure is reported at the end as EFI_INVALID_PARAMETER whatever its cause.
        if (EFI_ERROR(CurrentDxe().db.Uninstall(Handle, *guid, iface))) {
            status = EFI_INVALID_PARAMETER;
        }
    }
    va_end(args);
    return status;
}

EFI_STATUS EFIAPI BsCalculateCrc32(IN VOID *Data, IN UINTN DataSize, OUT UINT32 *Crc32) {
    // Empty input is refused, so a caller does not get a checksum for zero bytes.
    if (Data == nullptr || DataSize == 0 || Crc32 == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *Crc32 = CalculateCrc32(Data, DataSize);
    return EFI_SUCCESS;
}

VOID EFIAPI BsCopyMem(IN VOID *Destination, IN VOID *Source, IN UINTN Length) {
    CopyMem(Destination, Source, Length);
}

VOID EFIAPI BsSetMem(IN VOID *Buffer, IN UINTN Size, IN UINT8 Value) {
    SetMem(Buffer, Size, Value);
}

}  // namespace

bool BootServicesExited() {
    return CurrentDxe().boot_services_exited;
}

void DxeCore::ClearHandles() {
    // The database's registrations hold raw event handles, so the database and the events are
    // emptied together. Event and protocol handles obtained before this call must not be used
    // afterwards.
    db.Clear();
    events.clear();
    protocol_opens.clear();
    started_bindings.clear();
}

void DxeCore::Reset() {
    // Returns to application level with interrupts on and boot services available. The function
    // pointers set by InitBootServices are not touched, so the tables need no refilling.
    ClearHandles();
    config_tables.clear();
    tpl = TPL_APPLICATION;
    interrupts_enabled = true;
    boot_services_exited = false;
}

void DxeCore::SignalEventInternal(Event *event) {
    if ((event->type & EVT_NOTIFY_SIGNAL) != 0 && event->notify != nullptr) {
        // The function runs at the event's own TPL, and the previous level is put back afterwards
        // even if the function changed it. Such an event is not latched as signalled.
        EFI_TPL saved = tpl;
        tpl = event->tpl;
        event->notify(event, event->context);
        tpl = saved;
    } else {
        event->signaled = true;
    }
}

void DxeCore::SignalGroup(const EFI_GUID &group) {
    // Collected before any function runs, since a notify function may create events and reallocate
    // the list.
    std::vector<Event *> due;
    for (auto &e : events) {
        if (!e->closed && e->has_group && guid_equal(e->group, group)) {
            due.push_back(e.get());
        }
    }
    // Higher TPL first, creation order within a TPL.
    std::stable_sort(due.begin(), due.end(), [](const Event *a, const Event *b) { return a->tpl > b->tpl; });
    for (Event *e : due) {
        // Tested again because a function called earlier in this round may have closed the event.
        if (!e->closed) {
            SignalEventInternal(e);
        }
    }
}

void InitBootServices(DxeCore &dxe) {
    EFI_BOOT_SERVICES &bs = dxe.bs;
    bs.Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
    // The major version sits in the upper 16 bits and the minor version, in tenths, in the lower:
    // 2 and 70 stand for UEFI 2.7.
    bs.Hdr.Revision = (2u << 16) | 70u;
    bs.Hdr.HeaderSize = sizeof(EFI_BOOT_SERVICES);
    bs.RaiseTPL = BsRaiseTpl;
    bs.RestoreTPL = BsRestoreTpl;
    bs.AllocatePages = BsAllocatePages;
    bs.FreePages = BsFreePages;
    bs.GetMemoryMap = BsGetMemoryMap;
    bs.AllocatePool = BsAllocatePool;
    bs.FreePool = BsFreePool;
    bs.CreateEvent = BsCreateEvent;
    bs.SetTimer = BsSetTimer;
    bs.WaitForEvent = BsWaitForEvent;
    bs.SignalEvent = BsSignalEvent;
    bs.CloseEvent = BsCloseEvent;
    bs.CheckEvent = BsCheckEvent;
    bs.InstallProtocolInterface = DxeProtocolServices::Install;
    bs.ReinstallProtocolInterface = BsReinstallProtocolInterface;
    bs.UninstallProtocolInterface = DxeProtocolServices::Uninstall;
    bs.HandleProtocol = DxeProtocolServices::HandleProtocol;
    bs.RegisterProtocolNotify = BsRegisterProtocolNotify;
    bs.LocateHandle = DxeProtocolServices::LocateHandle;
    bs.LocateDevicePath = BsLocateDevicePath;
    bs.InstallConfigurationTable = BsInstallConfigurationTable;
    bs.LoadImage = BsLoadImage;
    bs.StartImage = BsStartImage;
    bs.Exit = BsExit;
    bs.UnloadImage = BsUnloadImage;
    bs.ExitBootServices = BsExitBootServices;
    bs.GetNextMonotonicCount = BsGetNextMonotonicCount;
    bs.Stall = BsStall;
    bs.SetWatchdogTimer = BsSetWatchdogTimer;
    bs.ProtocolsPerHandle = BsProtocolsPerHandle;
    bs.LocateHandleBuffer = BsLocateHandleBuffer;
    bs.LocateProtocol = DxeProtocolServices::LocateProtocol;
    bs.InstallMultipleProtocolInterfaces = BsInstallMultipleProtocolInterfaces;
    bs.UninstallMultipleProtocolInterfaces = BsUninstallMultipleProtocolInterfaces;
    bs.CalculateCrc32 = BsCalculateCrc32;
    bs.CopyMem = BsCopyMem;
    bs.SetMem = BsSetMem;
    bs.CreateEventEx = BsCreateEventEx;
    InitDriverModel(dxe);

    EFI_SYSTEM_TABLE &st = dxe.st;
    // Static because the system table keeps a pointer to the string after this function returns.
    static CHAR16 vendor[] = u"Host firmware";
    st.Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
    st.Hdr.Revision = bs.Hdr.Revision;
    st.Hdr.HeaderSize = sizeof(EFI_SYSTEM_TABLE);
    st.FirmwareVendor = vendor;
    st.FirmwareRevision = 0x00010000;
    // The system table points at tables inside the same DxeCore, so that object must not be moved
    // or copied once firmware holds these pointers.
    st.BootServices = &dxe.bs;
    st.RuntimeServices = &dxe.rt;
}

EFI_STATUS DxeCore::install_protocol(EFI_HANDLE *handle, const EFI_GUID &guid, void *iface) {
    return db.Install(handle, guid, iface);
}

}  // namespace uefi_host
