/*
 * Puts a simulated Arm firmware platform on top of a SoC bus and takes it through the PEI and DXE
 * phases. The constructor maps the bus and the generic timer into the platform, after which a
 * caller takes one of two routes. enter_dxe steps through the phases by hand and calls the memory
 * map entry itself, while boot registers that entry with the platform and lets it run PEI and DXE.
 * Both routes store the OEM variables and declare the PCDs before the first phase begins. The PEI
 * entry has no context argument, so it finds its machine through a file-level pointer.
 */
#include "sim/arm_firmware_machine.h"

#include <Library/HobLib.h>
#include <uefi_host/firmware_volume.h>

#include <stdexcept>

#include "SocAcpiFixupPlatform.h"

namespace sim {

namespace {

constexpr std::size_t kGuidHobHeader = 24;  // generic header and GUID
const EFI_GUID kOemConfigGuid = OEM_CONFIG_VARIABLE_GUID;
const EFI_GUID kOemConfig1Guid = OEM_CONFIG1_VARIABLE_GUID;
const EFI_GUID kMemoryMapGuid = ZORV_EFI_MEMORY_MAP_GUID;
const EFI_GUID kTokenSpace = ARM_PLATFORM_TOKEN_SPACE_GUID;
constexpr UINT32 kVariableAttributes = 0x7;  // non-volatile, boot and runtime access

ArmFirmwareMachine *g_machine = nullptr;  // the PEI entry below builds this machine's HOB

// Stores v little-endian: 0x2000000000 becomes 00 00 00 00 20 00 00 00. There is no bounds check,
// so the caller must make sure that off + 8 fits in b.
void put64(std::vector<std::uint8_t> &b, std::size_t off, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

EFI_STATUS EFIAPI MemoryMapHobPeim(IN EFI_PEI_FILE_HANDLE, IN CONST EFI_PEI_SERVICES **) {
    // Leaving the HOB out counts as success, so firmware can be run against a missing memory map
    // without a failing PEI entry.
    if (g_machine == nullptr || !g_machine->options().memory_map_hob) {
        return EFI_SUCCESS;
    }
    std::vector<std::uint8_t> data = g_machine->memory_map_hob_data();
    return BuildGuidDataHob(&kMemoryMapGuid, data.data(), data.size()) != nullptr ? EFI_SUCCESS
                                                                                  : EFI_OUT_OF_RESOURCES;
}

}  // namespace

// Offsets that the default table does not list stay zero. If an offset is listed twice, the later
// entry wins.
std::vector<std::uint8_t> default_oem_config() {
    std::vector<std::uint8_t> c(OEM_CONFIG_SIZE, 0);
    for (const OEM_CONFIG_DEFAULT &d : mOemConfigDefaults) {
        c[d.Offset] = d.Value;
    }
    return c;
}

// The body reads options_ rather than options, because the parameter has already been moved from.
ArmFirmwareMachine::ArmFirmwareMachine(hwbus::Bus &soc_bus, ArmFirmwareOptions options)
    : options_(std::move(options)), bridge_(soc_bus) {
    devices_ = std::make_unique<ArmFirmwareDevices>(soc_bus, options_.devices);
    // The firmware's MMIO is the SoC's physical bus.
    platform_.mmio().map(0, ~0ULL, &bridge_, "soc bus");
    platform_.sysreg().map(0, kSysRegSpace, &devices_->arch_timer(), "generic timer");
    g_machine = this;
}

ArmFirmwareMachine::~ArmFirmwareMachine() {
    // A machine built later may have taken over the pointer, so it is cleared only while it still
    // refers to this one.
    if (g_machine == this) {
        g_machine = nullptr;
    }
    platform_.mmio().unmap(&bridge_);
    platform_.sysreg().unmap(&devices_->arch_timer());
}

// Each byte covers two clusters: the even one in bits 0 to 3, the odd one in bits 4 to 7, so core
// must be 0 to 3. Socket 1, die 1, cluster 3, core 2 gives reg 0xD517, byte 0xD519 and bit 6,
// which ORs in 0x40. A die other than 1 uses the 0xD506 block.
void ArmFirmwareMachine::fail_core(unsigned socket, unsigned die, unsigned cluster, unsigned core) {
    std::uint32_t reg = (die == 1 ? 0xD501u : 0xD506u) + 0x16u * socket;
    std::uint32_t byte = reg + 1 + cluster / 2;
    unsigned bit = cluster % 2 == 0 ? core : core + 4;
    devices_->cpld().set_indirect(byte,
                                  static_cast<std::uint8_t>(devices_->cpld().indirect(byte) | (1u << bit)));
}

// Raw bytes from the options replace the whole layout. Otherwise the map is laid out with offsets
// counted from the start of the HOB, and the header is cut off at the end.
std::vector<std::uint8_t> ArmFirmwareMachine::memory_map_hob_data() const {
    if (!options_.memory_map_raw.empty()) {
        return options_.memory_map_raw;
    }
    unsigned sockets = options_.devices.sockets;
    std::size_t hob_size = options_.memory_map_hob_size;
    // Zero means the size is derived. Space for two sockets is reserved even on a one-socket
    // machine, whose second block stays zero.
    if (hob_size == 0) {
        hob_size = MEMORY_MAP_SOCKET_BLOCK + MEMORY_MAP_SOCKET_STRIDE * (sockets < 2 ? 2 : sockets);
    }
    std::vector<std::uint8_t> hob(hob_size, 0);  // from the start of the HOB, header included
    for (unsigned s = 0; s < sockets; ++s) {
        std::vector<MemoryRange> ranges;
        // A socket without an entry in the options gets two 64 GiB ranges, on nodes 2s and 2s+1.
        // An entry that exists but is empty gives the socket no ranges at all.
        if (s < options_.memory.size()) {
            ranges = options_.memory[s];
        } else {
            std::uint64_t socket_base = s * kSocketStride;
            ranges = {{static_cast<std::uint8_t>(2 * s), socket_base + 0x2000000000ULL, 0x1000000000ULL},
                      {static_cast<std::uint8_t>(2 * s + 1), socket_base + 0x3000000000ULL, 0x1000000000ULL}};
        }
        for (std::size_t k = 0; k < ranges.size() && k < MEMORY_MAP_ENTRIES; ++k) {
            std::size_t off =
                MEMORY_MAP_SOCKET_BLOCK + MEMORY_MAP_SOCKET_STRIDE * s + MEMORY_MAP_ENTRY_SIZE * k;
            // A small configured size cuts the map off at a whole entry instead of writing past
            // the buffer.
            if (off + MEMORY_MAP_ENTRY_SIZE > hob.size()) {
                break;
            }
            hob[off + MEMORY_MAP_ENTRY_NODE] = ranges[k].node;
            put64(hob, off + MEMORY_MAP_ENTRY_BASE, ranges[k].base);
            put64(hob, off + MEMORY_MAP_ENTRY_SIZE_FIELD, ranges[k].size);
        }
        std::size_t il = MEMORY_MAP_INTERLEAVE + MEMORY_MAP_SOCKET_STRIDE * s;
        if (s < options_.interleave.size() && il + 4 <= hob.size()) {
            for (int i = 0; i < 4; ++i) {
                hob[il + i] = static_cast<std::uint8_t>(options_.interleave[s] >> (8 * i));
            }
        }
    }
    // BuildGuidDataHob adds the header itself, so only the data part may be returned. The min
    // keeps the erase in range when the configured size is under 24 bytes, which leaves an empty
    // result.
    hob.erase(hob.begin(), hob.begin() + static_cast<std::ptrdiff_t>(std::min(kGuidHobHeader, hob.size())));
    return hob;
}

void ArmFirmwareMachine::put_variables() {
    if (options_.oem_config) {
        std::vector<std::uint8_t> c = default_oem_config();
        for (const auto &[off, v] : options_.oem_overrides) {
            // An override outside the variable throws std::out_of_range; it does not enlarge the
            // variable.
            c.at(off) = v;
        }
        platform_.variables().put(OEM_CONFIG_VARIABLE_NAME, kOemConfigGuid, kVariableAttributes, c);
    }
    if (options_.oem_config1) {
        std::vector<std::uint8_t> c(OEM_CONFIG1_SIZE, 0);
        for (const auto &[off, v] : options_.oem1_overrides) {
            c.at(off) = v;
        }
        platform_.variables().put(OEM_CONFIG1_VARIABLE_NAME, kOemConfig1Guid, kVariableAttributes, c);
    }
}

void ArmFirmwareMachine::declare_pcds() {
    // Every token here is declared even when the options do not mention it: a missing one becomes
    // 0 and a nonzero value becomes 1.
    for (UINTN token : {_PCD_TOKEN_PcdSmmuWorkaround, _PCD_TOKEN_PcdTpmPresence24,
                        _PCD_TOKEN_PcdTpmPresence25, _PCD_TOKEN_PcdTpmPresence27}) {
        auto it = options_.pcds.find(static_cast<unsigned>(token));
        platform_.pcd().declare(kTokenSpace, token, uefi_host::PcdType::Bool,
                                it != options_.pcds.end() && it->second ? 1 : 0);
    }
}

void ArmFirmwareMachine::enter_dxe(const std::vector<std::uint8_t> &volume) {
    put_variables();
    declare_pcds();
    platform_.enter_phase(uefi_host::Phase::Pei);
    // The HOB has to be built between the two phase changes, while the platform is in PEI.
    MemoryMapHobPeim(nullptr, nullptr);
    platform_.enter_phase(uefi_host::Phase::Dxe);
    // With an empty volume the call stops after the phase change, with no ACPI protocol or volume
    // installed.
    if (!volume.empty()) {
        acpi_.install_protocol();
        uefi_host::install_firmware_volume(volume);
    }
}

EFI_STATUS ArmFirmwareMachine::boot(const std::vector<std::uint8_t> &volume, std::vector<ImageFile> images) {
    put_variables();
    declare_pcds();
    // Entries and images must be registered before run_pei and run_dxe, which work on what has
    // been added by then.
    platform_.images().add_pei_entry(MemoryMapHobPeim, "MemoryMapHob");
    acpi_.attach(platform_);
    uefi_host::add_firmware_volume(platform_, volume);
    for (ImageFile &image : images) {
        platform_.images().add_read(image.path, std::move(image.contents), uefi_host::ImageType::DxeDriver);
    }
    platform_.power_on();
    platform_.run_pei();
    platform_.run_dxe();
    const auto &results = platform_.images().results();
    // The caller gets the status of the last recorded image, so an earlier failure shows up only
    // in results(). An empty list gives EFI_NOT_FOUND.
    return results.empty() ? EFI_NOT_FOUND : results.back().status;
}

}  // namespace sim
