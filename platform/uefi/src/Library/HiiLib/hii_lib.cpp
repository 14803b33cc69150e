// HiiLib over the host HII database: package lists, strings, opcode buffers and form updates.
#include <Library/HiiLib.h>
#include <Library/MemoryAllocationLib.h>
#include <uefi_host/hii.h>

#include <cstdarg>
#include <cstring>

namespace {

using uefi_host::HiiHost;
using uefi_host::Platform;

// Serves the HII library calls from the current machine's HII host, and fails them when there is
// none. Package lists, strings and browser storage live in that host, so changes made here are
// seen by its other users. Opcode buffers are separate: a caller allocates one, appends opcodes to
// it, passes it to the form update and frees it. The update finds a form in the package list's IFR
// bytes, locates the label opcodes in it and replaces what lies between them.
HiiHost *Hii() {
    Platform *platform = Platform::current_or_null();
    return platform == nullptr ? nullptr : uefi_host::HiiOf(*platform);
}

// Object behind the opaque opcode handle; created by HiiAllocateOpCodeHandle and deleted by
// HiiFreeOpCodeHandle.
struct OpCodeBuffer {
    std::vector<std::uint8_t> bytes;
};

UINT8 *Append(VOID *handle, const void *op, std::size_t size) {
    if (handle == nullptr || op == nullptr) {
        return nullptr;
    }
    auto &bytes = static_cast<OpCodeBuffer *>(handle)->bytes;
    const std::size_t at = bytes.size();
    bytes.insert(bytes.end(), static_cast<const std::uint8_t *>(op),
                 static_cast<const std::uint8_t *>(op) + size);
    // The pointer leads into the vector and holds only until the next append, which may move the
    // bytes.
    return bytes.data() + at;
}

// End of the opcode at `at` including its scope, in ifr.
std::size_t ScopeEnd(const std::vector<std::uint8_t> &ifr, std::size_t at) {
    // An IFR opcode has its length in the low 7 bits of its second byte and the scope flag in the
    // top bit. A scoped form raises depth to 1, a scoped question inside it to 2, and their two
    // END opcodes bring it back to 0, where the position just after the form's END is returned. An
    // opcode without a scope ends after itself.
    int depth = 0;
    while (at + 2 <= ifr.size()) {
        const std::size_t length = ifr[at + 1] & 0x7F;
        // The header alone takes two bytes. A shorter length is malformed, and a length of 0 would
        // keep the loop in place for ever.
        if (length < 2) {
            return ifr.size();
        }
        if (ifr[at] == EFI_IFR_END_OP) {
            --depth;
        } else if ((ifr[at + 1] & 0x80) != 0) {
            ++depth;
        }
        at += length;
        if (depth <= 0) {
            return at;
        }
    }
    return ifr.size();
}

// Position of the opcode whose bytes equal op within [from, to), or to.
std::size_t FindOpCode(const std::vector<std::uint8_t> &ifr, std::size_t from, std::size_t to,
                       const std::vector<std::uint8_t> &op) {
    for (std::size_t at = from; at + 2 <= to;) {
        const std::size_t length = ifr[at + 1] & 0x7F;
        if (length < 2) {
            break;
        }
        // The whole opcode must match, header and scope flag included, so labels that differ only
        // in their number are told apart.
        if (length == op.size() && std::memcmp(&ifr[at], op.data(), length) == 0) {
            return at;
        }
        at += length;
    }
    return to;
}

}  // namespace

EFI_HII_HANDLE EFIAPI HiiAddPackages(IN CONST EFI_GUID *PackageListGuid, IN EFI_HANDLE DeviceHandle, ...) {
    HiiHost *hii = Hii();
    if (hii == nullptr || PackageListGuid == nullptr) {
        return nullptr;
    }
    std::vector<const std::uint8_t *> arrays;
    va_list args;
    va_start(args, DeviceHandle);
    // The variable arguments must end with a null pointer; nothing else tells where the list
    // stops.
    for (const VOID *array = va_arg(args, const VOID *); array != nullptr;
         array = va_arg(args, const VOID *)) {
        arrays.push_back(static_cast<const std::uint8_t *>(array));
    }
    va_end(args);
    return hii->add(*PackageListGuid, DeviceHandle, arrays);
}

VOID EFIAPI HiiRemovePackages(IN EFI_HII_HANDLE HiiHandle) {
    if (HiiHost *hii = Hii()) {
        hii->remove(HiiHandle);
    }
}

EFI_STRING_ID EFIAPI HiiSetString(IN EFI_HII_HANDLE HiiHandle, IN EFI_STRING_ID StringId,
                                  IN CONST EFI_STRING String, IN CONST CHAR8 *SupportedLanguages) {
    HiiHost *hii = Hii();
    uefi_host::HiiPackageList *list = hii == nullptr ? nullptr : hii->list(HiiHandle);
    if (list == nullptr || String == nullptr) {
        return 0;
    }
    EFI_STRING_ID id = StringId;
    // Id 0 asks for a new string. The new id is one above the highest used in any language, so it
    // is free in all of them: with highest ids 5 and 7 it goes to 6 and then 8. An empty list
    // starts at 1, since 0 means no string.
    if (id == 0) {
        for (const auto &[lang, table] : list->strings) {
            if (!table.empty() && table.rbegin()->first >= id) {
                id = static_cast<EFI_STRING_ID>(table.rbegin()->first + 1);
            }
        }
        if (id == 0) {
            id = 1;
        }
    }
    std::u16string text;
    for (const CHAR16 *p = String; *p != 0; ++p) {
        text.push_back(*p);
    }
    std::vector<std::string> languages = list->languages;
    // A given language list replaces the package list's own languages for this call.
    if (SupportedLanguages != nullptr) {
        languages.clear();
        std::string all(SupportedLanguages);
        // Splits at semicolons and skips empty pieces. For "en-US;fr-FR" the first piece ends at
        // 5, the second runs from 6 to 11, and start becomes 12, past the size, which ends the
        // loop.
        for (std::size_t start = 0; start <= all.size();) {
            std::size_t end = all.find(';', start);
            if (end == std::string::npos) {
                end = all.size();
            }
            if (end > start) {
                languages.push_back(all.substr(start, end - start));
            }
            start = end + 1;
        }
    }
    for (const auto &lang : languages) {
        // Adds the language or the id where it is new, and overwrites the text where it exists.
        list->strings[lang][id] = text;
    }
    return id;
}

EFI_STRING EFIAPI HiiGetString(IN EFI_HII_HANDLE HiiHandle, IN EFI_STRING_ID StringId,
                               IN CONST CHAR8 *Language) {
    HiiHost *hii = Hii();
    if (hii == nullptr || hii->list(HiiHandle) == nullptr || StringId == 0) {
        return nullptr;
    }
    std::u16string text = hii->string(HiiHandle, StringId, Language == nullptr ? "" : Language);
    if (text.empty() &&
        hii->string(HiiHandle, StringId,
                    hii->list(HiiHandle)->languages.empty() ? "" : hii->list(HiiHandle)->languages.front())
            .empty()) {
        return nullptr;
    }
    // The copy comes from the pool and belongs to the caller; the extra unit is for the
    // terminator. A failed allocation returns null.
    auto *out = static_cast<CHAR16 *>(AllocatePool((text.size() + 1) * sizeof(CHAR16)));
    if (out != nullptr) {
        std::memcpy(out, text.data(), text.size() * sizeof(CHAR16));
        out[text.size()] = 0;
    }
    return out;
}

namespace {

// Returns the host's own bytes for the variable, not a copy, so HiiSetBrowserData changes them in
// place.
std::vector<std::uint8_t> *BrowserStorage(const EFI_GUID *guid, const CHAR16 *name) {
    HiiHost *hii = Hii();
    if (hii == nullptr || guid == nullptr || name == nullptr) {
        return nullptr;
    }
    std::u16string text;
    for (const CHAR16 *p = name; *p != 0; ++p) {
        text.push_back(*p);
    }
    return hii->storage(*guid, text);
}

}  // namespace

BOOLEAN EFIAPI HiiGetBrowserData(IN CONST EFI_GUID *VariableGuid, IN CONST CHAR16 *VariableName,
                                 IN UINTN BufferSize, OUT UINT8 *Buffer) {
    std::vector<std::uint8_t> *data = BrowserStorage(VariableGuid, VariableName);
    // A request larger than the storage is refused before anything is copied; a smaller one gets
    // the leading bytes.
    if (data == nullptr || Buffer == nullptr || BufferSize > data->size()) {
        return FALSE;
    }
    std::memcpy(Buffer, data->data(), BufferSize);
    return TRUE;
}

BOOLEAN EFIAPI HiiSetBrowserData(IN CONST EFI_GUID *VariableGuid, IN CONST CHAR16 *VariableName,
                                 IN UINTN BufferSize, IN CONST UINT8 *Buffer, IN CONST CHAR16 *) {
    std::vector<std::uint8_t> *data = BrowserStorage(VariableGuid, VariableName);
    if (data == nullptr || Buffer == nullptr || BufferSize > data->size()) {
        return FALSE;
    }
    // The storage keeps its size, and bytes beyond BufferSize keep their values.
    std::memcpy(data->data(), Buffer, BufferSize);
    return TRUE;
}

VOID *EFIAPI HiiAllocateOpCodeHandle(VOID) {
    return new OpCodeBuffer;
}

VOID EFIAPI HiiFreeOpCodeHandle(IN VOID *OpCodeHandle) {
    delete static_cast<OpCodeBuffer *>(OpCodeHandle);
}

UINT8 *EFIAPI HiiCreateGuidOpCode(IN VOID *OpCodeHandle, IN CONST EFI_GUID *Guid, IN CONST VOID *GuidOpCode,
                                  IN UINTN OpCodeSize) {
    // The length field has 7 bits; a size above 0x7F would spill into the scope flag.
    if (Guid == nullptr || OpCodeSize < sizeof(EFI_IFR_GUID) || OpCodeSize > 0x7F) {
        return nullptr;
    }
    std::vector<std::uint8_t> op(OpCodeSize, 0);
    if (GuidOpCode != nullptr) {
        std::memcpy(op.data(), GuidOpCode, OpCodeSize);
    }
    // Header and GUID are written after the caller's bytes are copied, so they hold whatever the
    // template contained. Without a template the rest stays zero.
    op[0] = EFI_IFR_GUID_OP;
    op[1] = static_cast<std::uint8_t>(OpCodeSize);
    std::memcpy(&op[2], Guid, sizeof(EFI_GUID));
    return Append(OpCodeHandle, op.data(), op.size());
}

UINT8 *EFIAPI HiiCreateActionOpCode(IN VOID *OpCodeHandle, IN EFI_QUESTION_ID QuestionId,
                                    IN EFI_STRING_ID Prompt, IN EFI_STRING_ID Help, IN UINT8 QuestionFlags,
                                    IN EFI_STRING_ID QuestionConfig) {
    EFI_IFR_ACTION op{};
    op.Header.OpCode = EFI_IFR_ACTION_OP;
    op.Header.Length = sizeof(op);
    // The action opens no scope, so it needs no END opcode after it.
    op.Header.Scope = 0;
    op.Question.Header.Prompt = Prompt;
    op.Question.Header.Help = Help;
    op.Question.QuestionId = QuestionId;
    op.Question.Flags = QuestionFlags;
    op.QuestionConfig = QuestionConfig;
    return Append(OpCodeHandle, &op, sizeof(op));
}

UINT8 *EFIAPI HiiCreateEndOpCode(IN VOID *OpCodeHandle) {
    EFI_IFR_END op{};
    op.Header.OpCode = EFI_IFR_END_OP;
    op.Header.Length = sizeof(op);
    return Append(OpCodeHandle, &op, sizeof(op));
}

EFI_STATUS EFIAPI HiiUpdateForm(IN EFI_HII_HANDLE HiiHandle, IN EFI_GUID *FormSetGuid, IN EFI_FORM_ID FormId,
                                IN VOID *StartOpCodeHandle, IN VOID *EndOpCodeHandle) {
    HiiHost *hii = Hii();
    uefi_host::HiiPackageList *list = hii == nullptr ? nullptr : hii->list(HiiHandle);
    if (list == nullptr || StartOpCodeHandle == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // The form set must belong to this very package list. A null GUID skips the check.
    if (FormSetGuid != nullptr && hii->find_formset(*FormSetGuid) != HiiHandle) {
        return EFI_NOT_FOUND;
    }
    const auto &start = static_cast<OpCodeBuffer *>(StartOpCodeHandle)->bytes;
    if (start.size() < 2 || (start[1] & 0x7F) < 2 || (start[1] & 0x7F) > start.size()) {
        return EFI_INVALID_PARAMETER;
    }
    // The first opcode in the start buffer is the label to look for; those after it are the new
    // content.
    const std::vector<std::uint8_t> start_label(start.begin(), start.begin() + (start[1] & 0x7F));
    std::vector<std::uint8_t> end_label;
    if (EndOpCodeHandle != nullptr) {
        const auto &end = static_cast<OpCodeBuffer *>(EndOpCodeHandle)->bytes;
        // An end buffer without a complete first opcode counts as no end label.
        if (end.size() >= 2 && (end[1] & 0x7F) >= 2 && (end[1] & 0x7F) <= end.size()) {
            end_label.assign(end.begin(), end.begin() + (end[1] & 0x7F));
        }
    }
    auto &ifr = list->ifr;
    for (std::size_t at = 0; at + 2 <= ifr.size();) {
        const std::size_t length = ifr[at + 1] & 0x7F;
        if (length < 2) {
            break;
        }
        // The form id follows the header, low byte first: bytes 0x34 0x12 are form 0x1234.
        if (ifr[at] == EFI_IFR_FORM_OP && length >= 4 && (ifr[at + 2] | (ifr[at + 3] << 8)) == FormId) {
            const std::size_t form_end = ScopeEnd(ifr, at);
            // The search stops at the form's end, so the same label in another form is not
            // matched.
            const std::size_t label = FindOpCode(ifr, at + length, form_end, start_label);
            if (label == form_end) {
                return EFI_NOT_FOUND;
            }
            const std::size_t from = label + start_label.size();
            // Without the end label everything up to the form's end is replaced.
            std::size_t to = end_label.empty() ? form_end - 2 : FindOpCode(ifr, from, form_end, end_label);
            // An end label that is not found is treated like a missing one. Stepping back two
            // bytes keeps the END opcode that closes the form.
            if (to == form_end) {
                to = form_end - 2;
            }
            // Both labels stay, so the same update can be repeated. With from = 120 and to = 150,
            // 30 bytes go and the new opcodes are put in at 120; a start buffer holding only its
            // label just empties the region.
            ifr.erase(ifr.begin() + static_cast<std::ptrdiff_t>(from),
                      ifr.begin() + static_cast<std::ptrdiff_t>(to));
            ifr.insert(ifr.begin() + static_cast<std::ptrdiff_t>(from),
                       start.begin() + static_cast<std::ptrdiff_t>(start_label.size()), start.end());
            return EFI_SUCCESS;
        }
        at += length;
    }
    return EFI_NOT_FOUND;
}
