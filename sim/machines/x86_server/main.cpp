// x86-server: boots the x86 server board's firmware images phase by phase, as many boots as asked,
// keeping disks, non-volatile variables and the BMC's event log in a state directory across runs.
// One line per event on standard output; a failed step ends the run with a non-zero status.
#include "backup_disk_record.h"
#include "board_acpi.h"
#include "cut_backup.h"
#include "dxe_devices.h"
#include "flash_check.h"
#include "linux_phase.h"
#include "nv_image.h"
#include "options.h"
#include "ram_backup_info.h"
#include "restore_result.h"
#include "setup_script.h"
#include "state_files.h"
#include "state_lock.h"
#include "variable_files.h"

#include <Library/HobLib.h>
#include <Library/PerformanceLib.h>
#include <Library/RamBackupLib.h>
#include <Library/SetupVariableServicesLib.h>
#include <elf_symbols/elf_symbols.h>
#include <uefi_host/crypto_services.h>
#include <uefi_host/hii.h>
#include <uefi_host/host_volume.h>
#include <uefi_host/platform.h>
#include <uefi_host/socket_setup.h>
#include <x86_board/board.h>
#include <x86_board/flash_image.h>
#include <x86_board/ram_backup_board.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/failure.h"
#include "runner/host.h"
#include "runner/progress.h"

namespace {

namespace fs = std::filesystem;
using x86_server::CpldSetting;
using x86_server::EndEvent;
using x86_server::kX86Server;
using x86_server::Options;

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
constexpr EFI_GUID kPprHobGuid = {
    0x88A3F3DA, 0x996E, 0x4E43, {0xBB, 0xB5, 0x5E, 0xD0, 0x07, 0x0B, 0xBE, 0x61}};
constexpr std::size_t kPprHobSize = 640;

// The code base's token space whose pointer PCD 2 receives the TLS form set's GUID.
constexpr EFI_GUID kFormSetPcdSpace = {
    0x5204F764, 0xDF25, 0x48A2, {0xB3, 0x37, 0x9E, 0xC1, 0x22, 0xB8, 0x5E, 0x0D}};

// What the board's version table carries as the BIOS version (text item 2).
constexpr char16_t kBiosVersion[] = u"5.28.0001";

// The image a --load-nv run copies into the state directory: a later boot compares with this copy,
// so the run's own file may move or change.
constexpr char kNvExpectedImage[] = "nv-expected.img";
// The NV memory of a machine that stays on between runs (no --event, or a warm reset), and of one
// whose NV memory may hold the only copy of its data: a boot's restore and a backup write the disks
// only after this image holds what the NV memory holds.
constexpr char kNvStateImage[] = "nv-memory.img";
// Present while a boot's restore unsigns the backup records it used: a run killed meanwhile left
// some signed, and the next run unsigns them before the board starts (the NV memory image already
// holds what the restore brought back).
constexpr char kRecordsUnsigning[] = "backup-records-unsigning";
// Present from a backup's first disk write until the backup driver has finished it, holding the
// backup's type: a run killed meanwhile cut the backup short, and the next run finishes it as the
// node, still on its battery, would (the NV memory image already holds what the backup saves).
constexpr char kBackupCut[] = "backup-cut";
// What the state directory holds besides the variables directory (disk_images names the disks).
const std::string kStateFiles[] = {"backup-port0.img", "backup-port1.img", "system.img",  "bmc-events.log",
                                   "nic-nvm",          kNvExpectedImage,   kNvStateImage, kRecordsUnsigning,
                                   kBackupCut,         "variables"};
// The memory code's boot mode for memory that kept its contents (the node stayed on its battery):
// the backup driver may back up before the OS.
constexpr std::uint32_t kMemoryKeptBootMode = 10;
// Tests set this to N to kill the run (SIGKILL) just before the N-th write reaches a backup disk.
constexpr char kKillAtDiskWriteVariable[] = "X86_SERVER_KILL_AT_DISK_WRITE";
// Tests set this to N to kill the run (SIGKILL) while it writes the N-th cut backup mark, before
// the mark's text is in its temporary file.
constexpr char kKillInCutMarkVariable[] = "X86_SERVER_KILL_IN_CUT_MARK";

// A debug or event text on one line: a newline shows as \n.
std::string one_line(const std::string &text) {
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

int fail(const std::string &step) {
    return runner::fail(kX86Server, step);
}

std::string boot_step(unsigned boot, const std::string &what) {
    return "boot " + std::to_string(boot) + ": " + what;
}

// The backup disks and the system disk as the board describes them, with their sizes.
std::vector<std::pair<std::string, std::uint64_t>> disk_images(const x86_board::RamBackupDescription &d) {
    const std::uint64_t backup_sectors =
        d.backup_disk_sectors != 0 ? d.backup_disk_sectors : 0x100000 + d.nv_memory_size / 512 + 0x800;
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (std::size_t port = 0; port < d.backup_ports.size(); ++port) {
        if (d.backup_ports[port]) {
            out.emplace_back(d.image_dir + "/backup-port" + std::to_string(port) + ".img",
                             backup_sectors * 512);
        }
    }
    if (d.system_disk) {
        out.emplace_back(d.image_dir + "/system.img", d.system_disk_sectors * 512);
    }
    return out;
}

// One run of the machine: its board, devices and state, built from the options step by step.
class Machine {
  public:
    // work_dir: the run's own scratch directory, gone with the run.
    Machine(const Options &o, const std::string &work_dir)
        : o_(o),
          work_dir_(work_dir),
          variables_dir_((fs::path(o.state_dir) / "variables").string()),
          event_log_((fs::path(o.state_dir) / "bmc-events.log").string()),
          nv_expected_((fs::path(o.state_dir) / kNvExpectedImage).string()),
          nv_state_((fs::path(o.state_dir) / kNvStateImage).string()),
          records_unsigning_((fs::path(o.state_dir) / kRecordsUnsigning).string()),
          backup_cut_((fs::path(o.state_dir) / kBackupCut).string()) {}

    int run();

  private:
    int check_state();
    int check_nv_state();
    int check_outputs();
    bool before_backup_disk_write();
    // "" when done, else the failure's line; the caller reports it.
    std::string save_nv_state();
    std::string drop_nv();
    int finish_unsigning();
    int finish_cut_backup();
    std::string end_cut_backup();
    int build_board();
    int load_state();
    int add_images();
    int run_boot(unsigned boot);
    void run_firmware();
    int end_in_os(unsigned boot);
    bool report_boot(bool &keep_nv);
    std::string disk_write_problem() const;
    int save_boot_state(unsigned boot);
    int finish(int status);

    const Options &o_;
    const std::string work_dir_;
    const std::string variables_dir_;
    const std::string event_log_;
    const std::string nv_expected_;
    const std::string nv_state_;
    const std::string records_unsigning_;
    const std::string backup_cut_;
    x86_board::RamBackupDescription description_;
    uefi_host::Platform platform_;
    std::unique_ptr<x86_board::X86Board> board_;
    uefi_host::HiiHost *hii_ = nullptr;
    std::shared_ptr<uefi_host::SocketSetup> socket_setup_;
    x86_server::SetupScript setup_script_;
    std::unique_ptr<x86_server::DxeDevices> dxe_devices_;
    std::unique_ptr<x86_board::RamBackupBoard> backup_;
    uefi_host::AcpiTableStore acpi_tables_;
    bool compare_nv_ = false;  // a restore must bring back nv_expected_
    std::optional<std::uint64_t> nv_difference_;
    bool nv_compared_ = false;
    std::size_t events_seen_ = 0;
    std::size_t requests_seen_ = 0;
    std::size_t resets_seen_ = 0;
    std::size_t results_before_ = 0;
    bool in_event_ = false;        // the event that ends a boot (its backup only reads NV memory)
    bool event_saved_nv_ = false;  // nv_state_ holds the NV memory as this event found it
    std::string nv_save_error_;    // why a save before a disk write failed (the write failed too)
    bool unsigning_ = false;       // records_unsigning_ exists
    unsigned backup_disk_writes_ = 0;
    unsigned kill_at_disk_write_ = 0;
    unsigned cut_marks_ = 0;
    unsigned kill_in_cut_mark_ = 0;

    std::optional<std::uint32_t> cut_type_;  // backup_cut_ exists and holds this type
};

// Everything the machine would cut or rewrite is checked before the board opens it.
int Machine::check_state() {
    // Disk images, the NIC NVM and the variables are created or replaced in it.
    if (std::string problem = x86_server::state_dir_problem(o_.state_dir); !problem.empty()) {
        return fail("state directory " + o_.state_dir + " " + problem);
    }
    description_.image_dir = o_.state_dir;
    description_.nv_zero_dir = work_dir_;
    description_.nv_memory_size = o_.nv_size;
    description_.backup_ports = {o_.disks >= 1, o_.disks >= 2};
    description_.setup_normal_power_off = 1;  // the board's Setup backs up at a normal power-off too
    for (const auto &[path, bytes] : disk_images(description_)) {
        if (std::string problem = x86_server::disk_image_problem(path, bytes); !problem.empty()) {
            return fail("disk image " + path + " " + problem);
        }
    }
    if (std::string problem = x86_server::writable_file_problem(event_log_); !problem.empty()) {
        return fail("BMC event log " + event_log_ + " " + problem);
    }
    std::error_code ec;
    const std::pair<const char *, const std::string *> inputs[] = {{"flash image", &o_.flash_file},
                                                                   {"NV memory image", &o_.load_nv},
                                                                   {"setup script", &o_.setup_script}};
    for (const auto &[what, file] : inputs) {
        if (!file->empty()) {
            if (runner::Status readable = runner::check_input_file(*file); !readable.ok()) {
                return fail(std::string(what) + " " + *file + " " + readable.why());
            }
        }
    }
    if (!o_.setup_script.empty()) {
        if (std::string problem = x86_server::read_setup_script(o_.setup_script, setup_script_);
            !problem.empty()) {
            return fail("setup script " + problem);
        }
    }
    // Its size first: a file of another size is never read.
    if (!o_.flash_file.empty() && fs::file_size(o_.flash_file, ec) != x86_board::Flash::kSize) {
        return fail("flash image " + o_.flash_file + ": not a 16 MiB image");
    }
    for (const std::string &dir : o_.volumes) {
        if (!fs::is_directory(dir, ec)) {
            return fail("volume " + dir + ": not a directory");
        }
    }
    for (const FirmwareImage &image : kFirmwareImages) {
        const std::string path = (fs::path(o_.firmware_dir) / image.file).string();
        if (!fs::exists(path, ec)) {
            return fail("firmware image " + path + " missing");
        }
        // Refused before the loader maps it: a cut image would fault inside the loader.
        if (std::string problem = elf_symbols::file_problem(path); !problem.empty()) {
            return fail("firmware image " + path + " " + problem);
        }
    }
    if (int status = check_nv_state(); status != 0) {
        return status;
    }
    return check_outputs();
}

// The NV memory's data lives in the state's NV image or on the backup disks; a run that would drop
// it is refused before anything is written.
int Machine::check_nv_state() {
    std::error_code ec;
    if (const auto bytes = fs::file_size(nv_state_, ec); !ec && bytes != o_.nv_size) {
        return fail("NV memory image " + nv_state_ + " holds " + std::to_string(bytes) +
                    " bytes, the NV memory " + std::to_string(o_.nv_size));
    }
    if (std::string problem = x86_server::disk_image_problem(nv_state_, o_.nv_size); !problem.empty()) {
        return fail("NV memory image " + nv_state_ + " " + problem);
    }
    if (std::string problem = x86_server::read_cut_backup(backup_cut_, cut_type_); !problem.empty()) {
        return fail("cut backup mark " + backup_cut_ + " " + problem);
    }
    // Without the NV memory it goes with, a mark would have the run finish a backup of, or unsign
    // the records restored into, NV memory it does not hold.
    const std::pair<const char *, const std::string *> marks[] = {{"cut backup mark", &backup_cut_},
                                                                  {"unsigning mark", &records_unsigning_}};
    for (const auto &[what, mark] : marks) {
        if (std::string problem = x86_server::mark_problem(*mark, nv_state_); !problem.empty()) {
            return fail(std::string(what) + " " + *mark + " " + problem);
        }
    }
    bool holds_backup = false;
    std::string images[2];
    for (unsigned port = 0; port < 2; ++port) {
        images[port] = (fs::path(o_.state_dir) / ("backup-port" + std::to_string(port) + ".img")).string();
        const std::string &image = images[port];
        if (!fs::exists(image, ec)) {
            continue;
        }
        // A restore from half the disks fails and clears the signatures of the other half.
        if (port >= o_.disks) {
            return fail("backup disk image " + image + ": --disks " + std::to_string(o_.disks) +
                        " leaves port " + std::to_string(port) + " out");
        }
        holds_backup = holds_backup || x86_server::disk_holds_ram_backup(image);
    }
    // A killed run's marks say it left records half written or half unsigned; the run finishes that
    // before the first restore.
    if (!cut_type_ && !fs::exists(records_unsigning_, ec)) {
        if (std::string problem = x86_server::split_ram_backup_problem(images); !problem.empty()) {
            return fail(problem);
        }
    }
    if (!o_.load_nv.empty() && holds_backup) {
        return fail("--load-nv " + o_.load_nv + ": the state " + o_.state_dir +
                    " holds a RAM backup, which the first boot would restore over it");
    }
    if (!o_.load_nv.empty() && x86_server::nv_image_holds_data(nv_state_)) {
        return fail("--load-nv " + o_.load_nv + ": the state's NV memory " + nv_state_ +
                    " holds data, which it would replace");
    }
    return 0;
}

// An output never overwrites an input of the run or a file of the state.
int Machine::check_outputs() {
    if (o_.dump_nv.empty()) {
        return 0;
    }
    std::error_code ec;
    const fs::path out = fs::weakly_canonical(o_.dump_nv, ec);
    const fs::path state = fs::weakly_canonical(o_.state_dir, ec);
    for (const std::string *input : {&o_.load_nv, &o_.flash_file, &o_.setup_script}) {
        if (!input->empty() &&
            (fs::weakly_canonical(*input, ec) == out || fs::equivalent(*input, o_.dump_nv, ec))) {
            return fail("--dump-nv " + o_.dump_nv + ": is the input " + *input);
        }
    }
    // The state's files, and anything under its variables directory.
    const auto [state_end, out_at] = std::mismatch(state.begin(), state.end(), out.begin(), out.end());
    if (state_end == state.end() && out_at != out.end()) {
        const std::string first = out_at->string();
        const bool state_file =
            std::next(out_at) == out.end()
                ? std::find(std::begin(kStateFiles), std::end(kStateFiles), first) != std::end(kStateFiles)
                : first == "variables";
        if (state_file) {
            return fail("--dump-nv " + o_.dump_nv + ": is a file of the state " + o_.state_dir);
        }
    }
    // Named as given and before the boots, not after them as its temporary file. The file is
    // replaced by a rename, which would take the place of a FIFO, a device or a link as well.
    const runner::Status writable = runner::check_output_file(o_.dump_nv);
    std::string problem = writable.ok() ? x86_server::replaceable_file_problem(o_.dump_nv) : writable.why();
    if (!problem.empty()) {
        return fail("--dump-nv " + o_.dump_nv + ": " + problem);
    }
    return 0;
}

// Called before every write that reaches a backup disk: the write may clear the record of the
// backup just restored, or overwrite the last backup, so the state's NV image first takes what the
// NV memory holds. Within the event that ends a boot only the backup writes, and it does not change
// the NV memory, so one save serves all its writes.
bool Machine::before_backup_disk_write() {
    ++backup_disk_writes_;
    if (!(in_event_ && event_saved_nv_)) {
        std::string error;
        if (!x86_server::save_nv_image(nv_state_, backup_->nv_memory(), error)) {
            if (nv_save_error_.empty()) {
                nv_save_error_ = error;
            }
            return false;
        }
        event_saved_nv_ = in_event_;
    }
    // Within the event only the backup writes: the state marks it cut until the driver finished it.
    if (in_event_ && !cut_type_) {
        const std::uint32_t type = x86_server::stored_ram_backup_type(platform_);
        std::string error;
        const auto made = [this] {
            if (++cut_marks_ == kill_in_cut_mark_) {
                std::fflush(stdout);
                std::raise(SIGKILL);
            }
        };
        if (!x86_server::write_cut_backup(backup_cut_, type, error, made)) {
            if (nv_save_error_.empty()) {
                nv_save_error_ = error;
            }
            return false;
        }
        cut_type_ = type;
    }
    // Outside the event only the restore writes the disks: it unsigns the records it used.
    if (!in_event_ && !unsigning_) {
        if (!x86_server::append_to_file(records_unsigning_, "")) {
            if (nv_save_error_.empty()) {
                nv_save_error_ = "cannot create " + records_unsigning_;
            }
            return false;
        }
        unsigning_ = true;
    }
    if (backup_disk_writes_ == kill_at_disk_write_) {
        std::fflush(stdout);
        std::raise(SIGKILL);
    }
    return true;
}

// A run killed while a restore unsigned its used records: the rest are unsigned as the restore would
// have, so the next boot keeps the data the NV memory image holds instead of restoring half a set.
int Machine::finish_unsigning() {
    std::error_code ec;
    if (!fs::exists(records_unsigning_, ec)) {
        return 0;
    }
    for (const auto &[image, bytes] : disk_images(description_)) {
        std::string error;
        if (image.find("/backup-port") != std::string::npos && fs::exists(image, ec) &&
            !x86_server::unsign_ram_backup_records(image, error)) {
            return fail("unsign the backup records a killed run left: " + error);
        }
    }
    if (!fs::remove(records_unsigning_, ec) && ec) {
        return fail("remove " + records_unsigning_ + ": " + ec.message());
    }
    std::printf("x86-server: unsigned the backup records a killed run's restore had left signed\n");
    return 0;
}

// A backup a killed run cut short is finished before anything reads the disks, as the node on its
// battery would: the firmware boots with the backup's type stored, PcdRamBackupContinueNow set and
// memory that kept its contents, so the backup driver continues the backup as it starts, over the
// NV memory the state's image holds, and ends it with the node off. The run's boots then follow.
int Machine::finish_cut_backup() {
    if (!cut_type_) {
        return 0;
    }
    const std::string step = "finish the cut RAM backup: ";
    x86_server::store_ram_backup_type(platform_, *cut_type_);
    backup_->set_continue_now(true);
    board_->set_memory_boot_mode(kMemoryKeptBootMode);
    in_event_ = true;
    event_saved_nv_ = false;
    {
        const runner::Progress progress(kX86Server, "finish the cut RAM backup");
        run_firmware();
    }
    in_event_ = false;
    event_saved_nv_ = false;
    backup_->set_continue_now(false);
    board_->set_memory_boot_mode(0);
    bool keep_nv = false;
    const bool logged = report_boot(keep_nv);
    if (std::string problem = disk_write_problem(); !problem.empty()) {
        return fail(step + problem);
    }
    if (!logged) {
        return fail("BMC event log " + event_log_ + ": cannot be written");
    }
    if (!platform_.debug().assertions().empty()) {
        return fail(step + "ASSERT " + platform_.debug().assertions().front());
    }
    if (std::string failed = end_cut_backup(); !failed.empty()) {
        return fail(step + failed);
    }
    if (cut_type_) {
        return fail(step + "the backup driver left it unfinished");
    }
    std::printf("x86-server: finished the RAM backup a killed run had cut\n");
    platform_.reboot();
    // The backup ended with the node off (or reset): the NV memory is gone, the disks hold it.
    if (std::string failed = drop_nv(); !failed.empty()) {
        return fail(failed);
    }
    return 0;
}

// Once the backup driver has finished the backup (its stored type is back to none), the state's
// mark of a cut backup goes. "" when done, else the failure.
std::string Machine::end_cut_backup() {
    if (!cut_type_ || x86_server::stored_ram_backup_type(platform_) != RAM_BACKUP_TYPE_NONE) {
        return "";
    }
    std::error_code ec;
    if (!fs::remove(backup_cut_, ec) && ec) {
        return "remove " + backup_cut_ + ": " + ec.message();
    }
    cut_type_.reset();
    return "";
}

// The node stays on: the state keeps its NV memory.
std::string Machine::save_nv_state() {
    const runner::Progress progress(kX86Server, "save NV memory");
    std::string error;
    return x86_server::save_nv_image(nv_state_, backup_->nv_memory(), error) ? ""
                                                                             : "save NV memory: " + error;
}

// Power is gone: so is the NV memory, in the board and in the state.
std::string Machine::drop_nv() {
    backup_->lose_power();
    std::error_code ec;
    return !fs::remove(nv_state_, ec) && ec ? "drop NV memory: " + nv_state_ + ": " + ec.message() : "";
}

int Machine::build_board() {
    platform_.set_cpu_count(o_.cpus);
    if (o_.perf) {
        platform_.pcd().declare(gEfiMdePkgTokenSpaceGuid, _PCD_TOKEN_PcdPerformanceLibraryPropertyMask,
                                uefi_host::PcdType::U8, PERFORMANCE_LIBRARY_PROPERTY_MEASUREMENT_ENABLED);
    }
    x86_board::BoardConfig config;
    config.boot_guard = x86_board::BootGuardProfile::Verified;
    board_ = std::make_unique<x86_board::X86Board>(platform_, config);
    std::vector<std::uint8_t> flash;
    if (!o_.flash_file.empty()) {
        std::string bytes;
        if (runner::Status read = runner::read_input_file(o_.flash_file, bytes); !read.ok()) {
            return fail("flash image " + o_.flash_file + " " + read.why());
        }
        flash.assign(bytes.begin(), bytes.end());
        if (flash.size() != x86_board::Flash::kSize) {
            return fail("flash image " + o_.flash_file + ": not a 16 MiB image");
        }
    } else {
        flash = x86_board::BuildFlashImage();
    }
    board_->flash().load(std::move(flash));
    if (o_.tamper_fvmain) {
        board_->flash().at(x86_board::flash_layout::kFvMainBase + 0x1000) ^= 0x01;
    }
    // The firmware's ASSERT does not say what is wrong with an image it cannot use: this line does.
    if (std::string problem = o_.flash_file.empty() ? "" : x86_server::flash_image_problem(board_->flash());
        !problem.empty()) {
        std::printf("x86-server: flash: %s: %s\n", o_.flash_file.c_str(), problem.c_str());
    }
    platform_.firmware_versions().set(2, kBiosVersion);
    board_->cpld().set(x86_board::Cpld::kSlotId, o_.slot_id);
    board_->bmc().set_board_type(0, o_.board_type);
    board_->bmc().set_board_type(1, o_.board_type);
    board_->root_port().set_link_up_after(o_.link_up_after);
    if (o_.sel_time) {
        board_->bmc().set_sel_time(*o_.sel_time);
    }
    // The code base's services the setup pages use: crypto, HII and the dialogs, file volumes.
    uefi_host::AttachCryptoServices(platform_);
    hii_ = &uefi_host::AttachHii(platform_);
    platform_.pcd().declare_ptr(kFormSetPcdSpace, 2, std::vector<std::uint8_t>(16, 0));
    platform_.pcd().declare(kFormSetPcdSpace, H2O_SETUP_PCD_DEFAULT_STORE_ID, uefi_host::PcdType::U16, 0);
    socket_setup_ = uefi_host::AttachSocketSetup(platform_, *hii_);
    for (const std::string &dir : o_.volumes) {
        uefi_host::HostVolumeOptions volume;
        volume.root = dir;
        fs::path name = fs::path(dir).lexically_normal();
        if (!name.has_filename()) {
            name = name.parent_path();  // "dir/" names dir
        }
        const std::string label = name.filename().string();
        volume.label.assign(label.begin(), label.end());
        uefi_host::AttachHostVolume(platform_, volume);
    }
    return 0;
}

int Machine::load_state() {
    if (int status = finish_unsigning(); status != 0) {
        return status;
    }
    std::string error;
    if (!x86_server::load_variables(variables_dir_, platform_, error)) {
        return fail("load variables: " + error);
    }
    dxe_devices_ = std::make_unique<x86_server::DxeDevices>(platform_, o_.tpm, o_.state_dir);
    if (!dxe_devices_->load_nvm(error)) {
        return fail("load NIC NVM: " + error);
    }
    backup_ = std::make_unique<x86_board::RamBackupBoard>(*board_, description_);
    x86_board::NvMemory &nv = backup_->nv_memory();
    if (fs::exists(nv_state_)) {
        bool loaded = false;
        {
            const runner::Progress progress(kX86Server, "load NV memory");
            loaded = x86_server::load_nv_image(nv_state_, nv, error);
        }
        if (!loaded) {
            return fail("load NV memory: " + error);
        }
    }
    if (!o_.load_nv.empty()) {
        bool loaded = false;
        {
            const runner::Progress progress(kX86Server, "load NV memory from " + o_.load_nv);
            loaded = x86_server::load_nv_image(o_.load_nv, nv, error);
        }
        if (!loaded) {
            return fail("load NV memory: " + error);
        }
        // The state holds the data before the copy that later boots compare with.
        if (std::string failed = save_nv_state(); !failed.empty()) {
            return fail(failed);
        }
        if (!x86_server::save_nv_image(nv_expected_, nv, error)) {
            return fail("load NV memory: its copy: " + error);
        }
    }
    compare_nv_ = fs::exists(nv_expected_);
    if (const char *kill = std::getenv(kKillAtDiskWriteVariable)) {
        kill_at_disk_write_ = static_cast<unsigned>(std::strtoul(kill, nullptr, 10));
    }
    if (const char *kill = std::getenv(kKillInCutMarkVariable)) {
        kill_in_cut_mark_ = static_cast<unsigned>(std::strtoul(kill, nullptr, 10));
    }
    for (unsigned port = 0; port < 2; ++port) {
        if (x86_board::SataDisk *disk = backup_->backup_disk(port)) {
            disk->set_before_write([this] { return before_backup_disk_write(); });
        }
    }
    return 0;
}

int Machine::add_images() {
    x86_server::attach_board_acpi_tables(platform_, acpi_tables_);
    for (const FirmwareImage &image : kFirmwareImages) {
        platform_.images().add((fs::path(o_.firmware_dir) / image.file).string(), image.type);
    }
    for (const CpldSetting &c : o_.cpld) {
        board_->cpld().set(c.reg, c.value);
    }
    if (o_.ppr) {
        platform_.on_phase_entry([](uefi_host::Phase phase) {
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
    return 0;
}

// The firmware's phases of one boot, up to ReadyToBoot.
void Machine::run_firmware() {
    board_->power_on();
    platform_.debug().clear();
    results_before_ = platform_.images().results().size();
    platform_.power_on();
    platform_.run_pei();
    platform_.run_dxe();
    platform_.run_smm();
}

// The OS runs; the boot ends with the event.
int Machine::end_in_os(unsigned boot) {
    platform_.exit_boot_services();
    // A restore brought the NV memory back in every boot after the one that loaded it.
    if (compare_nv_ && (o_.load_nv.empty() || boot > 1)) {
        std::string error;
        const runner::Progress progress(kX86Server, boot_step(boot, "compare NV memory"));
        nv_difference_ = x86_server::first_nv_difference(nv_expected_, backup_->nv_memory(), error);
        if (!error.empty()) {
            return fail("compare NV memory: " + error);
        }
        nv_compared_ = true;
    }
    in_event_ = true;
    event_saved_nv_ = false;
    const char *const steps[] = {"AC loss (RAM backup)", "S5 (RAM backup)", "power button (RAM backup)",
                                 "warm reset"};
    const runner::Progress progress(kX86Server, boot_step(boot, steps[static_cast<int>(o_.event)]));
    switch (o_.event) {
        case EndEvent::Ac:
            board_->lose_ac();
            break;
        case EndEvent::S5:
            platform_.io().write(x86_board::PmIo::kBase + 4, 4, (7u << 10) | x86_board::PmIo::kSleepEnable);
            break;
        case EndEvent::Button:
            board_->pm_io().press_power_button();
            break;
        case EndEvent::Warm:
            break;
    }
    in_event_ = false;
    event_saved_nv_ = false;
    if (std::string failed = end_cut_backup(); !failed.empty()) {
        return fail(boot_step(boot, failed));
    }
    return 0;
}

// Prints what the boot did: debug lines, BMC requests and events (kept in the event log), resets
// and the NIC's address. keep_nv tells whether the boot ended in a warm reset. False when the
// event log could not be written.
bool Machine::report_boot(bool &keep_nv) {
    for (const auto &line : platform_.debug().log()) {
        std::printf("dbg %s\n", one_line(line.text).c_str());
    }
    for (const auto &r : platform_.performance().records()) {
        std::printf("perf %s %s %llu %s\n", r.token.empty() ? "-" : r.token.c_str(),
                    r.module.empty() ? "-" : r.module.c_str(), static_cast<unsigned long long>(r.start),
                    r.ended ? std::to_string(r.end).c_str() : "open");
    }
    const auto &requests = board_->bmc().requests();
    for (; requests_seen_ < requests.size(); ++requests_seen_) {
        const auto &r = requests[requests_seen_];
        std::printf("bmc-request %02X %02X", r.netfn, r.cmd);
        for (std::uint8_t b : r.data) {
            std::printf(" %02X", b);
        }
        std::printf("\n");
    }
    std::string logged;
    const auto &events = board_->bmc().event_lines();
    for (; events_seen_ < events.size(); ++events_seen_) {
        const std::string text = one_line(events[events_seen_].text);
        std::printf("bmc-event %u %s\n", events[events_seen_].level, text.c_str());
        logged += std::to_string(events[events_seen_].level) + ' ' + text + '\n';
    }
    // A reset the firmware asked for ends the boot as that reset: warm keeps the NV memory, a
    // full (cold) reset drops it; otherwise the boot ends with --event, and without one in a
    // reboot that keeps it, as a warm reset does.
    keep_nv = !o_.event_given || o_.event == EndEvent::Warm;
    const auto &resets = platform_.resets().requests();
    for (; resets_seen_ < resets.size(); ++resets_seen_) {
        const bool warm = resets[resets_seen_] == EfiResetWarm;
        std::printf("reset %s\n", warm ? "warm" : "cold");
        keep_nv = warm;
    }
    std::printf("nic-mac %s\n", dxe_devices_->nic_mac().c_str());
    std::fflush(stdout);
    return x86_server::append_to_file(event_log_, logged);
}

// A disk write of the boot that the host refused, or a failed save of the NV memory before one; ""
// when there was none.
std::string Machine::disk_write_problem() const {
    if (!nv_save_error_.empty()) {
        return "save NV memory before a backup disk write: " + nv_save_error_;
    }
    for (unsigned port = 0; port < 2; ++port) {
        if (const x86_board::SataDisk *disk = backup_->backup_disk(port); disk && !disk->io_error().empty()) {
            return "backup disk " + disk->io_error();
        }
    }
    if (const x86_board::SataDisk *disk = backup_->system_disk(); disk && !disk->io_error().empty()) {
        return "system disk " + disk->io_error();
    }
    return "";
}

// What the machine keeps after a boot, and the verdict on its images.
int Machine::save_boot_state(unsigned boot) {
    std::string error;
    if (!dxe_devices_->save_nvm(error)) {
        return fail("save NIC NVM: " + error);
    }
    // Firmware that dead-loops on a failed ASSERT stops there; the host firmware goes on, and the
    // boot fails on the first one.
    if (!platform_.debug().assertions().empty()) {
        return fail(boot_step(boot, "ASSERT " + platform_.debug().assertions().front()));
    }
    const auto &results = platform_.images().results();
    for (std::size_t i = results_before_; i < results.size(); ++i) {
        // A driver that declines its board (EFI_UNSUPPORTED) or finds no device (EFI_NOT_FOUND)
        // is not a failure.
        if (results[i].status != EFI_SUCCESS && results[i].status != EFI_UNSUPPORTED &&
            results[i].status != EFI_NOT_FOUND) {
            return fail(boot_step(
                boot, "image " + results[i].name + " returned " + std::to_string(results[i].status)));
        }
    }
    if (!x86_server::save_variables(variables_dir_, platform_, error)) {
        return fail("save variables: " + error);
    }
    return 0;
}

int Machine::run_boot(unsigned boot) {
    std::printf("x86-server: boot %u\n", boot);
    run_firmware();
    std::string error;
    if (!o_.setup_script.empty() && !x86_server::run_setup_script(*hii_, setup_script_, error)) {
        return fail(boot_step(boot, "setup: " + error));
    }
    for (const CpldSetting &change : o_.setup_changes) {
        const EFI_STATUS status = socket_setup_->change(change.reg, change.value);
        std::printf("setup-change 0x%X=0x%X\n", change.reg, change.value);
        if (EFI_ERROR(status)) {
            return fail(boot_step(boot, "setup change " + std::to_string(change.reg)));
        }
    }
    if (!o_.setup_changes.empty()) {
        socket_setup_->save();
    }
    if (o_.watchdog) {
        board_->assert_watchdog();
    }
    // The RAM restore runs at ReadyToBoot. A failed one ends the run here: no OS, no event, so no
    // backup overwrites the disks.
    const bool uce_marked = x86_server::nv_memory_uce_marked(platform_);
    {
        const runner::Progress progress(kX86Server, boot_step(boot, "ReadyToBoot (RAM restore)"));
        platform_.ready_to_boot();
    }
    std::error_code ec;
    if (unsigning_ && !fs::remove(records_unsigning_, ec) && ec) {
        return fail(boot_step(boot, "remove " + records_unsigning_ + ": " + ec.message()));
    }
    unsigning_ = false;
    const bool restore_failed =
        x86_server::read_restore_result(platform_, uce_marked) == x86_server::RestoreResult::Failed;
    if (!restore_failed && o_.event_given) {
        if (int status = end_in_os(boot); status != 0) {
            return status;
        }
    }
    bool keep_nv = false;
    const bool logged = report_boot(keep_nv);
    // A disk write the host refused (a full file system) failed the firmware's transfer; the boot
    // fails on it before anything else it may have caused.
    if (std::string problem = disk_write_problem(); !problem.empty()) {
        return fail(boot_step(boot, problem));
    }
    if (!logged) {
        return fail("BMC event log " + event_log_ + ": cannot be written");
    }
    if (int status = save_boot_state(boot); status != 0) {
        return status;
    }
    if (restore_failed) {
        return fail(boot_step(boot, "RAM restore"));
    }
    if (o_.event_given && o_.event != EndEvent::Warm) {
        std::printf("x86-server: node %s\n", board_->powered_off() ? "off" : "still on");
    }
    if (boot < o_.boots) {
        if (!o_.event_given) {
            platform_.exit_boot_services();
        }
        platform_.reboot();
        if (!keep_nv) {
            if (std::string failed = drop_nv(); !failed.empty()) {
                return fail(failed);
            }
        }
    }
    return 0;
}

// After the last boot (or a failed one): the NV memory dump, then, for a good run, the OS's Linux
// side and the NV memory verdict as the run's last line.
int Machine::finish(int status) {
    if (!backup_) {
        return status;  // refused before the board was built: the state is as it was
    }
    // The node is off after a good run that ended with a power event: the NV memory is gone, the
    // disks keep the backup. Otherwise the node stays on, and so does its NV memory.
    const bool node_off = status == 0 && o_.event_given && o_.event != EndEvent::Warm;
    // After a failed step the run's failure stays its last line; the state keeps what it could.
    if (std::string failed = node_off ? drop_nv() : save_nv_state(); !failed.empty() && status == 0) {
        return fail(failed);
    }
    std::string error;
    if (!o_.dump_nv.empty() && !x86_server::save_nv_image(o_.dump_nv, backup_->nv_memory(), error) &&
        status == 0) {
        return fail("dump NV memory: " + error);
    }
    if (status != 0) {
        return status;
    }
    // The OS of the last boot: its kernel modules live beside the firmware images.
    const int linux_status =
        x86_server::run_linux_phase(platform_.mmio(), platform_.io(), board_->cpld(),
                                    (fs::path(o_.firmware_dir).parent_path() / "modules").string());
    if (nv_compared_) {
        if (nv_difference_) {
            char offset[32];
            std::snprintf(offset, sizeof(offset), "0x%llx", static_cast<unsigned long long>(*nv_difference_));
            std::printf("x86-server: NV memory differs at offset %s\n", offset);
            return fail(std::string("NV memory differs at offset ") + offset);
        }
        std::printf("x86-server: NV memory identical\n");
        std::fflush(stdout);
    }
    return linux_status;
}

int Machine::run() {
    int status = check_state();
    if (status == 0) {
        status = build_board();
    }
    if (status == 0) {
        status = load_state();
    }
    if (status == 0) {
        status = add_images();
    }
    if (status != 0) {
        return status;
    }
    status = finish_cut_backup();
    for (unsigned boot = 1; boot <= o_.boots && status == 0; ++boot) {
        status = run_boot(boot);
    }
    return finish(status);
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    const runner::Runner table = x86_server::option_table(o);
    if (std::optional<int> exit = runner::parse_or_exit(table, argc, argv)) {
        return *exit;
    }
    if (runner::Status usable = x86_server::check_options(o); !usable.ok()) {
        return runner::usage_error(table, usable.why());
    }
    // Before the machine starts a thread: the run's directory takes the stop signals.
    runner::RunDir run(kX86Server);
    if (!run.status().ok()) {
        return fail(run.status().why());
    }
    if (o.state_dir.empty()) {
        o.state_dir = run.path() + "/state";  // a scratch machine, gone with the run
    }
    std::error_code ec;
    fs::create_directories(o.state_dir, ec);
    if (ec || !fs::is_directory(o.state_dir)) {
        return fail("state directory " + o.state_dir + ": " + (ec ? ec.message() : "not a directory"));
    }
    // Held until the process ends: a second run on the state would write under this one.
    x86_server::StateLock lock;
    if (std::string problem = lock.take(o.state_dir); !problem.empty()) {
        return fail("state directory " + o.state_dir + " " + problem);
    }
    Machine machine(o, run.path());
    return machine.run();
}
