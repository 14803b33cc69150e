// The bus face both SerDes macro models share, behind their 512 KiB SerDes windows.
//
// 16-bit registers: register address A sits at byte offset 2A and is reached with one aligned
// 32-bit access (the upper half reads 0, writes of it are dropped). Any other access (not 4-byte
// aligned, another width, or reaching past the window) is refused, so the bus records it as a bus
// error and the model never sees it. The access log keeps every accepted access in order with its
// register address and 16-bit value.
#ifndef SIM_SERDES_WINDOW_H
#define SIM_SERDES_WINDOW_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hwbus/bus.h"
#include "sim/access_log.h"

namespace sim {

class SerdesWindow : public hwbus::Device {
  public:
    static constexpr std::uint32_t kRegSpace = 0x40000;  // register addresses 0 to 0x3FFFE
    static constexpr std::uint64_t kWindowBytes = 2ull * kRegSpace;

    explicit SerdesWindow(std::string name) : name_(std::move(name)) {}
    const std::string &name() const { return name_; }

    // Bus face.
    std::uint64_t read(std::uint64_t offset, unsigned width) final;
    void write(std::uint64_t offset, unsigned width, std::uint64_t value) final;
    bool accepts(std::uint64_t offset, unsigned width) const final;

    // Test face: the accesses in order (addr is the register address, value the register value).
    std::vector<hwbus::Access> log();
    void clear_log();
    void set_log_enabled(bool enabled);

  protected:
    // The model's register behaviour; addr is even and below kRegSpace.
    virtual std::uint16_t read_register(std::uint32_t addr) = 0;
    virtual void write_register(std::uint32_t addr, std::uint16_t value) = 0;

  private:
    void record(bool is_write, std::uint32_t addr, std::uint16_t value);

    std::string name_;
    std::mutex log_mutex_;
    std::atomic<bool> log_enabled_{true};
    AccessLog log_;
};

}  // namespace sim

#endif
