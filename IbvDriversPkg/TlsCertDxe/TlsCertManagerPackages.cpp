// The form set's IFR (forms package) and its strings (one string package per language).
#include "TlsCertManager.h"

#include <Library/BaseLib.h>
#include <Library/BaseMemoryLib.h>
#include <Library/MemoryAllocationLib.h>

// Provides the two package arrays that TlsCertManagerFormInit passes to HiiAddPackages: the form
// set as constant IFR bytes and the strings as a pool block built at run time. Both begin with a
// 32-bit total length that counts itself. The strings come from one table, whose rows must be
// grouped by language and ascend by id. TlsCertManagerBuildStrings walks it twice, first to size
// the packages and then to write them, using StringPackage for both passes so that the sizes
// agree.
#define U16(v) (UINT8) ((v)&0xFF), (UINT8)(((v) >> 8) & 0xFF)
// Three bytes, since a package header packs a 24-bit length and an 8-bit type into four bytes.
#define U24(v) (UINT8) ((v)&0xFF), (UINT8)(((v) >> 8) & 0xFF), (UINT8)(((v) >> 16) & 0xFF)
// TLS_CERT_MANAGER_FORMSET_GUID in memory order, so its first field 0xB0EAE4F8 appears as F8 E4 EA
// B0. Change both together, because the packages are registered under the other spelling.
#define FORMSET_GUID_BYTES \
  0xF8, 0xE4, 0xEA, 0xB0, 0x04, 0x9A, 0x6D, 0x4C, 0xA7, 0x48, 0x79, 0x3D, 0xAA, 0x0F, 0x65, 0xDF
#define TIANO_GUID_BYTES 0x35, 0x17, 0x0B, 0x0F, 0xA0, 0x87, 0x93, 0x41, 0xB2, 0x66, 0x53, 0x8C, 0x38, 0xAF, 0x48, 0xCE
// 21 bytes: a 2-byte opcode header, the 16-byte GUID, the extended opcode and a 2-byte label
// number.
#define LABEL(n)         EFI_IFR_GUID_OP, 21, TIANO_GUID_BYTES, EFI_IFR_EXTEND_OP_LABEL, U16 (n)
#define END_OP           EFI_IFR_END_OP, 2
// 15 bytes. Variable store 0 with offset 0xFFFF means the question has no storage; the callback
// flag makes the browser report the selection.
#define GOTO(q, prompt, help, form) \
  EFI_IFR_REF_OP, 15, U16 (prompt), U16 (help), U16 (q), U16 (0), U16 (0xFFFF), EFI_IFR_FLAG_CALLBACK, U16 (form)

// 0x0E: form set (23 bytes and one class GUID), default stores, forms 1, 0x100 and 0x101.
#define TLS_CERT_IFR_SIZE 197

// Opcode lengths with 0x80 added open a scope that needs its own END_OP. The sizes add up to 39
// for the form set, 12 for the default stores, 38, 50 and 56 for the three forms and 2 for the
// last end, 197 in all. The package length adds its 4-byte header (201) and the array length 4
// more (205).
CONST UINT8 TlsCertManagerVfrBin[] = {
  // Array length, then the forms package header.
  U16 (TLS_CERT_IFR_SIZE + 8),
  U16 (0),
  U24 (TLS_CERT_IFR_SIZE + 4),
  EFI_HII_PACKAGE_FORMS,
  EFI_IFR_FORM_SET_OP,
  0x80 | 39,
  FORMSET_GUID_BYTES,
  U16 (STR_TLS_CERT_MANAGER_TITLE),
  U16 (STR_TLS_CERT_MANAGER_HELP),
  1,
  FORMSET_GUID_BYTES,
  EFI_IFR_DEFAULTSTORE_OP,
  6,
  U16 (0),
  U16 (0),
  EFI_IFR_DEFAULTSTORE_OP,
  6,
  U16 (0),
  U16 (1),
  EFI_IFR_FORM_OP,
  0x80 | 6,
  U16 (TLS_CERT_FORM_MAIN),
  U16 (STR_TLS_CERT_MANAGER_TITLE),
  GOTO (TLS_CERT_QUESTION_IMPORT, STR_IMPORT_CERTIFICATE, STR_IMPORT_CERTIFICATE_HELP, TLS_CERT_FORM_IMPORT),
  GOTO (TLS_CERT_QUESTION_DELETE, STR_DELETE_CERTIFICATE, STR_DELETE_CERTIFICATE_HELP, TLS_CERT_FORM_DELETE),
  END_OP,
  EFI_IFR_FORM_OP,
  0x80 | 6,
  U16 (TLS_CERT_FORM_IMPORT),
  U16 (STR_IMPORT_CERTIFICATE),
  LABEL (TLS_CERT_LABEL_START),
  LABEL (TLS_CERT_LABEL_END),
  END_OP,
  EFI_IFR_FORM_OP,
  0x80 | 6,
  U16 (TLS_CERT_FORM_DELETE),
  U16 (STR_DELETE_CERTIFICATE),
  LABEL (TLS_CERT_LABEL_START),
  LABEL (TLS_CERT_LABEL_END),
  EFI_IFR_DISABLE_IF_OP,
  0x80 | 2,
  EFI_IFR_TRUE_OP,
  2,
  END_OP,
  END_OP,
  END_OP,
};

// Catches an opcode added or removed without adjusting the size, which would leave both length
// headers wrong.
static_assert (sizeof (TlsCertManagerVfrBin) == TLS_CERT_IFR_SIZE + 8, "IFR size matches its headers");

typedef struct {
  CONST CHAR8  *Language;
  EFI_STRING_ID Id;
  CONST CHAR16 *Text;
} TLS_CERT_STRING;

// One row per string and language, each language's rows in id order.
STATIC CONST TLS_CERT_STRING mStrings[] = {
  { "en-US", 1, u"English" },
  { "en-US", 2, u"TLS Certificate Manager" },
  { "en-US", 3, u"Maintain certificate files for TLS processing." },
  { "en-US", 4, u"Import Certificate" },
  { "en-US", 5, u"Import Certificate." },
  { "en-US", 6, u"Delete Certificate" },
  { "en-US", 7, u"Delete Certificate." },
  { "en-US", 9, u"" },
  { "en-US", 10, u"The certificate is Expired, install fail!." },
  { "en-US", 11, u"Risk Warning!!!Level of Publickey or Algorithm security is too low!." },
  { "en-US", 12, u"The certificate version is too old, install fail!." },
  { "zh-CN", 1, u"简体中文" },
  { "zh-CN", 2, u"TLS 证书管理" },
  { "zh-CN", 3, u"维护用于 TLS 处理的证书文件。" },
  { "zh-CN", 4, u"导入证书" },
  { "zh-CN", 5, u"导入证书。" },
  { "zh-CN", 6, u"删除证书" },
  { "zh-CN", 7, u"删除证书。" },
  { "zh-CN", 10, u"证书已过期，安装失败！" },
  { "zh-CN", 11, u"风险警告！！！公钥或算法的安全级别过低！" },
  { "zh-CN", 12, u"证书版本过旧，安装失败！" },
  { "ja-JP", 1, u"日本語" },
  { "ja-JP", 2, u"TLS 証明書マネージャー" },
  { "ja-JP", 3, u"TLS 処理用の証明書ファイルを管理します。" },
  { "ja-JP", 4, u"証明書のインポート" },
  { "ja-JP", 5, u"証明書をインポートします。" },
  { "ja-JP", 6, u"証明書の削除" },
  { "ja-JP", 7, u"証明書を削除します。" },
  { "ja-JP", 10, u"証明書の有効期限が切れています。インストールに失敗しました。" },
  { "ja-JP", 11, u"リスク警告!!! 公開鍵またはアルゴリズムのセキュリティレベルが低すぎます。" },
  { "ja-JP", 12, u"証明書のバージョンが古すぎます。インストールに失敗しました。" },
};

#define TLS_CERT_STRING_COUNT ARRAY_SIZE (mStrings)
// Package header up to the language: header, HdrSize, StringInfoOffset, window, name id.
#define TLS_CERT_STRING_HEADER_SIZE (4 + 4 + 4 + 32 + 2)

// Counts the terminator, because a UCS-2 string block is stored with it.
STATIC UINTN
StrBytes (CONST CHAR16 *Text)
{
  return (StrLen (Text) + 1) * sizeof (CHAR16);
}

// Copies bytewise, as the target need not be aligned: packages follow each other without padding.
STATIC VOID
Put32 (UINT8 *At, UINT32 Value)
{
  CopyMem (At, &Value, sizeof (Value));
}

// Writes (Buffer non-NULL) or sizes the package of the rows [First, Last).
STATIC UINTN
StringPackage (UINTN First, UINTN Last, UINT8 *Buffer)
{
  CONST CHAR8  *Language = mStrings[First].Language;
  UINTN         HdrSize = TLS_CERT_STRING_HEADER_SIZE + AsciiStrLen (Language) + 1;
  UINTN         Size = HdrSize;
  // Strings carry no id in the package; it follows from their position, counted from 1. Next
  // tracks the id the coming block would get, so the rows must ascend.
  EFI_STRING_ID Next = 1;
  for (UINTN I = First; I < Last; ++I) {
    if (mStrings[I].Id > Next) {
      // One opcode byte and one count byte, which limits a gap to 255 ids.
      Size += 2; // SKIP1
    }
    Size += 1 + StrBytes (mStrings[I].Text);
    Next = (EFI_STRING_ID)(mStrings[I].Id + 1);
  }
  Size += 1; // END
  if (Buffer == NULL) {
    return Size;
  }
  ZeroMem (Buffer, HdrSize);
  // Length in the low 24 bits, package type in the top 8.
  Put32 (Buffer, (UINT32)Size | ((UINT32)EFI_HII_PACKAGE_STRINGS << 24));
  Put32 (Buffer + 4, (UINT32)HdrSize);
  // The string blocks start right behind the header, so this offset equals the header size: 46 + 6
  // = 52 for "en-US" with its terminator.
  Put32 (Buffer + 8, (UINT32)HdrSize);
  // Low byte of the 16-bit name id at offset 44; the high byte is already zero. Each language
  // therefore needs its own name in row 1.
  Buffer[44] = 1; // language name: string 1
  CopyMem (Buffer + TLS_CERT_STRING_HEADER_SIZE, Language, AsciiStrLen (Language) + 1);
  UINTN At = HdrSize;
  Next = 1;
  for (UINTN I = First; I < Last; ++I) {
    if (mStrings[I].Id > Next) {
      Buffer[At++] = EFI_HII_SIBT_SKIP1;
      // From 7 to 9 Next is 8 and one id is skipped; from 7 to 10 two are.
      Buffer[At++] = (UINT8)(mStrings[I].Id - Next);
    }
    Buffer[At++] = EFI_HII_SIBT_STRING_UCS2;
    CopyMem (Buffer + At, mStrings[I].Text, StrBytes (mStrings[I].Text));
    At += StrBytes (mStrings[I].Text);
    Next = (EFI_STRING_ID)(mStrings[I].Id + 1);
  }
  Buffer[At] = EFI_HII_SIBT_END;
  return Size;
}

// End of the rows of the language that starts at First.
STATIC UINTN
LanguageEnd (UINTN First)
{
  UINTN Last = First;
  // The bound is tested first, so the last language ends at the table's end without reading beyond
  // it. Rows of one language that were split up would yield two packages.
  while (Last < TLS_CERT_STRING_COUNT && AsciiStrCmp (mStrings[Last].Language, mStrings[First].Language) == 0) {
    ++Last;
  }
  return Last;
}

// Returns one block that the caller must free: the length word, then one package per language. The
// sizing pass has to come first, since the writing pass checks no bounds.
VOID *
TlsCertManagerBuildStrings (VOID)
{
  UINTN Total = sizeof (UINT32);
  for (UINTN First = 0; First < TLS_CERT_STRING_COUNT; First = LanguageEnd (First)) {
    Total += StringPackage (First, LanguageEnd (First), NULL);
  }
  UINT8 *Array = (UINT8 *)AllocateZeroPool (Total);
  if (Array == NULL) {
    return NULL;
  }
  Put32 (Array, (UINT32)Total);
  UINTN At = sizeof (UINT32);
  for (UINTN First = 0; First < TLS_CERT_STRING_COUNT; First = LanguageEnd (First)) {
    // The writing pass returns the same size as the sizing pass, which puts each package directly
    // behind the previous one.
    At += StringPackage (First, LanguageEnd (First), Array + At);
  }
  return Array;
}
