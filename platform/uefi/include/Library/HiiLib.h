// HII library: package lists, strings by language, opcode buffers and form updates.
#ifndef UEFI_HOST_LIBRARY_HII_LIB_H
#define UEFI_HOST_LIBRARY_HII_LIB_H

#include <Uefi.h>
#include <Uefi/UefiInternalFormRepresentation.h>

// Adds a package list: each argument after DeviceHandle is an array that starts with its UINT32
// length (that length included), followed by packages; the list ends with NULL. NULL when the
// packages cannot be added.
EFI_HII_HANDLE EFIAPI HiiAddPackages(IN CONST EFI_GUID *PackageListGuid, IN EFI_HANDLE DeviceHandle, ...);
VOID EFIAPI HiiRemovePackages(IN EFI_HII_HANDLE HiiHandle);

// Sets a string in every language of the list (SupportedLanguages NULL) or in the languages named
// (";"-separated). StringId 0 makes a new id. Returns the id, 0 on failure.
EFI_STRING_ID EFIAPI HiiSetString(IN EFI_HII_HANDLE HiiHandle, IN EFI_STRING_ID StringId,
                                  IN CONST EFI_STRING String, IN CONST CHAR8 *SupportedLanguages);
// The string in Language, or in the platform language (variable "PlatformLang") when NULL, falling
// back to the list's first language. Pool memory the caller frees; NULL when there is none.
EFI_STRING EFIAPI HiiGetString(IN EFI_HII_HANDLE HiiHandle, IN EFI_STRING_ID StringId,
                               IN CONST CHAR8 *Language);

VOID *EFIAPI HiiAllocateOpCodeHandle(VOID);
VOID EFIAPI HiiFreeOpCodeHandle(IN VOID *OpCodeHandle);
UINT8 *EFIAPI HiiCreateGuidOpCode(IN VOID *OpCodeHandle, IN CONST EFI_GUID *Guid, IN CONST VOID *GuidOpCode,
                                  IN UINTN OpCodeSize);
UINT8 *EFIAPI HiiCreateActionOpCode(IN VOID *OpCodeHandle, IN EFI_QUESTION_ID QuestionId,
                                    IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help, IN UINT8 QuestionFlags,
                                    IN EFI_STRING_ID QuestionConfig);
UINT8 *EFIAPI HiiCreateEndOpCode(IN VOID *OpCodeHandle);

// Replaces what lies between the start handle's first opcode (a label) and the end handle's label
// in form FormId of the list with the start handle's further opcodes.
EFI_STATUS EFIAPI HiiUpdateForm(IN EFI_HII_HANDLE HiiHandle, IN EFI_GUID *FormSetGuid, IN EFI_FORM_ID FormId,
                                IN VOID *StartOpCodeHandle, IN VOID *EndOpCodeHandle);

// The browser's copy of a variable store: BufferSize bytes from its start; FALSE when the browser
// holds no such storage or it is shorter.
BOOLEAN EFIAPI HiiGetBrowserData(IN CONST EFI_GUID *VariableGuid, IN CONST CHAR16 *VariableName,
                                 IN UINTN BufferSize, OUT UINT8 *Buffer);
BOOLEAN EFIAPI HiiSetBrowserData(IN CONST EFI_GUID *VariableGuid, IN CONST CHAR16 *VariableName,
                                 IN UINTN BufferSize, IN CONST UINT8 *Buffer,
                                 IN CONST CHAR16 *RequestElement);

#endif
