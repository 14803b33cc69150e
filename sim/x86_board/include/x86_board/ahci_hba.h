// An AHCI 1.3 host bus adapter with SATA disks on its ports, as the firmware reaches it: 32-bit
// MMIO registers at the ABAR (8 KiB window), and bus-master DMA of command lists, command tables,
// PRD data and received FISes through the machine's memory.
//
// A command runs because the port's engine is started (PxCMD.ST) and the host set its PxCI bit:
// the HBA then reads the slot's command header, the register FIS and the PRDs, and completes the
// command after the disk's transfer time in virtual time. It knows IDENTIFY DEVICE (0xEC), WRITE
// DMA (0xCA), WRITE DMA EXT (0x35) and STANDBY IMMEDIATE (0xE0); any other command, or a write
// past the disk's end, ends with the device's abort (task-file error). FISes are posted only
// while FIS reception is on. DMA outside the machine's memory is a host bus fatal error of the
// port (PxIS.HBFS); the command then never completes.
//
// Test face: the register window (peek/poke, access log), the per-port disks, and faults: busy at
// set-up, the n-th write failing with a task-file error, interface errors, commands or a link
// that never come back, IDENTIFY words overridden.
#ifndef X86_BOARD_AHCI_HBA_H
#define X86_BOARD_AHCI_HBA_H

#include "x86_board/sata_disk.h"

#include <sim/register_file.h>
#include <uefi_host/platform.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace x86_board {

class AhciHba {
  public:
    static constexpr std::uint64_t kAbarSize = 0x2000;
    static constexpr unsigned kMaxPorts = 6;
    // Generic host control.
    static constexpr std::uint32_t kCap = 0x00, kGhc = 0x04, kIs = 0x08, kPi = 0x0C, kVs = 0x10;
    // Port registers, relative to the port's block.
    static constexpr std::uint32_t kPxClb = 0x00, kPxClbu = 0x04, kPxFb = 0x08, kPxFbu = 0x0C, kPxIs = 0x10,
                                   kPxIe = 0x14, kPxCmd = 0x18, kPxTfd = 0x20, kPxSig = 0x24, kPxSsts = 0x28,
                                   kPxSctl = 0x2C, kPxSerr = 0x30, kPxSact = 0x34, kPxCi = 0x38;
    static constexpr std::uint32_t port_reg(unsigned port, std::uint32_t reg) {
        return 0x100 + port * 0x80 + reg;
    }
    // PxCMD bits.
    static constexpr std::uint32_t kCmdSt = 1u << 0, kCmdClo = 1u << 3, kCmdFre = 1u << 4, kCmdFr = 1u << 14,
                                   kCmdCr = 1u << 15, kCmdCpd = 1u << 26;
    // PxIS bits.
    static constexpr std::uint32_t kIsIfs = 1u << 27, kIsHbfs = 1u << 29, kIsTfes = 1u << 30,
                                   kIsDhrs = 1u << 0, kIsPss = 1u << 1;
    static constexpr std::uint64_t kLinkUpNanos = 2'000'000;  // COMRESET released until the link is back

    // disks: one entry per port (nullptr: nothing attached); abar: the window's bus address.
    AhciHba(uefi_host::Platform &platform, std::uint64_t abar, std::vector<SataDisk *> disks);
    ~AhciHba();
    AhciHba(const AhciHba &) = delete;
    AhciHba &operator=(const AhciHba &) = delete;

    sim::RegisterFile &regs();
    std::uint32_t port_peek(unsigned port, std::uint32_t reg) { return regs().peek(port_reg(port, reg)); }

    // Faults.
    // PxSACT and PxCI (slot 0) read busy for the next reads reads of PxSACT.
    void busy_at_setup(unsigned port, unsigned reads);
    // The n-th write command from now (1 = the next) and the count - 1 after it end with a
    // task-file error; no data lands.
    void fail_writes(unsigned port, unsigned n, unsigned count = 1);
    // The next command ends with an interface error: PxSERR gets serr, PxIS the interface fatal
    // error; no data lands, no FIS is posted.
    void interface_error_next(unsigned port, std::uint32_t serr);
    void commands_never_complete(unsigned port, bool on);
    void link_never_returns(unsigned port, bool on);
    void override_identify_word(unsigned port, unsigned word, std::uint16_t value);
    // Called on the clock's thread after each write command of any port completed (1 = the first).
    void after_write(std::function<void(unsigned port, unsigned number)> fn) { after_write_ = std::move(fn); }

    // Commands the HBA took (slot 0 header and FIS, as the device saw them), in order.
    struct Command {
        unsigned port;
        std::uint8_t command;
        std::uint64_t lba;
        std::uint32_t count;
        std::uint32_t header_dw0;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> prds;  // address, DW3 (count - 1, I bit)
        bool operator==(const Command &) const = default;
    };
    std::vector<Command> commands() const;
    void clear_commands();

  private:
    class Window;
    struct Port;
    void on_cmd_write(unsigned port, std::uint32_t wrote);
    std::vector<std::uint16_t> identify_words_locked(unsigned port) const;
    void on_ci_write(unsigned port, std::uint32_t wrote);
    void on_sctl_write(unsigned port, std::uint32_t wrote);
    void on_ci_read(unsigned port);
    void set_link(unsigned port, bool up);
    void run_command(unsigned port, unsigned slot);
    void finish(unsigned port, std::uint64_t generation, unsigned slot, Command cmd, std::uint64_t header);
    bool dma_ok(std::uint64_t address, std::uint64_t length);
    void raise(unsigned port, std::uint32_t bits);
    void post_fis(unsigned port, std::uint32_t offset, const std::uint8_t *fis, std::size_t bytes);

    uefi_host::Platform &platform_;
    std::uint64_t abar_;
    std::vector<SataDisk *> disks_;
    std::unique_ptr<Window> window_;
    mutable std::mutex mutex_;
    struct PortState {
        std::uint64_t generation = 0;  // bumps when the engine stops: pending completions are dropped
        std::uint64_t link_generation = 0;
        bool started = false;
        std::uint32_t ci = 0;
        bool busy_shown = false;
        unsigned writes_seen = 0;
        unsigned fail_from = 0, fail_to = 0;  // write numbers [from, to) fail
        unsigned busy_reads = 0;
        std::uint32_t serr_next = 0;
        bool hang = false;
        bool link_dead = false;
        std::map<unsigned, std::uint16_t> identify_overrides;
    };
    std::array<PortState, kMaxPorts> ports_{};
    std::vector<Command> commands_;
    // A write's data gathered from its PRDs. Kept across commands: a backup issues hundreds of
    // 32 MiB writes, and a fresh buffer each time was zeroed and faulted in again.
    std::vector<std::uint8_t> write_data_;
    std::function<void(unsigned, unsigned)> after_write_;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace x86_board

#endif
