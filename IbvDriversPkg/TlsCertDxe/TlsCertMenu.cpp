// Menu entries of the pages, their HII strings, the page update and the dialogs.
#include "TlsCertManager.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>

// Keeps the singly linked entry lists behind the certificate manager's pages and shows them
// through HII. An entry is created zeroed together with its context, gets its texts from the
// caller and is then appended, which fixes its index. CreateMenuStringToken must run before
// UpdateEnrollMenuPage, because the page is built from the string tokens. The index added to a
// question base becomes the question ID, so a later callback can lead back to the entry through
// MenuEntryAt.
TLS_CERT_MENU_ENTRY *
CreateMenuEntry (IN UINTN ContextSize)
{
  TLS_CERT_MENU_ENTRY *Entry = (TLS_CERT_MENU_ENTRY *)AllocateZeroPool (sizeof (TLS_CERT_MENU_ENTRY));
  if (Entry == NULL) {
    return NULL;
  }
  Entry->Signature = TLS_CERT_MENU_ENTRY_SIGNATURE;
  Entry->VariableContext = AllocateZeroPool (ContextSize);
  // Other code uses VariableContext without a NULL check, so an entry without its context is never
  // handed out.
  if (Entry->VariableContext == NULL) {
    FreePool (Entry);
    return NULL;
  }
  return Entry;
}

VOID
AppendMenuEntry (IN OUT TLS_CERT_MENU *Menu, IN TLS_CERT_MENU_ENTRY *Entry)
{
  // Count before the increment is the position: the first entry gets 0, the third gets 2. FreeMenu
  // resets Count, so a rebuilt list starts at 0 again.
  Entry->Index = Menu->Count;
  Entry->Next = NULL;
  if (Menu->Tail == NULL) {
    Menu->Head = Entry;
  } else {
    Menu->Tail->Next = Entry;
  }
  Menu->Tail = Entry;
  ++Menu->Count;
}

VOID
FreeMenuEntry (IN TLS_CERT_MENU_ENTRY *Entry, IN BOOLEAN IsFileEntry)
{
  // IsFileEntry must match the type of the context, since it decides whether the context's own two
  // buffers are freed before the context itself.
  if (IsFileEntry) {
    TLS_CERT_FILE_CONTEXT *File = (TLS_CERT_FILE_CONTEXT *)Entry->VariableContext;
    if (File->FileName != NULL) {
      FreePool (File->FileName);
    }
    if (File->DevicePath != NULL) {
      FreePool (File->DevicePath);
    }
  }
  FreePool (Entry->VariableContext);
  if (Entry->DisplayString != NULL) {
    FreePool (Entry->DisplayString);
  }
  if (Entry->HelpString != NULL) {
    FreePool (Entry->HelpString);
  }
  FreePool (Entry);
}

VOID
FreeMenu (IN OUT TLS_CERT_MENU *Menu, IN BOOLEAN IsFileMenu)
{
  TLS_CERT_MENU_ENTRY *Entry = Menu->Head;
  while (Entry != NULL) {
    // Next is read first because Entry is gone after FreeMenuEntry.
    TLS_CERT_MENU_ENTRY *Next = Entry->Next;
    FreeMenuEntry (Entry, IsFileMenu);
    Entry = Next;
  }
  Menu->Head = NULL;
  Menu->Tail = NULL;
  Menu->Count = 0;
}

TLS_CERT_MENU_ENTRY *
MenuEntryAt (IN TLS_CERT_MENU *Menu, IN UINTN Index)
{
  TLS_CERT_MENU_ENTRY *Entry = Menu->Head;
  while (Entry != NULL && Entry->Index != Index) {
    Entry = Entry->Next;
  }
  return Entry;
}

VOID
CreateMenuStringToken (IN TLS_CERT_MANAGER_CONTEXT *Context, IN TLS_CERT_MENU *Menu)
{
  for (TLS_CERT_MENU_ENTRY *Entry = Menu->Head; Entry != NULL; Entry = Entry->Next) {
    // A zero token makes HiiSetString create a new string, while a nonzero one replaces that
    // string's text; fresh entries are zeroed and so start with creation.
    Entry->DisplayStringToken =
      HiiSetString (Context->HiiHandle, Entry->DisplayStringToken, Entry->DisplayString, NULL);
    if (Entry->HelpString == NULL) {
      Entry->HelpStringToken = Entry->DisplayStringToken;
    } else {
      Entry->HelpStringToken = HiiSetString (Context->HiiHandle, Entry->HelpStringToken, Entry->HelpString, NULL);
    }
  }
}

EFI_STATUS
UpdateEnrollMenuPage (IN TLS_CERT_MANAGER_CONTEXT *Context, IN TLS_CERT_MENU *Menu)
{
  VOID      *StartHandle = HiiAllocateOpCodeHandle ();
  VOID      *EndHandle = HiiAllocateOpCodeHandle ();
  EFI_STATUS Status = EFI_OUT_OF_RESOURCES;
  if (StartHandle != NULL && EndHandle != NULL) {
    EFI_IFR_GUID_LABEL Label;
    ZeroMem (&Label, sizeof (Label));
    Label.ExtendOpCode = EFI_IFR_EXTEND_OP_LABEL;
    Label.Number = TLS_CERT_LABEL_START;
    EFI_GUID Tiano = EFI_IFR_TIANO_GUID;
    HiiCreateGuidOpCode (StartHandle, &Tiano, &Label, sizeof (Label));
    Label.Number = TLS_CERT_LABEL_END;
    HiiCreateGuidOpCode (EndHandle, &Tiano, &Label, sizeof (Label));
    BOOLEAN Certificates = Context->ListKind == ListKindCertificates;
    for (TLS_CERT_MENU_ENTRY *Entry = Menu->Head; Entry != NULL; Entry = Entry->Next) {
      HiiCreateActionOpCode (
        StartHandle,
        (EFI_QUESTION_ID)((Certificates ? TLS_CERT_QUESTION_CERT_BASE : TLS_CERT_QUESTION_FILE_BASE) + Entry->Index),
        Entry->DisplayStringToken, Certificates ? Entry->HelpStringToken : STR_EMPTY, EFI_IFR_FLAG_CALLBACK, 0);
    }
    // HiiUpdateForm replaces what lies between the two labels in the form, so an empty menu clears
    // the old entries.
    Status = HiiUpdateForm (Context->HiiHandle, &Context->FormSetGuid,
                            Certificates ? TLS_CERT_FORM_DELETE : TLS_CERT_FORM_IMPORT, StartHandle, EndHandle);
  }
  if (StartHandle != NULL) {
    HiiFreeOpCodeHandle (StartHandle);
  }
  if (EndHandle != NULL) {
    HiiFreeOpCodeHandle (EndHandle);
  }
  return Status;
}

// Only Enter counts as yes. A missing dialog protocol or a failed dialog gives FALSE, so a
// question that could not be shown is not taken as agreed.
BOOLEAN
TlsCertConfirm (IN TLS_CERT_MANAGER_CONTEXT *Context, IN UINT32 Operation, IN CHAR16 *Text)
{
  EFI_INPUT_KEY Key;
  ZeroMem (&Key, sizeof (Key));
  if (Context->Dialog == NULL || EFI_ERROR (Context->Dialog->ConfirmDialog (Operation, FALSE, 0, NULL, &Key, Text))) {
    return FALSE;
  }
  return Key.UnicodeChar == CHAR_CARRIAGE_RETURN ? TRUE : FALSE;
}

VOID
TlsCertShowString (IN TLS_CERT_MANAGER_CONTEXT *Context, IN EFI_STRING_ID Id)
{
  EFI_STRING Text = HiiGetString (Context->HiiHandle, Id, NULL);
  if (Text != NULL) {
    TlsCertConfirm (Context, DlgOk, Text);
    FreePool (Text);
  }
}
