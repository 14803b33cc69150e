// The host setup browser on one form set: rows of the current form, gotos and CHANGING callbacks.
#include <uefi_host/hii.h>

#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/HiiConfigAccess.h>

namespace uefi_host {

// Drives one form set the way a user would, without a screen. A successful open picks the form set
// and its first form; rows and prompts then describe the current form, and select acts on one of
// its questions. The current form lives in form_, so following a goto changes what the next rows
// call returns.
bool FormBrowser::open(const EFI_GUID &formset) {
    handle_ = hii_.find_formset(formset);
    if (handle_ == nullptr) {
        return false;
    }
    // The first form of the set.
    const auto &ifr = hii_.list(handle_)->ifr;
    for (std::size_t at = 0; at + 2 <= ifr.size();) {
        const std::size_t length = ifr[at + 1] & 0x7F;
        if (length < 2) {
            break;
        }
        if (ifr[at] == EFI_IFR_FORM_OP && length >= 4) {
            form_ = static_cast<EFI_FORM_ID>(ifr[at + 2] | (ifr[at + 3] << 8));
            return true;
        }
        at += length;
    }
    return false;
}

// The rows are parsed anew on each call, so they reflect the current form; before a form set is
// found the result is empty.
std::vector<HiiRow> FormBrowser::rows() const {
    return handle_ == nullptr ? std::vector<HiiRow>{} : hii_.rows(handle_, form_);
}

// One entry per row and in the same order, so an index here matches one in rows(), even where a
// prompt's text is empty.
std::vector<std::u16string> FormBrowser::prompts() const {
    std::vector<std::u16string> out;
    for (const auto &row : rows()) {
        out.push_back(hii_.string(handle_, row.prompt));
    }
    return out;
}

EFI_STATUS FormBrowser::select(EFI_QUESTION_ID question) {
    for (const auto &row : rows()) {
        // Subtitles cannot be selected, whatever number their question field holds.
        if (row.question != question || row.opcode == EFI_IFR_SUBTITLE_OP) {
            continue;
        }
        EFI_STATUS status = EFI_SUCCESS;
        if ((row.flags & EFI_IFR_FLAG_CALLBACK) != 0) {
            EFI_HII_CONFIG_ACCESS_PROTOCOL *access = nullptr;
            HiiPackageList *list = hii_.list(handle_);
            // The callback belongs to the driver that registered the package list, so its protocol
            // is looked up on the list's device handle.
            status = gBS->HandleProtocol(list->device, &gEfiHiiConfigAccessProtocolGuid,
                                         reinterpret_cast<VOID **>(&access));
            if (EFI_ERROR(status)) {
                return status;
            }
            EFI_IFR_TYPE_VALUE value{};
            EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
            const UINT8 type = row.opcode == EFI_IFR_REF_OP ? EFI_IFR_TYPE_REF : EFI_IFR_TYPE_ACTION;
            status = access->Callback(access, EFI_BROWSER_ACTION_CHANGING, question, type, &value, &request);
        }
        // A goto is followed only if the callback, where there is one, did not fail; an error
        // leaves the current form as it was.
        if (row.opcode == EFI_IFR_REF_OP && !EFI_ERROR(status)) {
            form_ = row.target;
        }
        return status;
    }
    return EFI_NOT_FOUND;
}

}  // namespace uefi_host
