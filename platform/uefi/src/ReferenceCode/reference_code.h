// The reference code's description of the machine: sockets present, DDR channels per socket and
// host data (SysHost), kept across boots. Private to platform/uefi.
#ifndef UEFI_HOST_REFERENCECODE_REFERENCE_CODE_H
#define UEFI_HOST_REFERENCECODE_REFERENCE_CODE_H

#include <cstdint>
#include <vector>

namespace uefi_host {

struct ReferenceCodeData {
    std::uint32_t socket_present_bitmap = 0x1;
    std::uint8_t ddr_max_ch = 8;
    std::vector<std::uint8_t> host_data;
};

}  // namespace uefi_host

#endif
