// The PCH's LPC I/O decode: register 0x80 of the LPC bridge (bus 0, device 31, function 0; low half
// the range word, high half the enables) and its copy in the DMI private registers at 0xFDEF2770
// (range word) and 0xFDEF2774 (enables). A cycle reaches the LPC bus only when both agree on it.
// Ranges decoded: COM A and COM B (range codes 0 = 0x3F8, 1 = 0x2F8, 2 = 0x220, 3 = 0x228,
// 4 = 0x238, 5 = 0x2E8, 6 = 0x338, 7 = 0x3E8; eight ports each), keyboard controller 0x60/0x64,
// microcontroller 0x62/0x66, configuration ports 0x2E/0x2F and 0x4E/0x4F.
//
// Bus faces: bridge() on the PCI configuration bus (4 KiB), dmi() on MMIO (8 bytes).
// Test face: decodes() and the two register values.
#ifndef X86_BOARD_LPC_DECODE_H
#define X86_BOARD_LPC_DECODE_H

#include <hwbus/bus.h>

#include <array>
#include <cstdint>

namespace x86_board {

class LpcDecode {
  public:
    static constexpr std::uint8_t kBus = 0, kDevice = 31, kFunction = 0;
    static constexpr std::uint16_t kIoDecodeRegister = 0x80;
    static constexpr std::uint64_t kDmiBase = 0xFDEF2770;
    static constexpr std::uint64_t kDmiSize = 8;

    LpcDecode();

    hwbus::Device &bridge() { return bridge_; }
    hwbus::Device &dmi() { return dmi_; }

    // True when an I/O cycle to port reaches the LPC bus.
    bool decodes(std::uint16_t port) const;
    std::uint32_t bridge_register() const { return bridge_.io_decode(); }
    std::uint32_t dmi_register() const { return (std::uint32_t{dmi_.enables} << 16) | dmi_.ranges; }

  private:
    class Bridge : public hwbus::Device {
      public:
        Bridge();
        std::uint64_t read(std::uint64_t offset, unsigned width) override;
        void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;
        std::uint32_t io_decode() const;

      private:
        std::array<std::uint8_t, 0x1000> cfg_{};
    };
    class Dmi : public hwbus::Device {
      public:
        std::uint64_t read(std::uint64_t offset, unsigned width) override;
        void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;
        std::uint16_t ranges = 0;
        std::uint16_t enables = 0;
    };
    Bridge bridge_;
    Dmi dmi_;
};

}  // namespace x86_board

#endif
