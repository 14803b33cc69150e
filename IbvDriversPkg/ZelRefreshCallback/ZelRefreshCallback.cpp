// The hook in front of the socket setup driver's Callback and the three question handlers.
#include "ZelRefreshCallback.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Library/SetupLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiLib.h>
#include <Library/ZelCommonLib.h>

// Puts its own callback in front of the socket setup driver's. The entry point registers a
// notification on the configuration access protocol. When the protocol appears,
// RefreshSocketSetupCallback looks for the driver's instance by signature, saves its interface in
// mSocketSetupConfigAccess and installs a copy whose Callback is SocketSetpCallbackRoutine. From
// then on a changed question first runs a matching row of mQuestionHandlerTable, which edits the
// browser's copy of the storages, and then the saved original callback.
STATIC EFI_HII_CONFIG_ACCESS_PROTOCOL *mSocketSetupConfigAccess = NULL;
STATIC EFI_EVENT                       mConfigAccessEvent = NULL;
// Filled when the notification is registered. The scan asks for handles by protocol and not by
// this registration, so a pass sees old handles as well as new ones.
STATIC VOID                           *mConfigAccessRegistration = NULL;

// Table handlers take no argument, so each preset needs a function of its own to carry its number:
// n = 3 defines BenchmarkPreset3, which returns ApplyBenchmarkPreset (3).
#define BENCHMARK_PRESET_HANDLER(n)           \
  STATIC EFI_STATUS BenchmarkPreset##n (VOID) \
  {                                           \
    return ApplyBenchmarkPreset (n);          \
  }
// A preset needs both a line here and a row in the table. The numbers 2 and 4 have neither, so
// choosing them runs no handler.
BENCHMARK_PRESET_HANDLER (0)
BENCHMARK_PRESET_HANDLER (1)
BENCHMARK_PRESET_HANDLER (3)
BENCHMARK_PRESET_HANDLER (5)
BENCHMARK_PRESET_HANDLER (6)
BENCHMARK_PRESET_HANDLER (7)
BENCHMARK_PRESET_HANDLER (8)
BENCHMARK_PRESET_HANDLER (9)
BENCHMARK_PRESET_HANDLER (10)
BENCHMARK_PRESET_HANDLER (11)
BENCHMARK_PRESET_HANDLER (12)
BENCHMARK_PRESET_HANDLER (13)
BENCHMARK_PRESET_HANDLER (14)

CONST QUESTION_HANDLER_ENTRY mQuestionHandlerTable[QUESTION_HANDLER_COUNT] = {
  { 0x700D, QuestionHandler700D }, { 0x7017, QuestionHandler7017 }, { 0x7000, QuestionHandler7000 },
  { 0, BenchmarkPreset0 },         { 1, BenchmarkPreset1 },         { 3, BenchmarkPreset3 },
  { 5, BenchmarkPreset5 },         { 6, BenchmarkPreset6 },         { 7, BenchmarkPreset7 },
  { 8, BenchmarkPreset8 },         { 9, BenchmarkPreset9 },         { 10, BenchmarkPreset10 },
  { 11, BenchmarkPreset11 },       { 12, BenchmarkPreset12 },       { 13, BenchmarkPreset13 },
  { 14, BenchmarkPreset14 },
};

// Callers must check the result before using the buffer: after a failed read it may hold only
// zeros, and zero is also a real setting value.
BOOLEAN
ReadStorage (IN EFI_GUID *Guid, IN CONST CHAR16 *Name, IN UINTN Size, OUT UINT8 *Buffer)
{
  ZeroMem (Buffer, Size);
  return HiiGetBrowserData (Guid, Name, Size, Buffer);
}

// The NULL request element makes the browser take the whole buffer, not single fields. A caller
// therefore has to read the storage first, or it would overwrite bytes it never meant to touch.
BOOLEAN
WriteStorage (IN EFI_GUID *Guid, IN CONST CHAR16 *Name, IN UINTN Size, IN UINT8 *Buffer)
{
  return HiiSetBrowserData (Guid, Name, Size, Buffer, NULL);
}

// Derives a group of power-management bytes from byte 464. Both storages must be read before
// anything is changed, so a failed read leaves no half-applied state. Bytes 50, 53 and 54 are also
// set by QuestionHandler7017, and byte 12 may be cleared by QuestionHandler7000, so the question
// changed last decides them.
EFI_STATUS
QuestionHandler700D (VOID)
{
  UINT8 Pm[PM_CONFIG_SIZE];
  UINT8 Core[CORE_CONFIG_SIZE];
  // A storage the browser cannot give leaves the page as it is.
  if (!ReadStorage (&gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig", sizeof (Pm), Pm)
      || !ReadStorage (&gEfiSocketProcessorCoreVarGuid, u"SocketProcessorCoreConfig", sizeof (Core), Core)) {
    return EFI_NOT_FOUND;
  }
  // Byte 464 has three outcomes: 1 gives bytes 14 and 15 the values 01 00 and byte 12 the value 2;
  // 2 gives 01 80 and 2; anything else gives 01 80 and 0.
  if (Pm[464] == 1) {
    Pm[14] = 0x01;
    Pm[15] = 0x00;
    Pm[12] = 2;
    Pm[81] = 2;
    Pm[50] = 0;
  } else {
    Pm[14] = 0x01;
    Pm[15] = 0x80;
    if (Pm[464] == 2) {
      Pm[12] = 2;
      Pm[81] = 2;
      Pm[50] = 0;
    } else {
      // Byte 81 is not written in this case, so it keeps the value the browser had.
      Pm[12] = 0;
      Pm[50] = 0xFF;
    }
  }
  Pm[53] = 0;
  Pm[54] = 0;
  Pm[58] = 0;
  WriteStorage (&gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig", sizeof (Pm), Pm);
  WriteStorage (&gEfiSocketProcessorCoreVarGuid, u"SocketProcessorCoreConfig", sizeof (Core), Core);
  return EFI_SUCCESS;
}

// Follows byte 467 and keeps two storages in step: byte 50 of the power-management storage and
// byte 72 of the memory storage change together. Both reads come first, so a missing storage
// leaves both as they were.
EFI_STATUS
QuestionHandler7017 (VOID)
{
  UINT8 Pm[PM_CONFIG_SIZE];
  UINT8 Mem[MEM_CONFIG_SIZE];
  if (!ReadStorage (&gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig", sizeof (Pm), Pm)
      || !ReadStorage (&gEfiSocketMemoryVariableGuid, u"SocketMemoryConfig", sizeof (Mem), Mem)) {
    return EFI_NOT_FOUND;
  }
  Pm[53] = 0;
  Pm[54] = 0;
  Mem[42] = 1;
  // A value of 1 gives Pm[50] = 0 and Mem[72] = 2; any other value, 0 included, gives 0xFF and 1.
  if (Pm[467] == 1) {
    Pm[50] = 0;
    Mem[72] = 2;
  } else {
    Pm[50] = 0xFF;
    Mem[72] = 1;
  }
  WriteStorage (&gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig", sizeof (Pm), Pm);
  WriteStorage (&gEfiSocketMemoryVariableGuid, u"SocketMemoryConfig", sizeof (Mem), Mem);
  return EFI_SUCCESS;
}

// Clears byte 12 when byte 470 is 1. ZelDeleteAcpiTable reads that same byte 470 as
// PM_CONFIG_WDAT_OFFSET_B, so the setting also has an effect on the watchdog table.
EFI_STATUS
QuestionHandler7000 (VOID)
{
  UINT8 Pm[PM_CONFIG_SIZE];
  if (!ReadStorage (&gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig", sizeof (Pm), Pm)) {
    return EFI_NOT_FOUND;
  }
  // The second test avoids a needless write: with byte 470 at 1, a byte 12 of 2 becomes 0 and is
  // written, while one already 0 is left alone. Turning byte 470 off again does not restore the
  // old value.
  if (Pm[470] == 1 && Pm[12] != 0) {
    Pm[12] = 0;
    WriteStorage (&gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig", sizeof (Pm), Pm);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI
SocketSetpCallbackRoutine (IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                           IN EFI_BROWSER_ACTION                    Action,
                           IN EFI_QUESTION_ID                       QuestionId,
                           IN UINT8                                 Type,
                           IN OUT EFI_IFR_TYPE_VALUE               *Value,
                           OUT EFI_BROWSER_ACTION_REQUEST          *ActionRequest)
{
  if (Action == EFI_BROWSER_ACTION_CHANGED) {
    // One table serves two kinds of key: the question id itself, or for the preset question the
    // preset number read from the browser.
    UINT16  Key = QuestionId;
    BOOLEAN KeyKnown = TRUE;
    if (QuestionId == QUESTION_BENCHMARK_PRESET) {
      // Without the browser's value the preset is unknown: a zeroed buffer would pick preset 0.
      UINT8 Pm[PM_CONFIG_SIZE];
      KeyKnown = ReadStorage (&gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig", sizeof (Pm), Pm);
      if (KeyKnown) {
        // A preset byte of 3 makes the key 3 and runs BenchmarkPreset3; a byte of 2 matches no
        // row, and the loop ends with Index at 16.
        Key = Pm[PM_BENCHMARK_PRESET];
      }
    }
    // Starting at the row count skips the search when the preset could not be read, and the log
    // line still shows 16, the index that means no handler ran.
    UINTN Index = KeyKnown ? 0 : QUESTION_HANDLER_COUNT;
    for (; Index < QUESTION_HANDLER_COUNT; ++Index) {
      if (mQuestionHandlerTable[Index].Key == Key) {
        mQuestionHandlerTable[Index].Handler ();
        break;
      }
    }
    DEBUG ((DEBUG_INFO, "SocketSetpCallbackRoutine Index = %d. QuestionId = %d.\n", Index, Key));
  }
  // Comes after the handlers, so the original callback already meets the storages as they changed
  // them.
  if (mSocketSetupConfigAccess != NULL) {
    mSocketSetupConfigAccess->Callback (This, Action, QuestionId, Type, Value, ActionRequest);
  }
  // Placed after the original callback, so the turbo update has the last word when manufacturing
  // defaults are loaded.
  if (Action == EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING && QuestionId == QUESTION_TURBO_DEFAULTS) {
    UpdateTurboCap ();
  }
  return EFI_SUCCESS;
}

// Runs when the configuration access protocol is installed somewhere, and does its work in a
// single pass that stops at the first matching handle.
VOID EFIAPI
RefreshSocketSetupCallback (IN EFI_EVENT Event, IN VOID *Context)
{
  (VOID) Event;
  (VOID) Context;
  DEBUG ((DEBUG_INFO, "RefreshSocketSetupCallback Entry.\n"));
  // Boot services memory, because the copy outlives this function: once installed, it is the
  // interface that other drivers call through.
  EFI_HII_CONFIG_ACCESS_PROTOCOL *Copy = NULL;
  if (EFI_ERROR (gBS->AllocatePool (EfiBootServicesData, sizeof (*Copy), (VOID **)&Copy))) {
    DEBUG ((DEBUG_INFO, "ConfigAccess AllocatePool fail.\n"));
    return;
  }
  UINTN       Count = 0;
  EFI_HANDLE *Handles = NULL;
  // This also fails when no handle carries the protocol yet. The event stays open, so the next
  // install of the protocol tries again.
  if (EFI_ERROR (gBS->LocateHandleBuffer (ByProtocol, &gEfiHiiConfigAccessProtocolGuid, NULL, &Count, &Handles))) {
    DEBUG ((DEBUG_INFO, "LocateHandleBuffer gEfiHiiConfigAccessProtocolGuid fail.\n"));
    gBS->FreePool (Copy);
    return;
  }
  DEBUG ((DEBUG_INFO, "NumberOfConfigAccessHandles = 0x%lx.\n", (UINT64)Count));
  BOOLEAN Hooked = FALSE;
  for (UINTN I = 0; I < Count && !Hooked; ++I) {
    EFI_HII_CONFIG_ACCESS_PROTOCOL *Access = NULL;
    if (EFI_ERROR (gBS->HandleProtocol (Handles[I], &gEfiHiiConfigAccessProtocolGuid, (VOID **)&Access))) {
      continue;
    }
    UINT64 Signature;
    // The interface has no name to compare, so the socket setup driver is recognised by the eight
    // bytes that lie 24 bytes before it. CopyMem reads them without relying on alignment.
    CopyMem (&Signature, (UINT8 *)Access - SOCKET_SETUP_SIGNATURE_DISTANCE, sizeof (Signature));
    if (Signature != SOCKET_SETUP_SIGNATURE) {
      continue;
    }
    DEBUG ((DEBUG_INFO, "Socket setup Protocol is found.\n"));
    // Must be set before the reinstall below, as the new callback can be called as soon as the
    // copy is in place and forwards through this pointer.
    mSocketSetupConfigAccess = Access;
    // Copying the whole interface first keeps the driver's other function pointers, so Callback is
    // the one member that differs.
    EFI_STATUS Status = MemCpyS (Copy, sizeof (*Copy), Access, sizeof (*Access));
    if (EFI_ERROR (Status)) {
      DEBUG ((DEBUG_ERROR, "(%a) MemOp Failed, Code Line : %ld, ReturnStatus = 0x%lx\n", __FUNCTION__, (INT64)__LINE__,
              (UINT64)Status));
    }
    Copy->Callback = SocketSetpCallbackRoutine;
    if (EFI_ERROR (gBS->ReinstallProtocolInterface (Handles[I], &gEfiHiiConfigAccessProtocolGuid, Access, Copy))) {
      DEBUG ((DEBUG_INFO, "ReinstallProtocolInterface gEfiHiiConfigAccessProtocolGuid fail.\n"));
    }
    gBS->CloseEvent (mConfigAccessEvent);
    Hooked = TRUE;
  }
  // Once hooked, the copy belongs to the protocol database and must not be freed here; without a
  // match nobody else holds it.
  if (!Hooked) {
    gBS->FreePool (Copy);
  }
  gBS->FreePool (Handles);
}

EFI_STATUS EFIAPI
ZelRefreshCallbackEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable)
{
  (VOID) ImageHandle;
  (VOID) SystemTable;
  // EfiCreateProtocolNotifyEvent also signals the event once itself, so a socket setup driver that
  // was loaded earlier is looked for too.
  mConfigAccessEvent = EfiCreateProtocolNotifyEvent (&gEfiHiiConfigAccessProtocolGuid, TPL_CALLBACK,
                                                     RefreshSocketSetupCallback, NULL, &mConfigAccessRegistration);
  RegisterTurboCapNotify ();
  return EFI_SUCCESS;
}
