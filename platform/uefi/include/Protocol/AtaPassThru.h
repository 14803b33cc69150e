// EFI_ATA_PASS_THRU_PROTOCOL: ATA commands to the devices of one ATA controller, addressed by
// port and port-multiplier port. In SMM the platform publishes one instance per AHCI controller.
#ifndef UEFI_HOST_PROTOCOL_ATA_PASS_THRU_H
#define UEFI_HOST_PROTOCOL_ATA_PASS_THRU_H

#include <Protocol/DevicePath.h>
#include <Uefi.h>

// A caller walks the ports with GetNextPort and the devices behind one with GetNextDevice, then
// gives PassThru a packet that ties together a command block, a status block, data buffers and a
// timeout. The device's answer comes back through the packet's status block. BuildDevicePath and
// GetDevice translate between a port pair and a device path, one in each direction, and Mode tells
// what the controller supports and how buffers must be aligned.
#define EFI_ATA_PASS_THRU_PROTOCOL_GUID                    \
    {                                                      \
        0x1d3de7f0, 0x0807, 0x424f, {                      \
            0xaa, 0x69, 0x11, 0xa5, 0x4e, 0x19, 0xa4, 0x6f \
        }                                                  \
    }

typedef struct _EFI_ATA_PASS_THRU_PROTOCOL EFI_ATA_PASS_THRU_PROTOCOL;

#define EFI_ATA_PASS_THRU_ATTRIBUTES_PHYSICAL 0x0001
#define EFI_ATA_PASS_THRU_ATTRIBUTES_LOGICAL 0x0002
#define EFI_ATA_PASS_THRU_ATTRIBUTES_NONBLOCKIO 0x0004

typedef struct {
    UINT32 Attributes;
    // Data buffers must start at a multiple of this value; 0 and 1 both mean that any address will
    // do.
    UINT32 IoAlign;
} EFI_ATA_PASS_THRU_MODE;

// Register values for one command. The Exp fields hold the high-order bytes of 48-bit commands:
// LBA 0x123456789A goes in as AtaSectorNumber 0x9A, AtaCylinderLow 0x78, AtaCylinderHigh 0x56,
// AtaSectorNumberExp 0x34, AtaCylinderLowExp 0x12 and AtaCylinderHighExp 0.
typedef struct {
    UINT8 Reserved1[2];
    UINT8 AtaCommand;
    UINT8 AtaFeatures;
    UINT8 AtaSectorNumber;
    UINT8 AtaCylinderLow;
    UINT8 AtaCylinderHigh;
    UINT8 AtaDeviceHead;
    UINT8 AtaSectorNumberExp;
    UINT8 AtaCylinderLowExp;
    UINT8 AtaCylinderHighExp;
    UINT8 AtaFeaturesExp;
    UINT8 AtaSectorCount;
    UINT8 AtaSectorCountExp;
    UINT8 Reserved2[6];
} EFI_ATA_COMMAND_BLOCK;
static_assert(sizeof(EFI_ATA_COMMAND_BLOCK) == 20, "EFI_ATA_COMMAND_BLOCK is 20 bytes");

// Mirrors the command block byte for byte, with status and error in place of command and features.
// Reserved2 fills the place of AtaFeaturesExp, which keeps the sector counts at the same offsets.
typedef struct {
    UINT8 Reserved1[2];
    UINT8 AtaStatus;
    UINT8 AtaError;
    UINT8 AtaSectorNumber;
    UINT8 AtaCylinderLow;
    UINT8 AtaCylinderHigh;
    UINT8 AtaDeviceHead;
    UINT8 AtaSectorNumberExp;
    UINT8 AtaCylinderLowExp;
    UINT8 AtaCylinderHighExp;
    UINT8 Reserved2;
    UINT8 AtaSectorCount;
    UINT8 AtaSectorCountExp;
    UINT8 Reserved3[6];
} EFI_ATA_STATUS_BLOCK;
static_assert(sizeof(EFI_ATA_STATUS_BLOCK) == 20, "EFI_ATA_STATUS_BLOCK is 20 bytes");

typedef UINT8 EFI_ATA_PASS_THRU_CMD_PROTOCOL;
typedef UINT8 EFI_ATA_PASS_THRU_LENGTH;

typedef struct {
    EFI_ATA_STATUS_BLOCK *Asb;
    EFI_ATA_COMMAND_BLOCK *Acb;
    // In units of 100 ns, so one second is 10000000; 0 waits without limit.
    UINT64 Timeout;
    VOID *InDataBuffer;
    VOID *OutDataBuffer;
    // Length decides whether the two transfer lengths count bytes or sectors, so they must be set
    // together with it.
    UINT32 InTransferLength;
    UINT32 OutTransferLength;
    EFI_ATA_PASS_THRU_CMD_PROTOCOL Protocol;
    EFI_ATA_PASS_THRU_LENGTH Length;
} EFI_ATA_PASS_THRU_COMMAND_PACKET;

typedef EFI_STATUS(EFIAPI *EFI_ATA_PASS_THRU_PASSTHRU)(IN EFI_ATA_PASS_THRU_PROTOCOL *This, IN UINT16 Port,
                                                       IN UINT16 PortMultiplierPort,
                                                       IN OUT EFI_ATA_PASS_THRU_COMMAND_PACKET *Packet,
                                                       IN EFI_EVENT Event OPTIONAL);
// Port is both cursor and result: 0xFFFF asks for the first port, and each returned value is
// passed back in to get the next.
typedef EFI_STATUS(EFIAPI *EFI_ATA_PASS_THRU_GET_NEXT_PORT)(IN EFI_ATA_PASS_THRU_PROTOCOL *This,
                                                            IN OUT UINT16 *Port);
typedef EFI_STATUS(EFIAPI *EFI_ATA_PASS_THRU_GET_NEXT_DEVICE)(IN EFI_ATA_PASS_THRU_PROTOCOL *This,
                                                              IN UINT16 Port,
                                                              IN OUT UINT16 *PortMultiplierPort);
// The device path node is allocated for the caller, who has to free it.
typedef EFI_STATUS(EFIAPI *EFI_ATA_PASS_THRU_BUILD_DEVICE_PATH)(IN EFI_ATA_PASS_THRU_PROTOCOL *This,
                                                                IN UINT16 Port, IN UINT16 PortMultiplierPort,
                                                                OUT EFI_DEVICE_PATH_PROTOCOL **DevicePath);
typedef EFI_STATUS(EFIAPI *EFI_ATA_PASS_THRU_GET_DEVICE)(IN EFI_ATA_PASS_THRU_PROTOCOL *This,
                                                         IN EFI_DEVICE_PATH_PROTOCOL *DevicePath,
                                                         OUT UINT16 *Port, OUT UINT16 *PortMultiplierPort);
typedef EFI_STATUS(EFIAPI *EFI_ATA_PASS_THRU_RESET_PORT)(IN EFI_ATA_PASS_THRU_PROTOCOL *This, IN UINT16 Port);
typedef EFI_STATUS(EFIAPI *EFI_ATA_PASS_THRU_RESET_DEVICE)(IN EFI_ATA_PASS_THRU_PROTOCOL *This,
                                                           IN UINT16 Port, IN UINT16 PortMultiplierPort);

struct _EFI_ATA_PASS_THRU_PROTOCOL {
    EFI_ATA_PASS_THRU_MODE *Mode;
    EFI_ATA_PASS_THRU_PASSTHRU PassThru;
    EFI_ATA_PASS_THRU_GET_NEXT_PORT GetNextPort;
    EFI_ATA_PASS_THRU_GET_NEXT_DEVICE GetNextDevice;
    EFI_ATA_PASS_THRU_BUILD_DEVICE_PATH BuildDevicePath;
    EFI_ATA_PASS_THRU_GET_DEVICE GetDevice;
    EFI_ATA_PASS_THRU_RESET_PORT ResetPort;
    EFI_ATA_PASS_THRU_RESET_DEVICE ResetDevice;
};

extern EFI_GUID gEfiAtaPassThruProtocolGuid;

#endif
