// A block of 32-bit registers: the common model behind simple register windows.
//
// Bus face: 32-bit registers at 4-byte aligned byte offsets; narrower accesses read or update
// part of the containing register. Registers that were never written read their reset value
// (0 unless set).
//
// Test face: peek/poke (no side effects, not logged), reset values, read-only, write-1-to-clear
// and self-clearing bit masks, the ordered access log, and named fault hooks.
#ifndef SIM_REGISTER_FILE_H
#define SIM_REGISTER_FILE_H

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "hwbus/bus.h"

namespace sim {

class RegisterFile : public hwbus::Device {
public:
    explicit RegisterFile(std::string name, std::uint64_t size) : name_(std::move(name)), size_(size) {}

    // Bus face.
    std::uint64_t read(std::uint64_t offset, unsigned width) override;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) override;

    // Test face.
    std::uint32_t peek(std::uint64_t offset) const;
    void poke(std::uint64_t offset, std::uint32_t value);
    void set_reset(std::uint64_t offset, std::uint32_t value);
    void set_read_only(std::uint64_t offset, std::uint32_t mask);    // bits writes cannot change
    void set_write_1_to_clear(std::uint64_t offset, std::uint32_t mask);
    void set_self_clearing(std::uint64_t offset, std::uint32_t mask);  // read back as 0 after a write
    // After n more reads of offset, the register holds value (a status that arrives late);
    // fail_after_reads is the same hook under the name the fault tables use.
    void value_after_reads(std::uint64_t offset, unsigned n, std::uint32_t value);
    void fail_after_reads(std::uint64_t offset, unsigned n, std::uint32_t value)
    {
        value_after_reads(offset, n, value);
    }
    // Behaviour hooks for models built on a register file: called after a write lands (with the
    // value the access wrote, self-clearing bits included) or before a read is answered (may change the register).
    void on_write(std::uint64_t offset, std::function<void(std::uint32_t)> fn);
    void on_read(std::uint64_t offset, std::function<void()> fn);

    const std::vector<hwbus::Access> &log() const { return log_; }
    void clear_log();
    // Back to reset values, masks and hooks kept.
    void reset();

    const std::string &name() const { return name_; }
    std::uint64_t size() const { return size_; }

private:
    struct Reg {
        std::uint32_t value = 0;
        bool written = false;
    };
    std::uint32_t current_locked(std::uint64_t aligned) const;

    std::string name_;
    std::uint64_t size_;
    mutable std::recursive_mutex mutex_;
    std::map<std::uint64_t, Reg> regs_;
    std::map<std::uint64_t, std::uint32_t> reset_;
    std::map<std::uint64_t, std::uint32_t> ro_;
    std::map<std::uint64_t, std::uint32_t> w1c_;
    std::map<std::uint64_t, std::uint32_t> sc_;
    struct Late {
        unsigned reads_left;
        std::uint32_t value;
    };
    std::map<std::uint64_t, Late> late_;
    std::map<std::uint64_t, std::function<void(std::uint32_t)>> write_hooks_;
    std::map<std::uint64_t, std::function<void()>> read_hooks_;
    std::vector<hwbus::Access> log_;
};

}  // namespace sim

#endif
