// Feeds arbitrary memory-map HOBs to the SRAT and SLIT steps over the built templates.
// Input: byte 0 bit 0 a two-socket chip type, bit 1 socket NUMA mode; the rest is the HOB's data
// (after the GUID HOB header).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <Library/UefiBootServicesTableLib.h>

#include "AcpiLayout.h"
#include "SocAcpiFixup.h"
#include "sim/arm_firmware_machine.h"

namespace {

std::vector<std::uint8_t> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Inputs {
    std::vector<std::uint8_t> srat =
        ReadFile(std::string(PLATFORM_BINARY_DIR) + "/arm_platform/SocAcpiFixup/Tables/Srat.aml");
    std::vector<std::uint8_t> slit =
        ReadFile(std::string(PLATFORM_BINARY_DIR) + "/arm_platform/SocAcpiFixup/Tables/SlitOneSocket.aml");
    hwbus::Bus bus{"soc"};
    std::unique_ptr<sim::ArmFirmwareMachine> machine;
};

Inputs *g_inputs;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_inputs = new Inputs();
    if (g_inputs->srat.empty() || g_inputs->slit.empty()) {
        __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    sim::ArmFirmwareOptions o;
    o.devices.chip_type = (data[0] & 1) != 0 ? 0x28 : 0x20;
    o.oem_overrides = {{OEM_CONFIG_SOCKET_NUMA, static_cast<std::uint8_t>((data[0] >> 1) & 1)}};
    o.memory_map_raw.assign(data + 1, data + size);
    o.memory_map_hob = size > 1;
    g_inputs->machine.reset();
    g_inputs->machine = std::make_unique<sim::ArmFirmwareMachine>(g_inputs->bus, o);
    g_inputs->machine->enter_dxe();
    mIsolationRecordsCleared = FALSE;
    g_mGlobalDataArea.Area = nullptr;
    InitGlobalNvsArea();
    std::vector<std::uint8_t> srat = g_inputs->srat;
    std::vector<std::uint8_t> slit = g_inputs->slit;
    if (!EFI_ERROR(UpdateSrat(srat.data())) &&
        AcpiRead32(srat.data() + offsetof(EFI_ACPI_DESCRIPTION_HEADER, Length)) > srat.size()) {
        __builtin_trap();
    }
    UpdateSlit(slit.data());
    if (g_mGlobalDataArea.Area != nullptr) {
        gBS->FreePool(g_mGlobalDataArea.Area);  // NVS pages are not the harness's to reclaim
        g_mGlobalDataArea.Area = nullptr;
    }
    return 0;
}
