// The import page's file explorer: volumes, directory listings and reading a certificate file.
#include "TlsCertManager.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/BmcEventLogLib.h>
#include <Library/DebugLib.h>
#include <Library/DevicePathLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/PrintLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/BlockIo.h>

// Lets the user browse volumes and directories and hands a chosen certificate file to the import.
// UpdateEmFileExplorer drives it through ExplorerState: a relist builds the volume menu with
// FindFileSystem, and choosing a directory entry replaces the directory menu through FindFiles.
// Choosing a file runs ReadCertificateFile. Each menu entry carries a file context with an open
// handle and a path from the volume's root. The entries of one listing share that directory's
// handle, which is closed when one of its subdirectories is opened.
#define TLS_CERT_EVENT_DEVICE_MANAGER 54

STATIC CHAR16
UpperCase (CHAR16 C)
{
  return (C >= u'a' && C <= u'z') ? (CHAR16)(C - u'a' + u'A') : C;
}

// Whether Name contains Part anywhere, in any letter case.
STATIC BOOLEAN
ContainsNoCase (CONST CHAR16 *Name, CONST CHAR16 *Part)
{
  for (UINTN Start = 0; Name[Start] != 0; ++Start) {
    UINTN I = 0;
    // The test for Name's terminator keeps the comparison inside the string when Part is longer
    // than what is left.
    while (Part[I] != 0 && Name[Start + I] != 0 && UpperCase (Name[Start + I]) == UpperCase (Part[I])) {
      ++I;
    }
    if (Part[I] == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

STATIC BOOLEAN
IsFileQualified (CONST CHAR16 *Name)
{
  // The extension may stand anywhere in the name, so "server.pem.bak" is listed too. The file's
  // content is not looked at here.
  return (ContainsNoCase (Name, u".pem") || ContainsNoCase (Name, u".cer") || ContainsNoCase (Name, u".crt")) ? TRUE
                                                                                                              : FALSE;
}

STATIC BOOLEAN
ComponentIs (CONST CHAR16 *Start, UINTN Length, CONST CHAR16 *Text)
{
  return (StrLen (Text) == Length && CompareMem (Start, Text, Length * sizeof (CHAR16)) == 0) ? TRUE : FALSE;
}

// Directory + "\" + Name (no second "\" after the root), with "..", "." components that have a
// further component after them resolved; a last ".." or "." is left to the volume.
STATIC CHAR16 *
AppendFileName (CONST CHAR16 *Directory, CONST CHAR16 *Name)
{
  UINTN   DirLength = StrLen (Directory);
  // The two extra characters are the separator and the terminator.
  UINTN   Size = (DirLength + StrLen (Name) + 2) * sizeof (CHAR16);
  CHAR16 *Joined = (CHAR16 *)AllocateZeroPool (Size);
  // The output always begins with "\", so it can be one character longer than Joined when
  // Directory does not start with one.
  CHAR16 *Out = (CHAR16 *)AllocateZeroPool (Size + sizeof (CHAR16));
  // One slot for each byte of the joined text is more than the number of components it can hold,
  // so the two arrays need no bounds check.
  UINTN  *Starts = (UINTN *)AllocateZeroPool (Size * sizeof (UINTN));
  UINTN  *Lengths = (UINTN *)AllocateZeroPool (Size * sizeof (UINTN));
  if (Joined == NULL || Out == NULL || Starts == NULL || Lengths == NULL) {
    if (Joined != NULL)
      FreePool (Joined);
    if (Out != NULL)
      FreePool (Out);
    if (Starts != NULL)
      FreePool (Starts);
    if (Lengths != NULL)
      FreePool (Lengths);
    return NULL;
  }
  UnicodeSPrint (Joined, Size, (DirLength > 0 && Directory[DirLength - 1] == u'\\') ? u"%s%s" : u"%s\\%s", Directory,
                 Name);
  // Components, then the resolution in place.
  UINTN Count = 0;
  for (UINTN I = 0; Joined[I] != 0;) {
    while (Joined[I] == u'\\') {
      ++I;
    }
    if (Joined[I] == 0) {
      break;
    }
    Starts[Count] = I;
    while (Joined[I] != 0 && Joined[I] != u'\\') {
      ++I;
    }
    Lengths[Count] = I - Starts[Count];
    ++Count;
  }
  UINTN Kept = 0;
  // Kept never runs ahead of I, so the arrays can be compacted in place. With "\a\b\.." and "c",
  // the ".." is no longer last and removes "b", giving "\a\c". A ".." with nothing before it is
  // simply dropped.
  for (UINTN I = 0; I < Count; ++I) {
    BOOLEAN       Last = I + 1 == Count;
    CONST CHAR16 *Part = Joined + Starts[I];
    if (!Last && ComponentIs (Part, Lengths[I], u"..")) {
      if (Kept > 0) {
        --Kept;
      }
      continue;
    }
    if (!Last && ComponentIs (Part, Lengths[I], u".")) {
      continue;
    }
    Starts[Kept] = Starts[I];
    Lengths[Kept] = Lengths[I];
    ++Kept;
  }
  UINTN At = 0;
  Out[At++] = u'\\';
  for (UINTN I = 0; I < Kept; ++I) {
    if (I > 0) {
      Out[At++] = u'\\';
    }
    CopyMem (Out + At, Joined + Starts[I], Lengths[I] * sizeof (CHAR16));
    At += Lengths[I];
  }
  Out[At] = 0;
  FreePool (Joined);
  FreePool (Starts);
  FreePool (Lengths);
  return Out;
}

STATIC CHAR16 *
PrintText (CONST CHAR16 *Format, CONST CHAR16 *A, CONST CHAR16 *B)
{
  // Longer text is cut to the buffer size. The caller owns the result and must expect NULL when
  // memory runs out.
  CHAR16 *Text = (CHAR16 *)AllocateZeroPool (TLS_CERT_MENU_TEXT_SIZE);
  if (Text != NULL) {
    UnicodeSPrint (Text, TLS_CERT_MENU_TEXT_SIZE, Format, A, B);
  }
  return Text;
}

STATIC VOID *
FileInfoOf (EFI_FILE_HANDLE File, EFI_GUID *Type)
{
  UINTN Size = 0;
  // A zero-size request is expected to fail with the needed size. Any other answer means the
  // information is not available. The caller frees the buffer returned below.
  if (File->GetInfo (File, Type, &Size, NULL) != EFI_BUFFER_TOO_SMALL) {
    return NULL;
  }
  VOID *Info = AllocateZeroPool (Size);
  if (Info != NULL && EFI_ERROR (File->GetInfo (File, Type, &Size, Info))) {
    FreePool (Info);
    Info = NULL;
  }
  return Info;
}

// Reads the first block of every removable medium, so its media state is current.
STATIC EFI_STATUS
RefreshRemovableMedia (VOID)
{
  UINTN       Count = 0;
  EFI_HANDLE *Handles = NULL;
  // Finding no block devices is not an error, since there is then nothing to refresh.
  if (EFI_ERROR (gBS->LocateHandleBuffer (ByProtocol, &gEfiBlockIoProtocolGuid, NULL, &Count, &Handles))) {
    return EFI_SUCCESS;
  }
  EFI_STATUS Status = EFI_SUCCESS;
  for (UINTN I = 0; I < Count; ++I) {
    EFI_BLOCK_IO_PROTOCOL *BlockIo = NULL;
    if (EFI_ERROR (gBS->HandleProtocol (Handles[I], &gEfiBlockIoProtocolGuid, (VOID **)&BlockIo))
        || !BlockIo->Media->RemovableMedia) {
      continue;
    }
    VOID *Block = AllocateZeroPool (BlockIo->Media->BlockSize);
    if (Block == NULL) {
      Status = EFI_OUT_OF_RESOURCES;
      break;
    }
    // The read is done for its effect on the driver's view of the medium, so its status and data
    // are ignored; an empty drive must not stop the loop.
    BlockIo->ReadBlocks (BlockIo, BlockIo->Media->MediaId, 0, BlockIo->Media->BlockSize, Block);
    FreePool (Block);
  }
  FreePool (Handles);
  return Status;
}

EFI_STATUS
FindFileSystem (IN TLS_CERT_MANAGER_CONTEXT *Context)
{
  // This must come before the file systems are located, so that a medium swapped since the last
  // listing is noticed first.
  EFI_STATUS Status = RefreshRemovableMedia ();
  if (EFI_ERROR (Status)) {
    return Status;
  }
  UINTN       Count = 0;
  EFI_HANDLE *Handles = NULL;
  if (EFI_ERROR (gBS->LocateHandleBuffer (ByProtocol, &gEfiSimpleFileSystemProtocolGuid, NULL, &Count, &Handles))) {
    return EFI_SUCCESS;
  }
  Status = EFI_SUCCESS;
  for (UINTN I = 0; I < Count; ++I) {
    TLS_CERT_MENU_ENTRY *Entry = CreateMenuEntry (sizeof (TLS_CERT_FILE_CONTEXT));
    if (Entry == NULL) {
      Status = EFI_OUT_OF_RESOURCES;
      break;
    }
    TLS_CERT_FILE_CONTEXT           *File = (TLS_CERT_FILE_CONTEXT *)Entry->VariableContext;
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Sfs = NULL;
    if (EFI_ERROR (gBS->HandleProtocol (Handles[I], &gEfiSimpleFileSystemProtocolGuid, (VOID **)&Sfs))
        || EFI_ERROR (Sfs->OpenVolume (Sfs, &File->FHandle))) {
      // A volume that cannot be opened is left out, and the remaining handles are still tried.
      FreeMenuEntry (Entry, TRUE);
      continue;
    }
    File->Handle = Handles[I];
    EFI_DEVICE_PATH_PROTOCOL *DevicePath = NULL;
    gBS->HandleProtocol (Handles[I], &gEfiDevicePathProtocolGuid, (VOID **)&DevicePath);
    CHAR16 *PathText = DevicePath == NULL ? NULL : ConvertDevicePathToText (DevicePath, FALSE, TRUE);
    // The text is not freed here, because the entry keeps it as its help string.
    Entry->HelpString = PathText;
    EFI_FILE_SYSTEM_INFO *Info = (EFI_FILE_SYSTEM_INFO *)FileInfoOf (File->FHandle, &gEfiFileSystemInfoGuid);
    // Label may point into Info, so Info can be freed only after the display text has been
    // printed.
    CONST CHAR16         *Label = Info == NULL                ? u"NO FILE SYSTEM INFO"
                                  : Info->VolumeLabel[0] == 0 ? u"NO VOLUME LABEL"
                                                              : Info->VolumeLabel;
    Entry->DisplayString = PrintText (u"%s, [%s]", Label, PathText == NULL ? u"" : PathText);
    if (Info != NULL) {
      FreePool (Info);
    }
    // Two empty strings join to "\", the root path that later listings extend.
    File->FileName = AppendFileName (u"", u"");
    File->IsRoot = TRUE;
    File->IsDir = TRUE;
    AppendMenuEntry (&Context->VolumeMenu, Entry);
    DEBUG ((DEBUG_INFO, "FindFileSystem InsertTailList %s\n", Entry->DisplayString));
  }
  FreePool (Handles);
  return Status;
}

EFI_STATUS
FindFiles (IN TLS_CERT_MANAGER_CONTEXT *Context, IN TLS_CERT_MENU_ENTRY *DirectoryEntry)
{
  DEBUG ((DEBUG_INFO, "FindFiles File format %d\n", Context->PageMode));
  TLS_CERT_FILE_CONTEXT *Dir = (TLS_CERT_FILE_CONTEXT *)DirectoryEntry->VariableContext;
  EFI_FILE_HANDLE        NewDir = NULL;
  // FileName starts with "\", which UEFI file systems resolve from the volume's root, so any open
  // handle on the same volume will do.
  EFI_STATUS             Status = Dir->FHandle->Open (Dir->FHandle, &NewDir, Dir->FileName, EFI_FILE_MODE_READ, 0);
  // The root handle belongs to the volume menu and stays open so that the volume can be chosen
  // again. Another directory's handle is finished with here, even if the open failed.
  if (!Dir->IsRoot) {
    Dir->FHandle->Close (Dir->FHandle);
  }
  if (EFI_ERROR (Status)) {
    return Status;
  }
  EFI_FILE_INFO *Info = (EFI_FILE_INFO *)FileInfoOf (NewDir, &gEfiFileInfoGuid);
  if (Info == NULL) {
    NewDir->Close (NewDir);
    return EFI_NOT_FOUND;
  }
  BOOLEAN IsDirectory = (Info->Attribute & EFI_FILE_DIRECTORY) != 0;
  FreePool (Info);
  if (!IsDirectory) {
    NewDir->Close (NewDir);
    return EFI_INVALID_PARAMETER;
  }
  EFI_FILE_INFO *Entry = (EFI_FILE_INFO *)AllocateZeroPool (TLS_CERT_DIR_ENTRY_SIZE);
  if (Entry == NULL) {
    NewDir->Close (NewDir);
    return EFI_OUT_OF_RESOURCES;
  }
  Status = EFI_SUCCESS;
  // The directory is read twice, folders in the first pass and files in the second, so folders are
  // listed first whatever order the volume returns.
  for (UINTN Pass = 1; Pass <= 2 && !EFI_ERROR (Status); ++Pass) {
    DEBUG ((DEBUG_INFO, "Pass %d\n", Pass));
    NewDir->SetPosition (NewDir, 0);
    for (;;) {
      // Read overwrites Size with the length of the entry, so it must be reset each time. A size
      // of 0 marks the end of the directory.
      UINTN Size = TLS_CERT_DIR_ENTRY_SIZE;
      if (EFI_ERROR (NewDir->Read (NewDir, &Size, Entry)) || Size == 0) {
        break;
      }
      BOOLEAN EntryIsDir = (Entry->Attribute & EFI_FILE_DIRECTORY) != 0;
      // Pass 1 drops files and pass 2 drops folders. "." is left out as it leads nowhere, while
      // ".." stays as the way back up.
      if ((Pass == 1) != EntryIsDir || StrCmp (Entry->FileName, u".") == 0) {
        continue;
      }
      if (!EntryIsDir) {
        // Outside import mode no file qualifies, so the listing then holds folders alone.
        BOOLEAN Qualified = Context->PageMode == PageModeImport && IsFileQualified (Entry->FileName);
        DEBUG ((DEBUG_INFO, "%d IsFileQualified FileName %s %08x\n", Pass, Entry->FileName, Qualified));
        if (!Qualified) {
          DEBUG ((DEBUG_INFO, "    Skiped\n"));
          continue;
        }
      }
      TLS_CERT_MENU_ENTRY *Menu = CreateMenuEntry (sizeof (TLS_CERT_FILE_CONTEXT));
      if (Menu == NULL) {
        Status = EFI_OUT_OF_RESOURCES;
        break;
      }
      TLS_CERT_FILE_CONTEXT *File = (TLS_CERT_FILE_CONTEXT *)Menu->VariableContext;
      File->Handle = Dir->Handle;
      // NewDir stays open after this function because the new entries use it to open what the user
      // picks next.
      File->FHandle = NewDir;
      File->IsDir = EntryIsDir;
      File->FileName = AppendFileName (Dir->FileName, Entry->FileName);
      File->DevicePath = File->FileName == NULL ? NULL : FileDevicePath (Dir->Handle, File->FileName);
      Menu->DisplayString =
        EntryIsDir ? PrintText (u"<%s>", Entry->FileName, NULL) : PrintText (u"%s", Entry->FileName, NULL);
      if (File->FileName == NULL || Menu->DisplayString == NULL) {
        // Entries already added stay in the menu when memory runs out; only the incomplete one is
        // released, and the error also ends the second pass.
        FreeMenuEntry (Menu, TRUE);
        Status = EFI_OUT_OF_RESOURCES;
        break;
      }
      AppendMenuEntry (&Context->DirectoryMenu, Menu);
    }
  }
  FreePool (Entry);
  return Status;
}

EFI_STATUS
ReadCertificateFile (IN TLS_CERT_MANAGER_CONTEXT *Context, IN TLS_CERT_MENU_ENTRY *Entry)
{
  TLS_CERT_FILE_CONTEXT *File = (TLS_CERT_FILE_CONTEXT *)Entry->VariableContext;
  EFI_FILE_HANDLE        Handle = NULL;
  if (EFI_ERROR (File->FHandle->Open (File->FHandle, &Handle, File->FileName, EFI_FILE_MODE_READ, 0))) {
    return EFI_UNSUPPORTED;
  }
  EFI_FILE_INFO *Info = (EFI_FILE_INFO *)FileInfoOf (Handle, &gEfiFileInfoGuid);
  // Missing file information and an empty file both give 0 and end as EFI_UNSUPPORTED below,
  // without an allocation.
  UINTN          Size = Info == NULL ? 0 : (UINTN)Info->FileSize;
  if (Info != NULL) {
    FreePool (Info);
  }
  UINT8     *Data = Size == 0 ? NULL : (UINT8 *)AllocateZeroPool (Size);
  // Read updates Size to the bytes actually delivered, and that count is what the import uses.
  EFI_STATUS Status = Data == NULL ? EFI_UNSUPPORTED : Handle->Read (Handle, &Size, Data);
  Handle->Close (Handle);
  if (Data == NULL || EFI_ERROR (Status) || Size == 0) {
    if (Data != NULL) {
      FreePool (Data);
    }
    return EFI_UNSUPPORTED;
  }
  DEBUG ((DEBUG_INFO, "File size %d\n", Size));
  UINT8 *Der = NULL;
  UINTN  DerSize = 0;
  UINT8 *Certificate = Data;
  UINTN  CertificateSize = Size;
  // PEM text is converted to DER. When the conversion fails or no crypto service is present, the
  // bytes go on unchanged, which is how a file already in DER form gets through.
  if (Context->Crypto != NULL && Context->Crypto->PemToDer (Data, Size, &Der, &DerSize)) {
    DEBUG ((DEBUG_INFO, "Translated size %d\n", DerSize));
    Certificate = Der;
    CertificateSize = DerSize;
  }
  Status = EFI_UNSUPPORTED;
  // Both buffers are freed after this block, so Certificate is valid only during the import call.
  // The BMC is told only when the import succeeds.
  if (Context->PageMode == PageModeImport) {
    Status = ImportCertificateFile (Context, CertificateSize, Certificate);
    if (!EFI_ERROR (Status)) {
      ZelReportDeviceManagerToBmc (TLS_CERT_EVENT_DEVICE_MANAGER, "Import");
    }
  }
  if (Der != NULL) {
    FreePool (Der);
  }
  FreePool (Data);
  return Status;
}

EFI_STATUS
UpdateEmFileExplorer (IN TLS_CERT_MANAGER_CONTEXT *Context, IN EFI_QUESTION_ID QuestionId)
{
  DEBUG ((DEBUG_INFO, "UpdateEmFileExplorer %d %04x\n", Context->ExplorerState, QuestionId));
  // A relist ignores QuestionId. The page is rebuilt even if FindFileSystem ran out of memory, so
  // volumes found before that are still shown, and the status is returned afterwards.
  if (Context->ExplorerState == ExplorerRelist) {
    FreeMenu (&Context->VolumeMenu, TRUE);
    EFI_STATUS Status = FindFileSystem (Context);
    CreateMenuStringToken (Context, &Context->VolumeMenu);
    UpdateEnrollMenuPage (Context, &Context->VolumeMenu);
    Context->ExplorerState = ExplorerVolumeList;
    return Status;
  }
  TLS_CERT_MENU *Menu = Context->ExplorerState == ExplorerVolumeList ? &Context->VolumeMenu : &Context->DirectoryMenu;
  // The low 12 bits of the question id are the entry's index in the current menu: 0x1003 selects
  // entry 3. An index without an entry is ignored.
  TLS_CERT_MENU_ENTRY *Entry = MenuEntryAt (Menu, QuestionId & 0xFFF);
  if (Entry == NULL) {
    return EFI_SUCCESS;
  }
  TLS_CERT_FILE_CONTEXT *File = (TLS_CERT_FILE_CONTEXT *)Entry->VariableContext;
  if (!File->IsDir) {
    // The import's status is dropped, so a file that cannot be imported leaves the explorer in its
    // current state.
    ReadCertificateFile (Context, Entry);
    return EFI_SUCCESS;
  }
  // The chosen entry may belong to the listing that is about to be replaced.
  TLS_CERT_FILE_CONTEXT Chosen = *File;
  // The structure copy shares its pointers with the entry, so the path needs its own allocation
  // before FreeMenu releases that entry. DevicePath is cleared because the listing builds new
  // ones.
  Chosen.FileName = (CHAR16 *)AllocateCopyPool (StrSize (File->FileName), File->FileName);
  Chosen.DevicePath = NULL;
  if (Chosen.FileName == NULL) {
    return EFI_OUT_OF_RESOURCES;
  }
  // FindFiles expects a menu entry, so a temporary one on the stack wraps the copied context. It
  // is not linked into a menu and needs no release.
  TLS_CERT_MENU_ENTRY Directory;
  ZeroMem (&Directory, sizeof (Directory));
  Directory.Signature = TLS_CERT_MENU_ENTRY_SIGNATURE;
  Directory.VariableContext = &Chosen;
  Context->ExplorerState = ExplorerDirectory;
  FreeMenu (&Context->DirectoryMenu, TRUE);
  EFI_STATUS Status = FindFiles (Context, &Directory);
  // The new entries hold paths of their own made by AppendFileName, so the copied path can go
  // whether or not the listing worked.
  FreePool (Chosen.FileName);
  if (EFI_ERROR (Status)) {
    return Status;
  }
  // The string tokens are created before the page update, in the same order as for the volume
  // list.
  CreateMenuStringToken (Context, &Context->DirectoryMenu);
  return UpdateEnrollMenuPage (Context, &Context->DirectoryMenu);
}
