// Harness view of what the reference code reports: the system information (sockets present, DDR
// channels per socket) and the host data (SysHost; its HOB, built at every PEI start, holds the
// data's address). The reference code's data behind it is private to platform/uefi.
#ifndef UEFI_HOST_REFERENCE_CODE_H
#define UEFI_HOST_REFERENCE_CODE_H

#include <cstdint>
#include <vector>

namespace uefi_host {

class ReferenceCodeView {
  public:
    ReferenceCodeView(const ReferenceCodeView &) = delete;
    ReferenceCodeView &operator=(const ReferenceCodeView &) = delete;

    virtual void set_system_info(std::uint32_t socket_present_bitmap, std::uint8_t ddr_max_ch) = 0;
    // Empty host data means no HOB.
    virtual std::vector<std::uint8_t> &host_data() = 0;

  protected:
    ReferenceCodeView() = default;
    ~ReferenceCodeView() = default;
};

}  // namespace uefi_host

#endif
