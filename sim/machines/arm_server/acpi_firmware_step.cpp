#include "acpi_firmware_step.h"

#include <Library/UefiBootServicesTableLib.h>
#include <uefi_host/firmware_volume.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "SocAcpiFixupPlatform.h"

namespace {

const EFI_GUID kGnvsProtocolGuid = GNVS_PROTOCOL_GUID;

bool parse_number(const char *text, unsigned long max, unsigned long *out)
{
    char *end = nullptr;
    if (text == nullptr || *text == '\0') {
        return false;
    }
    unsigned long v = std::strtoul(text, &end, 0);
    if (*end != '\0' || v > max) {
        return false;
    }
    *out = v;
    return true;
}

bool parse_failed_core(const char *text, unsigned v[4])
{
    std::string s = text;
    std::size_t start = 0;
    for (int k = 0; k < 4; ++k) {
        std::size_t colon = s.find(':', start);
        if ((k < 3) != (colon != std::string::npos)) {
            return false;
        }
        std::string part = s.substr(start, k < 3 ? colon - start : std::string::npos);
        unsigned long n = 0;
        const unsigned long max[4] = {1, 1, 7, 3};
        if (!parse_number(part.c_str(), max[k], &n)) {
            return false;
        }
        v[k] = static_cast<unsigned>(n);
        start = colon + 1;
    }
    return true;
}

}  // namespace

const char *acpi_options_usage()
{
    return "  [--chip-type X] [--board-id X] [--oem-config OFF=V]... [--no-oem-config]\n"
           "  [--failed-core S:D:C:K]... [--acpi-dump DIR]\n";
}

bool parse_acpi_option(int argc, char **argv, int *i, AcpiStepOptions &o, bool *bad)
{
    std::string a = argv[*i];
    const char *next = *i + 1 < argc ? argv[*i + 1] : nullptr;
    unsigned long n = 0;
    if (a == "--no-oem-config") {
        o.firmware.oem_config = false;
        return true;
    }
    if (a != "--chip-type" && a != "--board-id" && a != "--oem-config" && a != "--failed-core" &&
        a != "--acpi-dump") {
        return false;
    }
    ++*i;
    if (next == nullptr) {
        *bad = true;
        return false;
    }
    if (a == "--chip-type") {
        *bad = !parse_number(next, 0xFFFFFFFFUL, &n);
        o.firmware.devices.chip_type = static_cast<std::uint32_t>(n);
    } else if (a == "--board-id") {
        *bad = !parse_number(next, 0xFF, &n);
        o.firmware.devices.board_id = static_cast<std::uint8_t>(n);
    } else if (a == "--oem-config") {
        std::string s = next;
        std::size_t eq = s.find('=');
        unsigned long off = 0;
        if (eq == std::string::npos || !parse_number(s.substr(0, eq).c_str(), 1022, &off) ||
            !parse_number(s.substr(eq + 1).c_str(), 0xFF, &n)) {
            *bad = true;
        } else {
            o.firmware.oem_overrides[static_cast<unsigned>(off)] = static_cast<std::uint8_t>(n);
        }
    } else if (a == "--failed-core") {
        unsigned v[4] = {};
        *bad = !parse_failed_core(next, v);
        if (!*bad) {
            o.failed_cores.push_back({v[0], v[1], v[2], v[3]});
        }
    } else {
        o.dump_dir = next;
    }
    return !*bad;
}

namespace {

std::string status_text(EFI_STATUS s)
{
    switch (s) {
        case EFI_SUCCESS:
            return "Success";
        case EFI_ABORTED:
            return "Aborted";
        case EFI_NOT_FOUND:
            return "Not Found";
        case EFI_LOAD_ERROR:
            return "Load Error";
        default: {
            char text[32];
            std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(s));
            return text;
        }
    }
}

bool dump_table(const std::string &dir, unsigned index, const uefi_host::InstalledAcpiTable &t)
{
    char name[32];
    std::snprintf(name, sizeof(name), "%02u-%s.dat", index, t.signature.c_str());
    std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(t.bytes.data()), static_cast<std::streamsize>(t.bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int run_acpi_firmware_step(hwbus::Bus &bus, const AcpiStepOptions &o, const std::string &firmware_dir,
                           std::unique_ptr<sim::ArmFirmwareMachine> *machine)
{
    sim::ArmFirmwareOptions fw = o.firmware;
    switch (fw.devices.chip_type) {
        case 0x28:
        case 0x29:
        case 0x2D:
        case 0x2E:
        case 0x30:
            fw.devices.sockets = 2;
            break;
        default:
            fw.devices.sockets = 1;
            break;
    }
    *machine = std::make_unique<sim::ArmFirmwareMachine>(bus, fw);
    for (const auto &c : o.failed_cores) {
        (*machine)->fail_core(c[0], c[1], c[2], c[3]);
    }
    std::vector<std::uint8_t> volume = uefi_host::read_firmware_volume(firmware_dir + "/AcpiTables.fv");
    if (volume.empty()) {
        std::printf("arm-server: firmware: cannot read %s/AcpiTables.fv\n", firmware_dir.c_str());
        return 1;
    }
    EFI_STATUS status = (*machine)->boot(volume, {firmware_dir + "/SocAcpiFixup.efi"});
    std::string uart = (*machine)->devices().uart().output();
    std::fputs(uart.c_str(), stdout);
    if (!uart.empty() && uart.back() != '\n') {
        std::fputc('\n', stdout);
    }
    if (!o.dump_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.dump_dir, ec);
    }
    unsigned index = 0;
    int result = 0;
    for (const auto &t : (*machine)->acpi().tables()) {
        std::uint32_t revision = 0;
        if (t.bytes.size() >= 28) {
            revision = t.bytes[24] | t.bytes[25] << 8 | t.bytes[26] << 16 | static_cast<std::uint32_t>(t.bytes[27]) << 24;
        }
        std::printf("arm-server: acpi %s length %zu oem-revision %u\n", t.signature.c_str(), t.bytes.size(), revision);
        if (!o.dump_dir.empty() && !dump_table(o.dump_dir, index, t)) {
            std::printf("arm-server: acpi-dump: cannot write to %s\n", o.dump_dir.c_str());
            result = 1;
        }
        ++index;
    }
    VOID *gnvs = nullptr;
    EFI_GUID guid = kGnvsProtocolGuid;
    if (gBS != nullptr && !EFI_ERROR(gBS->LocateProtocol(&guid, nullptr, &gnvs)) && gnvs != nullptr) {
        std::printf("arm-server: gnvs 0x%llx\n",
                    static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(*static_cast<void **>(gnvs))));
    }
    std::printf("arm-server: SocAcpiFixup: %s\n", status_text(status).c_str());
    if (status != EFI_SUCCESS) {
        result = 1;
    }
    std::fflush(stdout);
    return result;
}
