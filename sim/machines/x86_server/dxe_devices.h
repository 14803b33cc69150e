// The x86 server's devices that its DXE drivers reach through PCI and MMIO: the onboard I210 (its
// NVM kept in the state directory, as the flash keeps it across power cycles) and the TPM chosen
// with --tpm.
#ifndef X86_SERVER_DXE_DEVICES_H
#define X86_SERVER_DXE_DEVICES_H

#include <uefi_host/platform.h>
#include <x86_board/i210.h>
#include <x86_board/tpm.h>

#include <memory>
#include <optional>
#include <string>

#include "runner/status.h"

namespace x86_server {

// "none", "tpm12", "tpm20" or "tcm"; nullopt for another text. An empty profile means no TPM.
std::optional<std::optional<x86_board::Tpm::Profile>> parse_tpm(const std::string &text);

class DxeDevices {
  public:
    static constexpr unsigned kNicBus = 4;

    DxeDevices(uefi_host::Platform &platform, std::optional<x86_board::Tpm::Profile> tpm,
               std::string state_dir);
    ~DxeDevices();
    DxeDevices(const DxeDevices &) = delete;
    DxeDevices &operator=(const DxeDevices &) = delete;

    // The NIC's NVM from the state directory (the placeholder when there is none yet); a failure
    // says why the file is unreadable.
    runner::Status load_nvm();
    runner::Status save_nvm() const;
    // The receive address as "XX-XX-XX-XX-XX-XX", from RAL0 and RAH0.
    std::string nic_mac() const;
    x86_board::I210 &nic() { return nic_; }

  private:
    uefi_host::Platform &platform_;
    std::string nvm_path_;
    x86_board::I210 nic_;
    std::unique_ptr<x86_board::Tpm> tpm_;
};

}  // namespace x86_server

#endif
