// The AArch64 server SoC as the kernel modules see it: 1 to 4 chips (sockets), each with 11 SerDes
// macros (a 512 KiB SerDes window and a 64 KiB configuration window per macro) and its
// miscellaneous register block, its PCIe controller (at chip << 45, whatever the version), and the two
// registers the chip version is read from. The windows of a chip the board does not carry belong to nobody:
// they read all ones.
#ifndef SIM_ARM_SOC_H
#define SIM_ARM_SOC_H

#include <array>
#include <cstdint>
#include <memory>

#include "hwbus/bus.h"
#include "sim/pcie_ctrl.h"
#include "sim/register_file.h"

namespace sim {

enum class ChipVersion { Es, Cs, CsLite };

constexpr unsigned kChips = 4;
constexpr unsigned kMacros = 11;
constexpr std::uint64_t kSerdesWindow = 0x80000;
constexpr std::uint64_t kCfgWindow = 0x10000;

// Chip-identification registers: a byte at 0xD7D00008 (0x20 on ES chips) and a word at
// 0x9038E224 whose bits 19:12 are 4 on the lite variant.
constexpr std::uint64_t kIdBlock0 = 0xD7D00000;
constexpr std::uint64_t kIdBlock1 = 0x9038E000;

// The miscellaneous register block beside the SerDes macros (chip stride as the SerDes windows).
// The word at +0x2100 routes the SAS controller's lanes to macro 5 (0) or macro 9 (1).
constexpr std::uint64_t kSocMiscBase = 0x140070000ULL;
constexpr std::uint64_t kSocMiscSize = 0x10000ULL;

std::uint64_t chip_stride(ChipVersion v);
std::uint64_t serdes_base(ChipVersion v, unsigned chip, unsigned macro);
std::uint64_t cfg_base(ChipVersion v, unsigned chip, unsigned macro);
std::uint64_t misc_base(ChipVersion v, unsigned chip);

// Reset values of a macro's SerDes and configuration registers (the register tables own them).
void apply_macro_reset_values(RegisterFile &serdes, RegisterFile &cfg, unsigned macro, ChipVersion v);

class ArmSoc {
  public:
    // chips: how many sockets the board carries (1 to kChips).
    explicit ArmSoc(ChipVersion v = ChipVersion::Cs, unsigned chips = kChips,
                    const PcieBoard &pcie_board = default_pcie_board());
    ~ArmSoc();
    ArmSoc(const ArmSoc &) = delete;
    ArmSoc &operator=(const ArmSoc &) = delete;

    hwbus::Bus &bus() { return bus_; }
    ChipVersion version() const { return version_; }
    unsigned chips() const { return chips_; }
    // The blocks of a chip the board carries.
    RegisterFile &serdes(unsigned chip, unsigned macro) { return *present(chip).serdes.at(macro); }
    RegisterFile &cfg(unsigned chip, unsigned macro) { return *present(chip).cfg.at(macro); }
    RegisterFile &misc(unsigned chip) { return *present(chip).misc; }
    PcieController &pcie(unsigned chip) { return *present(chip).pcie; }
    RegisterFile &id_block0() { return *id0_; }
    RegisterFile &id_block1() { return *id1_; }
    // Empties the access log of every block above; the registers keep their values.
    void clear_logs();

  private:
    struct Chip {
        std::array<std::unique_ptr<RegisterFile>, kMacros> serdes;
        std::array<std::unique_ptr<RegisterFile>, kMacros> cfg;
        std::unique_ptr<RegisterFile> misc;
        std::unique_ptr<PcieController> pcie;
    };
    Chip &present(unsigned chip);

    ChipVersion version_;
    unsigned chips_;
    hwbus::Bus bus_{"arm-soc mmio"};
    std::array<Chip, kChips> chip_;
    std::unique_ptr<RegisterFile> id0_;
    std::unique_ptr<RegisterFile> id1_;
};

}  // namespace sim

#endif
