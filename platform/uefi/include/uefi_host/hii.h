// Harness face of the host HII layer: the HII database behind HiiLib, a form browser that parses
// a form set's IFR, and the code base's dialog protocol answering from a key script.
//
// Attach it to a platform before booting; each boot starts with an empty database, and the dialog
// protocol is installed at every DXE start.
#ifndef UEFI_HOST_HII_H
#define UEFI_HOST_HII_H

#include <Uefi/UefiInternalFormRepresentation.h>
#include <uefi_host/platform.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace uefi_host {

// One package list added through HiiAddPackages.
struct HiiPackageList {
    EFI_GUID guid{};
    EFI_HANDLE device = nullptr;
    std::vector<std::uint8_t> ifr;  // the forms package's opcodes
    std::vector<std::string> languages;
    std::map<std::string, std::map<EFI_STRING_ID, std::u16string>> strings;
};

// One row a form shows.
struct HiiRow {
    std::uint8_t opcode = 0;
    EFI_QUESTION_ID question = 0;
    EFI_STRING_ID prompt = 0;
    EFI_STRING_ID help = 0;
    std::uint8_t flags = 0;
    EFI_FORM_ID target = 0;  // goto rows
};

struct DialogRecord {
    std::uint32_t operation;
    std::u16string text;
    char16_t key;  // the key the dialog was answered with
};

class HiiHost {
  public:
    explicit HiiHost(Platform &platform);

    // --- Database.
    EFI_HII_HANDLE add(const EFI_GUID &guid, EFI_HANDLE device,
                       const std::vector<const std::uint8_t *> &arrays);
    void remove(EFI_HII_HANDLE handle);
    HiiPackageList *list(EFI_HII_HANDLE handle);
    std::vector<EFI_HII_HANDLE> handles() const;
    // The list whose forms package holds form set guid, or nullptr.
    EFI_HII_HANDLE find_formset(const EFI_GUID &guid) const;
    // Text of a string in language (empty: the platform language, then the list's first).
    std::u16string string(EFI_HII_HANDLE handle, EFI_STRING_ID id, const std::string &language = "") const;
    std::string platform_language() const;
    // Rows of a form, opcodes inside an always-true disable-if or suppress-if left out.
    std::vector<HiiRow> rows(EFI_HII_HANDLE handle, EFI_FORM_ID form) const;
    void clear() {
        lists_.clear();
        storages_.clear();
    }

    // --- Dialogs: keys answer dialogs in order; with the script empty, Enter answers.
    void script_keys(const std::u16string &keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
    const std::vector<DialogRecord> &dialogs() const { return dialogs_; }
    char16_t next_key();
    void record_dialog(DialogRecord record) { dialogs_.push_back(std::move(record)); }

    // --- Browser storages: the browser's copies of variable stores, which HiiGetBrowserData and
    // HiiSetBrowserData reach while setup runs. Each boot starts without any.
    void add_storage(const EFI_GUID &guid, const std::u16string &name, std::vector<std::uint8_t> data);
    std::vector<std::uint8_t> *storage(const EFI_GUID &guid, const std::u16string &name);
    // The browser's save: every storage that differs from its variable (a missing variable counting
    // as zeros) is written, attributes 7.
    void save_storages();

    // --- Default stores: what the code base's default-store service answers (kept across boots).
    void set_default(std::uint16_t store, const std::u16string &name, const EFI_GUID &guid,
                     std::vector<std::uint8_t> data);
    const std::vector<std::uint8_t> *default_of(std::uint16_t store, const std::u16string &name,
                                                const EFI_GUID &guid) const;

  private:
    Platform &platform_;
    std::vector<std::unique_ptr<HiiPackageList>> lists_;
    std::deque<char16_t> keys_;
    std::vector<DialogRecord> dialogs_;
    struct Storage {
        EFI_GUID guid;
        std::u16string name;
        std::vector<std::uint8_t> data;
    };
    std::vector<Storage> storages_;
    struct Default {
        std::uint16_t store;
        EFI_GUID guid;
        std::u16string name;
        std::vector<std::uint8_t> data;
    };
    std::vector<Default> defaults_;
};

// Attach once per platform.
HiiHost &AttachHii(Platform &platform);
// The platform's HII host, or nullptr when none is attached.
HiiHost *HiiOf(Platform &platform);

// The setup browser on one form set: shows a form's rows, follows gotos and calls the form set's
// driver back (EFI_BROWSER_ACTION_CHANGING) for rows with the callback flag.
class FormBrowser {
  public:
    explicit FormBrowser(HiiHost &hii) : hii_(hii) {}
    // Opens the form set on its first form; false when no list holds it.
    bool open(const EFI_GUID &formset);
    EFI_FORM_ID form() const { return form_; }
    EFI_HII_HANDLE handle() const { return handle_; }
    std::vector<HiiRow> rows() const;
    // "prompt" per row, texts in the platform language.
    std::vector<std::u16string> prompts() const;
    // Selects the row of question: the callback (when flagged), then the goto. EFI_NOT_FOUND when
    // the form shows no such row.
    EFI_STATUS select(EFI_QUESTION_ID question);

  private:
    HiiHost &hii_;
    EFI_HII_HANDLE handle_ = nullptr;
    EFI_FORM_ID form_ = 0;
};

}  // namespace uefi_host

#endif
