// A DXE machine with the x86 board, its BMC and the crypto services, for the certificate check.
#ifndef TLS_CERT_TEST_CHECK_FIXTURE_H
#define TLS_CERT_TEST_CHECK_FIXTURE_H

#include "cert_factory.h"

#include <ibv_test/machine.h>
#include <ibv_test/temp_dir.h>
#include <uefi_host/crypto_services.h>
#include <x86_board/board.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tls_test {

// The default clock of each test. Expected day counts are worked out from this date, so changing
// it changes the event texts.
inline constexpr std::uint32_t kSel20301201 = 1922313600;  // 2030-12-01 00:00
inline const EFI_GUID kSetupGuid = {
    0xA04A27F4, 0xDF00, 0x4D42, {0xB5, 0x52, 0x39, 0x51, 0x13, 0x02, 0x11, 0x3D}};
inline constexpr UINTN kPcdTlsCertExpired = 0x10001008;
inline constexpr UINTN kPcdTlsCertWeak = 0x10001009;

class CertMachineTest : public ibv_test::MachineTest {
  protected:
    // Runs before the test body, so a test can still set another SEL time.
    CertMachineTest() {
        uefi_host::AttachCryptoServices(platform);
        bmc().set_sel_time(kSel20301201);
    }

    // Setup with the early-warning window at byte 0xAA.
    void SetWarningDays(std::uint8_t days) {
        // All other bytes are zero. A test that skips this call runs without a Setup variable.
        std::vector<std::uint8_t> setup(0x200, 0);
        setup[0xAA] = days;
        platform.variables().put(u"Setup", kSetupGuid, 7, setup);
    }

    // MakeCert reuses the same file names, so the counter gives each certificate a fresh directory
    // with its own key, database and serial.
    Cert Make(const CertSpec &spec) { return MakeCert(dir.path() + "/c" + std::to_string(made++), spec); }

    bool PcdSet(UINTN token) { return platform.pcd().value(x86_board::kZelPlatformTokenSpace, token) != 0; }

    // Joins level and text, as in "0 BIOS, ...", so one comparison covers both.
    std::vector<std::string> EventTexts() {
        std::vector<std::string> out;
        for (const auto &line : bmc().event_lines()) {
            out.push_back(std::to_string(line.level) + " " + line.text);
        }
        return out;
    }

    ibv_test::TempDir dir;
    int made = 0;
};

}  // namespace tls_test

#endif
