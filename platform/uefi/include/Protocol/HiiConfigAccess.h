// HII configuration access protocol (UEFI standard, section 35.5): a form set's driver answers
// the browser's extract, route and callback requests.
#ifndef UEFI_HOST_PROTOCOL_HII_CONFIG_ACCESS_H
#define UEFI_HOST_PROTOCOL_HII_CONFIG_ACCESS_H

#include <Uefi.h>
#include <Uefi/UefiInternalFormRepresentation.h>

// Describes the calls a setup browser makes into the driver that owns a form set. ExtractConfig
// hands current settings to the browser as a configuration string, RouteConfig takes changed
// settings back in the same form, and Callback reports events on single questions. In Callback an
// action value says what happened and the driver may answer with an action request.
typedef UINTN EFI_BROWSER_ACTION;
typedef UINTN EFI_BROWSER_ACTION_REQUEST;

// CHANGING comes before a new value is accepted, so an error from Callback can still refuse it;
// CHANGED comes after.
#define EFI_BROWSER_ACTION_CHANGING 0
#define EFI_BROWSER_ACTION_CHANGED 1
#define EFI_BROWSER_ACTION_RETRIEVE 2
#define EFI_BROWSER_ACTION_FORM_OPEN 3
#define EFI_BROWSER_ACTION_FORM_CLOSE 4
#define EFI_BROWSER_ACTION_SUBMITTED 5

#define EFI_BROWSER_ACTION_REQUEST_NONE 0
#define EFI_BROWSER_ACTION_REQUEST_RESET 1
#define EFI_BROWSER_ACTION_REQUEST_SUBMIT 2
#define EFI_BROWSER_ACTION_REQUEST_EXIT 3

typedef struct _EFI_HII_CONFIG_ACCESS_PROTOCOL EFI_HII_CONFIG_ACCESS_PROTOCOL;

// Progress points into the caller's Request string, at the place where parsing stopped, and must
// not be freed. Results is a new string that the caller frees.
typedef EFI_STATUS(EFIAPI *EFI_HII_ACCESS_EXTRACT_CONFIG)(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                                                          IN CONST EFI_STRING Request,
                                                          OUT EFI_STRING *Progress, OUT EFI_STRING *Results);
typedef EFI_STATUS(EFIAPI *EFI_HII_ACCESS_ROUTE_CONFIG)(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                                                        IN CONST EFI_STRING Configuration,
                                                        OUT EFI_STRING *Progress);
// Type says which member of the Value union is valid, so check it before reading Value.
typedef EFI_STATUS(EFIAPI *EFI_HII_ACCESS_FORM_CALLBACK)(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                                                         IN EFI_BROWSER_ACTION Action,
                                                         IN EFI_QUESTION_ID QuestionId, IN UINT8 Type,
                                                         IN OUT EFI_IFR_TYPE_VALUE *Value,
                                                         OUT EFI_BROWSER_ACTION_REQUEST *ActionRequest);

struct _EFI_HII_CONFIG_ACCESS_PROTOCOL {
    EFI_HII_ACCESS_EXTRACT_CONFIG ExtractConfig;
    EFI_HII_ACCESS_ROUTE_CONFIG RouteConfig;
    EFI_HII_ACCESS_FORM_CALLBACK Callback;
};

extern EFI_GUID gEfiHiiConfigAccessProtocolGuid;

#endif
