// The PCI bus driver's stand-in: after the DXE dispatch every present function of segment 0 gets a
// handle with the PCI I/O protocol (configuration and BAR access, the decode attributes in the
// command register, its location) and a device path. Also the reference code's IIO universal data.
#include "Bus/Pci/pci_bus.h"
#include "Core/Dxe/dxe_core.h"

#include <Guid/UpiHostData.h>
#include <Protocol/DevicePath.h>
#include <Protocol/IioUds.h>
#include <Protocol/PciIo.h>
#include <uefi_host/platform.h>

#include <cstring>
#include <memory>

// Gives each PCI function that answers in configuration space a handle with a device path and a
// PCI I/O protocol, and separately publishes socket and stack bus data as the IIO protocol.
// Enumeration builds one device object per function; g_devices owns it while the handle database
// holds raw pointers into it. A protocol call casts its interface pointer back to that object to
// learn the location. Configuration calls then go to the platform's PCI bus, while BAR calls first
// read the BAR there and go on to the I/O or memory bus.
EFI_GUID gEfiDriverBindingProtocolGuid = {
    0x18A031AB, 0xB443, 0x4D1A, {0xA5, 0xC0, 0x0C, 0x09, 0x26, 0x1E, 0x9F, 0x71}};
EFI_GUID gEfiPciIoProtocolGuid = {
    0x4CF5B200, 0x68B8, 0x4CA5, {0x9E, 0xEC, 0xB2, 0x3E, 0x3F, 0x50, 0x02, 0x9A}};
EFI_GUID gEfiIioUdsProtocolGuid = {
    0xA7CED760, 0xC71C, 0x4E1A, {0xAC, 0xB1, 0x89, 0x60, 0x4D, 0x52, 0x16, 0xCB}};

namespace uefi_host {

namespace {

// Only reported in the IIO data; configuration accesses in this code use addresses relative to the
// PCI bus model and do not add it.
constexpr UINT32 kPciExpressBase = 0x80000000;
constexpr UINT32 kCommand = 0x04;
constexpr UINT32 kHeaderType = 0x0E;
constexpr UINT32 kBar0 = 0x10;
constexpr unsigned kBars = 6;

#pragma pack(push, 1)
// Readers step from node to node by each node's length, so the three nodes must lie back to back
// without padding.
struct PciDevicePath {
    ACPI_HID_DEVICE_PATH root;
    PCI_DEVICE_PATH function;
    EFI_DEVICE_PATH_PROTOCOL end;
};
#pragma pack(pop)

struct PciIoDevice {
    EFI_PCI_IO_PROTOCOL io;  // first: the protocol pointer is the device's
    UINT8 bus, device, function;
    PciDevicePath path;
};

// Held by pointer so that a device keeps its address when the vector grows; the installed
// interfaces point into the devices.
std::vector<std::unique_ptr<PciIoDevice>> g_devices;

PciIoDevice *From(EFI_PCI_IO_PROTOCOL *This) {
    return reinterpret_cast<PciIoDevice *>(This);
}

// One 4 KiB block per function: bus 1, device 0x1F, function 3, offset 4 gives 0x1FB004. The
// offset must stay below 0x1000, or it would spill into the function bits.
std::uint64_t ConfigAddress(const PciIoDevice *d, UINT32 offset) {
    return (static_cast<std::uint64_t>(d->bus) << 20) | (static_cast<std::uint64_t>(d->device) << 15) |
           (static_cast<std::uint64_t>(d->function) << 12) | offset;
}

// The FIFO and fill widths fall to 0, which both access routines refuse as an invalid parameter.
unsigned WidthBytes(EFI_PCI_IO_PROTOCOL_WIDTH width) {
    switch (width) {
        case EfiPciIoWidthUint8:
            return 1;
        case EfiPciIoWidthUint16:
            return 2;
        case EfiPciIoWidthUint32:
            return 4;
        case EfiPciIoWidthUint64:
            return 8;
        default:
            return 0;
    }
}

// Starting from zero leaves the upper bytes clear for narrow items. Copying into the low bytes
// relies on a little-endian host, and memcpy lets the caller's buffer be unaligned.
std::uint64_t LoadItem(const VOID *buffer, UINTN index, unsigned bytes) {
    std::uint64_t v = 0;
    std::memcpy(&v, static_cast<const std::uint8_t *>(buffer) + index * bytes, bytes);
    return v;
}

void StoreItem(VOID *buffer, UINTN index, unsigned bytes, std::uint64_t v) {
    std::memcpy(static_cast<std::uint8_t *>(buffer) + index * bytes, &v, bytes);
}

EFI_STATUS ConfigAccess(EFI_PCI_IO_PROTOCOL *This, EFI_PCI_IO_PROTOCOL_WIDTH Width, UINT32 Offset,
                        UINTN Count, VOID *Buffer, bool write) {
    unsigned bytes = WidthBytes(Width);
    // Configuration space takes items of at most four bytes; BAR accesses also allow eight.
    if (This == nullptr || Buffer == nullptr || bytes == 0 || bytes == 8) {
        return EFI_INVALID_PARAMETER;
    }
    // Count bounded first: its bytes could wrap into a range that looks inside the space.
    if (Offset % bytes != 0 || Offset > 0x1000 || Count > (0x1000 - Offset) / bytes) {
        return EFI_UNSUPPORTED;
    }
    hwbus::Bus &pci = Platform::current().pci();
    for (UINTN i = 0; i < Count; ++i) {
        const std::uint64_t address = ConfigAddress(From(This), static_cast<UINT32>(Offset + i * bytes));
        if (write) {
            pci.write(address, bytes, LoadItem(Buffer, i, bytes));
        } else {
            StoreItem(Buffer, i, bytes, pci.read(address, bytes));
        }
    }
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PciRead(IN EFI_PCI_IO_PROTOCOL *This, IN EFI_PCI_IO_PROTOCOL_WIDTH Width, IN UINT32 Offset,
                          IN UINTN Count, IN OUT VOID *Buffer) {
    return ConfigAccess(This, Width, Offset, Count, Buffer, false);
}

EFI_STATUS EFIAPI PciWrite(IN EFI_PCI_IO_PROTOCOL *This, IN EFI_PCI_IO_PROTOCOL_WIDTH Width, IN UINT32 Offset,
                           IN UINTN Count, IN OUT VOID *Buffer) {
    return ConfigAccess(This, Width, Offset, Count, Buffer, true);
}

// Where BAR BarIndex decodes: its bus and base; false for an unimplemented BAR.
bool BarWindow(PciIoDevice *d, UINT8 BarIndex, bool want_io, std::uint64_t *base) {
    if (BarIndex >= kBars) {
        return false;
    }
    hwbus::Bus &pci = Platform::current().pci();
    // Read anew for each call, so a BAR that firmware has moved is followed at once.
    std::uint64_t low = pci.read(ConfigAddress(d, kBar0 + 4 * BarIndex), 4);
    bool io = (low & 1) != 0;
    // Bit 0 marks an I/O BAR. A memory call on an I/O BAR, or the reverse, fails here and reaches
    // the caller as EFI_UNSUPPORTED.
    if (io != want_io) {
        return false;
    }
    // The low flag bits are not part of the address: two for I/O, four for memory. Memory type 2
    // (bits 2:1) is a 64-bit BAR with its upper half in the next register: 0xF000000C followed by
    // 0x1 gives base 0x1F0000000.
    if (io) {
        *base = low & ~0x3ull;
    } else if ((low & 0x6) == 0x4 && BarIndex + 1u < kBars) {
        *base = (low & ~0xFull) | (pci.read(ConfigAddress(d, kBar0 + 4 * (BarIndex + 1)), 4) << 32);
    } else {
        *base = low & ~0xFull;
    }
    // A zero base counts as a BAR that is absent or has no address yet.
    return *base != 0;
}

// Common path of the four memory and I/O calls; io picks both the kind of BAR that is required and
// the bus the items go to.
EFI_STATUS BarAccess(EFI_PCI_IO_PROTOCOL *This, EFI_PCI_IO_PROTOCOL_WIDTH Width, UINT8 BarIndex,
                     UINT64 Offset, UINTN Count, VOID *Buffer, bool io, bool write) {
    unsigned bytes = WidthBytes(Width);
    if (This == nullptr || Buffer == nullptr || bytes == 0) {
        return EFI_INVALID_PARAMETER;
    }
    std::uint64_t base = 0;
    if (!BarWindow(From(This), BarIndex, io, &base)) {
        return EFI_UNSUPPORTED;
    }
    hwbus::Bus &bus = io ? Platform::current().io() : Platform::current().mmio();
    for (UINTN i = 0; i < Count; ++i) {
        // The address advances by the item size, as the buffer does; the widths that keep one of
        // them fixed were refused above.
        std::uint64_t address = base + Offset + i * bytes;
        if (write) {
            bus.write(address, bytes, LoadItem(Buffer, i, bytes));
        } else {
            StoreItem(Buffer, i, bytes, bus.read(address, bytes));
        }
    }
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI MemRead(IN EFI_PCI_IO_PROTOCOL *This, IN EFI_PCI_IO_PROTOCOL_WIDTH Width, IN UINT8 BarIndex,
                          IN UINT64 Offset, IN UINTN Count, IN OUT VOID *Buffer) {
    return BarAccess(This, Width, BarIndex, Offset, Count, Buffer, false, false);
}
EFI_STATUS EFIAPI MemWrite(IN EFI_PCI_IO_PROTOCOL *This, IN EFI_PCI_IO_PROTOCOL_WIDTH Width,
                           IN UINT8 BarIndex, IN UINT64 Offset, IN UINTN Count, IN OUT VOID *Buffer) {
    return BarAccess(This, Width, BarIndex, Offset, Count, Buffer, false, true);
}
EFI_STATUS EFIAPI IoRead(IN EFI_PCI_IO_PROTOCOL *This, IN EFI_PCI_IO_PROTOCOL_WIDTH Width, IN UINT8 BarIndex,
                         IN UINT64 Offset, IN UINTN Count, IN OUT VOID *Buffer) {
    return BarAccess(This, Width, BarIndex, Offset, Count, Buffer, true, false);
}
EFI_STATUS EFIAPI IoWrite(IN EFI_PCI_IO_PROTOCOL *This, IN EFI_PCI_IO_PROTOCOL_WIDTH Width, IN UINT8 BarIndex,
                          IN UINT64 Offset, IN UINTN Count, IN OUT VOID *Buffer) {
    return BarAccess(This, Width, BarIndex, Offset, Count, Buffer, true, true);
}

EFI_STATUS EFIAPI GetLocation(IN EFI_PCI_IO_PROTOCOL *This, OUT UINTN *SegmentNumber, OUT UINTN *BusNumber,
                              OUT UINTN *DeviceNumber, OUT UINTN *FunctionNumber) {
    if (This == nullptr || SegmentNumber == nullptr || BusNumber == nullptr || DeviceNumber == nullptr ||
        FunctionNumber == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *SegmentNumber = 0;
    *BusNumber = From(This)->bus;
    *DeviceNumber = From(This)->device;
    *FunctionNumber = From(This)->function;
    return EFI_SUCCESS;
}

// The decode attributes are the command register's I/O, memory and bus-master bits.
UINT64 AttributesFromCommand(std::uint64_t command) {
    return ((command & 1) != 0 ? EFI_PCI_IO_ATTRIBUTE_IO : 0) |
           ((command & 2) != 0 ? EFI_PCI_IO_ATTRIBUTE_MEMORY : 0) |
           ((command & 4) != 0 ? EFI_PCI_IO_ATTRIBUTE_BUS_MASTER : 0);
}

std::uint16_t CommandFromAttributes(UINT64 attributes) {
    // Inverse of AttributesFromCommand for the three decode bits. Other attributes vanish here, so
    // Attributes() must refuse them beforehand.
    return static_cast<std::uint16_t>(((attributes & EFI_PCI_IO_ATTRIBUTE_IO) != 0 ? 1 : 0) |
                                      ((attributes & EFI_PCI_IO_ATTRIBUTE_MEMORY) != 0 ? 2 : 0) |
                                      ((attributes & EFI_PCI_IO_ATTRIBUTE_BUS_MASTER) != 0 ? 4 : 0));
}

// Get and Supported answer through Result and leave the device alone; Set, Enable and Disable
// change the command register by read-modify-write and ignore Result.
EFI_STATUS EFIAPI Attributes(IN EFI_PCI_IO_PROTOCOL *This,
                             IN EFI_PCI_IO_PROTOCOL_ATTRIBUTE_OPERATION Operation, IN UINT64 Attributes,
                             OUT UINT64 *Result) {
    if (This == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    hwbus::Bus &pci = Platform::current().pci();
    const std::uint64_t command_address = ConfigAddress(From(This), kCommand);
    std::uint64_t command = pci.read(command_address, 2);
    switch (Operation) {
        case EfiPciIoAttributeOperationGet:
        case EfiPciIoAttributeOperationSupported:
            if (Result == nullptr) {
                return EFI_INVALID_PARAMETER;
            }
            *Result = Operation == EfiPciIoAttributeOperationGet ? AttributesFromCommand(command)
                                                                 : static_cast<UINT64>(EFI_PCI_DEVICE_ENABLE);
            return EFI_SUCCESS;
        case EfiPciIoAttributeOperationSet:
        case EfiPciIoAttributeOperationEnable:
        case EfiPciIoAttributeOperationDisable:
            break;
        default:
            return EFI_INVALID_PARAMETER;
    }
    // Checked before anything is written, so a request with one unsupported bit changes nothing,
    // even for Disable.
    if ((Attributes & ~static_cast<UINT64>(EFI_PCI_DEVICE_ENABLE)) != 0) {
        return EFI_UNSUPPORTED;
    }
    const std::uint16_t bits = CommandFromAttributes(Attributes);
    // Set replaces the three decode bits and leaves the rest: 0x0107 with memory only becomes
    // 0x0102. Enabling bus mastering then gives 0x0106, and disabling memory after that gives
    // 0x0104.
    if (Operation == EfiPciIoAttributeOperationSet) {
        command = (command & ~0x7ull) | bits;
    } else if (Operation == EfiPciIoAttributeOperationEnable) {
        command |= bits;
    } else {
        command &= ~static_cast<std::uint64_t>(bits);
    }
    pci.write(command_address, 2, command);
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI NotProvidedPoll(IN EFI_PCI_IO_PROTOCOL *, IN EFI_PCI_IO_PROTOCOL_WIDTH, IN UINT8, IN UINT64,
                                  IN UINT64, IN UINT64, IN UINT64, OUT UINT64 *) {
    return EFI_UNSUPPORTED;
}

// The length covers the whole node, header included, and is stored low byte first in two bytes
// because the field has no alignment.
void SetNode(EFI_DEVICE_PATH_PROTOCOL &node, UINT8 type, UINT8 subtype, std::size_t length) {
    node.Type = type;
    node.SubType = subtype;
    node.Length[0] = static_cast<UINT8>(length);
    node.Length[1] = static_cast<UINT8>(length >> 8);
}

std::unique_ptr<PciIoDevice> MakeDevice(UINT8 bus, UINT8 device, UINT8 function) {
    // make_unique zeroes the whole object, so protocol members not assigned below stay null.
    auto d = std::make_unique<PciIoDevice>();
    d->io.PollMem = NotProvidedPoll;
    d->io.PollIo = NotProvidedPoll;
    d->io.Mem = {MemRead, MemWrite};
    d->io.Io = {IoRead, IoWrite};
    d->io.Pci = {PciRead, PciWrite};
    d->io.GetLocation = GetLocation;
    d->io.Attributes = Attributes;
    d->bus = bus;
    d->device = device;
    d->function = function;
    // One root bridge per bus number: the stand-in does not model the bridges between them.
    SetNode(d->path.root.Header, ACPI_DEVICE_PATH, ACPI_DP, sizeof(d->path.root));
    d->path.root.HID = EISA_PNP_ID(0x0A03);
    // The UID sets the root nodes apart; without it, the same device and function on two buses
    // would have equal paths.
    d->path.root.UID = bus;
    SetNode(d->path.function.Header, HARDWARE_DEVICE_PATH, HW_PCI_DP, sizeof(d->path.function));
    d->path.function.Device = device;
    d->path.function.Function = function;
    SetNode(d->path.end, END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, sizeof(d->path.end));
    return d;
}

}  // namespace

void EnumeratePciBus(DxeCore &dxe, hwbus::Bus &pci) {
    // Destroys the devices of the previous enumeration, so a handle database that still points to
    // them must no longer be used.
    g_devices.clear();
    for (unsigned bus = 0; bus < 256; ++bus) {
        for (unsigned device = 0; device < 32; ++device) {
            const std::uint64_t fn0 = (bus << 20) | (device << 15);
            // A vendor ID of 0xFFFF means that nothing answers. PCI requires function 0 on every
            // device, so its absence rules out the other seven.
            if (pci.read(fn0, 2) == 0xFFFF) {
                continue;
            }
            // Bit 7 of the header type marks a multi-function device. Without it only function 0
            // is probed, since a single-function device may answer for the other function numbers
            // too.
            const unsigned functions = (pci.read(fn0 | kHeaderType, 1) & 0x80) != 0 ? 8 : 1;
            for (unsigned function = 0; function < functions; ++function) {
                // Function numbers may have gaps, so a missing one is skipped and does not end the
                // search.
                if (pci.read(fn0 | (function << 12), 2) == 0xFFFF) {
                    continue;
                }
                g_devices.push_back(MakeDevice(static_cast<UINT8>(bus), static_cast<UINT8>(device),
                                               static_cast<UINT8>(function)));
                PciIoDevice *d = g_devices.back().get();
                // Null for each function, so the first install creates a new handle and the second
                // puts PCI I/O beside the path on it.
                EFI_HANDLE handle = nullptr;
                dxe.db.Install(&handle, gEfiDevicePathProtocolGuid, &d->path);
                dxe.db.Install(&handle, gEfiPciIoProtocolGuid, &d->io);
            }
        }
    }
}

void InstallIioUds(DxeCore &dxe) {
    // Static because the handle database keeps its address after this function returns.
    static EFI_IIO_UDS_PROTOCOL uds;
    CPU_BUS_INFO info;
    // Without bus information no protocol is installed, so consumers fail to find it and never see
    // empty data.
    if (EFI_ERROR(GetCpuBusInfo(&info))) {
        return;
    }
    // Clears what an earlier call left, as the object outlives each call.
    uds = {};
    uds.PlatformData.PciExpressBase = kPciExpressBase;
    uds.PlatformData.socketPresentBitMap = info.socketPresentBitMap;
    // Every socket slot is copied, present or not; socketPresentBitMap tells consumers which ones
    // count.
    for (unsigned s = 0; s < MAX_SOCKET; ++s) {
        uds.PlatformData.Socket[s].stackPresentBitmap = info.CpuStackInfo[s].stackPresentBitmap;
        std::memcpy(uds.PlatformData.Socket[s].StackBus, info.CpuStackInfo[s].StackBus, MAX_IIO_STACK);
    }
    EFI_HANDLE handle = nullptr;
    dxe.db.Install(&handle, gEfiIioUdsProtocolGuid, &uds);
}

}  // namespace uefi_host
