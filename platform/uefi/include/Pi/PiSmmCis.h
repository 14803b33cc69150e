// SMM system table (PI standard, volume 4).
#ifndef UEFI_HOST_PI_SMM_CIS_H
#define UEFI_HOST_PI_SMM_CIS_H

#include <Uefi/UefiServices.h>

// Defines the table through which SMM modules reach their services, together with the function
// types those services accept. A module passes a handler to SmiHandlerRegister and gets back a
// dispatch handle, which SmiHandlerUnRegister later takes to remove it. SmiManage takes a handler
// type, a context and a communication buffer, and the handlers registered for that type receive
// the context and buffer.
typedef struct _EFI_SMM_SYSTEM_TABLE2 EFI_SMM_SYSTEM_TABLE2;
typedef struct _EFI_SMM_CPU_IO2_PROTOCOL EFI_SMM_CPU_IO2_PROTOCOL;

// Each value is the base-2 logarithm of the access size in bytes: SMM_IO_UINT32 is 2, and 1 << 2 =
// 4 bytes.
typedef enum { SMM_IO_UINT8 = 0, SMM_IO_UINT16 = 1, SMM_IO_UINT32 = 2, SMM_IO_UINT64 = 3 } EFI_SMM_IO_WIDTH;

// Count is in units of Width, not bytes, so SMM_IO_UINT32 with a Count of 3 needs a 12-byte
// Buffer. Buffer is filled by a read and consumed by a write, which is why one type serves both.
typedef EFI_STATUS(EFIAPI *EFI_SMM_CPU_IO2)(IN CONST EFI_SMM_CPU_IO2_PROTOCOL *This,
                                            IN EFI_SMM_IO_WIDTH Width, IN UINT64 Address, IN UINTN Count,
                                            IN OUT VOID *Buffer);
typedef struct {
    EFI_SMM_CPU_IO2 Read;
    EFI_SMM_CPU_IO2 Write;
} EFI_SMM_IO_ACCESS2;
struct _EFI_SMM_CPU_IO2_PROTOCOL {
    EFI_SMM_IO_ACCESS2 Mem;
    EFI_SMM_IO_ACCESS2 Io;
};

typedef VOID(EFIAPI *EFI_AP_PROCEDURE)(IN OUT VOID *Buffer);
typedef EFI_STATUS(EFIAPI *EFI_SMM_NOTIFY_FN)(IN CONST EFI_GUID *Protocol, IN VOID *Interface,
                                              IN EFI_HANDLE Handle);
// Context, CommBuffer and CommBufferSize are optional, so a handler has to check each for NULL
// before using it.
typedef EFI_STATUS(EFIAPI *EFI_SMM_HANDLER_ENTRY_POINT2)(IN EFI_HANDLE DispatchHandle,
                                                         IN CONST VOID *Context OPTIONAL,
                                                         IN OUT VOID *CommBuffer OPTIONAL,
                                                         IN OUT UINTN *CommBufferSize OPTIONAL);

typedef EFI_STATUS(EFIAPI *EFI_SMM_INSTALL_CONFIGURATION_TABLE2)(IN CONST EFI_SMM_SYSTEM_TABLE2 *SystemTable,
                                                                 IN CONST EFI_GUID *Guid, IN VOID *Table,
                                                                 IN UINTN TableSize);
typedef EFI_STATUS(EFIAPI *EFI_SMM_STARTUP_THIS_AP)(IN EFI_AP_PROCEDURE Procedure, IN UINTN CpuNumber,
                                                    IN OUT VOID *ProcArguments OPTIONAL);
typedef EFI_STATUS(EFIAPI *EFI_SMM_REGISTER_PROTOCOL_NOTIFY)(IN CONST EFI_GUID *Protocol,
                                                             IN EFI_SMM_NOTIFY_FN Function,
                                                             OUT VOID **Registration);
typedef EFI_STATUS(EFIAPI *EFI_SMM_INTERRUPT_MANAGE)(IN CONST EFI_GUID *HandlerType,
                                                     IN CONST VOID *Context OPTIONAL,
                                                     IN OUT VOID *CommBuffer OPTIONAL,
                                                     IN OUT UINTN *CommBufferSize OPTIONAL);
// A NULL HandlerType registers a root handler, which is not tied to one GUID. DispatchHandle must
// be kept if the handler is ever to be removed.
typedef EFI_STATUS(EFIAPI *EFI_SMM_INTERRUPT_REGISTER)(IN EFI_SMM_HANDLER_ENTRY_POINT2 Handler,
                                                       IN CONST EFI_GUID *HandlerType OPTIONAL,
                                                       OUT EFI_HANDLE *DispatchHandle);
typedef EFI_STATUS(EFIAPI *EFI_SMM_INTERRUPT_UNREGISTER)(IN EFI_HANDLE DispatchHandle);

#define SMM_SMST_SIGNATURE SIGNATURE_32('S', 'M', 'S', 'T')

struct _EFI_SMM_SYSTEM_TABLE2 {
    EFI_TABLE_HEADER Hdr;
    CHAR16 *SmmFirmwareVendor;
    UINT32 SmmFirmwareRevision;
    EFI_SMM_INSTALL_CONFIGURATION_TABLE2 SmmInstallConfigurationTable;
    // Embedded by value, not a pointer: callers pass the address of this member as This, and its
    // four function pointers take up room ahead of SmmAllocatePool.
    EFI_SMM_CPU_IO2_PROTOCOL SmmIo;
    // These four reuse the boot-service function types but hand out SMRAM, so what is allocated
    // here must be freed through the Smm members too.
    EFI_ALLOCATE_POOL SmmAllocatePool;
    EFI_FREE_POOL SmmFreePool;
    EFI_ALLOCATE_PAGES SmmAllocatePages;
    EFI_FREE_PAGES SmmFreePages;
    EFI_SMM_STARTUP_THIS_AP SmmStartupThisAp;
    UINTN CurrentlyExecutingCpu;
    UINTN NumberOfCpus;
    // This array and CpuSaveState run in parallel, both indexed by CPU number from 0 to
    // NumberOfCpus - 1.
    UINTN *CpuSaveStateSize;
    VOID **CpuSaveState;
    UINTN NumberOfTableEntries;
    EFI_CONFIGURATION_TABLE *SmmConfigurationTable;
    EFI_INSTALL_PROTOCOL_INTERFACE SmmInstallProtocolInterface;
    EFI_UNINSTALL_PROTOCOL_INTERFACE SmmUninstallProtocolInterface;
    EFI_HANDLE_PROTOCOL SmmHandleProtocol;
    EFI_SMM_REGISTER_PROTOCOL_NOTIFY SmmRegisterProtocolNotify;
    EFI_LOCATE_HANDLE SmmLocateHandle;
    EFI_LOCATE_PROTOCOL SmmLocateProtocol;
    EFI_SMM_INTERRUPT_MANAGE SmiManage;
    EFI_SMM_INTERRUPT_REGISTER SmiHandlerRegister;
    EFI_SMM_INTERRUPT_UNREGISTER SmiHandlerUnRegister;
};

#endif
