// The socket setup driver stand-in.
#include <uefi_host/socket_setup.h>

#include <Library/MemoryAllocationLib.h>
#include <Library/SetupLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/H2OSetupBrowserData.h>

#include <algorithm>

namespace uefi_host {
namespace {

// The driver's private block: its signature lies 24 bytes before the configuration access.
struct SocketSetupPrivate {
    // The signature comes first in the block, so code that holds only the ConfigAccess pointer
    // finds it by stepping back 24 bytes.
    UINT64 Signature;
    UINT64 Reserved[2];
    // The address of this member, not of the block, is what gets installed as the protocol
    // interface.
    EFI_HII_CONFIG_ACCESS_PROTOCOL ConfigAccess;
};
// Signature takes 8 bytes and Reserved 16, which makes the 24. A field added or resized ahead of
// ConfigAccess stops the build here.
static_assert(offsetof(SocketSetupPrivate, ConfigAccess) == 24);

// The low byte is 0x53, so on a little-endian machine the bytes lie in memory as S, V, O, S,
// followed by four zeros.
constexpr UINT64 kSvosSignature = 0x534F5653;  // "SVOS"

// The PM bytes of the questions the stand-in places.
struct QuestionByte {
    EFI_QUESTION_ID question;
    std::size_t offset;
};
// Maps a question to its byte in SocketPowerManagementConfig: question 0x7010 edits byte 462. The
// storage must be longer than the offset, so 0x7000 needs at least 471 bytes.
constexpr QuestionByte kPmQuestions[] = {{0x7010, 462}, {0x700D, 464}, {0x7017, 467}, {0x7000, 470}};

// The callback is a plain function that receives no SocketSetup, so it finds its recorder here.
// The latest on_dxe call decides which instance that is.
SocketSetup *gCurrent = nullptr;

EFI_STATUS EFIAPI StandInExtract(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *, IN CONST EFI_STRING,
                                 OUT EFI_STRING *, OUT EFI_STRING *) {
    return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI StandInRoute(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *, IN CONST EFI_STRING,
                               OUT EFI_STRING *) {
    return EFI_NOT_FOUND;
}

// Accepts each action and keeps a record of it for the current SocketSetup. A null Value is
// recorded as 0.
EFI_STATUS EFIAPI StandInCallback(IN CONST EFI_HII_CONFIG_ACCESS_PROTOCOL *, IN EFI_BROWSER_ACTION Action,
                                  IN EFI_QUESTION_ID QuestionId, IN UINT8, IN OUT EFI_IFR_TYPE_VALUE *Value,
                                  OUT EFI_BROWSER_ACTION_REQUEST *) {
    if (gCurrent != nullptr) {
        gCurrent->record({Action, QuestionId, Value == nullptr ? 0 : Value->u64});
    }
    return EFI_SUCCESS;
}

}  // namespace

SocketSetup::SocketSetup(Platform &platform, HiiHost &hii, SocketSetupOptions options)
    : platform_(platform), hii_(hii), options_(options) {}

// Storages are added first because the browser data set up further down may point into the Setup
// storage.
void SocketSetup::on_dxe() {
    gCurrent = this;
    // The browser's copies start from the variables (zeros where a variable is missing or short).
    for (UINTN i = 0; i < gSetupStorageCount; ++i) {
        const SETUP_STORAGE_LAYOUT &s = gSetupStorageLayout[i];
        std::vector<std::uint8_t> data(s.Size, 0);
        bool stored = false;
        // A longer variable is cut to the storage's size and a shorter one leaves the tail zero:
        // 100 stored bytes in a storage of 120 leave the last 20 at zero.
        for (const auto &v : platform_.variables().records()) {
            if (guid_equal(v.guid, *s.Guid) && v.name == reinterpret_cast<const char16_t *>(s.Name)) {
                stored = true;
                std::copy_n(v.data.begin(), std::min(v.data.size(), data.size()), data.begin());
            }
        }
        // The driver creates its page storages at the first boot, with its defaults (zeros here);
        // the IIO storage and Setup belong to other drivers.
        const bool own = s.Guid != &gEfiSocketIioVariableGuid && s.Guid != &gEfiSetupVariableGuid;
        // A variable that exists is left as it is, whatever its size. Ownership was decided by the
        // address of the GUID object, so the layout must point at those very objects.
        if (!stored && own) {
            platform_.variables().put(reinterpret_cast<const char16_t *>(s.Name), *s.Guid, 7, data);
        }
        // The move gives the buffer away, so it has to come after the put that still reads data.
        hii_.add_storage(*s.Guid, reinterpret_cast<const char16_t *>(s.Name), std::move(data));
    }
    auto *priv = static_cast<SocketSetupPrivate *>(AllocateZeroPool(sizeof(SocketSetupPrivate)));
    priv->Signature = kSvosSignature;
    priv->ConfigAccess = {StandInExtract, StandInRoute, StandInCallback};
    driver_ = &priv->ConfigAccess;
    // A null handle asks for a new one. The member keeps it because call() looks the protocol up
    // on it later.
    handle_ = nullptr;
    platform_.dxe().install_protocol(&handle_, gEfiHiiConfigAccessProtocolGuid, driver_);

    auto *browser = static_cast<H2O_SETUP_BROWSER_DATA *>(AllocateZeroPool(sizeof(H2O_SETUP_BROWSER_DATA)));
    browser->Signature = H2O_SETUP_BROWSER_DATA_SIGNATURE;
    std::vector<std::uint8_t> *setup = hii_.storage(gEfiSetupVariableGuid, u"Setup");
    if (options_.setup_buffer && setup != nullptr) {
        // The browser data shares the storage's own bytes instead of copying them, so the pointer
        // holds only while that vector is not reallocated. Without the option or the storage, the
        // zeroed pool leaves a null buffer of size 0.
        browser->SCBuffer = setup->data();
        browser->SCBufferSize = setup->size();
    }
    EFI_HANDLE browser_handle = nullptr;
    platform_.dxe().install_protocol(&browser_handle, gH2OSetupBrowserDataProtocolGuid, browser);
    // Without a word the protocol is not installed at all, which a driver can tell from a gate
    // whose word is 0.
    if (options_.save_gate_word) {
        auto *gate = static_cast<SETUP_SIGNAL_PROTOCOL *>(AllocateZeroPool(sizeof(SETUP_SIGNAL_PROTOCOL)));
        gate->Word = *options_.save_gate_word;
        EFI_HANDLE gate_handle = nullptr;
        platform_.dxe().install_protocol(&gate_handle, gSetupSaveGateProtocolGuid, gate);
    }
}

void SocketSetup::on_smm() {
    if (!options_.turbo_signal_word) {
        return;
    }
    // Installed through the boot services, so the notifications of DXE drivers run.
    auto *signal = static_cast<SETUP_SIGNAL_PROTOCOL *>(AllocateZeroPool(sizeof(SETUP_SIGNAL_PROTOCOL)));
    signal->Word = *options_.turbo_signal_word;
    EFI_HANDLE handle = nullptr;
    gBS->InstallProtocolInterface(&handle, &gTurboCapSignalProtocolGuid, EFI_NATIVE_INTERFACE, signal);
}

// Goes through the handle database as a browser would, so a failed lookup comes back as the status
// and nothing is recorded.
EFI_STATUS SocketSetup::call(EFI_BROWSER_ACTION action, EFI_QUESTION_ID question, std::uint8_t value) {
    EFI_HII_CONFIG_ACCESS_PROTOCOL *access = nullptr;
    EFI_STATUS status =
        gBS->HandleProtocol(handle_, &gEfiHiiConfigAccessProtocolGuid, reinterpret_cast<VOID **>(&access));
    if (EFI_ERROR(status)) {
        return status;
    }
    EFI_IFR_TYPE_VALUE v{};
    v.u8 = value;
    EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
    return access->Callback(access, action, question, EFI_IFR_TYPE_NUM_SIZE_8, &v, &request);
}

bool SocketSetup::has_question(EFI_QUESTION_ID question) {
    for (const auto &q : kPmQuestions) {
        if (q.question == question) {
            return true;
        }
    }
    return false;
}

// The byte is written before the callback runs, so a handler that reads the storage sees the new
// value. For example, 3 for question 0x700D lands in byte 464 and then goes out with the CHANGED
// action. A question outside the table, or a storage that is missing or too short, skips the write
// but still gets the callback.
EFI_STATUS SocketSetup::change(EFI_QUESTION_ID question, std::uint8_t value) {
    for (const auto &q : kPmQuestions) {
        if (q.question == question) {
            std::vector<std::uint8_t> *pm =
                hii_.storage(gEfiSocketPowermanagementVarGuid, u"SocketPowerManagementConfig");
            if (pm != nullptr && q.offset < pm->size()) {
                (*pm)[q.offset] = value;
            }
        }
    }
    return call(EFI_BROWSER_ACTION_CHANGED, question, value);
}

// Sends the action with the value 0 and leaves the storages alone.
EFI_STATUS SocketSetup::act(EFI_BROWSER_ACTION action, EFI_QUESTION_ID question) {
    return call(action, question, 0);
}

std::shared_ptr<SocketSetup> AttachSocketSetup(Platform &platform, HiiHost &hii, SocketSetupOptions options) {
    auto setup = std::make_shared<SocketSetup>(platform, hii, options);
    // The lambda holds its own shared pointer, so the setup lives as long as the platform keeps
    // the callback, even if the caller drops the result.
    platform.on_phase_entry([setup](Phase phase) {
        if (phase == Phase::Dxe) {
            setup->on_dxe();
        } else if (phase == Phase::Smm) {
            setup->on_smm();
        }
    });
    return setup;
}

}  // namespace uefi_host
