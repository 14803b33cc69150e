/*
 * Turns accepted 32-bit bus accesses into 16-bit register accesses of a derived model. read and
 * write halve the byte offset, call the model's register function and hand address and value to
 * record; the log's test face shares the mutex that record takes.
 */
#include "sim/serdes_window.h"

namespace sim {

bool SerdesWindow::accepts(std::uint64_t offset, unsigned width) const {
    // Start and end are multiples of 4, so an aligned start below the end cannot run past it: the
    // last is 0x7FFFC, register 0x3FFFE.
    return width == 4 && offset % 4 == 0 && offset < kWindowBytes;
}

std::uint64_t SerdesWindow::read(std::uint64_t offset, unsigned width) {
    if (!accepts(offset, width)) {
        return ~0ull;  // the bus never hands one over
    }
    const std::uint32_t addr = static_cast<std::uint32_t>(offset / 2);
    const std::uint16_t v = read_register(addr);
    record(false, addr, v);
    return v;
}

void SerdesWindow::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    if (!accepts(offset, width)) {
        return;
    }
    const std::uint32_t addr = static_cast<std::uint32_t>(offset / 2);
    const std::uint16_t v = static_cast<std::uint16_t>(value);
    // The log gets the truncated value: writing 0x12345678 records 0x5678.
    record(true, addr, v);
    write_register(addr, v);
}

void SerdesWindow::record(bool is_write, std::uint32_t addr, std::uint16_t value) {
    if (!log_enabled_.load(std::memory_order_relaxed)) {
        return;
    }
    std::lock_guard<std::mutex> g(log_mutex_);
    log_.add(is_write, addr, 2, value);
}

std::vector<hwbus::Access> SerdesWindow::log() {
    std::lock_guard<std::mutex> g(log_mutex_);
    return log_.all();
}

void SerdesWindow::clear_log() {
    std::lock_guard<std::mutex> g(log_mutex_);
    log_.clear();
}

void SerdesWindow::set_log_enabled(bool enabled) {
    log_enabled_.store(enabled, std::memory_order_relaxed);
}

}  // namespace sim
