// The onboard I210 Ethernet controller as the MAC programming driver sees it: its PCI function
// (0x8086:0x1533, BAR 0 of 128 KiB) and the registers of that BAR it uses: the receive address
// (RAL0, RAH0, loaded from NVM words 0 to 2 at power-on), the software semaphore SWSM, the
// software/firmware sync SW_FW_SYNC, and NVM access through EEC, EERD and SRWR. NVM words written by
// SRWR land in a shadow; a flash update (EEC.FLUPD) commits the shadow to the flash, which keeps its
// contents across boots. EERD, SRWR and the flash update finish a few microseconds of virtual time
// after they start.
//
// Bus face: the configuration space (config()) and the BAR (this device, on the MMIO bus).
// Test face: the flash words, the registers as they stand, the access log, and the fault hooks.
#ifndef X86_BOARD_I210_H
#define X86_BOARD_I210_H

#include <hwbus/bus.h>
#include <sim/access_log.h>
#include <sim/pci_function.h>

#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace x86_board {

class I210 : public hwbus::Device {
  public:
    static constexpr std::uint32_t kRal0 = 0x05400;
    static constexpr std::uint32_t kRah0 = 0x05404;
    static constexpr std::uint32_t kSwsm = 0x05B50;
    static constexpr std::uint32_t kSwFwSync = 0x05B5C;
    static constexpr std::uint32_t kEec = 0x12010;
    static constexpr std::uint32_t kEerd = 0x12014;
    static constexpr std::uint32_t kSrwr = 0x12018;
    static constexpr std::uint64_t kBarSize = 0x20000;
    static constexpr std::uint32_t kEecFlashUpdate = 1u << 23;
    static constexpr std::uint32_t kEecFlashDone = 1u << 26;
    static constexpr std::size_t kNvmWords = 0x40;
    static constexpr std::uint16_t kNvmSum = 0xBABA;
    static constexpr std::uint64_t kAccessNs = 3'000;        // EERD, SRWR: done after 3 us
    static constexpr std::uint64_t kFlashUpdateNs = 40'000;  // FLUPD: done after 40 us
    static constexpr unsigned kForever = std::numeric_limits<unsigned>::max();

    // The factory placeholder: address 00-A0-C9-00-01-02, a valid checksum.
    static std::array<std::uint16_t, kNvmWords> PlaceholderNvm();

    I210(std::uint16_t device_id = 0x1533, std::uint64_t bar_base = 0xF7E00000);

    // Bus face.
    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;
    bool accepts(std::uint64_t offset, unsigned width) const override {
        return width == 4 && offset % 4 == 0;
    }
    sim::PciFunction &config() { return config_; }
    std::uint64_t bar_base() const { return bar_base_; }

    // A power cycle: registers to reset, the shadow and the receive address from the flash.
    void power_on();

    // Test face.
    const std::array<std::uint16_t, kNvmWords> &flash() const { return flash_; }
    void set_flash(const std::array<std::uint16_t, kNvmWords> &words) { flash_ = words; }
    std::uint32_t ral0() const { return ral0_; }
    std::uint32_t rah0() const { return rah0_; }
    std::uint32_t sw_fw_sync() const { return sw_fw_sync_; }
    std::uint32_t swsm() const { return swsm_; }
    void set_rah0(std::uint32_t value) { rah0_ = value; }
    std::vector<hwbus::Access> log() const;
    void clear_log();
    // Faults: the controller's firmware holds SWESMBI, or SW_FW_SYNC bits (mask << 16), for the next
    // n attempts (kForever: always); SRWR or EERD never completes for one word address; the NVM
    // interface is dead (EEC reads all ones).
    void firmware_holds_swesmbi(unsigned n) { swesmbi_holds_ = n; }
    void firmware_holds_sync(std::uint16_t mask, unsigned n) {
        fw_sync_mask_ = mask;
        fw_sync_holds_ = n;
    }
    void srwr_never_done_at(int word) { srwr_stuck_word_ = word; }
    void eerd_never_done_at(int word) { eerd_stuck_word_ = word; }
    void set_dead(bool dead) { dead_ = dead; }

  private:
    struct Pending {
        bool active = false;
        std::uint64_t due = 0;
        std::uint32_t address = 0;
        std::uint16_t data = 0;
        bool stuck = false;
    };
    std::uint64_t now() const;
    void settle_locked();
    std::uint32_t read_locked(std::uint32_t offset);
    void write_locked(std::uint32_t offset, std::uint32_t value);

    sim::PciFunction config_;
    std::uint64_t bar_base_;
    mutable std::mutex mutex_;
    std::array<std::uint16_t, kNvmWords> flash_ = PlaceholderNvm();
    std::array<std::uint16_t, kNvmWords> shadow_ = PlaceholderNvm();
    std::uint32_t ral0_ = 0, rah0_ = 0, swsm_ = 0, sw_fw_sync_ = 0;
    Pending eerd_, srwr_;
    std::uint32_t eerd_result_ = 0;
    bool srwr_done_ = false;
    bool flash_updating_ = false;
    std::uint64_t flash_due_ = 0;
    unsigned swesmbi_holds_ = 0;
    std::uint16_t fw_sync_mask_ = 0;
    unsigned fw_sync_holds_ = 0;
    int srwr_stuck_word_ = -1;
    int eerd_stuck_word_ = -1;
    bool dead_ = false;
    sim::AccessLog log_;
};

}  // namespace x86_board

#endif
