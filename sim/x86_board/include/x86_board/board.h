// The x86 server board wired to a host-firmware machine: CPLD and CMOS on the I/O bus, the APM
// SMI port, the SMI control register, the reset control port 0xCF9, the PCH GPIO pads on MMIO, socket 0's
// configuration registers, the processor's CPUID signature, the reference code's memory-initialisation data,
// the board's PCD declarations, and the BMC behind the IPMI interface. BoardConfig is the topology: pick a
// board by data.
#ifndef X86_BOARD_BOARD_H
#define X86_BOARD_BOARD_H

#include <sim/register_file.h>
#include <uefi_host/platform.h>

#include "x86_board/bmc.h"
#include "x86_board/boot_guard.h"
#include "x86_board/cmos.h"
#include "x86_board/cpld.h"
#include "x86_board/flash.h"
#include "x86_board/gpio.h"
#include "x86_board/lpc_decode.h"
#include "x86_board/memory_thermal.h"
#include "x86_board/misc_enable_msr.h"
#include "x86_board/pm_io.h"
#include "x86_board/pci_config_ports.h"
#include "x86_board/post_code_port.h"
#include "x86_board/reset_control.h"
#include "x86_board/root_port.h"
#include "x86_board/smi_control.h"
#include "x86_board/smi_port.h"
#include "x86_board/super_io.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace x86_board {

struct BoardConfig {
    std::uint32_t cpu_signature = 0x00050657;  // CPUID leaf 1 EAX
    bool card_id_cache_preserved = true;       // bit 5 of socket 0 register 0x132200BC
    std::uint8_t bios_id = 0x20;               // strapping pads
    std::uint8_t bios_id_extension = 0;
    bool bmc_debug_switch = false;         // on: pad 0x01060000 reads 0
    bool default_settings_jumper = false;  // set: GPP_G3 reads 0
    bool with_bmc = true;
    std::uint32_t memory_boot_mode = 0;  // boot mode in the memory-initialisation data
    bool turbo_present = true;  // the processor has turbo (CPUID leaf 6 EAX bit 1 unless switched off)
    std::uint16_t sio_config_port = 0x2E;  // the BMC super-I/O's strapped configuration port
    bool rtc_power_failure = false;        // RTC power-failure status (0:31.2 register 0xA4 bit 2)
    std::vector<std::uint8_t> sio_table = DefaultSioTable();  // the "$SIO" configuration table
    // The reference code's host data for PEI (UPI host data and CPU bus information HOBs).
    bool with_host_data = true;
    std::uint8_t sockets = 2;
    std::uint8_t stacks_present = 0x3F;                      // the same on every socket
    BootGuardProfile boot_guard = BootGuardProfile::Legacy;  // fused profile (MSR 0x13A, ME 0x64)

    // One watchdog device (kind 0x12, instance 0) with a 300 s timeout, then the end mark.
    static std::vector<std::uint8_t> DefaultSioTable() {
        return {0x00, 0x04, 0x12, 0x00, 0x10, 0x06, 0x00, 0x00, 0x2C, 0x01, '$', 'S', 'I', 'O'};
    }
};

// Pads of the board's strapping and switches.
inline constexpr std::array<std::uint32_t, 8> kBiosIdPads = {0x0102000F, 0x01020010, 0x01020011, 0x01020012,
                                                             0x01020013, 0x01030010, 0x01030011, 0x01030012};
inline constexpr std::array<std::uint32_t, 4> kBiosIdExtensionPads = {0x01040004, 0x01060005, 0x01060002,
                                                                      0x01060001};
inline constexpr std::uint32_t kBmcDebugSwitchPad = 0x01060000;
inline constexpr std::uint32_t kDefaultJumperPad = 0x01060003;
// WATCHDOG_GPIO_N: the BMC's watchdog line, active low.
inline constexpr std::uint32_t kWatchdogPad = 0x01040005;
// GPP_E4: the CPLD's AC-down interrupt line, active low (the same pad carries BiosId extension bit 0
// while the board strapping is read).
inline constexpr std::uint32_t kAcDownPad = 0x01040004;
// The byte of the memory-initialisation data that asks for a cold-reset RAM backup after an
// uncorrectable error of the last boot.
inline constexpr std::size_t kUceRamBackupForSavingDataOffset = 0x2C4C8;

// The OEM token space of the board's modules.
extern const EFI_GUID kZelPlatformTokenSpace;
// The code base's super-I/O token space and the token of the "$SIO" table pointer.
extern const EFI_GUID kSioTokenSpace;
inline constexpr UINTN kSioTablePcd = 0x6C930007;

class X86Board {
  public:
    explicit X86Board(uefi_host::Platform &platform, BoardConfig config = {});
    ~X86Board();
    X86Board(const X86Board &) = delete;
    X86Board &operator=(const X86Board &) = delete;

    Cpld &cpld() { return cpld_; }
    Cmos &cmos() { return cmos_; }
    GpioPads &gpio() { return gpio_; }
    SmiPort &smi_port() { return smi_; }
    SmiControl &smi_control() { return smi_control_; }
    MemoryThermal &memory_thermal(unsigned socket) { return thermal_[socket]; }
    MiscEnableMsr &misc_enable() { return misc_enable_; }
    ResetControl &reset_control() { return reset_; }
    PmIo &pm_io() { return pm_io_; }
    Bmc &bmc() { return bmc_; }
    RootPort &root_port() { return root_port_; }
    PostCodePort &post_codes() { return post_code_; }
    std::uint32_t pci_config_address() const { return pci_config_ports_.address(); }
    LpcDecode &lpc() { return lpc_; }
    SuperIo &super_io() { return sio_; }
    // Empty (all ones) until an image is loaded.
    Flash &flash() { return flash_; }
    BootGuardStatusMsr &boot_guard_msr() { return boot_guard_msr_; }
    sim::RegisterFile &pmc() { return pmc_; }
    uefi_host::Platform &platform() { return platform_; }

    void set_bios_id(std::uint8_t id);
    void set_memory_boot_mode(std::uint32_t mode);
    void set_cpu_signature(std::uint32_t eax) { config_.cpu_signature = eax; }
    // The watchdog line asserts (falls) and is released again.
    void assert_watchdog();
    // The bus of IIO stack j of socket s in the host data: consecutive ranges of the socket's half of
    // the bus space (sockets 2 and 3 of a four-socket board wrap onto the buses of 0 and 1).
    static std::uint8_t StackBus(unsigned socket, unsigned stack) {
        return static_cast<std::uint8_t>(socket * 0x80 + stack * 0x15);
    }
    // AC power is lost: the CPLD pulls its AC-down line (a GPI SMI once the pad is routed). Writing 0
    // to CPLD 0x87 releases the line; 3 re-arms it for the next loss.
    void lose_ac();
    void set_uce_ram_backup_for_saving_data(std::uint8_t value);
    // The node switched off (S5 entry or the BMC); every SMM processor stops at its next step.
    void power_off();
    bool powered_off() const { return powered_off_; }
    // Power returns for the next boot.
    void power_on() { powered_off_ = false; }

  private:
    void seed_host_data();

    uefi_host::Platform &platform_;
    BoardConfig config_;
    Cpld cpld_;
    Cmos cmos_;
    GpioPads gpio_;
    SmiPort smi_;
    SmiControl smi_control_;
    PmIo pm_io_{smi_control_};
    std::atomic<bool> powered_off_{false};
    MiscEnableMsr misc_enable_;
    std::array<MemoryThermal, MemoryThermal::kSockets> thermal_{MemoryThermal(0), MemoryThermal(1),
                                                                MemoryThermal(2), MemoryThermal(3)};
    ResetControl reset_;
    Bmc bmc_;
    RootPort root_port_;
    PostCodePort post_code_;
    PciConfigPorts pci_config_ports_;
    LpcDecode lpc_;
    SuperIo sio_;
    Flash flash_;
    BootGuardStatusMsr boot_guard_msr_;
    MeInterface me_;
    sim::RegisterFile pmc_{"pmc", 0x1000};
    sim::RegisterFile csr_{"socket0-csr", 0x1000};
    std::vector<std::uint8_t> memory_init_data_ =
        std::vector<std::uint8_t>(kUceRamBackupForSavingDataOffset + 8, 0);
};

}  // namespace x86_board

#endif
