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
    static std::uint64_t address(unsigned bus, unsigned device, unsigned function) {
        return (static_cast<std::uint64_t>(bus) << 20) | (static_cast<std::uint64_t>(device) << 15) |
               (static_cast<std::uint64_t>(function) << 12);
    }

    // Class code (base, sub-class, interface) in bits 31:8 of register 0x08; the revision stays.
    void set_class_code(std::uint32_t class_code);
    // A 32-bit memory BAR of size bytes (a power of two, at least 16) that holds base.
    void set_memory_bar(unsigned index, std::uint32_t size, std::uint32_t base);
    // A 64-bit memory BAR over registers index and index + 1 (type bits 10b, read-only). With
    // upper_sizes false the upper register reads 0 whatever is written (a BAR decoding below 4 GiB only).
    void set_memory_bar64(unsigned index, std::uint64_t size, std::uint64_t base, bool prefetchable = false,
                          bool upper_sizes = true);
    // An I/O BAR (bit 0 reads 1); io16: bits 31:16 are hard-wired 0.
    void set_io_bar(unsigned index, std::uint32_t size, std::uint32_t base, bool io16 = true);
    std::uint32_t bar_base(unsigned index) const;

    // Type 1 header of a PCI-to-PCI bridge: bus numbers (primary, secondary, subordinate) at 0x18,
    // memory window at 0x20, prefetchable window at 0x24 with its upper halves at 0x28 and 0x2C; all
    // written as given (a base above its limit is a closed window) and writable as firmware finds
    // them. Class 0x060400 and header type 1; the bridge's two BARs stay unimplemented.
    static constexpr std::uint32_t kBusNumbers = 0x18;
    static constexpr std::uint32_t kMemoryWindow = 0x20;
    static constexpr std::uint32_t kPrefetchWindow = 0x24;
    static constexpr std::uint32_t kPrefetchBaseUpper = 0x28;
    static constexpr std::uint32_t kPrefetchLimitUpper = 0x2C;
    struct BridgeWindows {
        std::uint8_t primary = 0, secondary = 0, subordinate = 0;
        std::uint32_t memory_base = 0, memory_limit = 0;  // 1 MiB granules: bits 31:20 count
        std::uint64_t prefetch_base = 0, prefetch_limit = 0;
        bool prefetch_64bit = true;  // bit 0 of each prefetchable half
    };
    void make_bridge(const BridgeWindows &windows);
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

  private:
    void write_bytes(std::uint32_t offset, const std::vector<std::uint8_t> &bytes);
    std::uint32_t last_cap_ = 0;      // offset of the last standard capability, 0 for none
    std::uint32_t last_ext_cap_ = 0;  // offset of the last extended capability, 0 for none
};

}  // namespace sim

#endif
