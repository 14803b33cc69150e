// The I210 and the TPM on the x86 server, and the NIC NVM file of the state directory.
#include "dxe_devices.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "runner/host.h"

namespace x86_server {

std::optional<std::optional<x86_board::Tpm::Profile>> parse_tpm(const std::string &text) {
    using x86_board::Tpm;
    if (text == "none") {
        return std::optional<Tpm::Profile>();
    }
    if (text == "tpm12") {
        return std::optional<Tpm::Profile>(Tpm::Tpm12Profile());
    }
    if (text == "tpm20") {
        return std::optional<Tpm::Profile>(Tpm::Tpm20Profile());
    }
    if (text == "tcm") {
        return std::optional<Tpm::Profile>(Tpm::TcmProfile());
    }
    return std::nullopt;
}

DxeDevices::DxeDevices(uefi_host::Platform &platform, std::optional<x86_board::Tpm::Profile> tpm,
                       std::string state_dir)
    : platform_(platform), nvm_path_((std::filesystem::path(state_dir) / "nic-nvm").string()) {
    platform_.pci().map(sim::PciFunction::address(kNicBus, 0, 0), sim::PciFunction::kConfigSize,
                        &nic_.config(), "i210-config");
    platform_.mmio().map(nic_.bar_base(), x86_board::I210::kBarSize, &nic_, "i210");
    if (tpm) {
        tpm_ = std::make_unique<x86_board::Tpm>(*tpm);
        platform_.mmio().map(x86_board::Tpm::kBase, x86_board::Tpm::kSize, tpm_.get(), "tpm");
    }
    // The NIC loads its address from the flash when the board powers on.
    platform_.on_phase_entry([this](uefi_host::Phase phase) {
        if (phase == uefi_host::Phase::Pei) {
            nic_.power_on();
        }
    });
}

DxeDevices::~DxeDevices() {
    if (tpm_) {
        platform_.mmio().unmap(tpm_.get());
    }
    platform_.mmio().unmap(&nic_);
    platform_.pci().unmap(&nic_.config());
}

// The file holds the NVM words, little-endian.
runner::Status DxeDevices::load_nvm() {
    struct stat st {};
    if (::lstat(nvm_path_.c_str(), &st) != 0 && errno == ENOENT) {
        return {};  // a new machine: the NIC keeps its placeholder
    }
    std::array<std::uint16_t, x86_board::I210::kNvmWords> words{};
    // One byte more than the NVM tells a longer file; a larger one is not read further.
    std::string bytes;
    if (runner::Status read = runner::read_input_file(nvm_path_, bytes, words.size() * 2 + 1); !read.ok()) {
        return runner::Status::failure(nvm_path_ + " " + read.why());
    }
    if (bytes.size() < words.size() * 2) {
        return runner::Status::failure(nvm_path_ + ": shorter than the NVM");
    }
    // A longer file is not this NIC's NVM: saving it would cut it.
    if (bytes.size() > words.size() * 2) {
        return runner::Status::failure(nvm_path_ + ": longer than the NVM");
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                              static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
    }
    nic_.set_flash(words);
    return {};
}

runner::Status DxeDevices::save_nvm() const {
    const std::string tmp = nvm_path_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        for (std::uint16_t w : nic_.flash()) {
            const char b[2] = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
            out.write(b, 2);
        }
        if (!out) {
            return runner::Status::failure(tmp + ": cannot write");
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, nvm_path_, ec);
    if (ec) {
        return runner::Status::failure(nvm_path_ + ": " + ec.message());
    }
    return {};
}

std::string DxeDevices::nic_mac() const {
    const std::uint32_t ral = nic_.ral0();
    const std::uint32_t rah = nic_.rah0();
    const std::uint8_t bytes[6] = {static_cast<std::uint8_t>(ral),       static_cast<std::uint8_t>(ral >> 8),
                                   static_cast<std::uint8_t>(ral >> 16), static_cast<std::uint8_t>(ral >> 24),
                                   static_cast<std::uint8_t>(rah),       static_cast<std::uint8_t>(rah >> 8)};
    char text[18];
    std::snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                  bytes[4], bytes[5]);
    return text;
}

}  // namespace x86_server
