// Firmware volume 2 protocol (PI 1.7 volume 3, section 3.4.1): files and sections of a volume.
#ifndef UEFI_HOST_PROTOCOL_FIRMWARE_VOLUME2_H
#define UEFI_HOST_PROTOCOL_FIRMWARE_VOLUME2_H

#include <Pi/PiFirmwareVolume.h>

// Describes the call table for reaching the files inside one firmware volume. A caller either
// knows a file's GUID and goes straight to ReadFile or ReadSection, or walks the volume with
// GetNextFile and feeds each returned name to those calls. KeySize ties the walk together, as it
// sizes the cursor the caller must supply.
typedef struct _EFI_FIRMWARE_VOLUME2_PROTOCOL EFI_FIRMWARE_VOLUME2_PROTOCOL;

typedef EFI_STATUS(EFIAPI *EFI_FV_GET_ATTRIBUTES)(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *This,
                                                  OUT EFI_FV_ATTRIBUTES *FvAttributes);
// FvAttributes goes both ways: it carries the requested settings in and the volume's resulting
// settings out.
typedef EFI_STATUS(EFIAPI *EFI_FV_SET_ATTRIBUTES)(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *This,
                                                  IN OUT EFI_FV_ATTRIBUTES *FvAttributes);
// When *Buffer is NULL the callee allocates the data from pool and the caller frees it. Otherwise
// *BufferSize must hold the capacity of the caller's own buffer, and data that does not fit is cut
// short with a warning status.
typedef EFI_STATUS(EFIAPI *EFI_FV_READ_FILE)(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *This,
                                             IN CONST EFI_GUID *NameGuid, IN OUT VOID **Buffer,
                                             IN OUT UINTN *BufferSize, OUT EFI_FV_FILETYPE *FoundType,
                                             OUT EFI_FV_FILE_ATTRIBUTES *FileAttributes,
                                             OUT UINT32 *AuthenticationStatus);
// SectionInstance counts from zero among sections of SectionType, so 1 asks for the second match.
// Buffer follows the same allocation rule as in ReadFile.
typedef EFI_STATUS(EFIAPI *EFI_FV_READ_SECTION)(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *This,
                                                IN CONST EFI_GUID *NameGuid, IN EFI_SECTION_TYPE SectionType,
                                                IN UINTN SectionInstance, IN OUT VOID **Buffer,
                                                IN OUT UINTN *BufferSize, OUT UINT32 *AuthenticationStatus);
typedef EFI_STATUS(EFIAPI *EFI_FV_WRITE_FILE)(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *This,
                                              IN UINT32 NumberOfFiles, IN UINT32 WritePolicy,
                                              IN VOID *FileData);
// Key is the walk's cursor: zero it before the first call and pass it back unchanged after that.
// FileType is overwritten with the type found, so a filter must be set again before each call.
// EFI_NOT_FOUND ends the walk.
typedef EFI_STATUS(EFIAPI *EFI_FV_GET_NEXT_FILE)(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *This,
                                                 IN OUT VOID *Key, IN OUT EFI_FV_FILETYPE *FileType,
                                                 OUT EFI_GUID *NameGuid,
                                                 OUT EFI_FV_FILE_ATTRIBUTES *Attributes, OUT UINTN *Size);
typedef EFI_STATUS(EFIAPI *EFI_FV_GET_INFO)(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *This,
                                            IN CONST EFI_GUID *InformationType, IN OUT UINTN *BufferSize,
                                            OUT VOID *Buffer);
typedef EFI_STATUS(EFIAPI *EFI_FV_SET_INFO)(IN CONST EFI_FIRMWARE_VOLUME2_PROTOCOL *This,
                                            IN CONST EFI_GUID *InformationType, IN UINTN BufferSize,
                                            IN CONST VOID *Buffer);

struct _EFI_FIRMWARE_VOLUME2_PROTOCOL {
    EFI_FV_GET_ATTRIBUTES GetVolumeAttributes;
    EFI_FV_SET_ATTRIBUTES SetVolumeAttributes;
    EFI_FV_READ_FILE ReadFile;
    EFI_FV_READ_SECTION ReadSection;
    EFI_FV_WRITE_FILE WriteFile;
    EFI_FV_GET_NEXT_FILE GetNextFile;
    // Bytes the caller must allocate for the Key of GetNextFile.
    UINT32 KeySize;
    EFI_HANDLE ParentHandle;
    EFI_FV_GET_INFO GetInfo;
    EFI_FV_SET_INFO SetInfo;
};

extern EFI_GUID gEfiFirmwareVolume2ProtocolGuid;

#endif
