// The TLS driver image booted on the x86 board with the crypto services, the HII layer and a host
// directory as a volume; a browser on the manager's form set.
#ifndef TLS_CERT_TEST_MANAGER_FIXTURE_H
#define TLS_CERT_TEST_MANAGER_FIXTURE_H

#include "check_fixture.h"

#include <uefi_host/hii.h>
#include <uefi_host/host_volume.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace tls_test {

// Boots the TLS driver on a simulated machine and walks its certificate form the way a user would,
// with a host directory as the volume. A test writes its files and calls AttachVolume, then Boot,
// which leaves the browser open on the form set. After that Choose and OpenVolume press rows,
// while Prompts, DialogTexts and Store read back what came of it. The platform from the base class
// is the state they share, so each step builds on those before it.
inline const EFI_GUID kFormSet = {
    0xB0EAE4F8, 0x9A04, 0x4C6D, {0xA7, 0x48, 0x79, 0x3D, 0xAA, 0x0F, 0x65, 0xDF}};
inline const EFI_GUID kTlsCaCertificateGuid = {
    0xFD2340D0, 0x3DAB, 0x4349, {0xA6, 0xC7, 0x3B, 0x4F, 0x12, 0xB4, 0x8E, 0xAE}};
inline const EFI_GUID kFormSetPcdSpace = {
    0x5204F764, 0xDF25, 0x48A2, {0xB3, 0x37, 0x9E, 0xC1, 0x22, 0xB8, 0x5E, 0x0D}};

class ManagerTest : public CertMachineTest {
  protected:
    ManagerTest() : hii(uefi_host::AttachHii(platform)), browser(hii) {
        // The PCD has to exist before the driver runs, with room for one 16-byte GUID. It starts
        // as zeros, so a test can tell that the boot wrote to it.
        platform.pcd().declare_ptr(kFormSetPcdSpace, 2, std::vector<std::uint8_t>(16, 0));
        volume_dir = dir.path() + "/volume";
        std::filesystem::create_directories(volume_dir);
        SetWarningDays(0);
    }

    void AttachVolume(uefi_host::HostVolumeOptions options = {}) {
        options.root = volume_dir;
        // An empty label becomes CERTS, so callers that pass no options get a known volume name.
        if (options.label.empty()) {
            options.label = u"CERTS";
        }
        volume = uefi_host::AttachHostVolume(platform, options);
    }

    void WriteFile(const std::string &name, const std::string &bytes) {
        // A name may carry directories: for sub/other.crt the directory sub is made first, since
        // opening the stream creates none.
        std::filesystem::create_directories(
            std::filesystem::path(volume_dir / std::filesystem::path(name)).parent_path());
        std::ofstream(std::filesystem::path(volume_dir) / name, std::ios::binary) << bytes;
    }

    static std::string Text(const std::vector<std::uint8_t> &der) {
        return std::string(der.begin(), der.end());
    }

    // Boots to the end of DXE with the TLS driver.
    void Boot() {
        platform.images().add(TLS_CERT_DXE_IMAGE, uefi_host::ImageType::DxeDriver);
        platform.power_on();
        platform.run_pei();
        platform.run_dxe();
        ASSERT_EQ(platform.images().results().back().status, EFI_SUCCESS);
        ASSERT_TRUE(browser.open(kFormSet));
    }

    void Reboot() {
        platform.reboot();
        platform.power_on();
        platform.run_pei();
        platform.run_dxe();
        ASSERT_TRUE(browser.open(kFormSet));
    }

    std::vector<std::u16string> Prompts() { return browser.prompts(); }

    // Selects the row whose prompt is text.
    EFI_STATUS Choose(const std::u16string &text) {
        for (const auto &row : browser.rows()) {
            if (hii.string(browser.handle(), row.prompt) == text) {
                // Returns at once, because select may replace the page whose rows this loop is
                // walking.
                return browser.select(row.question);
            }
        }
        ADD_FAILURE() << "no row " << std::string(text.begin(), text.end());
        return EFI_NOT_FOUND;
    }

    // The volume's row (the import page's first form).
    void OpenVolume() {
        ASSERT_EQ(browser.select(0x500), EFI_SUCCESS);
        ASSERT_EQ(browser.rows().size(), 1u);
        ASSERT_EQ(browser.select(browser.rows()[0].question), EFI_SUCCESS);
    }

    std::optional<uefi_host::VariableRecord> Store() {
        // Name and GUID must both match. The result is a copy, so call this again after each
        // change.
        for (const auto &v : platform.variables().records()) {
            if (v.name == u"TlsCaCertificate" && uefi_host::guid_equal(v.guid, kTlsCaCertificateGuid)) {
                return v;
            }
        }
        return std::nullopt;
    }

    std::vector<std::u16string> DialogTexts() const {
        std::vector<std::u16string> out;
        for (const auto &d : hii.dialogs()) {
            out.push_back(d.text);
        }
        return out;
    }

    uefi_host::HiiHost &hii;
    uefi_host::FormBrowser browser;
    std::string volume_dir;
    std::shared_ptr<uefi_host::HostVolumeState> volume;
};

}  // namespace tls_test

#endif
