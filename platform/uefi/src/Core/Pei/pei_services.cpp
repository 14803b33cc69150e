// PEI foundation: PPI database, notifications, boot mode, HOB creation and the services table.
#include "Core/Pei/pei_core.h"
#include "Host/host_memory.h"
#include "Host/images.h"
#include "Universal/ResetSystem/reset_requests.h"

#include <Library/BaseMemoryLib.h>
#include <Library/PeiServicesLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <uefi_host/platform.h>

namespace {
// Null until SetPeiServicesTablePointer runs. The PeiServices wrappers at the end dereference it
// without a check, so it must be set before the first of them is called.
CONST EFI_PEI_SERVICES **gPeiServicesPointer = nullptr;
}

CONST EFI_PEI_SERVICES **EFIAPI GetPeiServicesTablePointer(VOID) {
    return gPeiServicesPointer;
}

VOID EFIAPI SetPeiServicesTablePointer(IN CONST EFI_PEI_SERVICES **PeiServicesTablePointer) {
    gPeiServicesPointer = PeiServicesTablePointer;
}

namespace uefi_host {

namespace {

// Matching notifications are gathered before any is called, because a callback may register more
// through PsNotifyPpi. That appends to ppi_notifies and could invalidate an iteration over it. One
// registered that way is not in this list; PsNotifyPpi itself calls it for the PPIs already
// installed.
void FireNotifies(PeiCore &pei, const EFI_PEI_PPI_DESCRIPTOR *ppi) {
    std::vector<const EFI_PEI_NOTIFY_DESCRIPTOR *> due;
    for (const EFI_PEI_NOTIFY_DESCRIPTOR *n : pei.ppi_notifies) {
        if (guid_equal(*n->Guid, *ppi->Guid)) {
            due.push_back(n);
        }
    }
    for (const EFI_PEI_NOTIFY_DESCRIPTOR *n : due) {
        n->Notify(const_cast<EFI_PEI_SERVICES **>(&pei.ps_ptr), const_cast<EFI_PEI_NOTIFY_DESCRIPTOR *>(n),
                  ppi->Ppi);
    }
}

// Works in three passes: check the whole list, add it all, then notify. A list whose third
// descriptor is malformed therefore leaves the database as it was, with the first two not
// installed either. The database keeps the descriptor pointers, so the descriptors must stay in
// place until the next PeiCore::Reset or until they are replaced.
EFI_STATUS EFIAPI PsInstallPpi(IN CONST EFI_PEI_SERVICES **, IN CONST EFI_PEI_PPI_DESCRIPTOR *PpiList) {
    if (PpiList == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    PeiCore &pei = CurrentPei();
    std::vector<const EFI_PEI_PPI_DESCRIPTOR *> added;
    for (const EFI_PEI_PPI_DESCRIPTOR *d = PpiList;; ++d) {
        // Only the terminate flag ends a list, and it sits on the last real descriptor, not on an
        // extra one after it. That last descriptor needs the PPI flag and a GUID like the others.
        if ((d->Flags & EFI_PEI_PPI_DESCRIPTOR_PPI) == 0 || d->Guid == nullptr) {
            return EFI_INVALID_PARAMETER;
        }
        added.push_back(d);
        if ((d->Flags & EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST) != 0) {
            break;
        }
    }
    for (const EFI_PEI_PPI_DESCRIPTOR *d : added) {
        pei.ppis.push_back({d});
    }
    // Notifications wait until the whole list is in the database, so a callback for the first PPI
    // can already locate the last. The loop runs over the local list, so a callback that installs
    // further PPIs does not disturb it.
    for (const EFI_PEI_PPI_DESCRIPTOR *d : added) {
        FireNotifies(pei, d);
    }
    return EFI_SUCCESS;
}

// The entry to replace is found by descriptor address, not by GUID: a different descriptor with
// equal contents gives EFI_NOT_FOUND. The new descriptor takes over the old one's place, so the
// instance numbers PsLocatePpi counts do not shift for the other entries.
EFI_STATUS EFIAPI PsReInstallPpi(IN CONST EFI_PEI_SERVICES **, IN CONST EFI_PEI_PPI_DESCRIPTOR *OldPpi,
                                 IN CONST EFI_PEI_PPI_DESCRIPTOR *NewPpi) {
    if (OldPpi == nullptr || NewPpi == nullptr || (NewPpi->Flags & EFI_PEI_PPI_DESCRIPTOR_PPI) == 0) {
        return EFI_INVALID_PARAMETER;
    }
    PeiCore &pei = CurrentPei();
    for (PpiEntry &e : pei.ppis) {
        if (e.descriptor == OldPpi) {
            e.descriptor = NewPpi;
            // The swap comes first, so a callback that locates the PPI gets the new one. A
            // callback may also install PPIs and make the vector reallocate, so e and the loop
            // must not be used after this call.
            FireNotifies(pei, NewPpi);
            return EFI_SUCCESS;
        }
    }
    return EFI_NOT_FOUND;
}

// Instance counts from 0 among the PPIs with this GUID, in database order. When there are too few,
// *Ppi becomes null and *PpiDescriptor is left unwritten.
EFI_STATUS EFIAPI PsLocatePpi(IN CONST EFI_PEI_SERVICES **, IN CONST EFI_GUID *Guid, IN UINTN Instance,
                              OUT EFI_PEI_PPI_DESCRIPTOR **PpiDescriptor, OUT VOID **Ppi) {
    if (Guid == nullptr || Ppi == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    UINTN seen = 0;
    for (const PpiEntry &e : CurrentPei().ppis) {
        // The count moves only on a GUID match, since && skips the increment otherwise. With A, B,
        // A installed and instance 1 of A wanted, the first A compares 0 with 1 and leaves seen at
        // 1, B is passed over, and the second A compares 1 with 1 and is returned.
        if (guid_equal(*e.descriptor->Guid, *Guid) && seen++ == Instance) {
            if (PpiDescriptor != nullptr) {
                *PpiDescriptor = const_cast<EFI_PEI_PPI_DESCRIPTOR *>(e.descriptor);
            }
            *Ppi = e.descriptor->Ppi;
            return EFI_SUCCESS;
        }
    }
    *Ppi = nullptr;
    return EFI_NOT_FOUND;
}

// Callback and dispatch notifications both run at once for a PPI already installed and at the
// installation of a later one.
EFI_STATUS EFIAPI PsNotifyPpi(IN CONST EFI_PEI_SERVICES **, IN CONST EFI_PEI_NOTIFY_DESCRIPTOR *NotifyList) {
    if (NotifyList == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    PeiCore &pei = CurrentPei();
    std::vector<const EFI_PEI_NOTIFY_DESCRIPTOR *> added;
    // The whole list is checked before any entry is registered, so a bad entry leaves no part of
    // the list behind.
    for (const EFI_PEI_NOTIFY_DESCRIPTOR *n = NotifyList;; ++n) {
        if ((n->Flags & EFI_PEI_PPI_DESCRIPTOR_NOTIFY_TYPES) == 0 || n->Guid == nullptr ||
            n->Notify == nullptr) {
            return EFI_INVALID_PARAMETER;
        }
        added.push_back(n);
        if ((n->Flags & EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST) != 0) {
            break;
        }
    }
    for (const EFI_PEI_NOTIFY_DESCRIPTOR *n : added) {
        // Registration comes before the scan for installed PPIs. A PPI that a callback below
        // installs is absent from the snapshot in present, but reaches this entry through
        // FireNotifies. Later entries of the list are not registered yet at that point; their own
        // scan finds such a PPI.
        pei.ppi_notifies.push_back(n);
        std::vector<const EFI_PEI_PPI_DESCRIPTOR *> present;
        for (const PpiEntry &e : pei.ppis) {
            if (guid_equal(*e.descriptor->Guid, *n->Guid)) {
                present.push_back(e.descriptor);
            }
        }
        for (const EFI_PEI_PPI_DESCRIPTOR *d : present) {
            n->Notify(const_cast<EFI_PEI_SERVICES **>(&pei.ps_ptr),
                      const_cast<EFI_PEI_NOTIFY_DESCRIPTOR *>(n), d->Ppi);
        }
    }
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PsGetBootMode(IN CONST EFI_PEI_SERVICES **, OUT EFI_BOOT_MODE *BootMode) {
    if (BootMode == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *BootMode = CurrentPei().boot_mode;
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PsSetBootMode(IN CONST EFI_PEI_SERVICES **, IN EFI_BOOT_MODE BootMode) {
    PeiCore &pei = CurrentPei();
    pei.boot_mode = BootMode;
    // The mode is held twice, in boot_mode for PsGetBootMode and in the PHIT for readers of the
    // HOB list, and both must change together. The PHIT is at the start of hob_list, so
    // PeiCore::Reset must have run first.
    reinterpret_cast<EFI_HOB_HANDOFF_INFO_TABLE *>(pei.hob_list.data())->BootMode = BootMode;
    return EFI_SUCCESS;
}

// The pointer leads straight into hob_list. PsCreateHob never resizes that buffer, so the pointer
// holds until the next PeiCore::Reset, and HOBs created later show up through it.
EFI_STATUS EFIAPI PsGetHobList(IN CONST EFI_PEI_SERVICES **, OUT VOID **HobList) {
    if (HobList == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *HobList = CurrentPei().hob_list.data();
    return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PsCreateHob(IN CONST EFI_PEI_SERVICES **, IN UINT16 Type, IN UINT16 Length,
                              IN OUT VOID **Hob) {
    if (Hob == nullptr || Length < sizeof(EFI_HOB_GENERIC_HEADER)) {
        return EFI_INVALID_PARAMETER;
    }
    PeiCore &pei = CurrentPei();
    // HOBs start on 8-byte boundaries, so the length is rounded up: 25 becomes 32. HobLength
    // records the rounded value, not the one asked for.
    std::size_t length = (static_cast<std::size_t>(Length) + 7) & ~std::size_t{7};
    // Both limits matter. A capacity set below 4096 is smaller than the buffer Reset makes and
    // still has to hold, while a capacity raised after Reset must not let HOBs run past the
    // buffer.
    std::size_t capacity = std::min(pei.hob_list.size(), pei.hob_capacity());
    // 0xFFF8 is the largest multiple of 8 a UINT16 holds; a Length of 0xFFF9 would round to
    // 0x10000 and be stored as 0. The extra generic header keeps room for the end HOB. With 4096
    // bytes and only the 56-byte PHIT present, the largest HOB is 4096 - 56 - 8 = 4032 bytes.
    if (length > 0xFFF8 || pei.hob_end + length + sizeof(EFI_HOB_GENERIC_HEADER) > capacity) {
        *Hob = nullptr;
        return EFI_OUT_OF_RESOURCES;
    }
    UINT8 *base = pei.hob_list.data();
    auto *header = reinterpret_cast<EFI_HOB_GENERIC_HEADER *>(base + pei.hob_end);
    // The new HOB starts where the end HOB stood, so this wipes the old end marker along with the
    // body and padding.
    ZeroMem(header, length);
    header->HobType = Type;
    header->HobLength = static_cast<UINT16>(length);
    pei.hob_end += length;
    // The list needs a new end marker behind the HOB, and the PHIT must point to it, or a walk of
    // the list would run on into unused bytes.
    auto *end = reinterpret_cast<EFI_HOB_GENERIC_HEADER *>(base + pei.hob_end);
    end->HobType = EFI_HOB_TYPE_END_OF_HOB_LIST;
    end->HobLength = sizeof(EFI_HOB_GENERIC_HEADER);
    end->Reserved = 0;
    reinterpret_cast<EFI_HOB_HANDOFF_INFO_TABLE *>(base)->EfiEndOfHobList =
        reinterpret_cast<EFI_PHYSICAL_ADDRESS>(end);
    *Hob = header;
    return EFI_SUCCESS;
}

// No volumes are offered through the PEI services: this and the file and section searches report
// EFI_NOT_FOUND and leave their outputs unwritten.
EFI_STATUS EFIAPI PsFindNextVolume(IN CONST EFI_PEI_SERVICES **, IN UINTN, OUT EFI_PEI_FV_HANDLE *) {
    return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI PsFindNextFile(IN CONST EFI_PEI_SERVICES **, IN UINT8, IN CONST EFI_PEI_FV_HANDLE,
                                 IN OUT EFI_PEI_FILE_HANDLE *) {
    return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI PsFindSectionData(IN CONST EFI_PEI_SERVICES **, IN UINT8, IN EFI_PEI_FILE_HANDLE,
                                    OUT VOID **) {
    return EFI_NOT_FOUND;
}

// The range is ignored. Page and pool requests go to CurrentMemory() whether or not this was
// called.
EFI_STATUS EFIAPI PsInstallPeiMemory(IN CONST EFI_PEI_SERVICES **, IN EFI_PHYSICAL_ADDRESS, IN UINT64) {
    return EFI_SUCCESS;
}

// The memory type is ignored, so it has no influence on where the pages come from.
EFI_STATUS EFIAPI PsAllocatePages(IN CONST EFI_PEI_SERVICES **, IN EFI_MEMORY_TYPE, IN UINTN Pages,
                                  OUT EFI_PHYSICAL_ADDRESS *Memory) {
    if (Memory == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    void *p = CurrentMemory().AllocPages(Pages);
    if (p == nullptr) {
        return EFI_OUT_OF_RESOURCES;
    }
    *Memory = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(p);
    return EFI_SUCCESS;
}

// The page count is ignored; the block is identified by its address alone.
EFI_STATUS EFIAPI PsFreePages(IN CONST EFI_PEI_SERVICES **, IN EFI_PHYSICAL_ADDRESS Memory, IN UINTN) {
    return CurrentMemory().FreePages(reinterpret_cast<void *>(Memory)) ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI PsAllocatePool(IN CONST EFI_PEI_SERVICES **, IN UINTN Size, OUT VOID **Buffer) {
    if (Buffer == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    *Buffer = CurrentMemory().AllocPool(Size);
    return *Buffer != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

VOID EFIAPI PsCopyMem(IN VOID *Destination, IN VOID *Source, IN UINTN Length) {
    CopyMem(Destination, Source, Length);
}

VOID EFIAPI PsSetMem(IN VOID *Buffer, IN UINTN Size, IN UINT8 Value) {
    SetMem(Buffer, Size, Value);
}

// Status codes are dropped, with success returned so that callers carry on.
EFI_STATUS EFIAPI PsReportStatusCode(IN CONST EFI_PEI_SERVICES **, IN UINT32, IN UINT32, IN UINT32,
                                     IN CONST EFI_GUID *, IN VOID *) {
    return EFI_SUCCESS;
}

// This service has no reset type parameter, so it requests a cold reset; PsResetSystem2 passes on
// the caller's type but drops the status and data.
VOID EFIAPI PsResetSystem(IN CONST EFI_PEI_SERVICES **) {
    CurrentResets().request(EfiResetCold);
}

VOID EFIAPI PsResetSystem2(IN EFI_RESET_TYPE ResetType, IN EFI_STATUS, IN UINTN, IN VOID *) {
    CurrentResets().request(ResetType);
}

EFI_STATUS EFIAPI PsFindFileByName(IN CONST EFI_GUID *, IN EFI_PEI_FV_HANDLE, OUT EFI_PEI_FILE_HANDLE *) {
    return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI PsGetFileInfo(IN EFI_PEI_FILE_HANDLE, OUT VOID *) {
    return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI PsGetVolumeInfo(IN EFI_PEI_FV_HANDLE, OUT VOID *) {
    return EFI_UNSUPPORTED;
}

// The file handle is taken to be a LoadedImage pointer; a handle of another kind must not be
// passed.
EFI_STATUS EFIAPI PsRegisterForShadow(IN EFI_PEI_FILE_HANDLE FileHandle) {
    return CurrentImages().RequestShadow(static_cast<LoadedImage *>(FileHandle));
}

}  // namespace

// Pointers into the previous HOB list are invalid after this. The seeded HOBs are kept but not
// built here, and the services table is not touched.
void PeiCore::Reset() {
    ppis.clear();
    ppi_notifies.clear();
    boot_mode = boot_mode_at_power_on_;
    // The 4096-byte floor applies to the buffer only: with a capacity of 1000, PsCreateHob still
    // stops at 1000. Zero filling leaves the PHIT fields not set below at 0.
    hob_list.assign(std::max<std::size_t>(hob_capacity_, 4096), 0);
    auto *phit = reinterpret_cast<EFI_HOB_HANDOFF_INFO_TABLE *>(hob_list.data());
    phit->Header.HobType = EFI_HOB_TYPE_HANDOFF;
    phit->Header.HobLength = sizeof(EFI_HOB_HANDOFF_INFO_TABLE);
    phit->Version = EFI_HOB_HANDOFF_TABLE_VERSION;
    phit->BootMode = boot_mode;
    hob_end = sizeof(EFI_HOB_HANDOFF_INFO_TABLE);
    auto *end = reinterpret_cast<EFI_HOB_GENERIC_HEADER *>(hob_list.data() + hob_end);
    end->HobType = EFI_HOB_TYPE_END_OF_HOB_LIST;
    end->HobLength = sizeof(EFI_HOB_GENERIC_HEADER);
    // This is an absolute address inside hob_list, so the buffer must not be resized or moved
    // without setting it again.
    phit->EfiEndOfHobList = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(end);
}

// Fills the table inside pei, the one ps_ptr points to. Members not assigned here, such as CpuIo
// and PciCfg, stay null from the table's initialization.
void InitPeiServices(PeiCore &pei) {
    EFI_PEI_SERVICES &ps = pei.ps;
    ps.Hdr.Signature = PEI_SERVICES_SIGNATURE;
    // The major version is in the upper 16 bits and the minor in the lower: 1.70, or 0x00010046.
    ps.Hdr.Revision = (1u << 16) | 70u;
    ps.Hdr.HeaderSize = sizeof(EFI_PEI_SERVICES);
    ps.InstallPpi = PsInstallPpi;
    ps.ReInstallPpi = PsReInstallPpi;
    ps.LocatePpi = PsLocatePpi;
    ps.NotifyPpi = PsNotifyPpi;
    ps.GetBootMode = PsGetBootMode;
    ps.SetBootMode = PsSetBootMode;
    ps.GetHobList = PsGetHobList;
    ps.CreateHob = PsCreateHob;
    ps.FfsFindNextVolume = PsFindNextVolume;
    ps.FfsFindNextFile = PsFindNextFile;
    ps.FfsFindSectionData = PsFindSectionData;
    ps.InstallPeiMemory = PsInstallPeiMemory;
    ps.AllocatePages = PsAllocatePages;
    ps.AllocatePool = PsAllocatePool;
    ps.CopyMem = PsCopyMem;
    ps.SetMem = PsSetMem;
    ps.ReportStatusCode = PsReportStatusCode;
    ps.ResetSystem = PsResetSystem;
    ps.FfsFindFileByName = PsFindFileByName;
    ps.FfsGetFileInfo = PsGetFileInfo;
    ps.FfsGetVolumeInfo = PsGetVolumeInfo;
    ps.RegisterForShadow = PsRegisterForShadow;
    ps.ResetSystem2 = PsResetSystem2;
    ps.FreePages = PsFreePages;
}

}  // namespace uefi_host

// PeiServicesLib: each wrapper goes through the table the module was handed.
namespace {
// The pointer is fetched on each use, so a later SetPeiServicesTablePointer takes effect at the
// next call.
CONST EFI_PEI_SERVICES **Ps() {
    return GetPeiServicesTablePointer();
}
}  // namespace

EFI_STATUS EFIAPI PeiServicesInstallPpi(IN CONST EFI_PEI_PPI_DESCRIPTOR *PpiList) {
    return (*Ps())->InstallPpi(Ps(), PpiList);
}

EFI_STATUS EFIAPI PeiServicesReInstallPpi(IN CONST EFI_PEI_PPI_DESCRIPTOR *OldPpi,
                                          IN CONST EFI_PEI_PPI_DESCRIPTOR *NewPpi) {
    return (*Ps())->ReInstallPpi(Ps(), OldPpi, NewPpi);
}

EFI_STATUS EFIAPI PeiServicesLocatePpi(IN CONST EFI_GUID *Guid, IN UINTN Instance,
                                       IN OUT EFI_PEI_PPI_DESCRIPTOR **PpiDescriptor, IN OUT VOID **Ppi) {
    return (*Ps())->LocatePpi(Ps(), Guid, Instance, PpiDescriptor, Ppi);
}

// Callbacks for PPIs already installed run before this returns, so whatever they use must be ready
// beforehand.
EFI_STATUS EFIAPI PeiServicesNotifyPpi(IN CONST EFI_PEI_NOTIFY_DESCRIPTOR *NotifyList) {
    return (*Ps())->NotifyPpi(Ps(), NotifyList);
}

EFI_STATUS EFIAPI PeiServicesGetBootMode(OUT EFI_BOOT_MODE *BootMode) {
    return (*Ps())->GetBootMode(Ps(), BootMode);
}

EFI_STATUS EFIAPI PeiServicesSetBootMode(IN EFI_BOOT_MODE BootMode) {
    return (*Ps())->SetBootMode(Ps(), BootMode);
}

EFI_STATUS EFIAPI PeiServicesGetHobList(OUT VOID **HobList) {
    return (*Ps())->GetHobList(Ps(), HobList);
}

// Length includes the generic header: 20 bytes of data are requested as 28, and the HOB made is 32
// bytes long.
EFI_STATUS EFIAPI PeiServicesCreateHob(IN UINT16 Type, IN UINT16 Length, OUT VOID **Hob) {
    return (*Ps())->CreateHob(Ps(), Type, Length, Hob);
}

EFI_STATUS EFIAPI PeiServicesAllocatePages(IN EFI_MEMORY_TYPE MemoryType, IN UINTN Pages,
                                           OUT EFI_PHYSICAL_ADDRESS *Memory) {
    return (*Ps())->AllocatePages(Ps(), MemoryType, Pages, Memory);
}

EFI_STATUS EFIAPI PeiServicesAllocatePool(IN UINTN Size, OUT VOID **Buffer) {
    return (*Ps())->AllocatePool(Ps(), Size, Buffer);
}

EFI_STATUS EFIAPI PeiServicesRegisterForShadow(IN EFI_PEI_FILE_HANDLE FileHandle) {
    // Unlike most services, this one takes no services pointer as its first argument.
    return (*Ps())->RegisterForShadow(FileHandle);
}

EFI_STATUS EFIAPI PeiServicesResetSystem(VOID) {
    (*Ps())->ResetSystem(Ps());
    // The service returns no status, so a caller that gets here learns only that the call came
    // back.
    return EFI_SUCCESS;
}
