// A block of 32-bit registers: the common model behind simple register windows.
//
// Bus face: 32-bit registers at 4-byte aligned byte offsets; narrower accesses read or update
// part of the containing register, a 64-bit access covers two registers (low word first), each
// with its own masks and hooks. An access must be naturally aligned and inside the window;
// any other is refused (a bus error). Registers that were never written read their reset value
// (0 unless set).
//
// Test face: peek/poke (no side effects, not logged), reset values, read-only, write-1-to-clear
// and self-clearing bit masks, the ordered access log, and named fault hooks.
#ifndef SIM_REGISTER_FILE_H
#define SIM_REGISTER_FILE_H

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hwbus/bus.h"
#include "sim/access_log.h"

namespace sim {

class RegisterFile : public hwbus::Device {
  public:
    RegisterFile(std::string name, std::uint64_t size);  // size below 4 GiB

    // Bus face.
    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;
    bool accepts(std::uint64_t offset, unsigned width) const override;

    // Test face.
    std::uint32_t peek(std::uint64_t offset) const;
    void poke(std::uint64_t offset, std::uint32_t value);
    // Clears then sets bits in one step (a model raising status bits the bus may clear meanwhile).
    void update(std::uint64_t offset, std::uint32_t clear, std::uint32_t set);
    void set_reset(std::uint64_t offset, std::uint32_t value);
    void set_read_only(std::uint64_t offset, std::uint32_t mask);  // bits writes cannot change
    void set_write_1_to_clear(std::uint64_t offset, std::uint32_t mask);
    void set_self_clearing(std::uint64_t offset, std::uint32_t mask);  // read back as 0 after a write
    // After n more reads of offset, the register holds value (a status that arrives late);
    // fail_after_reads is the same hook under the name the fault tables use.
    void value_after_reads(std::uint64_t offset, unsigned n, std::uint32_t value);
    void fail_after_reads(std::uint64_t offset, unsigned n, std::uint32_t value) {
        value_after_reads(offset, n, value);
    }
    // Behaviour hooks for models built on a register file: called after a write lands (with the
    // value the access wrote, self-clearing bits included) or before a read is answered (may change the
    // register).
    void on_write(std::uint64_t offset, std::function<void(std::uint32_t)> fn);
    void on_read(std::uint64_t offset, std::function<void()> fn);

    // The accesses the window saw, in order.
    std::vector<hwbus::Access> log() const;
    void clear_log();
    // Back to reset values, masks and hooks kept.
    void reset();

    const std::string &name() const { return name_; }
    std::uint64_t size() const { return size_; }

  private:
    enum : std::uint8_t { kWritten = 1, kLate = 2, kWriteHook = 4 };
    struct Reg {
        std::uint32_t value = 0;
        std::uint32_t reset = 0;
        std::uint32_t ro = 0;
        std::uint32_t w1c = 0;
        std::uint32_t sc = 0;
        std::uint8_t flags = 0;
        std::uint32_t current() const { return (flags & kWritten) != 0 ? value : reset; }
    };
    // Registers live in pages made on first use, so a large sparse window costs little and an
    // access finds its register without a search.
    static constexpr unsigned kPageShift = 12;
    using Page = std::array<Reg, (1u << kPageShift) / 4>;

    const Reg *find_locked(std::uint64_t aligned) const;
    Reg &at_locked(std::uint64_t aligned);
    std::uint32_t read_reg_locked(std::uint64_t aligned);
    // Applies the lane bits of incoming to one register; true when it has a write hook.
    bool write_reg_locked(std::uint64_t aligned, std::uint32_t lane, std::uint32_t incoming);
    void run_read_hooks(std::uint64_t aligned, unsigned regs);

    std::string name_;
    std::uint64_t size_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Page>> pages_;
    struct Late {
        unsigned reads_left;
        std::uint32_t value;
    };
    std::map<std::uint64_t, Late> late_;
    std::map<std::uint64_t, std::function<void(std::uint32_t)>> write_hooks_;
    std::map<std::uint64_t, std::function<void()>> read_hooks_;
    std::atomic<bool> any_read_hook_{false};
    AccessLog log_;
};

}  // namespace sim

#endif
