// The configuration space of one PCI function: 4 KiB of 32-bit registers with the header fields a
// driver looks at, read-only and write-1-to-clear bits, and memory BARs that size themselves (the
// address bits below the BAR's size read back as zero, so writing all ones returns the size mask).
//
// Bus face: the register file's (mapped on the PCI configuration bus at the function's ECAM offset).
// Test face: the register file's peek/poke, masks, log and read hooks.
#ifndef SIM_PCI_FUNCTION_H
#define SIM_PCI_FUNCTION_H

#include <cstdint>
#include <string>
#include <vector>

#include "sim/register_file.h"

namespace sim {

class PciFunction : public RegisterFile {
public:
    static constexpr std::uint64_t kConfigSize = 0x1000;
    static constexpr std::uint32_t kVendorDevice = 0x00;
    static constexpr std::uint32_t kCommandStatus = 0x04;
    static constexpr std::uint32_t kClassRevision = 0x08;
    static constexpr std::uint32_t kHeaderType = 0x0C;
    static constexpr std::uint32_t kBar0 = 0x10;
    // Status bits that report errors: write 1 to clear.
    static constexpr std::uint32_t kStatusErrorBits = 0xF9000000;

    PciFunction(std::string name, std::uint16_t vendor, std::uint16_t device, std::uint32_t class_code);

    // The ECAM offset of bus/device/function (the PCI configuration bus's addressing).
    static std::uint64_t address(unsigned bus, unsigned device, unsigned function)
    {
        return (static_cast<std::uint64_t>(bus) << 20) | (static_cast<std::uint64_t>(device) << 15) |
               (static_cast<std::uint64_t>(function) << 12);
    }

    // Class code (base, sub-class, interface) in bits 31:8 of register 0x08; the revision stays.
    void set_class_code(std::uint32_t class_code);
    // A 32-bit memory BAR of size bytes (a power of two, at least 16) that holds base.
    void set_memory_bar(unsigned index, std::uint32_t size, std::uint32_t base);
    std::uint32_t bar_base(unsigned index) const;

    // A capability from data: body holds the bytes after the 2-byte header (ID, next), written
    // at offset (0x40 to 0xFC, dword-aligned) and linked at the end of the chain; the status
    // register's capability-list bit is set. Bytes of the body are read-only unless rw names them.
    struct Capability {
        std::uint8_t id;
        std::uint8_t offset;
        std::vector<std::uint8_t> body;
        std::vector<std::uint32_t> rw_masks;  // per dword of the capability (header included), writable bits
    };
    void add_capability(const Capability &cap);
    // An extended capability at offset (0x100 and above): 4-byte header (ID, version, next), then body.
    struct ExtCapability {
        std::uint16_t id;
        std::uint8_t version;
        std::uint16_t offset;
        std::vector<std::uint8_t> body;
        std::vector<std::uint32_t> rw_masks;  // per dword after the header
    };
    void add_ext_capability(const ExtCapability &cap);
    // A type 1 header (a bridge) leading from primary to secondary bus.
    void set_bridge(unsigned primary, unsigned secondary);

private:
    void write_bytes(std::uint32_t offset, const std::vector<std::uint8_t> &bytes);
    std::uint32_t last_cap_ = 0;      // offset of the last standard capability, 0 for none
    std::uint32_t last_ext_cap_ = 0;  // offset of the last extended capability, 0 for none
};

}  // namespace sim

#endif
