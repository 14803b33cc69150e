// PEI services table and PPI descriptors (PI standard, volume 1).
#ifndef UEFI_HOST_PI_PEI_CIS_H
#define UEFI_HOST_PI_PEI_CIS_H

#include <Pi/PiHob.h>

// Defines the table of function pointers through which PEI modules reach the foundation, and the
// descriptors with which they publish interfaces and ask to be told of them. A module's entry
// point gets its own file handle and a pointer to the table pointer, which it hands back as the
// first argument of many services. Interfaces are matched by GUID: a PPI descriptor carries the
// interface pointer, and a notify descriptor carries the function that will receive such a
// pointer.
typedef VOID *EFI_PEI_FILE_HANDLE;
typedef VOID *EFI_PEI_FV_HANDLE;
// Declared ahead of its body because the service types below take pointers to the table, while the
// table itself is built from those service types.
typedef struct _EFI_PEI_SERVICES EFI_PEI_SERVICES;
typedef struct _EFI_PEI_NOTIFY_DESCRIPTOR EFI_PEI_NOTIFY_DESCRIPTOR;

#define EFI_PEI_PPI_DESCRIPTOR_PIC 0x00000001u
#define EFI_PEI_PPI_DESCRIPTOR_PPI 0x00000010u
#define EFI_PEI_PPI_DESCRIPTOR_NOTIFY_CALLBACK 0x00000020u
#define EFI_PEI_PPI_DESCRIPTOR_NOTIFY_DISPATCH 0x00000040u
// Mask of the two notify kinds, 0x20 | 0x40 = 0x60. Testing Flags against it tells a notify entry
// from a PPI entry, which is marked with 0x10.
#define EFI_PEI_PPI_DESCRIPTOR_NOTIFY_TYPES 0x00000060u
// Descriptor lists are passed without a count, so the last entry itself must carry this bit, or a
// walk would run past the array. A list of one PPI has Flags 0x10 | 0x80000000 = 0x80000010.
#define EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST 0x80000000u

typedef EFI_STATUS(EFIAPI *EFI_PEIM_ENTRY_POINT2)(IN EFI_PEI_FILE_HANDLE FileHandle,
                                                  IN CONST EFI_PEI_SERVICES **PeiServices);
// PeiServices lacks the CONST that the service types have, so a notify function needs a cast
// before it can pass the pointer on to a service.
typedef EFI_STATUS(EFIAPI *EFI_PEIM_NOTIFY_ENTRY_POINT)(IN EFI_PEI_SERVICES **PeiServices,
                                                        IN EFI_PEI_NOTIFY_DESCRIPTOR *NotifyDescriptor,
                                                        IN VOID *Ppi);

typedef struct {
    UINTN Flags;
    EFI_GUID *Guid;
    VOID *Ppi;
} EFI_PEI_PPI_DESCRIPTOR;

// Flags and Guid sit at the same offsets as in EFI_PEI_PPI_DESCRIPTOR, so code can read Flags
// first and only then decide whether the third member is data or a function.
struct _EFI_PEI_NOTIFY_DESCRIPTOR {
    UINTN Flags;
    EFI_GUID *Guid;
    EFI_PEIM_NOTIFY_ENTRY_POINT Notify;
};

typedef EFI_STATUS(EFIAPI *EFI_PEI_INSTALL_PPI)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                                IN CONST EFI_PEI_PPI_DESCRIPTOR *PpiList);
typedef EFI_STATUS(EFIAPI *EFI_PEI_REINSTALL_PPI)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                                  IN CONST EFI_PEI_PPI_DESCRIPTOR *OldPpi,
                                                  IN CONST EFI_PEI_PPI_DESCRIPTOR *NewPpi);
// Several modules can install a PPI under the same GUID. Instance picks one of them, counting from
// 0, and a caller visits them all by raising it until the call fails.
typedef EFI_STATUS(EFIAPI *EFI_PEI_LOCATE_PPI)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                               IN CONST EFI_GUID *Guid, IN UINTN Instance,
                                               OUT EFI_PEI_PPI_DESCRIPTOR **PpiDescriptor OPTIONAL,
                                               OUT VOID **Ppi);
typedef EFI_STATUS(EFIAPI *EFI_PEI_NOTIFY_PPI)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                               IN CONST EFI_PEI_NOTIFY_DESCRIPTOR *NotifyList);
typedef EFI_STATUS(EFIAPI *EFI_PEI_GET_BOOT_MODE)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                                  OUT EFI_BOOT_MODE *BootMode);
typedef EFI_STATUS(EFIAPI *EFI_PEI_SET_BOOT_MODE)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                                  IN EFI_BOOT_MODE BootMode);
typedef EFI_STATUS(EFIAPI *EFI_PEI_GET_HOB_LIST)(IN CONST EFI_PEI_SERVICES **PeiServices, OUT VOID **HobList);
// Length covers the whole record with its header, not just the payload: a GUID HOB with 16 bytes
// of data needs 24 + 16 = 40. Being a UINT16, it also keeps one HOB below 64 KiB.
typedef EFI_STATUS(EFIAPI *EFI_PEI_CREATE_HOB)(IN CONST EFI_PEI_SERVICES **PeiServices, IN UINT16 Type,
                                               IN UINT16 Length, IN OUT VOID **Hob);
typedef EFI_STATUS(EFIAPI *EFI_PEI_FFS_FIND_NEXT_VOLUME2)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                                          IN UINTN Instance,
                                                          OUT EFI_PEI_FV_HANDLE *VolumeHandle);
// FileHandle is both the position and the result: a NULL handle starts the search in the volume,
// and passing the returned handle back in continues after that file.
typedef EFI_STATUS(EFIAPI *EFI_PEI_FFS_FIND_NEXT_FILE2)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                                        IN UINT8 SearchType,
                                                        IN CONST EFI_PEI_FV_HANDLE FvHandle,
                                                        IN OUT EFI_PEI_FILE_HANDLE *FileHandle);
typedef EFI_STATUS(EFIAPI *EFI_PEI_FFS_FIND_SECTION_DATA2)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                                           IN UINT8 SectionType,
                                                           IN EFI_PEI_FILE_HANDLE FileHandle,
                                                           OUT VOID **SectionData);
typedef EFI_STATUS(EFIAPI *EFI_PEI_INSTALL_PEI_MEMORY)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                                       IN EFI_PHYSICAL_ADDRESS MemoryBegin,
                                                       IN UINT64 MemoryLength);
// Pages counts 4 KiB units, unlike the byte lengths taken by InstallPeiMemory and AllocatePool, so
// 10000 bytes need 3 pages.
typedef EFI_STATUS(EFIAPI *EFI_PEI_ALLOCATE_PAGES)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                                   IN EFI_MEMORY_TYPE MemoryType, IN UINTN Pages,
                                                   OUT EFI_PHYSICAL_ADDRESS *Memory);
typedef EFI_STATUS(EFIAPI *EFI_PEI_ALLOCATE_POOL)(IN CONST EFI_PEI_SERVICES **PeiServices, IN UINTN Size,
                                                  OUT VOID **Buffer);
typedef VOID(EFIAPI *EFI_PEI_COPY_MEM)(IN VOID *Destination, IN VOID *Source, IN UINTN Length);
// The size comes before the value, the reverse of C's memset. Swapped arguments would still
// compile, as both are integers.
typedef VOID(EFIAPI *EFI_PEI_SET_MEM)(IN VOID *Buffer, IN UINTN Size, IN UINT8 Value);
typedef EFI_STATUS(EFIAPI *EFI_PEI_REPORT_STATUS_CODE)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                                       IN UINT32 Type, IN UINT32 Value, IN UINT32 Instance,
                                                       IN CONST EFI_GUID *CallerId OPTIONAL,
                                                       IN VOID *Data OPTIONAL);
typedef VOID(EFIAPI *EFI_PEI_RESET_SYSTEM)(IN CONST EFI_PEI_SERVICES **PeiServices);
typedef EFI_STATUS(EFIAPI *EFI_PEI_FFS_FIND_BY_NAME)(IN CONST EFI_GUID *FileName,
                                                     IN EFI_PEI_FV_HANDLE VolumeHandle,
                                                     OUT EFI_PEI_FILE_HANDLE *FileHandle);
// FileInfo is untyped, so the compiler cannot check that the caller's buffer is the structure the
// service fills in.
typedef EFI_STATUS(EFIAPI *EFI_PEI_FFS_GET_FILE_INFO)(IN EFI_PEI_FILE_HANDLE FileHandle, OUT VOID *FileInfo);
typedef EFI_STATUS(EFIAPI *EFI_PEI_FFS_GET_VOLUME_INFO)(IN EFI_PEI_FV_HANDLE VolumeHandle,
                                                        OUT VOID *VolumeInfo);
typedef EFI_STATUS(EFIAPI *EFI_PEI_REGISTER_FOR_SHADOW)(IN EFI_PEI_FILE_HANDLE FileHandle);
typedef VOID(EFIAPI *EFI_PEI_RESET2_SYSTEM)(IN EFI_RESET_TYPE ResetType, IN EFI_STATUS ResetStatus,
                                            IN UINTN DataSize, IN VOID *ResetData OPTIONAL);
typedef EFI_STATUS(EFIAPI *EFI_PEI_FREE_PAGES)(IN CONST EFI_PEI_SERVICES **PeiServices,
                                               IN EFI_PHYSICAL_ADDRESS Memory, IN UINTN Pages);

#define PEI_SERVICES_SIGNATURE 0x5652455320494550ULL

// Modules built separately find a service by its offset in this table, so the order and size of
// the members are a binary contract. Inserting, removing or moving one would make such callers
// jump through the wrong pointer.
struct _EFI_PEI_SERVICES {
    EFI_TABLE_HEADER Hdr;
    EFI_PEI_INSTALL_PPI InstallPpi;
    EFI_PEI_REINSTALL_PPI ReInstallPpi;
    EFI_PEI_LOCATE_PPI LocatePpi;
    EFI_PEI_NOTIFY_PPI NotifyPpi;
    EFI_PEI_GET_BOOT_MODE GetBootMode;
    EFI_PEI_SET_BOOT_MODE SetBootMode;
    EFI_PEI_GET_HOB_LIST GetHobList;
    EFI_PEI_CREATE_HOB CreateHob;
    EFI_PEI_FFS_FIND_NEXT_VOLUME2 FfsFindNextVolume;
    EFI_PEI_FFS_FIND_NEXT_FILE2 FfsFindNextFile;
    EFI_PEI_FFS_FIND_SECTION_DATA2 FfsFindSectionData;
    EFI_PEI_INSTALL_PEI_MEMORY InstallPeiMemory;
    EFI_PEI_ALLOCATE_PAGES AllocatePages;
    EFI_PEI_ALLOCATE_POOL AllocatePool;
    EFI_PEI_COPY_MEM CopyMem;
    EFI_PEI_SET_MEM SetMem;
    EFI_PEI_REPORT_STATUS_CODE ReportStatusCode;
    EFI_PEI_RESET_SYSTEM ResetSystem;
    // This slot and the next are untyped but must stay, since they keep the later members at their
    // offsets. Using one means casting it to its real interface type first.
    VOID *CpuIo;
    VOID *PciCfg;
    EFI_PEI_FFS_FIND_BY_NAME FfsFindFileByName;
    EFI_PEI_FFS_GET_FILE_INFO FfsGetFileInfo;
    EFI_PEI_FFS_GET_VOLUME_INFO FfsGetVolumeInfo;
    EFI_PEI_REGISTER_FOR_SHADOW RegisterForShadow;
    // Two more placeholders that hold the offsets of ResetSystem2 and FreePages; a call through
    // either needs a cast to the right function type.
    VOID *FindSectionData3;
    VOID *FfsGetFileInfo2;
    EFI_PEI_RESET2_SYSTEM ResetSystem2;
    EFI_PEI_FREE_PAGES FreePages;
};

#endif
