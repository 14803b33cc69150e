// HII packages and the IFR opcodes the host's forms use (UEFI standard, sections 33.3.1 and 33.3.8).
#ifndef UEFI_HOST_UEFI_INTERNAL_FORM_REPRESENTATION_H
#define UEFI_HOST_UEFI_INTERNAL_FORM_REPRESENTATION_H

#include <Uefi/UefiBaseType.h>

// Lays out the bytes of HII package lists, string packages and IFR forms. A package list header is
// followed by packages, each with its own length and type; a forms package holds a stream of
// opcodes, each starting with a common two-byte header. Code walks both by adding the stored
// lengths, so the structures are packed and their sizes are fixed.
typedef VOID *EFI_HII_HANDLE;
typedef UINT16 EFI_STRING_ID;
typedef UINT16 EFI_FORM_ID;
typedef UINT16 EFI_QUESTION_ID;
typedef UINT16 EFI_VARSTORE_ID;
typedef UINT16 EFI_DEFAULT_ID;
typedef CHAR16 *EFI_STRING;

#pragma pack(push, 1)

// Both fields share one 32-bit word, and Length counts this header too: a 16-byte string package
// reads as 0x04000010.
typedef struct {
    UINT32 Length : 24;
    UINT32 Type : 8;
} EFI_HII_PACKAGE_HEADER;

typedef struct {
    EFI_GUID PackageListGuid;
    UINT32 PackageLength;
} EFI_HII_PACKAGE_LIST_HEADER;

#define EFI_HII_PACKAGE_FORMS 0x02
#define EFI_HII_PACKAGE_STRINGS 0x04
#define EFI_HII_PACKAGE_DEVICE_PATH 0x08
#define EFI_HII_PACKAGE_END 0xDF

// String package: header, then string blocks.
typedef struct {
    EFI_HII_PACKAGE_HEADER Header;
    UINT32 HdrSize;
    UINT32 StringInfoOffset;
    CHAR16 LanguageWindow[16];
    EFI_STRING_ID LanguageName;
    // First byte of a null-terminated language tag of varying length, so the string blocks start
    // at StringInfoOffset, not at sizeof this structure.
    CHAR8 Language[1];
} EFI_HII_STRING_PACKAGE_HDR;

#define EFI_HII_SIBT_END 0x00
#define EFI_HII_SIBT_STRING_UCS2 0x14
#define EFI_HII_SIBT_SKIP1 0x21

// Length includes these two bytes and cannot exceed 127. Scope set to 1 opens a nesting level that
// a later EFI_IFR_END_OP closes; a 23-byte form set with Scope set has 0x97 as its second byte.
typedef struct {
    UINT8 OpCode;
    UINT8 Length : 7;
    UINT8 Scope : 1;
} EFI_IFR_OP_HEADER;

typedef struct {
    EFI_STRING_ID Prompt;
    EFI_STRING_ID Help;
} EFI_IFR_STATEMENT_HEADER;

typedef struct {
    EFI_IFR_STATEMENT_HEADER Header;
    EFI_QUESTION_ID QuestionId;
    EFI_VARSTORE_ID VarStoreId;
    UINT16 VarStoreInfo;
    UINT8 Flags;
} EFI_IFR_QUESTION_HEADER;

#define EFI_IFR_FORM_OP 0x01
#define EFI_IFR_SUBTITLE_OP 0x02
#define EFI_IFR_ONE_OF_OP 0x05
#define EFI_IFR_CHECKBOX_OP 0x06
#define EFI_IFR_NUMERIC_OP 0x07
#define EFI_IFR_ONE_OF_OPTION_OP 0x09
#define EFI_IFR_SUPPRESS_IF_OP 0x0A
#define EFI_IFR_ACTION_OP 0x0C
#define EFI_IFR_FORM_SET_OP 0x0E
#define EFI_IFR_REF_OP 0x0F
#define EFI_IFR_DISABLE_IF_OP 0x1E
#define EFI_IFR_TRUE_OP 0x46
#define EFI_IFR_END_OP 0x29
#define EFI_IFR_VARSTORE_OP 0x24
#define EFI_IFR_DEFAULTSTORE_OP 0x5C
#define EFI_IFR_GUID_OP 0x5F

#define EFI_IFR_FLAG_CALLBACK 0x04

typedef struct {
    EFI_IFR_OP_HEADER Header;
    EFI_GUID Guid;
    EFI_STRING_ID FormSetTitle;
    EFI_STRING_ID Help;
    UINT8 Flags;  // low two bits: the number of class GUIDs that follow
} EFI_IFR_FORM_SET;

typedef struct {
    EFI_IFR_OP_HEADER Header;
    EFI_FORM_ID FormId;
    EFI_STRING_ID FormTitle;
} EFI_IFR_FORM;

typedef struct {
    EFI_IFR_OP_HEADER Header;
    EFI_IFR_QUESTION_HEADER Question;
    EFI_FORM_ID FormId;
} EFI_IFR_REF;

typedef struct {
    EFI_IFR_OP_HEADER Header;
    EFI_IFR_QUESTION_HEADER Question;
    EFI_STRING_ID QuestionConfig;
} EFI_IFR_ACTION;

// Same opcode as EFI_IFR_ACTION without the configuration string; a reader tells them apart by
// Header.Length, 13 against 15.
typedef struct {
    EFI_IFR_OP_HEADER Header;
    EFI_IFR_QUESTION_HEADER Question;
} EFI_IFR_ACTION_1;

typedef struct {
    EFI_IFR_OP_HEADER Header;
    EFI_STRING_ID DefaultName;
    UINT16 DefaultId;
} EFI_IFR_DEFAULTSTORE;

typedef struct {
    EFI_IFR_OP_HEADER Header;
    EFI_GUID Guid;
} EFI_IFR_GUID;

typedef struct {
    EFI_IFR_OP_HEADER Header;
} EFI_IFR_END, EFI_IFR_TRUE, EFI_IFR_DISABLE_IF;

// The label of the forms' update points (EDK II extension GUID opcode).
#define EFI_IFR_TIANO_GUID                                 \
    {                                                      \
        0x0F0B1735, 0x87A0, 0x4193, {                      \
            0xB2, 0x66, 0x53, 0x8C, 0x38, 0xAF, 0x48, 0xCE \
        }                                                  \
    }
#define EFI_IFR_EXTEND_OP_LABEL 0x00

// Number lands at the odd offset 19 (2 + 16 + 1), which holds because of the packing.
typedef struct {
    EFI_IFR_OP_HEADER Header;
    EFI_GUID Guid;
    UINT8 ExtendOpCode;
    UINT16 Number;
} EFI_IFR_GUID_LABEL;

#pragma pack(pop)

// These sizes go into Header.Length and step a parser to the next opcode, so padding would derail
// it. For the form set: 2 + 16 + 2 + 2 + 1 = 23.
static_assert(sizeof(EFI_IFR_FORM_SET) == 23, "EFI_IFR_FORM_SET is 23 bytes");
static_assert(sizeof(EFI_IFR_REF) == 15, "EFI_IFR_REF is 15 bytes");
static_assert(sizeof(EFI_IFR_ACTION_1) == 13, "EFI_IFR_ACTION_1 is 13 bytes");
static_assert(sizeof(EFI_IFR_GUID_LABEL) == 21, "EFI_IFR_GUID_LABEL is 21 bytes");
static_assert(sizeof(EFI_IFR_DEFAULTSTORE) == 6, "EFI_IFR_DEFAULTSTORE is 6 bytes");

// The union does not record which member is valid; an EFI_IFR_TYPE_ value kept beside it has to
// say so.
typedef union {
    UINT8 u8;
    UINT16 u16;
    UINT32 u32;
    UINT64 u64;
    BOOLEAN b;
    EFI_STRING_ID string;
} EFI_IFR_TYPE_VALUE;

#define EFI_IFR_TYPE_NUM_SIZE_8 0x00
#define EFI_IFR_TYPE_ACTION 0x0C
#define EFI_IFR_TYPE_REF 0x0E
#define EFI_IFR_TYPE_UNDEFINED 0x09

#endif
