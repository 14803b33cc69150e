// Harness view of what the reference code reports: the system information (sockets present, DDR
// channels per socket) and the host data (SysHost; its HOB, built at every PEI start, holds the
// data's address).
#ifndef UEFI_HOST_REFERENCE_CODE_H
#define UEFI_HOST_REFERENCE_CODE_H

#include <cstdint>
#include <vector>

namespace uefi_host {

class Platform;

class ReferenceCodeView {
  public:
    explicit ReferenceCodeView(Platform &platform) : platform_(&platform) {}

    void set_system_info(std::uint32_t socket_present_bitmap, std::uint8_t ddr_max_ch);
    // Empty host data means no HOB.
    std::vector<std::uint8_t> &host_data();

  private:
    Platform *platform_;
};

}  // namespace uefi_host

#endif
