/*
 * Wires simulated chipset devices into a host platform and sets their power-on state from a board
 * configuration. The constructor maps devices into port, memory, PCI, CSR and MSR space, links
 * events such as resets, sleep requests and SMI triggers to the platform through callbacks, then
 * sets the strap pads and declares PCDs. The later methods change state while the board runs, by
 * moving a GPIO level, patching a buffer that firmware reaches through a PCD, or stopping the
 * processors. Platform and callbacks keep pointers to the board and its members, so it must stay
 * at one address while in use.
 */
#include "x86_board/board.h"

#include <Guid/MemoryInitData.h>
#include <Guid/UpiHostData.h>
#include <Library/PciLib.h>
#include <Ppi/IpmiBmcFeature.h>

#include <cstring>

namespace x86_board {

// {439D2607-0940-4EB4-9BF4-B61F17FE6572}
const EFI_GUID kZelPlatformTokenSpace = {
    0x439D2607, 0x0940, 0x4EB4, {0x9B, 0xF4, 0xB6, 0x1F, 0x17, 0xFE, 0x65, 0x72}};

// {E3F0F623-0AB3-41D3-8FBE-2A3220AE89B5}
const EFI_GUID kSioTokenSpace = {
    0xE3F0F623, 0x0AB3, 0x41D3, {0x8F, 0xBE, 0x2A, 0x32, 0x20, 0xAE, 0x89, 0xB5}};

namespace {

using uefi_host::PcdType;

// The table using this type shares one token space, so an entry needs just the token number and
// the value type.
struct PcdDeclaration {
    UINTN token;
    PcdType type;
};

// The board's dynamic PCDs of the OEM token space (the platform description).
constexpr PcdDeclaration kZelPcds[] = {
    {0x10001002, PcdType::U16},   // PcdBiosId
    {0x10001003, PcdType::U8},    // PcdBoardGroup
    {0x10000004, PcdType::U8},    // PcdBoardSecondaryGroup
    {0x10001005, PcdType::U8},    // PcdBootType
    {0x10001006, PcdType::Bool},  // PcdBmcDebugMainSwitch
    {0x10001008, PcdType::Bool},  // PcdTlsCertExpired
    {0x10001009, PcdType::Bool},  // PcdTlsCertWeak
    {0x1000100A, PcdType::Bool},  // PcdRasDebugPrintEnable
    {0x10002001, PcdType::Bool},  // PcdBootOSFail
    {0x10002002, PcdType::Bool},  // PcdDiskSwap
    {0x10003000, PcdType::U64},   // PcdRamBackupSize
    {0x10003001, PcdType::U64},   // PcdRamBackupStartAddr
    {0x10003002, PcdType::U64},   // PcdRamBackupConfigDataAddr
    {0x10003003, PcdType::U64},   // PcdRamBackupAhciPoolAddr
    {0x10003004, PcdType::Bool},  // PcdRamBackupNormalOffArmed
    {0x10003005, PcdType::Bool},  // PcdRamBackupReady
    {0x10003006, PcdType::Bool},  // PcdRamBackupContinueNow
    {0x10003007, PcdType::Bool},  // PcdRamBackupOnInit
    {0x10003008, PcdType::Bool},  // PcdRamBackupClearUce
};

// Registers below are offsets into this window, so the card cache register lies at 0x13220000 +
// 0xBC.
constexpr std::uint64_t kCsrWindow = 0x13220000;
constexpr std::uint64_t kPmcPowerFailureRegister = 0xA4;
constexpr std::uint32_t kRtcPowerFailure = 1u << 2;
constexpr std::uint64_t kCardCacheRegister = 0xBC;  // 0x132200BC

}  // namespace

// The callbacks capture this and read config_, because the config parameter is gone by the time
// they run.
X86Board::X86Board(uefi_host::Platform &platform, BoardConfig config)
    : platform_(platform),
      config_(config),
      pci_config_ports_(platform.pci()),
      sio_(platform.io(), lpc_, config_.sio_config_port),
      boot_guard_msr_(config_.boot_guard),
      me_(config_.boot_guard) {
    platform_.io().map(Cpld::kDataPort, 3, &cpld_, "cpld");
    platform_.io().map(Cmos::kBasePort, 4, &cmos_, "cmos");
    platform_.io().map(SmiPort::kControlPort, 2, &smi_, "apm");
    platform_.io().map(ResetControl::kPort, 1, &reset_, "reset-control");
    // The reset is requested before the processors stop, so the request is already in place when
    // they halt. Any kind other than Cold becomes a warm reset.
    reset_.on_reset([this](ResetControl::Kind kind) {
        uefi_host::request_reset(platform_, kind == ResetControl::Kind::Cold ? EfiResetCold : EfiResetWarm);
        platform_.smm().stop_processors();
    });
    platform_.io().map(PmIo::kBase, PmIo::kSize, &pm_io_, "pm-io");
    // S5 is the one sleep type that cuts power here; for the others this callback does nothing.
    pm_io_.on_sleep([this](unsigned type) {
        if (type == PmIo::kSleepTypeS5) {
            power_off();
        }
    });
    // Moving complete hands it over to the SMM side, so this callback must not call it afterwards.
    pm_io_.on_sx_smi([this](unsigned type, std::function<void()> complete) {
        platform_.smm().raise_sx(type, std::move(complete));
    });
    pm_io_.on_power_button_smi([this] { platform_.smm().raise_power_button(); });
    bmc_.on_power_off([this] { power_off(); });
    // Writing zero to the AC-down interrupt register returns the pad to high, undoing lose_ac(). A
    // rising level raises no GPI SMI, so this acknowledgement cannot trigger another one.
    cpld_.on_write([this](std::uint16_t reg, std::uint8_t value) {
        if (reg == Cpld::kAcDownInterrupt && value == 0) {
            gpio_.set_level(kAcDownPad, true);
        }
    });
    platform_.io().map(SmiControl::kPort, 4, &smi_control_, "smi-control");
    platform_.io().map(PostCodePort::kPort, 1, &post_code_, "post-code");
    platform_.io().map(PciConfigPorts::kAddressPort, PciConfigPorts::kSize, &pci_config_ports_,
                       "pci-config-ports");
    // 0x1000 bytes cover the function's whole PCI Express configuration space.
    platform_.pci().map(PCI_LIB_ADDRESS(LpcDecode::kBus, LpcDecode::kDevice, LpcDecode::kFunction, 0), 0x1000,
                        &lpc_.bridge(), "lpc-bridge");
    platform_.mmio().map(LpcDecode::kDmiBase, LpcDecode::kDmiSize, &lpc_.dmi(), "dmi-lpc-decode");
    platform_.pci().map(PCI_LIB_ADDRESS(0, 31, 2, 0), pmc_.size(), &pmc_, "pmc");
    // The register starts at 0x4 when an RTC power failure is configured and at 0 otherwise.
    pmc_.set_reset(kPmcPowerFailureRegister, config_.rtc_power_failure ? kRtcPowerFailure : 0);
    platform_.pcd().declare_ptr(kSioTokenSpace, kSioTablePcd, config_.sio_table);
    if (config_.with_host_data) {
        seed_host_data();
    }
    platform_.pci().map(PCI_LIB_ADDRESS(RootPort::kBus, RootPort::kDevice, RootPort::kFunction, 0),
                        RootPort::kConfigSize, &root_port_, "root-port-c2-02.0");
    platform_.mmio().map(GpioPads::kBase, GpioPads::kSize, &gpio_, "gpio");
    // The GPIO block latches the pad's status bit before it calls this hook. With SMIs globally
    // disabled the event therefore still shows in the status register, although no SMI is raised.
    gpio_.on_gpi_smi([this] {
        if (smi_control_.global_enabled()) {
            platform_.smm().raise_gpi();
        }
    });
    platform_.csr().map(kCsrWindow, csr_.size(), &csr_, "socket0-csr");
    for (MemoryThermal &thermal : thermal_) {
        platform_.csr().map(thermal.base(), MemoryThermal::kWindowSize, &thermal, "memory-thermal");
    }
    smi_.on_smi([this](std::uint8_t value) { platform_.smm().raise_software(value); });

    // Bit 5 reports a preserved card id cache, so the register starts at 0x20 or at 0.
    csr_.set_reset(kCardCacheRegister, config_.card_id_cache_preserved ? (1u << 5) : 0);
    platform_.msr().map(MiscEnableMsr::kIndex, 1, &misc_enable_, "misc-enable");
    platform_.msr().map(BootGuardStatusMsr::kIndex, 1, &boot_guard_msr_, "boot-guard-acm-status");
    platform_.pci().map(PCI_LIB_ADDRESS(MeInterface::kBus, MeInterface::kDevice, MeInterface::kFunction, 0),
                        me_.config().size(), &me_.config(), "me-interface");
    platform_.mmio().map(Flash::kBase, Flash::kSize, &flash_, "spi-flash");
    // Leaves other than 1 and 6 read as zeros, and the subleaf is ignored. Leaf 6 asks
    // misc_enable_ at each query instead of using an answer fixed at construction.
    platform_.set_cpuid([this](std::uint32_t leaf, std::uint32_t) {
        switch (leaf) {
            case 1:
                return uefi_host::CpuidResult{config_.cpu_signature, 0, 0, 0};
            case 6:  // thermal and power management: EAX bit 1 turbo
                return uefi_host::CpuidResult{misc_enable_.turbo_reported(config_.turbo_present) ? 0x2u : 0u,
                                              0, 0, 0};
            default:
                return uefi_host::CpuidResult{0, 0, 0, 0};
        }
    });

    for (std::uint32_t pad : kBiosIdPads) {
        gpio_.add_pad(pad, false);
    }
    set_bios_id(config_.bios_id);
    // Bit i sets pad i, so an extension of 0x2 leaves the first pad low and makes the second one
    // high.
    for (std::size_t i = 0; i < kBiosIdExtensionPads.size(); ++i) {
        gpio_.add_pad(kBiosIdExtensionPads[i], ((config_.bios_id_extension >> i) & 1) != 0);
    }
    // This switch and the jumper below are active low: a set option makes the pad read 0, hence
    // the inversion.
    gpio_.add_pad(kBmcDebugSwitchPad, !config_.bmc_debug_switch);
    gpio_.add_pad(kDefaultJumperPad, !config_.default_settings_jumper);
    // The watchdog pad idles high so that assert_watchdog() can produce a falling edge.
    gpio_.add_pad(kWatchdogPad, true);

    for (const PcdDeclaration &d : kZelPcds) {
        platform_.pcd().declare(kZelPlatformTokenSpace, d.token, d.type);
    }
    set_memory_boot_mode(config_.memory_boot_mode);
    // The PCD carries the address of the live buffer, not a copy of it. Later changes by
    // set_memory_boot_mode() or set_uce_ram_backup_for_saving_data() are thus visible to whoever
    // follows the pointer, and the storage must not move after this point.
    platform_.pcd().declare(gReferenceCodeTokenSpaceGuid, REFERENCE_CODE_PCD_MEMORY_INIT_DATA, PcdType::U64,
                            reinterpret_cast<std::uint64_t>(memory_init_data_.data()));
    platform_.pcd().declare(gIpmiFeatureTokenSpaceGuid, IPMI_FEATURE_PCD_BOOT_OPTION_QUERY, PcdType::Bool, 1);

    // Bit 0 of the extension gives the level at PEI entry, so with 0x2 the pad reads low during
    // PEI and goes high at DXE entry.
    platform_.on_phase_entry([this](uefi_host::Phase phase) {
        if (phase == uefi_host::Phase::Pei) {
            root_port_.power_on();
            // The pad reads as a strap while PEI identifies the board; from DXE on the CPLD drives
            // it as its AC-down line, high while AC is present.
            gpio_.set_level(kAcDownPad, (config_.bios_id_extension & 1) != 0);
        } else if (phase == uefi_host::Phase::Dxe) {
            gpio_.set_level(kAcDownPad, true);
        }
    });

    // bmc_ exists and keeps its power-off hook either way; the flag just decides whether the
    // platform is given it.
    if (config_.with_bmc) {
        platform_.attach_bmc(&bmc_);
    }
}

X86Board::~X86Board() {
    // Runs even when no BMC was attached, since passing null then changes nothing.
    platform_.attach_bmc(nullptr);
    // Drops what seed_host_data() added, so a board built later on the same platform does not
    // inherit this one's topology.
    platform_.pei().clear_seeded_hobs();
    platform_.io().unmap(&cpld_);
    platform_.io().unmap(&cmos_);
    platform_.io().unmap(&smi_);
    platform_.io().unmap(&reset_);
    platform_.io().unmap(&pm_io_);
    platform_.mmio().unmap(&gpio_);
    platform_.mmio().unmap(&flash_);
    platform_.msr().unmap(&boot_guard_msr_);
    platform_.pci().unmap(&me_.config());
    platform_.pci().unmap(&root_port_);
    platform_.io().unmap(&post_code_);
    platform_.io().unmap(&pci_config_ports_);
    platform_.pci().unmap(&lpc_.bridge());
    platform_.mmio().unmap(&lpc_.dmi());
    platform_.pci().unmap(&pmc_);
    platform_.csr().unmap(&csr_);
}

// Each socket's stacks on consecutive bus ranges of its half of the bus space, segment 0.
void X86Board::seed_host_data() {
    // Both structures start zeroed, so absent sockets keep an empty stack bitmap.
    UPI_HOST_DATA upi{};
    CPU_BUS_INFO bus{};
    upi.numCpus = config_.sockets;
    bus.numCpus = config_.sockets;
    // The MAX_SOCKET test keeps s inside the CpuStackInfo array. With two sockets the present
    // bitmap ends up as 0x3.
    for (std::uint8_t s = 0; s < config_.sockets && s < MAX_SOCKET; ++s) {
        bus.socketPresentBitMap |= 1u << s;
        bus.CpuStackInfo[s].stackPresentBitmap = config_.stacks_present;
        // Bus numbers are filled in for absent stacks too; stackPresentBitmap tells which ones
        // count.
        for (std::uint8_t j = 0; j < MAX_IIO_STACK; ++j) {
            bus.CpuStackInfo[s].StackBus[j] = static_cast<std::uint8_t>(StackBus(s, j));
        }
    }
    // Copies the raw memory of a structure, padding included, so it suits plain data without
    // pointers to owned storage.
    auto bytes = [](const auto &v) {
        const auto *p = reinterpret_cast<const std::uint8_t *>(&v);
        return std::vector<std::uint8_t>(p, p + sizeof(v));
    };
    platform_.pei().seed_guid_hob(gUpiHostDataHobGuid, bytes(upi));
    platform_.pei().seed_guid_hob(gCpuBusInfoHobGuid, bytes(bus));
}

void X86Board::set_bios_id(std::uint8_t id) {
    // An id of 0x05 drives the first and third pads high and the others low. Id bits beyond the
    // number of pads are ignored.
    for (std::size_t i = 0; i < kBiosIdPads.size(); ++i) {
        gpio_.set_level(kBiosIdPads[i], ((id >> i) & 1) != 0);
    }
}

void X86Board::set_memory_boot_mode(std::uint32_t mode) {
    // Copying bytewise means that the offset need not be aligned for a 32-bit store.
    std::memcpy(memory_init_data_.data() + MEMORY_INIT_DATA_BOOT_MODE_OFFSET, &mode, sizeof(mode));
}

void X86Board::lose_ac() {
    // The falling level is the event: if firmware routed this pad to SMI, set_level() latches its
    // status and calls the GPI hook. The pad then stays low until firmware writes zero to the CPLD
    // interrupt register or a phase entry sets it again.
    gpio_.set_level(kAcDownPad, false);
}

void X86Board::set_uce_ram_backup_for_saving_data(std::uint8_t value) {
    memory_init_data_[kUceRamBackupForSavingDataOffset] = value;
}

void X86Board::power_off() {
    // A reset also stops the processors but leaves this flag alone, so the flag tells the two
    // apart once they have halted.
    powered_off_ = true;
    platform_.smm().stop_processors();
}

void X86Board::assert_watchdog() {
    // The falling edge is what can raise the SMI. Going back to high rearms the pad, because
    // set_level() reacts to a high-to-low change and not to a steady low.
    gpio_.set_level(kWatchdogPad, false);
    gpio_.set_level(kWatchdogPad, true);
}

}  // namespace x86_board
