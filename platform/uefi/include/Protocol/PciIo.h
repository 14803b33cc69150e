// PCI I/O protocol (UEFI standard, section 14.4): a driver's access to one PCI function.
#ifndef UEFI_HOST_PROTOCOL_PCI_IO_H
#define UEFI_HOST_PROTOCOL_PCI_IO_H

#include <Uefi.h>

// Describes the call table through which a driver reaches a single PCI function without knowing
// how the host bridge maps it. Registers are reached through Mem and Io by BAR number and offset,
// and configuration space through Pci. A driver typically enables decoding and bus mastering with
// Attributes before it touches a BAR. For DMA it allocates a common buffer or takes its own
// memory, calls Map to get the address the device must use, and calls Unmap when the transfer is
// over.
typedef struct _EFI_PCI_IO_PROTOCOL EFI_PCI_IO_PROTOCOL;

// The first four values are the base-2 logarithm of the access size, so 1 << Width gives the
// bytes: EfiPciIoWidthUint32 is 2, and 1 << 2 is 4.
typedef enum {
    EfiPciIoWidthUint8,
    EfiPciIoWidthUint16,
    EfiPciIoWidthUint32,
    EfiPciIoWidthUint64,
    // Set to 12 because the standard gives 4 to 11 to the FIFO and fill forms of the same four
    // sizes.
    EfiPciIoWidthMaximum = 12
} EFI_PCI_IO_PROTOCOL_WIDTH;

// Selects what the single Attributes call does. Enable and Disable change just the bits passed in,
// while Set replaces the whole current set.
typedef enum {
    EfiPciIoAttributeOperationGet,
    EfiPciIoAttributeOperationSet,
    EfiPciIoAttributeOperationEnable,
    EfiPciIoAttributeOperationDisable,
    EfiPciIoAttributeOperationSupported,
    EfiPciIoAttributeOperationMaximum
} EFI_PCI_IO_PROTOCOL_ATTRIBUTE_OPERATION;

#define EFI_PCI_IO_ATTRIBUTE_IO 0x0100
#define EFI_PCI_IO_ATTRIBUTE_MEMORY 0x0200
#define EFI_PCI_IO_ATTRIBUTE_BUS_MASTER 0x0400
// 0x0100 | 0x0200 | 0x0400 = 0x0700.
#define EFI_PCI_DEVICE_ENABLE \
    (EFI_PCI_IO_ATTRIBUTE_IO | EFI_PCI_IO_ATTRIBUTE_MEMORY | EFI_PCI_IO_ATTRIBUTE_BUS_MASTER)

// Passed as BarIndex, this makes Offset an absolute bus address instead of an offset into a BAR.
#define EFI_PCI_IO_PASS_THROUGH_BAR 0xFF

// Reads repeatedly until (value & Mask) == Value or Delay, counted in 100 ns units, runs out:
// 10000 waits up to 1 ms. Result receives the last value read, on timeout too.
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_POLL_IO_MEM)(IN EFI_PCI_IO_PROTOCOL *This,
                                                            IN EFI_PCI_IO_PROTOCOL_WIDTH Width,
                                                            IN UINT8 BarIndex, IN UINT64 Offset,
                                                            IN UINT64 Mask, IN UINT64 Value, IN UINT64 Delay,
                                                            OUT UINT64 *Result);
// Count is in units of Width and not in bytes: a count of 4 with EfiPciIoWidthUint32 moves 16
// bytes, and Buffer must be that large.
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_IO_MEM)(IN EFI_PCI_IO_PROTOCOL *This,
                                                       IN EFI_PCI_IO_PROTOCOL_WIDTH Width, IN UINT8 BarIndex,
                                                       IN UINT64 Offset, IN UINTN Count, IN OUT VOID *Buffer);
typedef struct {
    EFI_PCI_IO_PROTOCOL_IO_MEM Read;
    EFI_PCI_IO_PROTOCOL_IO_MEM Write;
} EFI_PCI_IO_PROTOCOL_ACCESS;

// Offset is a byte offset into the function's configuration space, so there is no BarIndex; Count
// is again in units of Width.
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_CONFIG)(IN EFI_PCI_IO_PROTOCOL *This,
                                                       IN EFI_PCI_IO_PROTOCOL_WIDTH Width, IN UINT32 Offset,
                                                       IN UINTN Count, IN OUT VOID *Buffer);
typedef struct {
    EFI_PCI_IO_PROTOCOL_CONFIG Read;
    EFI_PCI_IO_PROTOCOL_CONFIG Write;
} EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS;

typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_COPY_MEM)(IN EFI_PCI_IO_PROTOCOL *This,
                                                         IN EFI_PCI_IO_PROTOCOL_WIDTH Width,
                                                         IN UINT8 DestBarIndex, IN UINT64 DestOffset,
                                                         IN UINT8 SrcBarIndex, IN UINT64 SrcOffset,
                                                         IN UINTN Count);
// NumberOfBytes may come back smaller than requested, in which case the caller must transfer the
// rest in further mappings. Program the device with DeviceAddress, which can differ from
// HostAddress, and keep Mapping for Unmap.
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_MAP)(IN EFI_PCI_IO_PROTOCOL *This, IN UINTN Operation,
                                                    IN VOID *HostAddress, IN OUT UINTN *NumberOfBytes,
                                                    OUT EFI_PHYSICAL_ADDRESS *DeviceAddress,
                                                    OUT VOID **Mapping);
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_UNMAP)(IN EFI_PCI_IO_PROTOCOL *This, IN VOID *Mapping);
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_ALLOCATE_BUFFER)(IN EFI_PCI_IO_PROTOCOL *This,
                                                                IN EFI_ALLOCATE_TYPE Type,
                                                                IN EFI_MEMORY_TYPE MemoryType, IN UINTN Pages,
                                                                OUT VOID **HostAddress, IN UINT64 Attributes);
// Pages must be the same count that was given to AllocateBuffer.
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_FREE_BUFFER)(IN EFI_PCI_IO_PROTOCOL *This, IN UINTN Pages,
                                                            IN VOID *HostAddress);
// Pushes posted writes out of the host bridge to system memory, so the processor sees what the
// device wrote.
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_FLUSH)(IN EFI_PCI_IO_PROTOCOL *This);
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_GET_LOCATION)(IN EFI_PCI_IO_PROTOCOL *This,
                                                             OUT UINTN *SegmentNumber, OUT UINTN *BusNumber,
                                                             OUT UINTN *DeviceNumber,
                                                             OUT UINTN *FunctionNumber);
// Result is filled by the Get and Supported operations; the others take their input from
// Attributes and may pass NULL.
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_ATTRIBUTES)(
    IN EFI_PCI_IO_PROTOCOL *This, IN EFI_PCI_IO_PROTOCOL_ATTRIBUTE_OPERATION Operation, IN UINT64 Attributes,
    OUT UINT64 *Result OPTIONAL);
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_GET_BAR_ATTRIBUTES)(IN EFI_PCI_IO_PROTOCOL *This,
                                                                   IN UINT8 BarIndex,
                                                                   OUT UINT64 *Supports OPTIONAL,
                                                                   OUT VOID **Resources OPTIONAL);
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_SET_BAR_ATTRIBUTES)(IN EFI_PCI_IO_PROTOCOL *This,
                                                                   IN UINT64 Attributes, IN UINT8 BarIndex,
                                                                   IN OUT UINT64 *Offset,
                                                                   IN OUT UINT64 *Length);

// Callers reach members by offset in a table built elsewhere, so the order and types of the
// members are a binary contract.
struct _EFI_PCI_IO_PROTOCOL {
    EFI_PCI_IO_PROTOCOL_POLL_IO_MEM PollMem;
    EFI_PCI_IO_PROTOCOL_POLL_IO_MEM PollIo;
    EFI_PCI_IO_PROTOCOL_ACCESS Mem;
    EFI_PCI_IO_PROTOCOL_ACCESS Io;
    EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS Pci;
    EFI_PCI_IO_PROTOCOL_COPY_MEM CopyMem;
    EFI_PCI_IO_PROTOCOL_MAP Map;
    EFI_PCI_IO_PROTOCOL_UNMAP Unmap;
    EFI_PCI_IO_PROTOCOL_ALLOCATE_BUFFER AllocateBuffer;
    EFI_PCI_IO_PROTOCOL_FREE_BUFFER FreeBuffer;
    EFI_PCI_IO_PROTOCOL_FLUSH Flush;
    EFI_PCI_IO_PROTOCOL_GET_LOCATION GetLocation;
    EFI_PCI_IO_PROTOCOL_ATTRIBUTES Attributes;
    EFI_PCI_IO_PROTOCOL_GET_BAR_ATTRIBUTES GetBarAttributes;
    EFI_PCI_IO_PROTOCOL_SET_BAR_ATTRIBUTES SetBarAttributes;
    UINT64 RomSize;
    VOID *RomImage;
};

extern EFI_GUID gEfiPciIoProtocolGuid;

#endif
