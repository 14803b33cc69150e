// The chipset's legacy PCI configuration mechanism: a 32-bit address written to 0xCF8 (bit 31
// enable, bus 23:16, device 15:11, function 10:8, register 7:2), data at 0xCFC to 0xCFF. Accesses
// reach the machine's PCI configuration bus; with the enable bit clear the data port floats (all
// ones) and ignores writes. Port 0xCF9 inside the window belongs to the reset control.
#ifndef X86_BOARD_PCI_CONFIG_PORTS_H
#define X86_BOARD_PCI_CONFIG_PORTS_H

#include <hwbus/bus.h>

#include <cstdint>

namespace x86_board {

class PciConfigPorts : public hwbus::Device {
  public:
    static constexpr std::uint64_t kAddressPort = 0xCF8;
    static constexpr std::uint64_t kSize = 8;  // 0xCF8 to 0xCFF

    explicit PciConfigPorts(hwbus::Bus &pci) : pci_(pci) {}

    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    std::uint32_t address() const { return address_; }

  private:
    // ECAM offset of the addressed register plus the data-port byte; false when disabled.
    bool target(std::uint64_t offset, std::uint64_t *ecam) const;

    hwbus::Bus &pci_;
    std::uint32_t address_ = 0;
};

}  // namespace x86_board

#endif
