// Registers the port control, the controller reset and the RAS thread use, by the names the driver
// gives them: offsets in a core's global window and in the AP MG block.
#ifndef PCXBASE_REG_NAMES_H
#define PCXBASE_REG_NAMES_H

#include <cstdint>

namespace pcxbase_reg {

constexpr std::uint64_t kCorePortReset = 0x0;
constexpr std::uint64_t kCorePortEn = 0x4;
constexpr std::uint64_t kCorePhyReset = 0x8;     // sticky resets in bits 15:0
constexpr std::uint64_t kCoreLinkdownClr = 0x8;  // the same register's bits 31:16
constexpr std::uint64_t kCoreLinkdownRst = 0xC;
constexpr std::uint64_t kCoreModeSel = 0x80;
constexpr std::uint64_t kCorePcsSoftReset = 0xBC;
constexpr std::uint64_t kCoreIntNfeMask0 = 0x124;
constexpr std::uint64_t kCoreIntNfeMask1 = 0x134;

constexpr std::uint64_t kApMgCeEna = 0x8;
constexpr std::uint64_t kApMgNfeEna = 0x10;
constexpr std::uint64_t kApMgFeEna = 0x18;

}  // namespace pcxbase_reg

#endif
