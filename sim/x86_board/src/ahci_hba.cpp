// AHCI HBA model: registers, command fetch, DMA through machine memory, completion in virtual time.
#include "x86_board/ahci_hba.h"

#include <sim/le.h>
#include <uefi_host/machine_memory.h>
#include <vclock/clock.h>

#include <cstring>

namespace x86_board {

namespace {

// Command header (32 bytes per slot).
constexpr std::uint32_t kHdrDw0 = 0x00, kHdrPrdbc = 0x04, kHdrCtba = 0x08, kHdrCtbau = 0x0C, kHdrSize = 0x20;
// Command table: command FIS, then the PRD table.
constexpr std::uint32_t kTablePrds = 0x80, kPrdSize = 0x10;
// Register FIS host to device.
constexpr std::uint8_t kFisH2d = 0x27, kFisD2h = 0x34, kFisPioSetup = 0x5F;
constexpr std::uint32_t kRfisPio = 0x20, kRfisD2h = 0x40;
constexpr std::uint8_t kStatusReady = 0x50, kStatusErr = 0x51, kStatusBsy = 0x80, kErrorAbort = 0x04;
constexpr std::uint8_t kIdentify = 0xEC, kWriteDma = 0xCA, kWriteDmaExt = 0x35, kStandbyImmediate = 0xE0;
constexpr std::uint32_t kSstsUp = 0x133;  // device present, Gen3, active
constexpr std::uint32_t kSerrDiagX = 1u << 26;
constexpr std::uint32_t kIsPcs = 1u << 6;

// Machine addresses are used directly as host pointers, so a wild address would touch the
// simulator's own memory. Check a range with dma_ok() before dereferencing the result.
std::uint8_t *Host(std::uint64_t address) {
    return reinterpret_cast<std::uint8_t *>(static_cast<std::uintptr_t>(address));
}

// ATA strings hold the first character of a pair in the high byte of the word and are padded with
// spaces, not NULs. "1.0" over 4 words gives 0x312E, 0x3020, 0x2020, 0x2020. Text longer than 2 *
// words characters is cut.
void AtaString(std::vector<std::uint16_t> &w, unsigned first, unsigned words, const char *text) {
    std::size_t len = std::strlen(text);
    for (unsigned i = 0; i < words; ++i) {
        char a = 2 * i < len ? text[2 * i] : ' ';
        char b = 2 * i + 1 < len ? text[2 * i + 1] : ' ';
        w[first + i] =
            static_cast<std::uint16_t>(static_cast<std::uint8_t>(a) << 8 | static_cast<std::uint8_t>(b));
    }
}

}  // namespace

// The register window answers 32-bit accesses only, as the HBA's registers are defined.
class AhciHba::Window : public sim::RegisterFile {
  public:
    Window() : sim::RegisterFile("ahci", AhciHba::kAbarSize) {}
    bool accepts(std::uint64_t offset, unsigned width) const override {
        return width == 4 && sim::RegisterFile::accepts(offset, width);
    }
};

// The disks are borrowed: finish() writes through these pointers, so they must outlive the HBA.
AhciHba::AhciHba(uefi_host::Platform &platform, std::uint64_t abar, std::vector<SataDisk *> disks)
    : platform_(platform), abar_(abar), disks_(std::move(disks)), window_(std::make_unique<Window>()) {
    // A short list is filled up with null, which means an empty port, and a long one is cut, so
    // disks_[port] is valid for port numbers below kMaxPorts.
    disks_.resize(kMaxPorts, nullptr);
    auto &r = *window_;
    // S64A, SCLO, ISS Gen3, SAM (AHCI only), 32 slots, PMD, NP.
    r.set_reset(
        kCap, (1u << 31) | (1u << 24) | (3u << 20) | (1u << 18) | (31u << 8) | (1u << 15) | (kMaxPorts - 1));
    r.set_read_only(kCap, 0xFFFFFFFF);
    r.set_reset(kGhc, 1u << 31);
    r.set_read_only(kGhc, 1u << 31);
    r.set_write_1_to_clear(kIs, 0xFFFFFFFF);
    // Ports without a disk are implemented too. They differ in their presence, task file,
    // signature and link status values below.
    r.set_reset(kPi, (1u << kMaxPorts) - 1);
    r.set_read_only(kPi, 0xFFFFFFFF);
    r.set_reset(kVs, 0x00010300);
    r.set_read_only(kVs, 0xFFFFFFFF);
    for (unsigned p = 0; p < kMaxPorts; ++p) {
        const bool present = disks_[p] != nullptr;
        // The low address bits stay 0, which keeps the command list 1 KiB aligned and the received
        // FIS area 256-byte aligned when the addresses are put together later.
        r.set_read_only(port_reg(p, kPxClb), 0x3FF);
        r.set_read_only(port_reg(p, kPxFb), 0xFF);
        r.set_write_1_to_clear(port_reg(p, kPxIs), 0xFFFFFFFF);
        r.set_reset(port_reg(p, kPxCmd), 0x6u | kCmdCpd | (present ? 1u << 16 : 0));
        r.set_read_only(port_reg(p, kPxCmd), kCmdFr | kCmdCr | (0x1Fu << 8) | (1u << 16) | kCmdCpd);
        // CLO reads back as 0, so on_cmd_write() has to look for it in the written value and not
        // in the register.
        r.set_self_clearing(port_reg(p, kPxCmd), kCmdClo | 0xF0000000u);
        r.set_reset(port_reg(p, kPxTfd), present ? kStatusReady : 0x7F);
        r.set_read_only(port_reg(p, kPxTfd), 0xFFFFFFFF);
        r.set_reset(port_reg(p, kPxSig), present ? 0x00000101 : 0xFFFFFFFF);
        r.set_read_only(port_reg(p, kPxSig), 0xFFFFFFFF);
        r.set_reset(port_reg(p, kPxSsts), present ? kSstsUp : 0);
        r.set_read_only(port_reg(p, kPxSsts), 0xFFFFFFFF);
        r.set_write_1_to_clear(port_reg(p, kPxSerr), 0xFFFFFFFF);
        r.set_read_only(port_reg(p, kPxCi), 0xFFFFFFFF);  // set by the hook: writing 0 clears nothing
        r.on_write(port_reg(p, kPxCmd), [this, p](std::uint32_t wrote) { on_cmd_write(p, wrote); });
        r.on_write(port_reg(p, kPxCi), [this, p](std::uint32_t wrote) { on_ci_write(p, wrote); });
        r.on_write(port_reg(p, kPxSctl), [this, p](std::uint32_t wrote) { on_sctl_write(p, wrote); });
        // The hook sits on PxSACT, not PxCI: busy_at_setup() therefore counts reads of PxSACT, and
        // a driver polling only PxCI does not advance the count.
        r.on_read(port_reg(p, kPxSact), [this, p] { on_ci_read(p); });
    }
    // Mapped last, so that no bus access can reach the window before its reset values and hooks
    // are in place.
    platform_.mmio().map(abar_, kAbarSize, window_.get(), "ahci");
}

AhciHba::~AhciHba() {
    // A command still in flight (the machine went off under it) completes into nothing.
    alive_->store(false);
    platform_.mmio().unmap(window_.get());
}

sim::RegisterFile &AhciHba::regs() {
    return *window_;
}

// Arms on_ci_read(): the next `reads` reads of PxSACT show slot 0 as busy although nothing was
// issued.
void AhciHba::busy_at_setup(unsigned port, unsigned reads) {
    std::lock_guard<std::mutex> g(mutex_);
    ports_[port].busy_reads = reads;
}

// Counts from the writes already finished, with n = 1 meaning the next one. With 3 writes seen, n
// = 2 and count = 1 give the range 5 to 6 (end excluded), so only write number 5 is aborted.
void AhciHba::fail_writes(unsigned port, unsigned n, unsigned count) {
    std::lock_guard<std::mutex> g(mutex_);
    auto &s = ports_[port];
    s.fail_from = s.writes_seen + n;
    s.fail_to = s.fail_from + count;
}

// One shot: finish() uses it up on the next command that gets there, whatever its opcode. A value
// of 0 disarms it.
void AhciHba::interface_error_next(unsigned port, std::uint32_t serr) {
    std::lock_guard<std::mutex> g(mutex_);
    ports_[port].serr_next = serr;
}

// Looked at when a command is issued, so one already scheduled still completes. A command
// swallowed this way is not recorded in commands_.
void AhciHba::commands_never_complete(unsigned port, bool on) {
    std::lock_guard<std::mutex> g(mutex_);
    ports_[port].hang = on;
}

// Looked at when COMRESET is released. A link-up that is already scheduled still happens.
void AhciHba::link_never_returns(unsigned port, bool on) {
    std::lock_guard<std::mutex> g(mutex_);
    ports_[port].link_dead = on;
}

// The word must be below 256, since it indexes the identify block directly. Overriding the same
// word again replaces the earlier value.
void AhciHba::override_identify_word(unsigned port, unsigned word, std::uint16_t value) {
    std::lock_guard<std::mutex> g(mutex_);
    ports_[port].identify_overrides[word] = value;
}

std::vector<AhciHba::Command> AhciHba::commands() const {
    std::lock_guard<std::mutex> g(mutex_);
    return commands_;
}

void AhciHba::clear_commands() {
    std::lock_guard<std::mutex> g(mutex_);
    commands_.clear();
}

// The caller holds mutex_, because the overrides are read here. A port without a disk yields a
// block with zero sectors.
std::vector<std::uint16_t> AhciHba::identify_words_locked(unsigned port) const {
    std::vector<std::uint16_t> w(256, 0);
    const SataDisk *disk = disks_[port];
    const std::uint64_t sectors = disk != nullptr ? disk->sectors() : 0;
    w[0] = 0x0040;  // ATA device, fixed
    AtaString(w, 10, 10, ("SIM" + std::to_string(port)).c_str());
    AtaString(w, 23, 4, "1.0");
    AtaString(w, 27, 20, "SIM SATA DISK");
    w[49] = 0x0300;  // LBA, DMA
    w[53] = 0x0006;  // words 64-70 and 88 valid
    // The 28-bit capacity saturates at 0x0FFFFFFF, and larger disks show their real size in words
    // 100-103. A disk of 0x10000000 sectors reports word 60 = 0xFFFF and word 61 = 0x0FFF.
    const std::uint64_t lba28 = sectors < 0x0FFFFFFF ? sectors : 0x0FFFFFFF;
    w[60] = static_cast<std::uint16_t>(lba28);
    w[61] = static_cast<std::uint16_t>(lba28 >> 16);
    w[80] = 0x01F0;  // ATA-4 to ATA-8
    w[83] = 0x4400;  // 48-bit address feature set
    w[86] = 0x0400;
    w[88] = 0x407F;  // UDMA 0-6 supported, 6 selected
    // Least significant word first: 0x12345678 sectors give word 100 = 0x5678 and word 101 =
    // 0x1234.
    for (unsigned i = 0; i < 4; ++i) {
        w[100 + i] = static_cast<std::uint16_t>(sectors >> (16 * i));
    }
    w[106] = 0x4000;  // valid, 512-byte logical sectors
    // Applied last so that an override wins over any value computed above.
    for (const auto &[word, value] : ports_[port].identify_overrides) {
        w[word] = value;
    }
    return w;
}

// Fakes a busy slot 0 in the registers only; s.ci keeps the commands really issued. With
// busy_reads = 2 the first two reads set bit 0 in both registers, and the third puts PxCI back to
// s.ci and PxSACT to 0.
void AhciHba::on_ci_read(unsigned port) {
    std::lock_guard<std::mutex> g(mutex_);
    auto &s = ports_[port];
    if (s.busy_reads > 0) {
        --s.busy_reads;
        window_->update(port_reg(port, kPxSact), 0, 1);
        window_->update(port_reg(port, kPxCi), 0, 1);
        s.busy_shown = true;
    } else if (s.busy_shown) {
        s.busy_shown = false;
        window_->poke(port_reg(port, kPxSact), 0);
        window_->poke(port_reg(port, kPxCi), s.ci);
    }
}

// CR follows ST and FR follows FRE at once, so a driver polling for the engine to start or stop
// does not have to wait.
void AhciHba::on_cmd_write(unsigned port, std::uint32_t wrote) {
    std::lock_guard<std::mutex> g(mutex_);
    auto &s = ports_[port];
    const std::uint32_t reg = port_reg(port, kPxCmd);
    const std::uint32_t cmd = window_->peek(reg);
    std::uint32_t set = 0, clear = 0;
    if ((cmd & kCmdSt) != 0) {
        set |= kCmdCr;
    } else {
        clear |= kCmdCr;
        // Only a change from running to stopped counts. The new generation makes finish() ignore
        // completions already scheduled, which would otherwise complete slots of a restarted
        // engine. This is also how slots left set by an aborted command get cleared.
        if (s.started) {
            // Stopping the engine drops every outstanding command.
            ++s.generation;
            s.ci = 0;
            window_->poke(port_reg(port, kPxCi), 0);
            window_->poke(port_reg(port, kPxSact), 0);
        }
    }
    // Updated after the test above, which needs the previous state.
    s.started = (cmd & kCmdSt) != 0;
    ((cmd & kCmdFre) != 0 ? set : clear) |= kCmdFr;
    window_->update(reg, clear, set);
    // CLO (it reads back 0 at once): the HBA drops BSY and DRQ from the task file.
    if ((wrote & kCmdClo) != 0) {
        window_->update(port_reg(port, kPxTfd), 0x88, 0);
    }
}

void AhciHba::on_ci_write(unsigned port, std::uint32_t wrote) {
    std::vector<unsigned> slots;
    {
        std::lock_guard<std::mutex> g(mutex_);
        auto &s = ports_[port];
        // With the engine stopped the write issues nothing, and the register goes back to showing
        // s.ci.
        if (!s.started) {
            window_->poke(port_reg(port, kPxCi), s.ci);
            return;
        }
        // Only newly set bits start a command. With s.ci = 0x1 and a write of 0x3, fresh is 0x2:
        // slot 1 starts and slot 0 is not run twice.
        const std::uint32_t fresh = wrote & ~s.ci;
        s.ci |= wrote;
        window_->poke(port_reg(port, kPxCi), s.ci);
        for (unsigned slot = 0; slot < 32; ++slot) {
            if ((fresh >> slot & 1) != 0) {
                slots.push_back(slot);
            }
        }
    }
    // The lock is released by now because run_command() takes the same non-recursive mutex. Slots
    // are issued in ascending order.
    for (unsigned slot : slots) {
        run_command(port, slot);
    }
}

void AhciHba::on_sctl_write(unsigned port, std::uint32_t wrote) {
    const std::uint32_t det = wrote & 0xF;
    // DET = 1 holds the port in COMRESET and takes the link down. Going back to 0 brings it up
    // after kLinkUpNanos, but only if PxSSTS does not already show an established link (DET = 3).
    if (det == 1) {
        set_link(port, false);
    } else if (det == 0 && (window_->peek(port_reg(port, kPxSsts)) & 0xF) != 3) {
        std::uint64_t generation;
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (disks_[port] == nullptr || ports_[port].link_dead) {
                return;
            }
            // A later release raises the number again, so only the callback of the latest one
            // brings the link up.
            generation = ++ports_[port].link_generation;
        }
        vclock::Clock::instance().after(kLinkUpNanos, [this, alive = alive_, port, generation] {
            // Tested before any member is touched, since the HBA may be gone by the time the clock
            // fires. The callback holds its own copy of alive_.
            if (!alive->load()) {
                return;
            }
            std::lock_guard<std::mutex> g(mutex_);
            if (ports_[port].link_generation == generation) {
                set_link(port, true);
            }
        });
    }
}

// Called with mutex_ held when the link comes up, without when COMRESET takes it down.
void AhciHba::set_link(unsigned port, bool up) {
    if (!up) {
        // Clearing the status is what lets on_sctl_write() see the link as down and schedule its
        // return.
        window_->poke(port_reg(port, kPxSsts), 0);
        window_->poke(port_reg(port, kPxTfd), kStatusBsy);
        return;
    }
    window_->poke(port_reg(port, kPxSsts), kSstsUp);
    window_->poke(port_reg(port, kPxTfd), kStatusReady);
    window_->poke(port_reg(port, kPxSig), 0x00000101);
    window_->update(port_reg(port, kPxSerr), 0, kSerrDiagX);
    // The device's first FIS after reset. Its LBA low byte (4) and count byte (12) are both 1,
    // which matches the signature 0x00000101 above.
    std::uint8_t fis[20] = {kFisD2h, 0, kStatusReady, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    post_fis(port, kRfisD2h, fis, sizeof fis);
    raise(port, kIsPcs);
}

bool AhciHba::dma_ok(std::uint64_t address, std::uint64_t length) {
    return uefi_host::machine_memory_contains(platform_, address, length);
}

// The port status bit is set in any case, the global IS bit only if an enabled cause is pending.
// The whole of PxIS is tested, so an earlier cause that is now enabled also sets the global bit.
void AhciHba::raise(unsigned port, std::uint32_t bits) {
    window_->update(port_reg(port, kPxIs), 0, bits);
    if ((window_->peek(port_reg(port, kPxIs)) & window_->peek(port_reg(port, kPxIe))) != 0) {
        window_->update(kIs, 0, 1u << port);
    }
}

void AhciHba::post_fis(unsigned port, std::uint32_t offset, const std::uint8_t *fis, std::size_t bytes) {
    // With FIS receive disabled the FIS is dropped silently; the caller still updates the
    // registers.
    if ((window_->peek(port_reg(port, kPxCmd)) & kCmdFre) == 0) {
        return;
    }
    const std::uint64_t fb = (static_cast<std::uint64_t>(window_->peek(port_reg(port, kPxFbu))) << 32) |
                             window_->peek(port_reg(port, kPxFb));
    if (!dma_ok(fb + offset, bytes)) {
        raise(port, kIsHbfs);
        return;
    }
    std::memcpy(Host(fb + offset), fis, bytes);
}

// Fetches and decodes the command when it is issued, then leaves the data transfer and the result
// to finish() in virtual time. The early returns leave the slot's bit set in PxCI, so the driver
// sees a command that never ends.
void AhciHba::run_command(unsigned port, unsigned slot) {
    std::lock_guard<std::mutex> g(mutex_);
    auto &s = ports_[port];
    const std::uint64_t clb = (static_cast<std::uint64_t>(window_->peek(port_reg(port, kPxClbu))) << 32) |
                              window_->peek(port_reg(port, kPxClb));
    // Slot 3, for example, has its header at clb + 0x60.
    const std::uint64_t header = clb + slot * kHdrSize;
    if (disks_[port] == nullptr || s.hang) {
        return;  // nobody answers
    }
    if (!dma_ok(header, kHdrSize)) {
        raise(port, kIsHbfs);
        return;
    }
    const std::uint8_t *h = Host(header);
    Command cmd{};
    cmd.port = port;
    cmd.header_dw0 = sim::load_le32(h + kHdrDw0);
    const std::uint64_t table = (static_cast<std::uint64_t>(sim::load_le32(h + kHdrCtbau)) << 32) |
                                (sim::load_le32(h + kHdrCtba) & ~0x7Fu);
    const unsigned prdtl = cmd.header_dw0 >> 16;
    // Covers the command FIS area and the whole PRD table, so the reads below need no further
    // check. Two PRD entries need 0x80 + 2 * 0x10 = 0xA0 bytes.
    if (!dma_ok(table, kTablePrds + static_cast<std::uint64_t>(prdtl) * kPrdSize)) {
        raise(port, kIsHbfs);
        return;
    }
    const std::uint8_t *fis = Host(table);
    // The command FIS length is in dwords, so 5 means the full 20 bytes, and bit 7 of byte 1 marks
    // a command rather than a control update. An invalid FIS is recorded as command 0, which
    // finish() aborts.
    const bool valid = (cmd.header_dw0 & 0x1F) >= 5 && fis[0] == kFisH2d && (fis[1] & 0x80) != 0;
    cmd.command = valid ? fis[2] : 0;
    cmd.lba = static_cast<std::uint64_t>(fis[4]) | static_cast<std::uint64_t>(fis[5]) << 8 |
              static_cast<std::uint64_t>(fis[6]) << 16;
    // WRITE DMA has a 28-bit address with its top 4 bits in the device byte, and an 8-bit count
    // where 0 means 256. Other commands are decoded in the 48-bit layout.
    if (cmd.command == kWriteDma) {
        cmd.lba |= static_cast<std::uint64_t>(fis[7] & 0x0F) << 24;
        cmd.count = fis[12] == 0 ? 256 : fis[12];
    } else {
        cmd.lba |= static_cast<std::uint64_t>(fis[8]) << 24 | static_cast<std::uint64_t>(fis[9]) << 32 |
                   static_cast<std::uint64_t>(fis[10]) << 40;
        cmd.count = sim::load_le16(fis + 12);
        if (cmd.count == 0 && cmd.command == kWriteDmaExt) {
            cmd.count = 65536;
        }
    }
    // The PRD entries are copied now, so later changes to the table have no effect. The data they
    // point to is read only in finish().
    for (unsigned i = 0; i < prdtl; ++i) {
        const std::uint8_t *prd = Host(table + kTablePrds + i * kPrdSize);
        cmd.prds.emplace_back(static_cast<std::uint64_t>(sim::load_le32(prd + 4)) << 32 | sim::load_le32(prd),
                              sim::load_le32(prd + 12));
    }
    // Recorded before the outcome is known: commands that are later aborted or dropped by an
    // engine stop are listed too.
    commands_.push_back(cmd);
    std::uint64_t bytes = 0;
    if (cmd.command == kIdentify) {
        bytes = 512;
    } else if (cmd.command == kWriteDma || cmd.command == kWriteDmaExt) {
        bytes = static_cast<std::uint64_t>(cmd.count) * SataDisk::kSectorSize;
    }
    // Remembered so that finish() can tell whether the engine was stopped in between.
    const std::uint64_t generation = s.generation;
    vclock::Clock::instance().after(SataDisk::transfer_nanos(bytes),
                                    [this, alive = alive_, port, generation, slot, cmd, header] {
                                        if (alive->load()) {
                                            finish(port, generation, slot, cmd, header);
                                        }
                                    });
}

void AhciHba::finish(unsigned port, std::uint64_t generation, unsigned slot, Command cmd,
                     std::uint64_t header) {
    std::lock_guard<std::mutex> g(mutex_);
    auto &s = ports_[port];
    if (s.generation != generation) {
        return;  // the engine was stopped meanwhile
    }
    SataDisk *disk = disks_[port];
    // Gathers or scatters the PRD regions; false on a host bus fault.
    auto each_prd = [&](std::uint64_t bytes, auto fn) {
        std::uint64_t done = 0;
        for (const auto &[address, dw3] : cmd.prds) {
            if (done >= bytes) {
                break;
            }
            // The 22-bit byte count is stored minus one: 0x1FF means 512 bytes. The next line
            // clips the last region, so with 1024 bytes wanted, regions of 512 and 4096 transfer
            // 512 and 512.
            std::uint64_t n = (dw3 & 0x3FFFFF) + 1;
            n = n < bytes - done ? n : bytes - done;
            if (!dma_ok(address, n)) {
                return false;
            }
            fn(Host(address), done, n);
            done += n;
        }
        // Also true when the regions run out before `bytes` is reached. Callers compare
        // prd_bytes() where a short list matters.
        return true;
    };
    auto prd_bytes = [&] {
        std::uint64_t total = 0;
        for (const auto &prd : cmd.prds) {
            total += (prd.second & 0x3FFFFF) + 1;
        }
        return total;
    };
    auto complete = [&](std::uint64_t transferred, std::uint8_t fis_type, std::uint32_t offset,
                        std::uint32_t is) {
        // The byte count and the FIS go to memory before PxCI is cleared and the interrupt is
        // raised, so a driver that sees the completion finds the results in place. The header
        // address was checked in run_command().
        sim::store_le32(Host(header) + kHdrPrdbc, static_cast<std::uint32_t>(transferred));
        std::uint8_t fis[20] = {fis_type, 0x40, kStatusReady, 0};
        if (fis_type == kFisPioSetup) {
            fis[1] = 0x60;  // device to host, interrupt
            fis[2] = 0x58;
            fis[15] = kStatusReady;
            sim::store_le16(fis + 16, static_cast<std::uint16_t>(transferred));
        }
        post_fis(port, offset, fis, sizeof fis);
        window_->poke(port_reg(port, kPxTfd), kStatusReady);
        s.ci &= ~(1u << slot);
        window_->poke(port_reg(port, kPxCi), s.ci);
        raise(port, is);
    };
    // The slot stays set in PxCI, as after a real task file error, until the driver stops the
    // engine. PxTFD then reads 0x0451, error in the high byte and status in the low one.
    auto abort = [&] {
        std::uint8_t fis[20] = {kFisD2h, 0x40, kStatusErr, kErrorAbort};
        post_fis(port, kRfisD2h, fis, sizeof fis);
        window_->poke(port_reg(port, kPxTfd), static_cast<std::uint32_t>(kErrorAbort) << 8 | kStatusErr);
        raise(port, kIsTfes);
    };
    // Comes before the command is carried out: a write hit by it does not reach the disk and is
    // not counted in writes_seen.
    if (s.serr_next != 0) {
        window_->update(port_reg(port, kPxSerr), 0, s.serr_next);
        s.serr_next = 0;
        raise(port, kIsIfs);
        return;
    }
    if (cmd.command == kIdentify) {
        const auto words = identify_words_locked(port);
        std::uint8_t data[512];
        for (unsigned i = 0; i < 256; ++i) {
            sim::store_le16(data + 2 * i, words[i]);
        }
        if (!each_prd(512, [&](std::uint8_t *host, std::uint64_t at, std::uint64_t n) {
                std::memcpy(host, data + at, n);
            })) {
            raise(port, kIsHbfs);
            return;
        }
        // A PRD list shorter than 512 bytes gets a truncated block and reports only what was
        // transferred.
        complete(prd_bytes() < 512 ? prd_bytes() : 512, kFisPioSetup, kRfisPio, kIsPss);
    } else if (cmd.command == kWriteDma || cmd.command == kWriteDmaExt) {
        // Counted before the checks, so a write that ends in an abort uses up a number too.
        // fail_writes() and after_write_ both go by this numbering.
        const unsigned number = ++s.writes_seen;
        const std::uint64_t bytes = static_cast<std::uint64_t>(cmd.count) * SataDisk::kSectorSize;
        if (number >= s.fail_from && number < s.fail_to) {
            abort();
            return;
        }
        // The end may equal the disk size: on 1000 sectors, LBA 998 with count 2 passes and count
        // 3 aborts. The sum cannot overflow because the LBA has at most 48 bits.
        if (cmd.lba + cmd.count > disk->sectors() || prd_bytes() < bytes) {
            abort();
            return;
        }
        // The buffer only grows and is reused by later writes on all ports, which is fine as
        // mutex_ is held throughout.
        if (write_data_.size() < bytes) {
            write_data_.resize(bytes);
        }
        // All data is gathered before the disk is touched, so a bus fault in a late region leaves
        // no partial write.
        if (!each_prd(bytes, [&](std::uint8_t *host, std::uint64_t at, std::uint64_t n) {
                std::memcpy(write_data_.data() + at, host, n);
            })) {
            raise(port, kIsHbfs);
            return;
        }
        if (!disk->write_untimed(cmd.lba, bytes, write_data_.data())) {
            abort();
            return;
        }
        complete(bytes, kFisD2h, kRfisD2h, kIsDhrs);
        // Runs after the completion is visible and with mutex_ still held, so the callback must
        // not call methods that take it, such as commands() or fail_writes().
        if (after_write_) {
            after_write_(port, number);
        }
    } else if (cmd.command == kStandbyImmediate) {
        complete(0, kFisD2h, kRfisD2h, kIsDhrs);
    } else {
        abort();
    }
}

}  // namespace x86_board
