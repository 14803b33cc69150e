#include "acpi_firmware_step.h"

#include <Library/UefiBootServicesTableLib.h>
#include <elf_symbols/elf_symbols.h>
#include <uefi_host/firmware_volume.h>
#include <uefi_host/status_text.h>
#include <host_io/files.h>
#include <host_io/quoted.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SocAcpiFixupPlatform.h"
#include "arm_server.h"
#include "runner/failure.h"
#include "runner/host.h"

namespace {

const EFI_GUID kGnvsProtocolGuid = GNVS_PROTOCOL_GUID;
const EFI_GUID kTableStorageGuid = ACPI_TABLE_STORAGE_GUID;

// The parts of "S:D:C:K", in order.
const struct {
    unsigned FailedCore::*part;
    unsigned long max;
} kFailedCoreParts[] = {{.part = &FailedCore::socket, .max = 1},
                        {.part = &FailedCore::die, .max = 1},
                        {.part = &FailedCore::cluster, .max = 7},
                        {.part = &FailedCore::core, .max = 3}};

// "S:D:C:K": socket 0-1, die 0-1, cluster 0-7, core 0-3.
bool parse_failed_core(const std::string &s, FailedCore &core) {
    std::size_t start = 0;
    for (std::size_t k = 0; k < std::size(kFailedCoreParts); ++k) {
        const bool last = k + 1 == std::size(kFailedCoreParts);
        std::size_t colon = s.find(':', start);
        if (last == (colon != std::string::npos)) {
            return false;
        }
        std::string part = s.substr(start, last ? std::string::npos : colon - start);
        unsigned long n = 0;
        if (!runner::take_unsigned(part, 0, kFailedCoreParts[k].max, n, 0).ok()) {
            return false;
        }
        core.*kFailedCoreParts[k].part = static_cast<unsigned>(n);
        start = colon + 1;
    }
    return true;
}

}  // namespace

void add_acpi_options(std::vector<runner::Option> &table, AcpiStepOptions &o) {
    table.push_back(
        runner::number_option("--chip-type", "X",
                              "chip type the firmware reads (decides 1 or 2 sockets), decimal or\n"
                              "0x hex (default 0x28)",
                              0, 0xFFFFFFFFUL, o.firmware.devices.chip_type, 0));
    table.push_back(runner::number_option("--board-id", "X",
                                          "board id the firmware reads, 0 to 0xff, decimal or 0x hex\n"
                                          "(default 0x0D)",
                                          0, 0xFF, o.firmware.devices.board_id, 0));
    table.push_back(
        {.name = "--oem-config",
         .value = "OFF=V",
         .help = "OEM configuration byte OFF (0 to 1022) set to V (0 to 0xff), each decimal or 0x\n"
                 "hex",
         .take = [&o](const std::string &v) {
             std::size_t eq = v.find('=');
             unsigned long off = 0;
             unsigned long n = 0;
             if (eq == std::string::npos || !runner::take_unsigned(v.substr(0, eq), 0, 1022, off, 0).ok() ||
                 !runner::take_unsigned(v.substr(eq + 1), 0, 0xFF, n, 0).ok()) {
                 return runner::Status::failure("is not OFF=V with OFF 0-1022 and V 0-0xff");
             }
             o.firmware.oem_overrides[static_cast<unsigned>(off)] = static_cast<std::uint8_t>(n);
             return runner::Status();
         }});
    table.push_back({.name = "--no-oem-config",
                     .value = "",
                     .help = "the board has no OEM configuration",
                     .take = [&o](const std::string &) {
                         o.firmware.oem_config = false;
                         return runner::Status();
                     }});
    table.push_back({.name = "--failed-core",
                     .value = "S:D:C:K",
                     .help = "a core that failed: socket 0-1, die 0-1, cluster 0-7, core 0-3",
                     .take = [&o](const std::string &v) {
                         FailedCore core{};
                         if (!parse_failed_core(v, core)) {
                             return runner::Status::failure("is not S:D:C:K with S 0-1, D 0-1, C 0-7, K 0-3");
                         }
                         o.failed_cores.push_back(core);
                         return runner::Status();
                     }});
    table.push_back({.name = "--acpi-dump",
                     .value = "DIR",
                     .help = "writes each installed table to DIR/NN-SIG.dat; DIR must be there (it is not\n"
                             "made), and a file of such a name a regular one",
                     .take = [&o](const std::string &v) { return runner::take_path(v, o.dump_dir); }});
}

namespace {

// The status as the firmware's own prints name it; a code without a name as a number.
std::string status_text(EFI_STATUS s) {
    if (const char *text = uefi_host::status_text(s)) {
        return text;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(s));
    return text;
}

// The most a table volume file holds, the largest volume fv-build writes.
constexpr std::size_t kMaxTableVolume = uefi_host::kMostVolumeBytes;

// The table volume's bytes, no more than kMaxTableVolume; a failure says why it cannot be used.
runner::Status read_table_volume(const std::string &path, std::string &bytes) {
    const auto too_large = [](const std::string &size) {
        return runner::Status::failure("holds " + size + " bytes, more than the " +
                                       std::to_string(kMaxTableVolume) + " a table volume holds");
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) > kMaxTableVolume) {
        return too_large(std::to_string(st.st_size));
    }
    runner::Status read = runner::read_input_file(path, bytes, kMaxTableVolume + 1);
    if (read.ok() && bytes.size() > kMaxTableVolume) {  // grown since its size was looked at
        return too_large("more than " + std::to_string(kMaxTableVolume));
    }
    return read;
}

// A table's file in the dump directory: its index in the install order and its signature, whose
// bytes are table data, never a path: a letter, a digit or '_' as it is, any other byte as '%' and
// two upper-case hex digits ("08-MCFG.dat", "08-A%2FBC.dat", "08-A%00BC.dat").
std::string dump_file_name(unsigned index, const std::string &signature) {
    char text[8];
    std::snprintf(text, sizeof(text), "%02u-", index);
    std::string name = text;
    for (const char c : signature) {
        const auto byte = static_cast<unsigned char>(c);
        if ((std::isalnum(byte) != 0 && byte < 0x80) || c == '_') {
            name += c;
        } else {
            std::snprintf(text, sizeof(text), "%%%02X", byte);
            name += text;
        }
    }
    return name + ".dat";
}

// Writes a table to its file, made in the dump directory open as dirfd.
bool dump_table(int dirfd, unsigned index, const uefi_host::InstalledAcpiTable &t) {
    int fd = -1;
    if (!host_io::open_output_file_at(dirfd, dump_file_name(index, t.signature), fd).ok()) {
        return false;
    }
    const bool written =
        host_io::write_whole(fd,
                             std::string_view(reinterpret_cast<const char *>(t.bytes.data()), t.bytes.size()))
            .ok();
    return ::close(fd) == 0 && written;
}

// What the driver reads of the table volume beyond a whole volume: the tables' file holds its
// tables as raw sections of a freeform file. A section of another type, or a file of bytes (raw or
// pad) in its place, would be passed over by the driver's reads: the board would boot on fewer
// tables with the step a success. A volume where the driver reads no tables' file (none of its
// name, or only a deleted one) is named too, not left to the driver's bare abort. Empty when the
// tables' file is as the build makes it.
std::string table_file_problem(const std::vector<std::uint8_t> &volume) {
    uefi_host::FvFileView file{};
    if (std::string missing = uefi_host::find_firmware_file(volume, kTableStorageGuid, &file);
        !missing.empty()) {
        return missing + " (the tables' file)";
    }
    char text[128];
    if (file.type != EFI_FV_FILETYPE_FREEFORM) {
        std::snprintf(text, sizeof(text),
                      ": file %zu: type 0x%02X: the tables' file is not freeform (0x%02X)", file.index,
                      file.type, EFI_FV_FILETYPE_FREEFORM);
        return text;
    }
    for (std::size_t i = 0; i < file.section_types.size(); ++i) {
        if (file.section_types[i] != EFI_SECTION_RAW) {
            std::snprintf(text, sizeof(text),
                          ": file %zu: section %zu: type 0x%02X: a table's section is not raw (0x%02X)",
                          file.index, i, file.section_types[i], EFI_SECTION_RAW);
            return text;
        }
    }
    return {};
}

// A table's signature as the acpi line shows it: its four bytes as they are when each is a letter,
// a digit or '_', else quoted printably (a signature of NULs would print nothing).
std::string shown_signature(const std::string &signature) {
    const bool plain = signature.size() == 4 && std::all_of(signature.begin(), signature.end(), [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
                       });
    return plain ? signature : host_io::quoted(signature);
}

}  // namespace

runner::Status check_acpi_dump_dir(const std::string &dir) {
    if (runner::Status writable = runner::check_output_dir(dir); !writable.ok()) {
        return writable;
    }
    // Which tables the firmware installs is known once it ran: every name a table's file could
    // have is checked now, before anything runs.
    static const std::regex table_file("[0-9]{2,}-([A-Za-z0-9_]|%[0-9A-F]{2}){4}\\.dat");
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string path = entry.path().string();
        if (std::regex_match(entry.path().filename().string(), table_file)) {
            if (runner::Status writable = runner::check_output_file(path); !writable.ok()) {
                return runner::Status::failure(path + " " + writable.why());
            }
        }
    }
    return ec ? runner::Status::failure("cannot be read: " + ec.message()) : runner::Status();
}

runner::Status run_acpi_firmware_step(hwbus::Bus &bus, const AcpiStepOptions &o,
                                      const std::string &firmware_dir,
                                      std::unique_ptr<sim::ArmFirmwareMachine> *machine) {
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
    for (const FailedCore &c : o.failed_cores) {
        (*machine)->fail_core(c.socket, c.die, c.cluster, c.core);
    }
    const std::string volume_file = firmware_dir + "/AcpiTables.fv";
    std::string bytes;
    if (const runner::Status read = read_table_volume(volume_file, bytes); !read.ok()) {
        std::printf("arm-server: firmware: %s %s\n", volume_file.c_str(), read.why().c_str());
        return runner::fail(kArmServer, kFirmwareStep);
    }
    // Checked whole before the firmware runs: a damaged volume is named, never read as one with
    // fewer tables and a step that succeeds.
    if (const std::string problem = uefi_host::check_firmware_volume(
            reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
        !problem.empty()) {
        std::printf("arm-server: firmware: %s%s\n", volume_file.c_str(), problem.c_str());
        return runner::fail(kArmServer, kFirmwareStep);
    }
    const std::vector<std::uint8_t> volume(bytes.begin(), bytes.end());
    if (const std::string problem = table_file_problem(volume); !problem.empty()) {
        std::printf("arm-server: firmware: %s%s\n", volume_file.c_str(), problem.c_str());
        return runner::fail(kArmServer, kFirmwareStep);
    }
    const std::string image = firmware_dir + "/SocAcpiFixup.efi";
    // Refused before the loader maps it: a cut image would fault inside the loader. What is read
    // here is what the firmware loads; the file is not opened again.
    std::string contents;
    if (const std::string problem = elf_symbols::read_shared_object(image, contents); !problem.empty()) {
        std::printf("arm-server: firmware: %s %s\n", image.c_str(), problem.c_str());
        return runner::fail(kArmServer, kFirmwareStep);
    }
    EFI_STATUS status = (*machine)->boot(volume, {{.path = image, .contents = std::move(contents)}});
    std::string uart = (*machine)->devices().uart().output();
    if (!uart.empty() && uart.back() != '\n') {
        uart += '\n';  // in the one call: a stop signal's line never lands inside the last line
    }
    std::fputs(uart.c_str(), stdout);
    bool ok = true;
    bool dump = !o.dump_dir.empty();
    // The directory is opened once and each table's file made in it, so no name can lead elsewhere.
    const int dump_fd = dump ? ::open(o.dump_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    unsigned index = 0;
    for (const auto &t : (*machine)->acpi().tables()) {
        std::uint32_t revision = 0;
        if (t.bytes.size() >= 28) {
            revision = t.bytes[24] | t.bytes[25] << 8 | t.bytes[26] << 16 |
                       static_cast<std::uint32_t>(t.bytes[27]) << 24;
        }
        std::printf("arm-server: acpi %s length %zu oem-revision %u\n", shown_signature(t.signature).c_str(),
                    t.bytes.size(), revision);
        // One line for a directory that takes no table, not one per table.
        if (dump && (dump_fd < 0 || !dump_table(dump_fd, index, t))) {
            std::printf("arm-server: acpi-dump: cannot write to %s\n", o.dump_dir.c_str());
            ok = false;
            dump = false;
        }
        ++index;
    }
    if (dump_fd >= 0) {
        ::close(dump_fd);
    }
    VOID *gnvs = nullptr;
    EFI_GUID guid = kGnvsProtocolGuid;
    if (gBS != nullptr && !EFI_ERROR(gBS->LocateProtocol(&guid, nullptr, &gnvs)) && gnvs != nullptr) {
        std::printf(
            "arm-server: gnvs 0x%llx\n",
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(*static_cast<void **>(gnvs))));
    }
    const auto &results = (*machine)->platform().images().results();
    if (!results.empty() && !results.back().load_error.empty()) {
        std::printf("arm-server: firmware: %s did not load: %s\n", image.c_str(),
                    results.back().load_error.c_str());
    } else {
        std::printf("arm-server: SocAcpiFixup: %s\n", status_text(status).c_str());
    }
    std::fflush(stdout);
    if (!ok || status != EFI_SUCCESS) {
        return runner::fail(kArmServer, kFirmwareStep);
    }
    return {};
}
