// The reference code's description of the machine: sockets present, DDR channels per socket and
// host data (SysHost), kept across boots. The machine's description sets it through
// ReferenceCodeView; the system information protocol and the host data HOB read it. Private to
// platform/uefi.
#ifndef UEFI_HOST_REFERENCECODE_REFERENCE_CODE_H
#define UEFI_HOST_REFERENCECODE_REFERENCE_CODE_H

#include <uefi_host/reference_code.h>

#include <cstdint>
#include <vector>

namespace uefi_host {

struct DxeCore;

class ReferenceCodeData final : public ReferenceCodeView {
  public:
    ReferenceCodeData() = default;

    void set_system_info(std::uint32_t socket_present_bitmap, std::uint8_t ddr_max_ch) override {
        socket_present_bitmap_ = socket_present_bitmap;
        ddr_max_ch_ = ddr_max_ch;
    }
    std::vector<std::uint8_t> &host_data() override { return host_data_; }

    std::uint32_t socket_present_bitmap() const { return socket_present_bitmap_; }
    std::uint8_t ddr_max_ch() const { return ddr_max_ch_; }

  private:
    std::uint32_t socket_present_bitmap_ = 0x1;
    std::uint8_t ddr_max_ch_ = 8;
    std::vector<std::uint8_t> host_data_;
};

// The reference code's system information protocol (DXE) and host data HOB (PEI).
void InstallSystemInformation(DxeCore &dxe, const ReferenceCodeData &reference_code);
void BuildHostDataHob(ReferenceCodeData &reference_code);

}  // namespace uefi_host

#endif
