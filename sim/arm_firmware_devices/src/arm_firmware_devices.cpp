/*
 * Builds the firmware's devices from the configuration and maps them onto the SoC bus. The bus
 * gets plain pointers to devices this object owns, so it has to outlive the object. The timer
 * registers are only configured here, not mapped.
 */
#include "sim/arm_firmware_devices.h"

namespace sim {

ArmFirmwareDevices::ArmFirmwareDevices(hwbus::Bus &bus, const ArmFirmwareConfig &config) : bus_(bus) {
    sysctrl_ = std::make_unique<RegisterFile>("sysctrl", kSysCtrlSize);
    sysctrl_->set_reset(0x2EC, config.chip_type);
    sysctrl_->set_reset(0x388, config.debug_uart);
    bus_.map(kSysCtrlBase, kSysCtrlSize, sysctrl_.get(), "sysctrl");

    cpld_.set_reg(0x71, config.board_id);
    bus_.map(kCpldBase, kCpldSize, &cpld_, "cpld");

    djtag_.set_efuse(0xC033, config.efuse_core_count);
    djtag_.set_efuse(0xC035, config.efuse_core_count);
    bus_.map(kDjtagBase, kDjtagSize, &djtag_, "djtag");

    for (unsigned s = 0; s < config.sockets; ++s) {
        cap_.push_back(std::make_unique<RegisterFile>("efuse-cap" + std::to_string(s), 4));
        // One 4-byte word per socket, a stride apart: socket 1's lands at 0x20009038E030.
        bus_.map(kEfuseCapBase + s * kSocketStride, 4, cap_.back().get(), cap_.back()->name());
    }

    // Every status word reads all ones after reset until the firmware marks it.
    status_ = std::make_unique<RegisterFile>("core-status", kCoreStatusSize);
    for (std::uint64_t off = 0; off < kCoreStatusSize; off += 4) {
        status_->set_reset(off, 0xFFFFFFFFu);
    }
    bus_.map(kCoreStatusBase, kCoreStatusSize, status_.get(), "core-status");

    bus_.map(kPl011Base, kPl011Size, &uart_, "pl011");

    arch_timer_.set_implemented(config.arch_timer);
    arch_timer_.set_frequency(config.timer_frequency);
}

// The body runs before the members are destroyed, so the bus drops its pointers while the devices
// still exist.
ArmFirmwareDevices::~ArmFirmwareDevices() {
    bus_.unmap(&uart_);
    bus_.unmap(status_.get());
    for (auto &c : cap_) {
        bus_.unmap(c.get());
    }
    bus_.unmap(&djtag_);
    bus_.unmap(&cpld_);
    bus_.unmap(sysctrl_.get());
}

std::uint32_t ArmFirmwareDevices::core_status_word(unsigned die, unsigned cluster, unsigned core) const {
    // 32 words per die, 4 per cluster: die 1, cluster 2, core 3 is word 43, offset 0xAC. A core
    // above 3 or a cluster above 7 would land on another core's word.
    return status_->peek(4ULL * (32 * die + 4 * cluster + core));
}

void ArmFirmwareDevices::clear_logs() {
    sysctrl_->clear_log();
    cpld_.clear_log();
    djtag_.clear_log();
    for (auto &c : cap_) {
        c->clear_log();
    }
    status_->clear_log();
    uart_.clear_log();
    arch_timer_.clear_log();
}

}  // namespace sim
