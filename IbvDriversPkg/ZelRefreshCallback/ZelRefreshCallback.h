// Socket setup page hooks: a Callback in front of the socket setup driver's, question handlers,
// benchmark presets and the turbo-capable byte.
#ifndef ZEL_REFRESH_CALLBACK_H
#define ZEL_REFRESH_CALLBACK_H

#include <Uefi.h>

#include <Protocol/HiiConfigAccess.h>

// Holds what the callback hook, the question handlers, the presets and the turbo code must agree
// on: storage sizes, byte offsets, question ids and the layout of the handler table. The storages
// are handled as raw bytes, so these numbers stand in for structure definitions and have to follow
// the layout of the setup storages.
#define SOCKET_SETUP_SIGNATURE          0x534F5653ull // "SVOS" and four zero bytes
#define SOCKET_SETUP_SIGNATURE_DISTANCE 24            // bytes before the configuration access

// These sizes serve both as buffer lengths and as the lengths given to the browser. An offset used
// on a buffer has to stay below its size, as 472 does for the 510 bytes here.
#define PM_CONFIG_SIZE        510
#define CORE_CONFIG_SIZE      382
#define COMMON_RC_CONFIG_SIZE 109
#define MP_LINK_CONFIG_SIZE   221
#define MEM_CONFIG_SIZE       782
#define SETUP_CONFIG_SIZE     1141

// Byte offsets into the power-management storage, not question ids; the hook reads offset 462 to
// turn the preset question into a table key.
#define PM_BENCHMARK_PRESET                      462
#define PM_TURBO_CAPABLE                         472
#define QUESTION_BENCHMARK_PRESET                0x7010
#define QUESTION_TURBO_DEFAULTS                  0xF0D2
#define EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING 0x1001

// No argument is passed, so a handler fetches the current values from the browser for itself.
typedef EFI_STATUS (*QUESTION_HANDLER) (VOID);

#pragma pack(push, 1)
// Packed, so Handler follows the two bytes of Key directly at offset 2 and is not aligned.
typedef struct {
  UINT16           Key;
  QUESTION_HANDLER Handler;
} QUESTION_HANDLER_ENTRY;
#pragma pack(pop)
// 2 bytes of key and 8 of pointer make 10, so this holds only in a 64-bit build; without the
// packing the row would take 16.
static_assert (sizeof (QUESTION_HANDLER_ENTRY) == 10, "packed rows of 10 bytes");

// Three question rows and thirteen preset rows. Raise it with each new row: too many rows do not
// compile, but too few would leave zeroed rows with a null handler at the end.
#define QUESTION_HANDLER_COUNT 16
extern CONST QUESTION_HANDLER_ENTRY mQuestionHandlerTable[QUESTION_HANDLER_COUNT];

EFI_STATUS EFIAPI ZelRefreshCallbackEntry (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);
VOID EFIAPI       RefreshSocketSetupCallback (IN EFI_EVENT Event, IN VOID *Context);
EFI_STATUS EFIAPI SocketSetpCallbackRoutine (IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                                             IN EFI_BROWSER_ACTION                    Action,
                                             IN EFI_QUESTION_ID                       QuestionId,
                                             IN UINT8                                 Type,
                                             IN OUT EFI_IFR_TYPE_VALUE               *Value,
                                             OUT EFI_BROWSER_ACTION_REQUEST          *ActionRequest);

EFI_STATUS QuestionHandler700D (VOID);
EFI_STATUS QuestionHandler7017 (VOID);
EFI_STATUS QuestionHandler7000 (VOID);

// Benchmark presets (BenchmarkPresetHandlers.cpp).
EFI_STATUS GetBenchMarkSetting (OUT UINT8  *Pm,
                                OUT UINT8  *Core,
                                OUT UINT8  *CommonRc,
                                OUT UINT8  *MpLink,
                                OUT UINT8  *Mem,
                                OUT UINT8 **Setup);
EFI_STATUS SetBenchMarkSetting (IN UINT8 *Pm,
                                IN UINT8 *Core,
                                IN UINT8 *CommonRc,
                                IN UINT8 *MpLink,
                                IN UINT8 *Mem,
                                IN UINT8 *Setup);
EFI_STATUS ApplyBenchmarkPreset (IN UINT8 PresetValue);

// Turbo-capable byte (TurboCap.cpp).
VOID        RegisterTurboCapNotify (VOID);
VOID EFIAPI TurboCapNotify (IN EFI_EVENT Event, IN VOID *Context);
VOID        UpdateTurboCap (VOID);
VOID        UpdateTurboCapVariable (VOID);
BOOLEAN     IsTurboCapable (VOID);

// Browser reads and writes of the storages.
BOOLEAN ReadStorage (IN EFI_GUID *Guid, IN CONST CHAR16 *Name, IN UINTN Size, OUT UINT8 *Buffer);
BOOLEAN WriteStorage (IN EFI_GUID *Guid, IN CONST CHAR16 *Name, IN UINTN Size, IN UINT8 *Buffer);

#endif
