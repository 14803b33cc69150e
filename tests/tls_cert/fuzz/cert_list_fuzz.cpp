// libFuzzer target: TlsCaCertificate contents of any shape through the validity check's walk (with
// the display name and the date scan of every entry) and through the manager's walk (the delete
// page's certificate list and the duplicate test of an enrolment).
//
// Input: byte 0 selects the flags (bit 0: report to the BMC), the rest is the variable's content.
// Checks: the check succeeds on any non-empty content and sets no flag beyond bit 4; the
// certificate list never has more rows than the content has lists; an enrolment only ever appends.
#include "CertificateCheck.h"
#include "TlsCertManager.h"

#include <Library/UefiBootServicesTableLib.h>
#include <uefi_host/crypto_services.h>
#include <uefi_host/platform.h>
#include <x86_board/board.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const EFI_GUID kSetupGuid = {0xA04A27F4, 0xDF00, 0x4D42, {0xB5, 0x52, 0x39, 0x51, 0x13, 0x02, 0x11, 0x3D}};

struct Machine {
    Machine() {
        uefi_host::AttachCryptoServices(platform);
        board.bmc().set_sel_time(1922313600);
        std::vector<std::uint8_t> setup(0x200, 0);
        setup[0xAA] = 30;
        platform.variables().put(u"Setup", kSetupGuid, 7, setup);
        platform.enter_phase(uefi_host::Phase::Dxe);
        gBS->LocateProtocol(&gCryptoServicesProtocolGuid, nullptr,
                            reinterpret_cast<VOID **>(&context.Crypto));
    }
    uefi_host::Platform platform;
    x86_board::X86Board board{platform};
    TLS_CERT_MANAGER_CONTEXT context{};
};

Machine &TheMachine() {
    static Machine machine;
    return machine;
}

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

const uefi_host::VariableRecord *Stored(const std::vector<uefi_host::VariableRecord> &vars) {
    for (const auto &v : vars) {
        if (v.name == u"TlsCaCertificate") {
            return &v;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2 || size > 16384) {
        return 0;
    }
    Machine &m = TheMachine();
    m.platform.debug().clear();
    m.board.bmc().clear_requests();
    m.board.bmc().clear_event_lines();
    m.board.cmos().clear_log();
    std::vector<std::uint8_t> content(data + 1, data + size);

    UINT8 flags = data[0] & ZEL_CERT_FLAG_REPORT;
    Check(ZelCheckCertificateWhetherValid(content.data(), content.size(), &flags) == EFI_SUCCESS);
    Check((flags & ~0x1F) == 0);

    m.platform.variables().put(u"TlsCaCertificate", gTlsCaCertificateGuid, 3, content);
    UpdateEmCertFileExplorer(&m.context, 0);
    Check(m.context.CertificateMenu.Count <= content.size() / 28);
    FreeMenu(&m.context.CertificateMenu, FALSE);

    // An enrolment of the first certificate-sized piece appends to the content or leaves it.
    const UINT8 certificate[] = {0x30, 0x03, 0x02, 0x01, 0x01};
    EFI_GUID owner = {};
    EnrollX509toVariable(&m.context, const_cast<UINT8 *>(certificate), sizeof(certificate),
                         const_cast<CHAR16 *>(reinterpret_cast<const CHAR16 *>(u"TlsCaCertificate")), &owner);
    const auto vars = m.platform.variables().records();
    const uefi_host::VariableRecord *stored = Stored(vars);
    Check(stored != nullptr && stored->data.size() >= content.size() &&
          std::equal(content.begin(), content.end(), stored->data.begin()));
    return 0;
}
