// SMM ATA pass-through instances over AHCI controllers (enumeration only).
#include <uefi_host/ata_pass_thru.h>

#include <Library/PciLib.h>
#include <Protocol/AtaPassThru.h>

#include <memory>
#include <vector>

// Publishes an ATA pass-through protocol in the SMM handle database for an AHCI controller, so
// that callers can list its ports and devices; commands, resets and path building are answered as
// unsupported. Registration only stores a hook. On each run after the SMM drivers' entry points,
// the hook scans the controller's registers into a fresh port list and installs the device path
// and the protocol on one handle. The enumeration calls then answer from that list without
// touching the hardware again.
EFI_GUID gEfiAtaPassThruProtocolGuid = EFI_ATA_PASS_THRU_PROTOCOL_GUID;

namespace uefi_host {
namespace {

// Passed in by a caller to start an enumeration, for ports and for port multiplier ports alike.
constexpr UINT16 kFirst = 0xFFFF;
constexpr UINT16 kDirectlyAttached = 0;

// The handle database is given pointers into this object (protocol and path bytes), so it must
// stay at one address while they are installed.
struct Instance {
    EFI_ATA_PASS_THRU_PROTOCOL protocol;  // first: the protocol pointer is the instance
    EFI_ATA_PASS_THRU_MODE mode;
    std::vector<UINT16> ports;  // implemented ports with a device, ascending
    std::vector<std::uint8_t> path;
    EFI_HANDLE handle;

    static Instance *Of(EFI_ATA_PASS_THRU_PROTOCOL *This) { return reinterpret_cast<Instance *>(This); }
    bool has(UINT16 port) const {
        for (UINT16 p : ports) {
            if (p == port) {
                return true;
            }
        }
        return false;
    }
};

EFI_STATUS EFIAPI GetNextPort(IN EFI_ATA_PASS_THRU_PROTOCOL *This, IN OUT UINT16 *Port) {
    if (This == nullptr || Port == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    const auto &ports = Instance::Of(This)->ports;
    if (*Port == kFirst) {
        if (ports.empty()) {
            return EFI_NOT_FOUND;
        }
        *Port = ports.front();
        return EFI_SUCCESS;
    }
    // The caller's last port is the only cursor, so no state is kept between calls. With ports 0,
    // 2 and 5, passing 2 gives 5 and passing 5 gives EFI_NOT_FOUND.
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (ports[i] == *Port) {
            if (i + 1 == ports.size()) {
                return EFI_NOT_FOUND;
            }
            *Port = ports[i + 1];
            return EFI_SUCCESS;
        }
    }
    return EFI_INVALID_PARAMETER;  // not a port an earlier call returned
}

EFI_STATUS EFIAPI GetNextDevice(IN EFI_ATA_PASS_THRU_PROTOCOL *This, IN UINT16 Port,
                                IN OUT UINT16 *PortMultiplierPort) {
    if (This == nullptr || PortMultiplierPort == nullptr || !Instance::Of(This)->has(Port)) {
        return EFI_INVALID_PARAMETER;
    }
    // Each listed port has exactly one device: the first call yields kDirectlyAttached, and
    // passing that back ends the enumeration.
    if (*PortMultiplierPort == kFirst) {
        *PortMultiplierPort = kDirectlyAttached;
        return EFI_SUCCESS;
    }
    return *PortMultiplierPort == kDirectlyAttached ? EFI_NOT_FOUND : EFI_INVALID_PARAMETER;
}

EFI_STATUS EFIAPI PassThru(IN EFI_ATA_PASS_THRU_PROTOCOL *, IN UINT16, IN UINT16,
                           IN OUT EFI_ATA_PASS_THRU_COMMAND_PACKET *, IN EFI_EVENT) {
    return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI BuildDevicePath(IN EFI_ATA_PASS_THRU_PROTOCOL *, IN UINT16, IN UINT16,
                                  OUT EFI_DEVICE_PATH_PROTOCOL **) {
    return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI GetDevice(IN EFI_ATA_PASS_THRU_PROTOCOL *, IN EFI_DEVICE_PATH_PROTOCOL *, OUT UINT16 *,
                            OUT UINT16 *) {
    return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI ResetPort(IN EFI_ATA_PASS_THRU_PROTOCOL *, IN UINT16) {
    return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI ResetDevice(IN EFI_ATA_PASS_THRU_PROTOCOL *, IN UINT16, IN UINT16) {
    return EFI_UNSUPPORTED;
}

std::vector<std::uint8_t> ControllerPath(std::uint8_t device, std::uint8_t function) {
    // PciRoot(0x0) (ACPI HID PNP0A03, UID 0), Pci(device, function), end.
    return {0x02, 0x01, 12,   0, 0xD0, 0x41,     0x03,   0x0A, 0,    0, 0,
            0,    0x01, 0x01, 6, 0,    function, device, 0x7F, 0xFF, 4, 0};
}

// Reads the controller as a platform AHCI driver would; false when it is not an AHCI controller.
bool Scan(std::uint8_t bus, std::uint8_t device, std::uint8_t function, std::vector<UINT16> &ports) {
    const UINTN config = PCI_LIB_ADDRESS(bus, device, function, 0);
    // PCI class 01 (mass storage), subclass 06 (SATA), and programming interface 01 (AHCI).
    if (PciRead16(config + 0x0A) != 0x0106 || PciRead8(config + 0x09) != 0x01) {
        return false;
    }
    // BAR 5 holds the AHCI register base; the mask drops its low 13 bits.
    const UINT64 abar = PciRead32(config + 0x24) & ~0x1FFFull;
    auto &mmio = Platform::current().mmio();
    const UINT32 implemented = static_cast<UINT32>(mmio.read(abar + 0x0C, 4));
    for (UINT16 port = 0; port < 32; ++port) {
        // Port register blocks are 0x80 apart from 0x100, with SATA status at 0x28: port 2 is read
        // at 0x228. Detection value 3 means a device is present and its link is up. Going upwards
        // keeps the list ascending.
        if ((implemented >> port & 1) != 0 && (mmio.read(abar + 0x100 + port * 0x80u + 0x28, 4) & 0xF) == 3) {
            ports.push_back(port);
        }
    }
    return true;
}

}  // namespace

void add_smm_ata_pass_thru(Platform &platform, std::uint8_t bus, std::uint8_t device, std::uint8_t function) {
    // std::function needs a copyable callable, which a captured unique_ptr would prevent; the
    // shared holder also keeps the instance alive between runs of the hook.
    auto instance = std::make_shared<std::unique_ptr<Instance>>();
    platform.smm().on_drivers_ran([&platform, instance, bus, device, function] {
        auto fresh = std::make_unique<Instance>();
        // Without an AHCI controller nothing is installed, and the holder keeps what it had.
        if (!Scan(bus, device, function, fresh->ports)) {
            return;
        }
        fresh->mode = {EFI_ATA_PASS_THRU_ATTRIBUTES_PHYSICAL | EFI_ATA_PASS_THRU_ATTRIBUTES_LOGICAL, 2};
        fresh->protocol = {&fresh->mode,    PassThru,  GetNextPort, GetNextDevice,
                           BuildDevicePath, GetDevice, ResetPort,   ResetDevice};
        fresh->path = ControllerPath(device, function);
        // A null handle makes the first install create one; the second install then adds to that
        // same handle.
        fresh->handle = nullptr;
        // The path first: a notification of the pass-through (a backup continued at once) looks
        // for the controller on its handle.
        platform.smm().install_protocol(&fresh->handle, gEfiDevicePathProtocolGuid, fresh->path.data());
        platform.smm().install_protocol(&fresh->handle, gEfiAtaPassThruProtocolGuid, &fresh->protocol);
        *instance = std::move(fresh);  // the previous boot's instance left with its database
    });
}

}  // namespace uefi_host
