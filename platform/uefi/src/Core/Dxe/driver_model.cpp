// The UEFI driver model of the boot services: protocol opens with their agents (a driver that opens
// BY_DRIVER owns the protocol; GET_PROTOCOL takes nothing), controller connection by driver-binding
// version, and the connect-all the boot manager runs after the DXE dispatch.
#include "Bus/Pci/pci_bus.h"
#include "Core/Dxe/dxe_core.h"
#include "Host/machine.h"

#include <Protocol/DriverBinding.h>

#include <algorithm>

namespace uefi_host {

namespace {

// Serves protocol opens and controller connection from two lists in the DxeCore. protocol_opens
// gains a record for each open that succeeds, apart from a pure test, and loses records on close
// or when an agent's image is removed. started_bindings holds a controller and driver binding pair
// from a successful Start until a successful Stop. InitDriverModel has to fill the boot services
// table before ConnectAll runs, because ConnectAll connects through that table after enumerating
// the PCI bus.
constexpr UINT32 kValidOpenAttributes[] = {EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL,
                                           EFI_OPEN_PROTOCOL_GET_PROTOCOL,
                                           EFI_OPEN_PROTOCOL_TEST_PROTOCOL,
                                           EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER,
                                           EFI_OPEN_PROTOCOL_BY_DRIVER,
                                           EFI_OPEN_PROTOCOL_EXCLUSIVE,
                                           EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE};

// BY_CHILD_CONTROLLER does not count as owning here, so BsOpenProtocol adds it separately where a
// child open must also be checked against owners.
bool Owns(UINT32 attributes) {
    return (attributes & (EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE)) != 0;
}

EFI_STATUS EFIAPI BsOpenProtocol(IN EFI_HANDLE Handle, IN EFI_GUID *Protocol, OUT VOID **Interface,
                                 IN EFI_HANDLE AgentHandle, IN EFI_HANDLE ControllerHandle,
                                 IN UINT32 Attributes) {
    if (Protocol == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // The whole value must match a list entry; the bits are not tested one by one.
    // BY_HANDLE_PROTOCOL with GET_PROTOCOL (0x1 | 0x2 = 0x3) is refused, while BY_DRIVER with
    // EXCLUSIVE (0x10 | 0x20 = 0x30) is the one combination listed.
    if (std::find(std::begin(kValidOpenAttributes), std::end(kValidOpenAttributes), Attributes) ==
        std::end(kValidOpenAttributes)) {
        return EFI_INVALID_PARAMETER;
    }
    if (Attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL && Interface == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    DxeCore &dxe = CurrentDxe();
    // An owner is later recognised by its agent handle, so that handle must exist in the database.
    // Opens that do not own may pass any agent, including null.
    if (Owns(Attributes) && !dxe.db.ValidHandle(AgentHandle)) {
        return EFI_INVALID_PARAMETER;
    }
    VOID *found = nullptr;
    EFI_STATUS status = dxe.db.HandleProtocol(Handle, *Protocol, &found);
    // The interface is written before ownership is checked, so a caller answered with
    // EFI_ALREADY_STARTED or EFI_ACCESS_DENIED also finds the pointer set. A failed lookup sets it
    // to null.
    if (Attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL) {
        *Interface = EFI_ERROR(status) ? nullptr : found;
    }
    // A test open ends here whatever the lookup says, so it leaves no record in protocol_opens.
    if (EFI_ERROR(status) || Attributes == EFI_OPEN_PROTOCOL_TEST_PROTOCOL) {
        return status;
    }
    // Looking at a protocol (handle, get, test) is always allowed; owning it is not while another
    // agent owns it. The owner asking again is told it already has it.
    const bool wants_ownership = Owns(Attributes) || Attributes == EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER;
    // The first owning record on the same handle and GUID decides. If agent A holds BY_DRIVER, a
    // second BY_DRIVER open by A gives EFI_ALREADY_STARTED and one by agent B gives
    // EFI_ACCESS_DENIED. For a plain get, wants_ownership is false, so every record is skipped and
    // the open is recorded below.
    for (const ProtocolOpen &open : dxe.protocol_opens) {
        if (!wants_ownership || open.handle != Handle || !guid_equal(open.guid, *Protocol) ||
            !Owns(open.attributes)) {
            continue;
        }
        // A child open can live beside a BY_DRIVER owner, as when a bus driver owns the protocol
        // its children use. Only an EXCLUSIVE open by a different agent refuses it.
        if (Attributes == EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER) {
            if ((open.attributes & EFI_OPEN_PROTOCOL_EXCLUSIVE) != 0 && open.agent != AgentHandle) {
                return EFI_ACCESS_DENIED;
            }
            continue;
        }
        return open.agent == AgentHandle ? EFI_ALREADY_STARTED : EFI_ACCESS_DENIED;
    }
    dxe.protocol_opens.push_back({Handle, *Protocol, AgentHandle, ControllerHandle, Attributes});
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsCloseProtocol(IN EFI_HANDLE Handle, IN EFI_GUID *Protocol, IN EFI_HANDLE AgentHandle,
                                  IN EFI_HANDLE ControllerHandle) {
    if (Protocol == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    auto &opens = CurrentDxe().protocol_opens;
    std::size_t before = opens.size();
    // Attributes are not compared, so one close drops every record with these four keys. Two gets
    // by the same agent for the same controller end with a single close, and a further close
    // returns EFI_NOT_FOUND.
    std::erase_if(opens, [&](const ProtocolOpen &o) {
        return o.handle == Handle && guid_equal(o.guid, *Protocol) && o.agent == AgentHandle &&
               o.controller == ControllerHandle;
    });
    return opens.size() != before ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI BsOpenProtocolInformation(IN EFI_HANDLE Handle, IN EFI_GUID *Protocol,
                                            OUT EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **EntryBuffer,
                                            OUT UINTN *EntryCount) {
    if (Protocol == nullptr || EntryBuffer == nullptr || EntryCount == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    DxeCore &dxe = CurrentDxe();
    std::vector<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY> entries;
    for (const ProtocolOpen &o : dxe.protocol_opens) {
        if (o.handle == Handle && guid_equal(o.guid, *Protocol)) {
            // The open count is 1 because repeated opens are kept as separate records and not
            // merged into a counter.
            entries.push_back({o.agent, o.controller, o.attributes, 1});
        }
    }
    *EntryCount = entries.size();
    // Room for at least one entry is requested, so a protocol without opens still yields a buffer,
    // with a count of 0. The buffer is pool memory that passes to the caller.
    auto *out = static_cast<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *>(CurrentMemory().AllocPool(
        std::max<std::size_t>(1, entries.size()) * sizeof(EFI_OPEN_PROTOCOL_INFORMATION_ENTRY)));
    if (out == nullptr) {
        return EFI_OUT_OF_RESOURCES;
    }
    std::copy(entries.begin(), entries.end(), out);
    *EntryBuffer = out;
    return EFI_SUCCESS;
}

// Driver bindings by version, highest first; equal versions in installation order.
std::vector<EFI_DRIVER_BINDING_PROTOCOL *> BindingsByVersion(DxeCore &dxe) {
    std::vector<EFI_HANDLE> handles;
    std::vector<EFI_DRIVER_BINDING_PROTOCOL *> bindings;
    // A failed lookup, for example when no driver binding is installed, gives an empty list, and
    // BsConnectController then ends with EFI_NOT_FOUND.
    if (EFI_ERROR(dxe.db.LocateHandle(ByProtocol, &gEfiDriverBindingProtocolGuid, nullptr, handles))) {
        return bindings;
    }
    for (EFI_HANDLE h : handles) {
        void *iface = nullptr;
        if (!EFI_ERROR(dxe.db.HandleProtocol(h, gEfiDriverBindingProtocolGuid, &iface)) && iface != nullptr) {
            bindings.push_back(static_cast<EFI_DRIVER_BINDING_PROTOCOL *>(iface));
        }
    }
    // Stability keeps the lookup order for ties: versions A 0x10, B 0x20 and C 0x10 come out as B,
    // A, C.
    std::stable_sort(bindings.begin(), bindings.end(),
                     [](const auto *a, const auto *b) { return a->Version > b->Version; });
    return bindings;
}

EFI_STATUS EFIAPI BsConnectController(IN EFI_HANDLE ControllerHandle, IN EFI_HANDLE *DriverImageHandle,
                                      IN EFI_DEVICE_PATH_PROTOCOL *RemainingDevicePath, IN BOOLEAN) {
    DxeCore &dxe = CurrentDxe();
    if (!dxe.db.ValidHandle(ControllerHandle)) {
        return EFI_INVALID_PARAMETER;
    }
    bool started = false;
    // The list is built once before the loop, so a binding installed by a driver's Start is not
    // tried until a later connect.
    for (EFI_DRIVER_BINDING_PROTOCOL *binding : BindingsByVersion(dxe)) {
        // A caller may name a driver by its image handle or by its binding handle; either match
        // lets the binding through.
        if (DriverImageHandle != nullptr && binding->ImageHandle != *DriverImageHandle &&
            binding->DriverBindingHandle != *DriverImageHandle) {
            continue;
        }
        // A binding already running on this controller is passed over, so connecting again cannot
        // start it twice. If nothing else starts, the repeated call returns EFI_NOT_FOUND.
        auto key = std::make_pair(ControllerHandle, static_cast<void *>(binding));
        if (std::find(dxe.started_bindings.begin(), dxe.started_bindings.end(), key) !=
            dxe.started_bindings.end()) {
            continue;
        }
        if (EFI_ERROR(binding->Supported(binding, ControllerHandle, RemainingDevicePath))) {
            continue;
        }
        // The pair is recorded only once Start succeeds, so BsDisconnectController never stops a
        // driver that failed to start. The loop then goes on, which lets several drivers start on
        // one controller.
        if (!EFI_ERROR(binding->Start(binding, ControllerHandle, RemainingDevicePath))) {
            dxe.started_bindings.push_back(key);
            started = true;
        }
    }
    return started ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI BsDisconnectController(IN EFI_HANDLE ControllerHandle, IN EFI_HANDLE DriverImageHandle,
                                         IN EFI_HANDLE) {
    DxeCore &dxe = CurrentDxe();
    if (!dxe.db.ValidHandle(ControllerHandle)) {
        return EFI_INVALID_PARAMETER;
    }
    auto &started = dxe.started_bindings;
    // Walking backwards stops the latest started driver first, and erasing entry i leaves the
    // lower indices still to be visited unchanged.
    for (std::size_t i = started.size(); i-- > 0;) {
        auto *binding = static_cast<EFI_DRIVER_BINDING_PROTOCOL *>(started[i].second);
        if (started[i].first != ControllerHandle ||
            (DriverImageHandle != nullptr && binding->DriverBindingHandle != DriverImageHandle)) {
            continue;
        }
        EFI_STATUS status = binding->Stop(binding, ControllerHandle, 0, nullptr);
        // A failing Stop ends the call. Drivers stopped before it are already off the list, while
        // this one and the earlier ones stay on it for another attempt.
        if (EFI_ERROR(status)) {
            return status;
        }
        started.erase(started.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return EFI_SUCCESS;
}

}  // namespace

void InitDriverModel(DxeCore &dxe) {
    dxe.bs.OpenProtocol = BsOpenProtocol;
    dxe.bs.CloseProtocol = BsCloseProtocol;
    dxe.bs.OpenProtocolInformation = BsOpenProtocolInformation;
    dxe.bs.ConnectController = BsConnectController;
    dxe.bs.DisconnectController = BsDisconnectController;
}

void Platform::Impl::ConnectAll() {
    // Enumeration comes before the handle list is taken, so handles it installs are included in
    // the pass below.
    EnumeratePciBus(dxe, platform.pci());
    std::vector<EFI_HANDLE> handles;
    if (EFI_ERROR(dxe.db.LocateHandle(AllHandles, nullptr, nullptr, handles))) {
        return;
    }
    for (EFI_HANDLE h : handles) {
        // The list is a snapshot, and connecting one handle may remove another, so each is checked
        // again just before use. The connect status is ignored, since a handle without a matching
        // driver is normal.
        if (dxe.db.ValidHandle(h)) {
            dxe.bs.ConnectController(h, nullptr, nullptr, TRUE);
        }
    }
}

void DxeCore::RemoveImageHandle(EFI_HANDLE handle) {
    // The GUIDs are copied by value first, because uninstalling changes the database that
    // ProtocolsOn reported from.
    std::vector<EFI_GUID> guids;
    for (EFI_GUID *guid : db.ProtocolsOn(handle)) {
        guids.push_back(*guid);
    }
    for (const EFI_GUID &copy : guids) {
        void *iface = nullptr;
        if (!EFI_ERROR(db.HandleProtocol(handle, copy, &iface))) {
            db.Uninstall(handle, copy, iface);
        }
    }
    // Records are matched by agent, so opens that other agents made on this handle are not removed
    // here.
    std::erase_if(protocol_opens, [&](const ProtocolOpen &o) { return o.agent == handle; });
}

void Platform::Impl::UnloadImage(LoadedImage &image, EFI_HANDLE handle) {
    dxe.RemoveImageHandle(handle);
    // The file stays mapped until the boot ends: tables or interfaces the entry point handed out
    // before it failed may still point into it, and the host must not crash on them.
    image.unloaded = true;
}

}  // namespace uefi_host
