// TLS CA-certificate manager: a setup form set that imports X.509 CA certificates from file-system
// volumes into TlsCaCertificate and deletes them again.
#ifndef TLS_CERT_DXE_TLS_CERT_MANAGER_H
#define TLS_CERT_DXE_TLS_CERT_MANAGER_H

#include <Uefi.h>

#include <Protocol/CryptoServices.h>
#include <Protocol/DevicePath.h>
#include <Protocol/H2ODialog.h>
#include <Protocol/HiiConfigAccess.h>
#include <Protocol/SimpleFileSystem.h>

// Declares the ids, records and functions through which the manager's parts work together. One
// TLS_CERT_MANAGER_CONTEXT, created by TlsCertManagerFormInit and released by
// TlsCertManagerFormUnload, holds the state of the form. The browser calls in through the
// context's embedded ConfigAccess, and the callback gets from that pointer back to the context.
// PageMode, ListKind and ExplorerState then decide which list a selected question belongs to. The
// form, question, label and string ids are also built into the IFR bytes and the string table, so
// a changed number must stay consistent with both.
#define TLS_CERT_MANAGER_SIGNATURE    SIGNATURE_32 ('T', 'A', 'C', 'D')
#define TLS_CERT_MENU_ENTRY_SIGNATURE SIGNATURE_64 ('E', 'M', 'E', 'T', 0, 0, 0, 0)

// {B0EAE4F8-9A04-4C6D-A748-793DAA0F65DF}
#define TLS_CERT_MANAGER_FORMSET_GUID                \
  {                                                  \
    0xB0EAE4F8, 0x9A04, 0x4C6D,                      \
    {                                                \
      0xA7, 0x48, 0x79, 0x3D, 0xAA, 0x0F, 0x65, 0xDF \
    }                                                \
  }
// {3ACEB0C0-3C72-11E4-9A56-74D435052646}
#define TLS_CERT_MANAGER_VENDOR_GUID                 \
  {                                                  \
    0x3ACEB0C0, 0x3C72, 0x11E4,                      \
    {                                                \
      0x9A, 0x56, 0x74, 0xD4, 0x35, 0x05, 0x26, 0x46 \
    }                                                \
  }
// {FD2340D0-3DAB-4349-A6C7-3B4F12B48EAE}
#define TLS_CA_CERTIFICATE_GUID                      \
  {                                                  \
    0xFD2340D0, 0x3DAB, 0x4349,                      \
    {                                                \
      0xA6, 0xC7, 0x3B, 0x4F, 0x12, 0xB4, 0x8E, 0xAE \
    }                                                \
  }
// The code base's token space whose pointer PCD 2 receives the form set's GUID.
#define TLS_CERT_FORMSET_PCD_TOKEN_SPACE             \
  {                                                  \
    0x5204F764, 0xDF25, 0x48A2,                      \
    {                                                \
      0xB3, 0x37, 0x9E, 0xC1, 0x22, 0xB8, 0x5E, 0x0D \
    }                                                \
  }
#define TLS_CERT_FORMSET_PCD_TOKEN 2

#define TLS_CA_CERTIFICATE_NAME u"TlsCaCertificate"
// TlsCertManagerRouteConfig reserves four hex digits for each of this name's 31 characters in a
// fixed array. A longer name needs a larger array there.
#define TLS_CERT_VARSTORE_NAME  u"TLS_AUTH_CERT_MANAGE_IFR_NVDATA"

// Forms, questions and labels.
#define TLS_CERT_FORM_MAIN          0x0001
// Forms 0x0100 and 0x0101 hold only a pair of labels in the static IFR; the goto questions on the
// main form lead to them.
#define TLS_CERT_FORM_IMPORT        0x0100
#define TLS_CERT_FORM_DELETE        0x0101
// The two goto questions must stay below TLS_CERT_QUESTION_FILE_BASE and carry the callback flag
// in the IFR, because their callback is what starts a page.
#define TLS_CERT_QUESTION_IMPORT    0x0500
#define TLS_CERT_QUESTION_DELETE    0x0600
// Ids from here up are list entries to the callback. Below it, only the import and delete
// questions have an effect; for instance 0x4FFF returns success and changes nothing.
#define TLS_CERT_QUESTION_FILE_BASE 0x5000
// The callback does not compare ids with this base: it tells certificates from files by ListKind
// alone.
#define TLS_CERT_QUESTION_CERT_BASE 0x9000
// The import and the delete form contain the same label pair, so a label number identifies a place
// only together with its form id.
#define TLS_CERT_LABEL_START        0x1000
#define TLS_CERT_LABEL_END          0x1FFF

// Strings of the form set.
#define STR_TLS_CERT_MANAGER_TITLE  2
// Ids 2 to 12 must match the Id column of the string table. Number 8 has no string, and the
// package builder encodes that gap as a skip.
#define STR_TLS_CERT_MANAGER_HELP   3
#define STR_IMPORT_CERTIFICATE      4
#define STR_IMPORT_CERTIFICATE_HELP 5
#define STR_DELETE_CERTIFICATE      6
#define STR_DELETE_CERTIFICATE_HELP 7
// Has a row in the English package only; the other two languages skip from 7 to 10.
#define STR_EMPTY                   9
#define STR_CERT_EXPIRED            10
#define STR_CERT_WEAK               11
#define STR_CERT_OLD_VERSION        12

#define TLS_CERT_MENU_TEXT_SIZE    480
#define TLS_CERT_CONFIRM_TEXT_SIZE 1600
#define TLS_CERT_DIR_ENTRY_SIZE    1112

// Stored in a UINT8 of the context, which starts zeroed, so PageModeNone holds until the first
// import or delete callback. StartPage tests for PageModeDelete and takes the import path for any
// other value.
typedef enum {
  PageModeNone = 0,
  PageModeImport = 1,
  PageModeDelete = 2
} TLS_CERT_PAGE_MODE;
// Set at page start and read by the callback to route list selections. It must agree with the list
// on display, or an id would be looked up in the wrong menu.
typedef enum {
  ListKindFiles = 0,
  ListKindCertificates = 1
} TLS_CERT_LIST_KIND;
// Zero is deliberately no member: the callback stores 0 before a page starts. The import page then
// moves to ExplorerRelist, while the delete page leaves the 0 in place.
typedef enum {
  ExplorerVolumeList = 1,
  ExplorerDirectory = 2,
  ExplorerRelist = 3
} TLS_CERT_EXPLORER_STATE;

#pragma pack(push, 1)
// Packed so that the end node follows the 20-byte vendor node without a gap. Device path walkers
// step by each node's length field, and padding would lead them to a wrong address.
typedef struct {
  VENDOR_DEVICE_PATH       Vendor;
  EFI_DEVICE_PATH_PROTOCOL End;
} TLS_CERT_VENDOR_DEVICE_PATH;
#pragma pack(pop)

// Payload of the entries in the volume and directory menus, which are freed with the file flag set
// to TRUE.
typedef struct {
  EFI_HANDLE                Handle; // the volume
  EFI_DEVICE_PATH_PROTOCOL *DevicePath;
  EFI_FILE_HANDLE           FHandle;  // the directory the entry lies in (the root for a volume)
  CHAR16                   *FileName; // path on the volume
  BOOLEAN                   IsRoot;
  BOOLEAN                   IsDir;
} TLS_CERT_FILE_CONTEXT;

// Offsets hold only for the variable contents they were taken from. With lists of 900 and 1100
// bytes in a row, the second has ListOffset 900; once the first is removed, it starts at 0.
typedef struct {
  UINTN ListOffset; // of the certificate's signature list in the variable
  UINTN ListSize;
  UINTN BytesAfter;
} TLS_CERT_CERT_CONTEXT;

// Carries no tag for the type of VariableContext. The menu an entry belongs to decides it, so file
// and certificate entries must not be mixed in one menu.
typedef struct _TLS_CERT_MENU_ENTRY {
  UINT64                       Signature;
  struct _TLS_CERT_MENU_ENTRY *Next;
  UINTN                        Index;
  CHAR16                      *DisplayString;
  CHAR16                      *HelpString;
  EFI_STRING_ID                DisplayStringToken;
  EFI_STRING_ID                HelpStringToken;
  VOID                        *VariableContext; // TLS_CERT_FILE_CONTEXT or TLS_CERT_CERT_CONTEXT
} TLS_CERT_MENU_ENTRY;

// Singly linked list with a tail pointer. An all-zero value is the empty menu: the context is
// allocated zeroed, and its menus go to FreeMenu without any other setup.
typedef struct {
  TLS_CERT_MENU_ENTRY *Head;
  TLS_CERT_MENU_ENTRY *Tail;
  UINTN                Count;
} TLS_CERT_MENU;

// One pool block that lives from FormInit to FormUnload. Zeroed fields mean "not acquired yet",
// which lets the unload also clean up after a start that stopped halfway.
typedef struct {
  UINT32                         Signature;
  // Created by installing the protocols. NULL tells the unload that nothing is installed.
  EFI_HANDLE                     DriverHandle;
  EFI_GUID                       FormSetGuid;
  // Pool copy that must outlive the installed device path protocol, since the handle database
  // keeps this pointer.
  TLS_CERT_VENDOR_DEVICE_PATH   *DevicePath;
  EFI_HII_HANDLE                 HiiHandle;
  // Embedded rather than pointed to, because the callback computes the context's address from this
  // member's address. The context therefore must not be moved while the protocol is installed.
  EFI_HII_CONFIG_ACCESS_PROTOCOL ConfigAccess;
  // Looked up at a page start while it is NULL and then kept. Without it no page opens.
  H2O_DIALOG_PROTOCOL           *Dialog;
  // Looked up again at every page start and NULL when the lookup fails, so it needs a test before
  // use.
  CRYPTO_SERVICES_PROTOCOL      *Crypto;
  UINT8                          PageMode;
  UINT8                          ListKind;
  UINT8                          ExplorerState;
  // Type and value of the question that opened the page, copied because the browser owns the
  // original.
  UINT8                          ValueType;
  EFI_IFR_TYPE_VALUE             Value;
  VOID                          *StringPackages;
  // This menu and DirectoryMenu are emptied at every page start that has a dialog protocol;
  // CertificateMenu is not part of that step.
  TLS_CERT_MENU                  VolumeMenu;
  TLS_CERT_MENU                  DirectoryMenu;
  TLS_CERT_MENU                  CertificateMenu;
} TLS_CERT_MANAGER_CONTEXT;

// Subtracts the member's offset from its address and does not look at Signature. The argument must
// be the ConfigAccess of a live context, not a copy of the protocol structure.
#define TLS_CERT_MANAGER_FROM_CONFIG_ACCESS(a) \
  ((TLS_CERT_MANAGER_CONTEXT *)(VOID *)((UINT8 *)(a)-OFFSET_OF (TLS_CERT_MANAGER_CONTEXT, ConfigAccess)))

extern EFI_GUID gTlsCertManagerFormSetGuid;
extern EFI_GUID gTlsCaCertificateGuid;

// Start and end (called by the TLS driver).
EFI_STATUS EFIAPI TlsCertManagerFormInit (OUT TLS_CERT_MANAGER_CONTEXT **Context);
// Accepts NULL and a partly built context. The context itself is freed, so the pointer is dead
// afterwards.
EFI_STATUS EFIAPI TlsCertManagerFormUnload (IN TLS_CERT_MANAGER_CONTEXT *Context);

// The hosting TLS driver's unload: the form goes with it.
EFI_STATUS EFIAPI TlsDriverUnload (IN EFI_HANDLE ImageHandle);
EFI_STATUS EFIAPI TlsDriverEntryPoint (IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);

// Configuration access.
EFI_STATUS EFIAPI TlsCertManagerExtractConfig (IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                                               IN CONST EFI_STRING                      Request,
                                               OUT EFI_STRING                          *Progress,
                                               OUT EFI_STRING                          *Results);
EFI_STATUS EFIAPI TlsCertManagerRouteConfig (IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                                             IN CONST EFI_STRING                      Configuration,
                                             OUT EFI_STRING                          *Progress);
EFI_STATUS EFIAPI TlsCertManagerCallback (IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *This,
                                          IN EFI_BROWSER_ACTION                    Action,
                                          IN EFI_QUESTION_ID                       QuestionId,
                                          IN UINT8                                 Type,
                                          IN OUT EFI_IFR_TYPE_VALUE               *Value,
                                          OUT EFI_BROWSER_ACTION_REQUEST          *ActionRequest);

// Packages (TlsCertManagerPackages.cpp).
extern CONST UINT8 TlsCertManagerVfrBin[];
// The string packages as one HiiAddPackages array (pool memory), or NULL.
VOID *TlsCertManagerBuildStrings (VOID);

// Menus (TlsCertMenu.cpp).
TLS_CERT_MENU_ENTRY *CreateMenuEntry (IN UINTN ContextSize);
VOID                 AppendMenuEntry (IN OUT TLS_CERT_MENU *Menu, IN TLS_CERT_MENU_ENTRY *Entry);
VOID                 FreeMenuEntry (IN TLS_CERT_MENU_ENTRY *Entry, IN BOOLEAN IsFileEntry);
// IsFileMenu is TRUE for the volume and directory menus and FALSE for the certificate menu; it
// stands in for the missing type tag in the entries.
VOID                 FreeMenu (IN OUT TLS_CERT_MENU *Menu, IN BOOLEAN IsFileMenu);
TLS_CERT_MENU_ENTRY *MenuEntryAt (IN TLS_CERT_MENU *Menu, IN UINTN Index);
VOID                 CreateMenuStringToken (IN TLS_CERT_MANAGER_CONTEXT *Context, IN TLS_CERT_MENU *Menu);
EFI_STATUS           UpdateEnrollMenuPage (IN TLS_CERT_MANAGER_CONTEXT *Context, IN TLS_CERT_MENU *Menu);
// Yes (Enter) or no for DlgYesNo; the key for DlgOk.
BOOLEAN TlsCertConfirm (IN TLS_CERT_MANAGER_CONTEXT *Context, IN UINT32 Operation, IN CHAR16 *Text);
VOID    TlsCertShowString (IN TLS_CERT_MANAGER_CONTEXT *Context, IN EFI_STRING_ID Id);

// File explorer (TlsCertFileExplorer.cpp).
EFI_STATUS FindFileSystem (IN TLS_CERT_MANAGER_CONTEXT *Context);
EFI_STATUS FindFiles (IN TLS_CERT_MANAGER_CONTEXT *Context, IN TLS_CERT_MENU_ENTRY *DirectoryEntry);
// QuestionId 0 means that no entry was selected. The page start and the callback's fallback pass
// it together with ExplorerRelist.
EFI_STATUS UpdateEmFileExplorer (IN TLS_CERT_MANAGER_CONTEXT *Context, IN EFI_QUESTION_ID QuestionId);
EFI_STATUS ReadCertificateFile (IN TLS_CERT_MANAGER_CONTEXT *Context, IN TLS_CERT_MENU_ENTRY *Entry);

// Certificate store (TlsCertStore.cpp).
EFI_STATUS GetCaCertificateVariable (OUT UINT8 **Data, OUT UINTN *Size);
EFI_STATUS EnrollX509toVariable (IN TLS_CERT_MANAGER_CONTEXT *Context,
                                 IN UINT8                    *Certificate,
                                 IN UINTN                     Size,
                                 IN CHAR16                   *VariableName,
                                 IN EFI_GUID                 *Owner);
EFI_STATUS DeleteCertificateFromCertStore (IN TLS_CERT_MANAGER_CONTEXT *Context, IN UINTN Index);
EFI_STATUS DecodeX509ToSubjectAndIssuerName (IN CRYPTO_SERVICES_PROTOCOL *Crypto,
                                             IN UINT8                    *Certificate,
                                             IN UINTN                     Size,
                                             OUT CHAR16                 **Text,
                                             OUT EFI_GUID                *Owner);
// Takes the size before the data, the reverse of EnrollX509toVariable.
EFI_STATUS ImportCertificateFile (IN TLS_CERT_MANAGER_CONTEXT *Context, IN UINTN Size, IN UINT8 *Certificate);
// QuestionId 0 opens the list, as in the file explorer; any other value is the entry the user
// selected.
EFI_STATUS UpdateEmCertFileExplorer (IN TLS_CERT_MANAGER_CONTEXT *Context, IN EFI_QUESTION_ID QuestionId);

#endif
