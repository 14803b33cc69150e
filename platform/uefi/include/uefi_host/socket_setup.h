// A stand-in for the code base's socket setup driver: its configuration access ("SVOS" 24 bytes
// before the interface, every Callback recorded), the browser's copies of the socket storages and
// Setup, the setup browser data ("SeBr") and the two signal protocols the socket pages' hooks read.
//
// Installed at every DXE start (the turbo signal once SMM starts, after the DXE drivers ran). The
// browser faces change a question as the user would and save the storages.
#ifndef UEFI_HOST_SOCKET_SETUP_H
#define UEFI_HOST_SOCKET_SETUP_H

#include <Protocol/HiiConfigAccess.h>
#include <uefi_host/hii.h>

#include <memory>
#include <optional>
#include <vector>

namespace uefi_host {

struct SocketSetupOptions {
    std::optional<std::uint32_t> save_gate_word = 1;     // {EE472545-...}; nullopt: not installed
    std::optional<std::uint32_t> turbo_signal_word = 0;  // {E7A97370-...}; nullopt: not installed
    bool setup_buffer = true;                            // the browser data has a Setup buffer
};

struct SocketSetupCall {
    EFI_BROWSER_ACTION action;
    EFI_QUESTION_ID question;
    std::uint64_t value;
};

class SocketSetup {
  public:
    SocketSetup(Platform &platform, HiiHost &hii, SocketSetupOptions options);

    // The user changes a question: its byte in the browser's storage (for the questions the stand-in
    // places), then the Callback installed on the socket setup handle now, with CHANGED.
    EFI_STATUS change(EFI_QUESTION_ID question, std::uint8_t value);
    // Whether the socket pages hold question (the questions whose bytes the stand-in places).
    static bool has_question(EFI_QUESTION_ID question);
    // Any other browser action on a question.
    EFI_STATUS act(EFI_BROWSER_ACTION action, EFI_QUESTION_ID question);
    void save() { hii_.save_storages(); }

    const std::vector<SocketSetupCall> &calls() const { return calls_; }
    EFI_HANDLE handle() const { return handle_; }
    // The driver's own interface (what a hook must call on).
    EFI_HII_CONFIG_ACCESS_PROTOCOL *driver_interface() const { return driver_; }

    void on_dxe();
    void on_smm();
    void record(SocketSetupCall call) { calls_.push_back(call); }

  private:
    EFI_STATUS call(EFI_BROWSER_ACTION action, EFI_QUESTION_ID question, std::uint8_t value);

    Platform &platform_;
    HiiHost &hii_;
    SocketSetupOptions options_;
    std::vector<SocketSetupCall> calls_;
    EFI_HANDLE handle_ = nullptr;
    EFI_HII_CONFIG_ACCESS_PROTOCOL *driver_ = nullptr;
};

std::shared_ptr<SocketSetup> AttachSocketSetup(Platform &platform, HiiHost &hii,
                                               SocketSetupOptions options = {});

}  // namespace uefi_host

#endif
