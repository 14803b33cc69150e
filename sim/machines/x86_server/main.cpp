// x86-server: boots the x86 server board's firmware images phase by phase, as many boots as asked,
// keeping disks, non-volatile variables and the BMC's event log in a state directory across runs.
// One line per event on standard output; a failed step ends the run with a non-zero status.
#include "dxe_devices.h"
#include "board_acpi.h"
#include "linux_phase.h"
#include "nv_image.h"
#include "setup_script.h"
#include "variable_files.h"

#include <Library/HobLib.h>
#include <Library/PerformanceLib.h>
#include <Library/SetupVariableServicesLib.h>
#include <uefi_host/crypto_services.h>
#include <uefi_host/hii.h>
#include <uefi_host/host_volume.h>
#include <uefi_host/platform.h>
#include <uefi_host/socket_setup.h>
#include <x86_board/board.h>
#include <x86_board/flash_image.h>
#include <x86_board/ram_backup_board.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The firmware images of the board and the phase each one runs in.
struct FirmwareImage {
    const char *file;
    uefi_host::ImageType type;
};
constexpr FirmwareImage kFirmwareImages[] = {
    {"SioK7Pei.efi", uefi_host::ImageType::Peim},
    {"ZelPreInit.efi", uefi_host::ImageType::Peim},
    {"BootGuardReportPei.efi", uefi_host::ImageType::Peim},
    {"RetrainQ50.efi", uefi_host::ImageType::Peim},
    {"ZelFdmInitPei.efi", uefi_host::ImageType::Peim},
    {"ZelRamRestore.efi", uefi_host::ImageType::DxeDriver},
    {"ZelSsdCheck.efi", uefi_host::ImageType::DxeDriver},
    {"BrdPprDxe.efi", uefi_host::ImageType::DxeDriver},
    {"PxeBootOrderDxe.efi", uefi_host::ImageType::DxeDriver},
    {"ZelBootFlag.efi", uefi_host::ImageType::DxeDriver},
    {"IioSetupPolicyDxe.efi", uefi_host::ImageType::DxeDriver},
    {"SetDimmThermal.efi", uefi_host::ImageType::DxeDriver},
    {"ZelFdmInitDxe.efi", uefi_host::ImageType::DxeDriver},
    {"ZelReportTPMInfoToBmc.efi", uefi_host::ImageType::DxeDriver},
    {"ZelEepromMacUpdate.efi", uefi_host::ImageType::DxeDriver},
    {"NetDriverStandIn.efi", uefi_host::ImageType::DxeDriver},
    {"TlsCertDxe.efi", uefi_host::ImageType::DxeDriver},
    {"ZelRefreshCallback.efi", uefi_host::ImageType::DxeDriver},
    {"ZelUpdateAcpiTable.efi", uefi_host::ImageType::DxeDriver},
    {"ZelCurrentUnderReport.efi", uefi_host::ImageType::DxeDriver},
    {"BrdMiscSmm.efi", uefi_host::ImageType::SmmDriver},
    {"ZelRamBackup.efi", uefi_host::ImageType::SmmDriver},
};

// The memory code's PPR HOB that --ppr seeds: 32 entries of 20 bytes, the first one a repair.
constexpr EFI_GUID kPprHobGuid = {0x88A3F3DA, 0x996E, 0x4E43, {0xBB, 0xB5, 0x5E, 0xD0, 0x07, 0x0B, 0xBE, 0x61}};
constexpr std::size_t kPprHobSize = 640;

struct CpldSetting {
    std::uint16_t reg;
    std::uint8_t value;
};

enum class EndEvent { Ac, S5, Button, Warm };

struct Options {
    std::string state_dir;
    std::string firmware_dir;
    std::uint64_t nv_size = 8ull << 30;
    unsigned disks = 2;
    unsigned boots = 1;
    EndEvent event = EndEvent::Ac;
    bool event_given = false;  // the event ends every boot through the board (AC line, S5, button)
    std::string dump_nv;
    std::string load_nv;
    unsigned cpus = 4;
    bool watchdog = false;
    bool ppr = false;
    std::vector<CpldSetting> cpld;
    std::uint8_t slot_id = 0;
    std::uint8_t board_type = 0x11;
    std::optional<unsigned> link_up_after = 0;
    bool tamper_fvmain = false;
    bool perf = false;
    std::string flash_file;
    std::optional<x86_board::Tpm::Profile> tpm = x86_board::Tpm::Tpm20Profile();
    std::vector<std::string> volumes;
    std::optional<std::uint32_t> sel_time;
    std::string setup_script;
    std::vector<CpldSetting> setup_changes;  // question = value
};

// The code base's token space whose pointer PCD 2 receives the TLS form set's GUID.
constexpr EFI_GUID kFormSetPcdSpace = {0x5204F764, 0xDF25, 0x48A2, {0xB3, 0x37, 0x9E, 0xC1, 0x22, 0xB8, 0x5E, 0x0D}};

// What the board's version table carries as the BIOS version (text item 2).
constexpr char16_t kBiosVersion[] = u"5.28.0001";

void Usage(std::FILE *out) {
    std::fprintf(out,
                 "usage: x86-server [--state DIR] [--nv-size 8|16|32|64] [--disks 0|1|2] [--boots N]\n"
                 "                  [--event ac|s5|button|warm] [--dump-nv FILE] [--firmware-dir DIR]\n"
                 "                  [--cpld R=V]... [--watchdog] [--ppr]\n"
                 "                  [--slot-id N] [--board-type X] [--link-up-after N|never]\n"
                 "                  [--flash FILE] [--tamper-fvmain] [--perf]\n"
                 "                  [--tpm none|tpm12|tpm20|tcm]\n"
                 "                  [--volume DIR]... [--sel-time S] [--setup SCRIPT] [--setup-change Q=V]...\n"
                 "                  [--load-nv FILE] [--cpus N]\n"
                 "  boots the simulated x86 server's firmware up to ReadyToBoot and the OS, N times; after the\n"
                 "  last boot its Linux side loads ksafemem, bsp_knl and brdagent and runs the brdagent road\n"
                 "  --state DIR      disk images, non-volatile variables and the BMC event log kept across runs\n"
                 "                   (default: a scratch directory removed at exit)\n"
                 "  --nv-size GiB    size of the NV memory (default 8)\n"
                 "  --disks N        backup disks on the secondary SATA controller (default 2)\n"
                 "  --boots N        boots in this run (default 1)\n"
                 "  --event E        how each boot ends: ac or s5 lose the NV memory, warm keeps it (default ac);\n"
                 "                   given, every boot reaches the OS and ends with it: the AC-down line (ac), the\n"
                 "                   OS's S5 entry (s5) or the power button (button), which the RAM backup saves\n"
                 "  --load-nv FILE   the NV memory holds FILE (sparse) at the first boot; a later boot, in this\n"
                 "                   run or another on the same state, compares it after the restore and the\n"
                 "                   run ends with \"NV memory identical\" or the first differing offset\n"
                 "  --cpus N         SMM processors of the machine, 1 to 256 (default 4)\n"
                 "  --dump-nv FILE   write the NV memory after the last boot to FILE (sparse)\n"
                 "  --firmware-dir D where the firmware images are (default <prefix>/lib/firmware)\n"
                 "  --cpld R=V       the board drives CPLD register R to V before the first boot (hex or decimal)\n"
                 "  --watchdog       the BMC's watchdog line asserts once SMM is up, each boot\n"
                 "  --ppr            the memory code leaves a PPR list (one repair) each boot\n"
                 "  --slot-id N      slot id the CPLD reports, 0 to 7 (default 0)\n"
                 "  --board-type X   board type the BMC reports for both board indexes (default 0x11)\n"
                 "  --link-up-after N|never\n"
                 "                   retrains the link of root port 0:C2:02.0 needs before it comes up (default 0)\n"
                 "  --flash FILE     the 16 MiB flash image (x86-flash-build; default: one signed with SHA-256)\n"
                 "  --tamper-fvmain  change one FvMain byte after the Boot Policy Manifest was signed\n"
                 "  --perf           firmware performance measurement on; after each boot one line per record:\n"
                 "                   perf TOKEN MODULE START END|open (counter ticks; '-': no name)\n"
                 "  --tpm KIND       the board's TPM: none, tpm12, tpm20 or tcm (default tpm20)\n"
                 "  after each boot: nic-mac XX-XX-XX-XX-XX-XX, the onboard NIC's receive address\n"
                 "  --volume DIR     a removable file-system volume with DIR's files (label: DIR's name)\n"
                 "  --sel-time S     the BMC's SEL clock in seconds since 1970 (default 0)\n"
                 "  --setup SCRIPT   browser steps run in setup before ReadyToBoot, each boot; prints the\n"
                 "                   forms' rows and the dialogs (commands: formset, select, choose, key)\n"
                 "  --setup-change Q=V\n"
                 "                   in setup, each boot, the socket pages' question Q changes to V; then save\n");
}

std::string DefaultFirmwareDir(const char *argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        exe = argv0;
    }
    return (exe.parent_path().parent_path() / "lib" / "firmware").string();
}

bool ParseUnsigned(const char *text, unsigned long max, unsigned long &value, int base = 10) {
    char *end = nullptr;
    value = std::strtoul(text, &end, base);
    return *text != '\0' && *text != '-' && *end == '\0' && value <= max;
}

// R=V with R up to 0xFFFF and V up to 0xFF, each hex (0x...) or decimal.
bool ParseCpld(const char *text, CpldSetting &out) {
    char *end = nullptr;
    unsigned long reg = std::strtoul(text, &end, 0);
    if (end == text || *end != '=' || reg > 0xFFFF) {
        return false;
    }
    const char *value_text = end + 1;
    unsigned long value = std::strtoul(value_text, &end, 0);
    if (end == value_text || *end != '\0' || value > 0xFF) {
        return false;
    }
    out = {static_cast<std::uint16_t>(reg), static_cast<std::uint8_t>(value)};
    return true;
}

// 0: parsed; 1: help shown; 2: bad usage.
int Parse(int argc, char **argv, Options &o) {
    o.firmware_dir = DefaultFirmwareDir(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long n = 0;
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 1;
        }
        if (a == "--watchdog") {
            o.watchdog = true;
            continue;
        }
        if (a == "--ppr") {
            o.ppr = true;
            continue;
        }
        if (a == "--tamper-fvmain") {
            o.tamper_fvmain = true;
            continue;
        }
        if (a == "--perf") {
            o.perf = true;
            continue;
        }
        if (next == nullptr) {
            return 2;
        }
        if (a == "--state") {
            o.state_dir = next;
        } else if (a == "--firmware-dir") {
            o.firmware_dir = next;
        } else if (a == "--flash") {
            o.flash_file = next;
        } else if (a == "--dump-nv") {
            o.dump_nv = next;
        } else if (a == "--load-nv") {
            o.load_nv = next;
        } else if (a == "--cpus" && ParseUnsigned(next, 256, n) && n > 0) {
            o.cpus = static_cast<unsigned>(n);
        } else if (a == "--cpld") {
            CpldSetting setting{};
            if (!ParseCpld(next, setting)) {
                return 2;
            }
            o.cpld.push_back(setting);
        } else if (a == "--nv-size" && ParseUnsigned(next, 64, n) && (n == 8 || n == 16 || n == 32 || n == 64)) {
            o.nv_size = static_cast<std::uint64_t>(n) << 30;
        } else if (a == "--disks" && ParseUnsigned(next, 2, n)) {
            o.disks = static_cast<unsigned>(n);
        } else if (a == "--boots" && ParseUnsigned(next, 1000, n) && n > 0) {
            o.boots = static_cast<unsigned>(n);
        } else if (a == "--slot-id" && ParseUnsigned(next, 7, n)) {
            o.slot_id = static_cast<std::uint8_t>(n);
        } else if (a == "--board-type" && ParseUnsigned(next, 0xFF, n, 0)) {
            o.board_type = static_cast<std::uint8_t>(n);
        } else if (a == "--link-up-after" && std::string(next) == "never") {
            o.link_up_after.reset();
        } else if (a == "--link-up-after" && ParseUnsigned(next, 1000, n)) {
            o.link_up_after = static_cast<unsigned>(n);
        } else if (a == "--tpm") {
            auto tpm = x86_server::ParseTpm(next);
            if (!tpm) {
                return 2;
            }
            o.tpm = *tpm;
        } else if (a == "--volume") {
            o.volumes.push_back(next);
        } else if (a == "--sel-time" && ParseUnsigned(next, 0xFFFFFFFF, n)) {
            o.sel_time = static_cast<std::uint32_t>(n);
        } else if (a == "--setup") {
            o.setup_script = next;
        } else if (a == "--setup-change") {
            CpldSetting change{};
            if (!ParseCpld(next, change)) {
                return 2;
            }
            o.setup_changes.push_back(change);
        } else if (a == "--event") {
            const std::string e = next;
            o.event_given = true;
            if (e == "ac") {
                o.event = EndEvent::Ac;
            } else if (e == "s5") {
                o.event = EndEvent::S5;
            } else if (e == "button") {
                o.event = EndEvent::Button;
            } else if (e == "warm") {
                o.event = EndEvent::Warm;
            } else {
                return 2;
            }
        } else {
            return 2;
        }
        ++i;
    }
    return 0;
}

// A debug or event text on one line: a newline shows as \n.
std::string OneLine(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

int Fail(const std::string &step) {
    std::printf("x86-server: failed: %s\n", step.c_str());
    std::fflush(stdout);
    return 1;
}

class ScratchDir {
  public:
    ScratchDir() {
        std::string tmpl = (fs::temp_directory_path() / "x86-server-XXXXXX").string();
        if (mkdtemp(tmpl.data()) != nullptr) {
            path_ = tmpl;
        }
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) {
            fs::remove_all(path_, ec);
        }
    }
    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace

int main(int argc, char **argv) {
    Options o;
    int parsed = Parse(argc, argv, o);
    if (parsed == 1) {
        return 0;
    }
    if (parsed == 2) {
        Usage(stderr);
        return 2;
    }
    ScratchDir scratch;
    if (o.state_dir.empty()) {
        o.state_dir = scratch.path();
    }
    std::error_code ec;
    fs::create_directories(o.state_dir, ec);
    if (ec) {
        return Fail("state directory " + o.state_dir + ": " + ec.message());
    }
    const std::string variables_dir = (fs::path(o.state_dir) / "variables").string();
    const std::string event_log = (fs::path(o.state_dir) / "bmc-events.log").string();

    uefi_host::Platform platform;
    platform.set_cpu_count(o.cpus);
    if (o.perf) {
        platform.declare_pcd(gEfiMdePkgTokenSpaceGuid, _PCD_TOKEN_PcdPerformanceLibraryPropertyMask,
                             uefi_host::PcdType::U8, PERFORMANCE_LIBRARY_PROPERTY_MEASUREMENT_ENABLED);
    }
    x86_board::BoardConfig config;
    config.boot_guard = x86_board::BootGuardProfile::Verified;
    x86_board::X86Board board(platform, config);
    std::vector<std::uint8_t> flash;
    if (!o.flash_file.empty()) {
        std::ifstream file(o.flash_file, std::ios::binary);
        flash.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (flash.size() != x86_board::Flash::kSize) {
            return Fail("flash image " + o.flash_file + ": not a 16 MiB image");
        }
    } else {
        flash = x86_board::BuildFlashImage();
    }
    board.flash().load(std::move(flash));
    if (o.tamper_fvmain) {
        board.flash().at(x86_board::flash_layout::kFvMainBase + 0x1000) ^= 0x01;
    }
    platform.set_firmware_version(2, kBiosVersion);
    board.cpld().set(x86_board::Cpld::kSlotId, o.slot_id);
    board.bmc().set_board_type(0, o.board_type);
    board.bmc().set_board_type(1, o.board_type);
    board.root_port().set_link_up_after(o.link_up_after);
    if (o.sel_time) {
        board.bmc().set_sel_time(*o.sel_time);
    }
    // The code base's services the setup pages use: crypto, HII and the dialogs, file volumes.
    uefi_host::AttachCryptoServices(platform);
    uefi_host::HiiHost &hii = uefi_host::AttachHii(platform);
    platform.declare_ptr_pcd(kFormSetPcdSpace, 2, std::vector<std::uint8_t>(16, 0));
    platform.declare_pcd(kFormSetPcdSpace, H2O_SETUP_PCD_DEFAULT_STORE_ID, uefi_host::PcdType::U16, 0);
    std::shared_ptr<uefi_host::SocketSetup> socket_setup = uefi_host::AttachSocketSetup(platform, hii);
    for (const std::string &dir : o.volumes) {
        if (!fs::is_directory(dir)) {
            return Fail("volume " + dir + ": not a directory");
        }
        uefi_host::HostVolumeOptions volume;
        volume.root = dir;
        fs::path name = fs::path(dir).lexically_normal();
        if (!name.has_filename()) {
            name = name.parent_path();  // "dir/" names dir
        }
        const std::string label = name.filename().string();
        volume.label.assign(label.begin(), label.end());
        uefi_host::AttachHostVolume(platform, volume);
    }
    std::string error;
    if (!x86_server::LoadVariables(variables_dir, platform, error)) {
        return Fail("load variables: " + error);
    }
    x86_server::DxeDevices dxe_devices(platform, o.tpm, o.state_dir);
    if (!dxe_devices.LoadNvm(error)) {
        return Fail("load NIC NVM: " + error);
    }
    x86_board::RamBackupDescription description;
    description.image_dir = o.state_dir;
    description.nv_memory_size = o.nv_size;
    description.backup_ports = {o.disks >= 1, o.disks >= 2};
    description.setup_normal_power_off = 1;  // the board's Setup backs up at a normal power-off too
    x86_board::RamBackupBoard backup(board, description);
    // The image whose contents the NV memory must hold after a restore, kept with the state.
    const std::string nv_expected_record = (fs::path(o.state_dir) / "nv-expected").string();
    std::string nv_expected;
    if (!o.load_nv.empty()) {
        std::string load_error;
        if (!x86_server::LoadNvImage(o.load_nv, backup.nv_memory().data(), backup.nv_memory().size(), load_error)) {
            return Fail("load NV memory: " + load_error);
        }
        nv_expected = fs::absolute(o.load_nv).string();
        std::ofstream(nv_expected_record) << nv_expected << '\n';
    } else {
        std::ifstream record(nv_expected_record);
        std::getline(record, nv_expected);
    }
    std::optional<std::uint64_t> nv_difference;
    bool nv_compared = false;

    uefi_host::AcpiTableStore acpi_tables;
    x86_server::AttachBoardAcpiTables(platform, acpi_tables);
    for (const FirmwareImage &image : kFirmwareImages) {
        const fs::path path = fs::path(o.firmware_dir) / image.file;
        if (!fs::exists(path)) {
            return Fail(std::string("firmware image ") + path.string() + " missing");
        }
        platform.add_image(path.string(), image.type);
    }

    for (const CpldSetting &c : o.cpld) {
        board.cpld().set(c.reg, c.value);
    }
    if (o.ppr) {
        platform.on_phase_entry([](uefi_host::Phase phase) {
            if (phase != uefi_host::Phase::Pei) {
                return;
            }
            std::vector<std::uint8_t> hob(kPprHobSize, 0);
            hob[0] = 1;     // pprAddrStatus: a repair to do
            hob[1] = 0;     // socket
            hob[3] = 1;     // channel
            hob[8] = 0x0F;  // nibble mask
            hob[16] = 0x34;
            hob[17] = 0x12;  // row 0x1234
            BuildGuidDataHob(&kPprHobGuid, hob.data(), hob.size());
        });
    }

    std::size_t events_seen = 0;
    std::size_t requests_seen = 0;
    std::size_t resets_seen = 0;
    bool restore_failed = false;
    for (unsigned boot = 1; boot <= o.boots; ++boot) {
        std::printf("x86-server: boot %u\n", boot);
        board.power_on();
        platform.clear_debug_log();
        std::size_t results_before = platform.image_results().size();
        platform.power_on();
        platform.run_pei();
        platform.run_dxe();
        platform.run_smm();
        if (!o.setup_script.empty() && !x86_server::RunSetupScript(hii, o.setup_script, error)) {
            return Fail("boot " + std::to_string(boot) + ": setup: " + error);
        }
        for (const CpldSetting &change : o.setup_changes) {
            const EFI_STATUS status = socket_setup->change(change.reg, change.value);
            std::printf("setup-change 0x%X=0x%X\n", change.reg, change.value);
            if (EFI_ERROR(status)) {
                return Fail("boot " + std::to_string(boot) + ": setup change " + std::to_string(change.reg));
            }
        }
        if (!o.setup_changes.empty()) {
            socket_setup->save();
        }
        if (o.watchdog) {
            board.assert_watchdog();
        }
        platform.ready_to_boot();
        if (o.event_given) {
            platform.exit_boot_services();  // the OS runs
            // A restore brought the NV memory back in every boot after the one that loaded it.
            if (!nv_expected.empty() && (o.load_nv.empty() || boot > 1)) {
                std::string compare_error;
                nv_difference = x86_server::FirstNvDifference(nv_expected, backup.nv_memory().data(),
                                                              backup.nv_memory().size(), compare_error);
                if (!compare_error.empty()) {
                    return Fail("compare NV memory: " + compare_error);
                }
                nv_compared = true;
            }
            switch (o.event) {
                case EndEvent::Ac:
                    board.lose_ac();
                    break;
                case EndEvent::S5:
                    platform.io().write(x86_board::PmIo::kBase + 4, 4, (7u << 10) | x86_board::PmIo::kSleepEnable);
                    break;
                case EndEvent::Button:
                    board.pm_io().press_power_button();
                    break;
                case EndEvent::Warm:
                    break;
            }
        }
        for (const auto &line : platform.debug_log()) {
            std::printf("dbg %s\n", OneLine(line.text).c_str());
        }
        for (const auto &r : platform.performance_records()) {
            std::printf("perf %s %s %llu %s\n", r.token.empty() ? "-" : r.token.c_str(),
                        r.module.empty() ? "-" : r.module.c_str(), static_cast<unsigned long long>(r.start),
                        r.ended ? std::to_string(r.end).c_str() : "open");
        }
        const auto &requests = board.bmc().requests();
        for (; requests_seen < requests.size(); ++requests_seen) {
            const auto &r = requests[requests_seen];
            std::printf("bmc-request %02X %02X", r.netfn, r.cmd);
            for (std::uint8_t b : r.data) {
                std::printf(" %02X", b);
            }
            std::printf("\n");
        }
        std::ofstream log(event_log, std::ios::app);
        const auto &events = board.bmc().event_lines();
        for (; events_seen < events.size(); ++events_seen) {
            const std::string text = OneLine(events[events_seen].text);
            std::printf("bmc-event %u %s\n", events[events_seen].level, text.c_str());
            log << static_cast<unsigned>(events[events_seen].level) << ' ' << text << '\n';
            if (text.find("RAM Restore is failed") != std::string::npos) {
                restore_failed = true;
            }
        }
        // A reset the firmware asked for ends the boot as that reset: warm keeps the NV memory, a
        // full (cold) reset drops it; otherwise the boot ends with --event.
        bool keep_nv = o.event == EndEvent::Warm;
        const auto &resets = platform.reset_requests();
        for (; resets_seen < resets.size(); ++resets_seen) {
            const bool warm = resets[resets_seen] == EfiResetWarm;
            std::printf("reset %s\n", warm ? "warm" : "cold");
            keep_nv = warm;
        }
        std::printf("nic-mac %s\n", dxe_devices.NicMac().c_str());
        std::fflush(stdout);
        if (!dxe_devices.SaveNvm(error)) {
            return Fail("save NIC NVM: " + error);
        }
        const auto &results = platform.image_results();
        for (std::size_t i = results_before; i < results.size(); ++i) {
            // A driver that declines its board (EFI_UNSUPPORTED) or finds no device (EFI_NOT_FOUND)
            // is not a failure.
            if (results[i].status != EFI_SUCCESS && results[i].status != EFI_UNSUPPORTED &&
                results[i].status != EFI_NOT_FOUND) {
                return Fail("boot " + std::to_string(boot) + ": image " + results[i].name + " returned " +
                            std::to_string(results[i].status));
            }
        }
        if (!x86_server::SaveVariables(variables_dir, platform, error)) {
            return Fail("save variables: " + error);
        }
        if (restore_failed) {
            return Fail("boot " + std::to_string(boot) + ": RAM restore");
        }
        if (o.event_given && o.event != EndEvent::Warm) {
            std::printf("x86-server: node %s\n", board.powered_off() ? "off" : "still on");
        }
        if (boot < o.boots) {
            if (!o.event_given) {
                platform.exit_boot_services();
            }
            platform.reboot();
            if (!keep_nv) {
                backup.lose_power();
            }
        }
    }
    if (o.event_given && o.event != EndEvent::Warm) {
        backup.lose_power();  // the node is off: the NV memory is gone, the disks keep the backup
    }
    if (!o.dump_nv.empty() && !x86_server::DumpNvImage(o.dump_nv, backup.nv_memory().data(), backup.nv_memory().size())) {
        return Fail("dump NV memory to " + o.dump_nv);
    }
    // The OS of the last boot: its kernel modules live beside the firmware images.
    const int linux_status = x86_server::RunLinuxPhase(platform.mmio(), platform.io(), board.cpld(),
                                                       (fs::path(o.firmware_dir).parent_path() / "modules").string());
    // The NV memory verdict is the run's last line.
    if (nv_compared) {
        if (nv_difference) {
            std::printf("x86-server: NV memory differs at offset 0x%llx\n",
                        static_cast<unsigned long long>(*nv_difference));
            std::fflush(stdout);
            return 1;
        }
        std::printf("x86-server: NV memory identical\n");
        std::fflush(stdout);
    }
    return linux_status;
}
