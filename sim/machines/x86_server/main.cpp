// x86-server: boots the x86 server board's firmware images phase by phase, as many boots as asked,
// keeping disks, non-volatile variables and the BMC's event log in a state directory across runs.
// One line per event on standard output; a failed step ends the run with a non-zero status.
#include "board_acpi.h"
#include "boot_loop.h"
#include "cut_backup_journal.h"
#include "dxe_devices.h"
#include "flash_check.h"
#include "linux_phase.h"
#include "machine_board.h"
#include "nv_image.h"
#include "options.h"
#include "setup_script.h"
#include "state_dir.h"
#include "state_files.h"
#include "variable_files.h"

#include <Library/HobLib.h>
#include <Library/PerformanceLib.h>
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

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_io/files.h"
#include "host_io/standard_streams.h"
#include "runner/failure.h"
#include "runner/host.h"
#include "runner/progress.h"
#include "runner/step.h"

namespace {

namespace fs = std::filesystem;
using runner::Status;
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
    {.file = "SioK7Pei.efi", .type = uefi_host::ImageType::Peim},
    {.file = "ZelPreInit.efi", .type = uefi_host::ImageType::Peim},
    {.file = "BootGuardReportPei.efi", .type = uefi_host::ImageType::Peim},
    {.file = "RetrainQ50.efi", .type = uefi_host::ImageType::Peim},
    {.file = "ZelFdmInitPei.efi", .type = uefi_host::ImageType::Peim},
    {.file = "ZelRamRestore.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "ZelSsdCheck.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "BrdPprDxe.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "PxeBootOrderDxe.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "ZelBootFlag.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "IioSetupPolicyDxe.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "SetDimmThermal.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "ZelFdmInitDxe.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "ZelReportTPMInfoToBmc.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "ZelEepromMacUpdate.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "NetDriverStandIn.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "TlsCertDxe.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "ZelRefreshCallback.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "ZelUpdateAcpiTable.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "ZelCurrentUnderReport.efi", .type = uefi_host::ImageType::DxeDriver},
    {.file = "BrdMiscSmm.efi", .type = uefi_host::ImageType::SmmDriver},
    {.file = "ZelRamBackup.efi", .type = uefi_host::ImageType::SmmDriver},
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

// One run of the machine: its inputs checked, its board built and its state loaded, then the boots
// and, after the last, the OS's Linux side.
class Machine {
  public:
    // work_dir: the run's own scratch directory, gone with the run.
    Machine(const Options &o, const std::string &work_dir, const x86_server::StateDir &state)
        : o_(o), work_dir_(work_dir), state_(state) {}

    // The run's verdict: a failure's line is printed already.
    Status run();

  private:
    Status check_inputs();
    Status check_outputs() const;
    Status build_board();
    Status load_state();
    void add_images();
    Status finish(const Status &boots);

    const Options &o_;
    const std::string work_dir_;
    const x86_server::StateDir &state_;
    x86_board::RamBackupDescription description_;
    x86_server::SetupScript setup_script_;
    std::string flash_;                // the --flash image, read when it was checked
    host_io::InputFile load_nv_;       // the --load-nv image, open since it was checked
    std::vector<std::string> images_;  // kFirmwareImages' contents, read when they were checked
    // Outlives the board: the backup disks call it before each write.
    std::optional<x86_server::CutBackupJournal> journal_;
    x86_server::MachineBoard machine_;
    std::optional<x86_server::BootLoop> boots_;
};

// The files the run reads, checked before the board opens anything. Each input file is opened
// once: its kind is checked, and it is read (or kept open for the NV memory's load) through the
// descriptor the check opened, so what takes its place afterwards is never opened.
Status Machine::check_inputs() {
    std::error_code ec;
    if (!o_.flash_file.empty()) {
        host_io::InputFile flash;
        host_io::FileProblem problem = flash.open(o_.flash_file);
        // Its size first: a file of another size is never read.
        if (problem.ok() && flash.size() != x86_board::Flash::kSize) {
            return Status::failure("flash image " + o_.flash_file + ": not a 16 MiB image");
        }
        if (problem.ok()) {
            problem = flash.read_whole(flash_, x86_board::Flash::kSize);
        }
        if (!problem.ok()) {
            return Status::failure("flash image " + o_.flash_file + " " + problem.text);
        }
    }
    if (!o_.load_nv.empty()) {
        if (host_io::FileProblem opened = load_nv_.open(o_.load_nv); !opened.ok()) {
            return Status::failure("NV memory image " + o_.load_nv + " " + opened.text);
        }
        // Refused here, not by the load: that comes after the board has made its disks in the state.
        if (Status fits = x86_server::check_nv_image_size(o_.load_nv, load_nv_.size(), o_.nv_size);
            !fits.ok()) {
            return Status::failure("load NV memory: " + fits.why());
        }
    }
    if (!o_.setup_script.empty()) {
        if (Status read = x86_server::read_setup_script(o_.setup_script, setup_script_); !read.ok()) {
            return Status::failure("setup script " + read.why());
        }
    }
    for (const std::string &dir : o_.volumes) {
        if (host_io::FileProblem usable = host_io::check_input_dir(dir); !usable.ok()) {
            return Status::failure("volume " + dir + " " + usable.text);
        }
    }
    for (const FirmwareImage &image : kFirmwareImages) {
        const std::string path = (fs::path(o_.firmware_dir) / image.file).string();
        // A symbolic link to nothing is there: the check below names it.
        if (!fs::exists(fs::symlink_status(path, ec))) {
            return Status::failure("firmware image " + path + " missing");
        }
        // Refused before the loader maps it: a cut image would fault inside the loader. What is read
        // here is what every boot loads; the file is not opened again.
        std::string contents;
        if (std::string problem = elf_symbols::read_shared_object(path, contents); !problem.empty()) {
            return Status::failure("firmware image " + path + " " + problem);
        }
        images_.push_back(std::move(contents));
    }
    return {};
}

// An output never overwrites an input of the run or a file of the state.
Status Machine::check_outputs() const {
    if (o_.dump_nv.empty()) {
        return {};
    }
    std::error_code ec;
    const fs::path out = fs::weakly_canonical(o_.dump_nv, ec);
    for (const std::string *input : {&o_.load_nv, &o_.flash_file, &o_.setup_script}) {
        if (!input->empty() &&
            (fs::weakly_canonical(*input, ec) == out || fs::equivalent(*input, o_.dump_nv, ec))) {
            return Status::failure("--dump-nv " + o_.dump_nv + ": is the input " + *input);
        }
    }
    if (state_.holds(o_.dump_nv)) {
        return Status::failure("--dump-nv " + o_.dump_nv + ": is a file of the state " + o_.state_dir);
    }
    // Named as given and before the boots, not after them as its temporary file. The file is
    // replaced by a rename, which would take the place of a FIFO, a device or a link as well.
    Status writable = runner::check_output_file(o_.dump_nv);
    if (writable.ok()) {
        writable = x86_server::check_replaceable_file(o_.dump_nv);
    }
    if (!writable.ok()) {
        return Status::failure("--dump-nv " + o_.dump_nv + ": " + writable.why());
    }
    return {};
}

Status Machine::build_board() {
    uefi_host::Platform &platform = machine_.platform;
    platform.set_cpu_count(o_.cpus);
    if (o_.perf) {
        platform.pcd().declare(gEfiMdePkgTokenSpaceGuid, _PCD_TOKEN_PcdPerformanceLibraryPropertyMask,
                               uefi_host::PcdType::U8, PERFORMANCE_LIBRARY_PROPERTY_MEASUREMENT_ENABLED);
    }
    x86_board::BoardConfig config;
    config.boot_guard = x86_board::BootGuardProfile::Verified;
    machine_.board = std::make_unique<x86_board::X86Board>(platform, config);
    x86_board::X86Board &board = *machine_.board;
    std::vector<std::uint8_t> flash;
    if (!o_.flash_file.empty()) {
        flash.assign(flash_.begin(), flash_.end());
        std::string().swap(flash_);
        // A file cut while it was read is short.
        if (flash.size() != x86_board::Flash::kSize) {
            return Status::failure("flash image " + o_.flash_file + ": not a 16 MiB image");
        }
    } else {
        flash = x86_board::BuildFlashImage();
    }
    board.flash().load(std::move(flash));
    if (o_.tamper_fvmain) {
        board.flash().at(x86_board::flash_layout::kFvMainBase + 0x1000) ^= 0x01;
    }
    // The firmware's ASSERT does not say what is wrong with an image it cannot use: this line does.
    if (!o_.flash_file.empty()) {
        if (Status usable = x86_server::check_flash_image(board.flash()); !usable.ok()) {
            std::printf("x86-server: flash: %s: %s\n", o_.flash_file.c_str(), usable.why().c_str());
        }
    }
    platform.firmware_versions().set(2, kBiosVersion);
    board.cpld().set(x86_board::Cpld::kSlotId, o_.slot_id);
    board.bmc().set_board_type(0, o_.board_type);
    board.bmc().set_board_type(1, o_.board_type);
    board.root_port().set_link_up_after(o_.link_up_after);
    if (o_.sel_time) {
        board.bmc().set_sel_time(*o_.sel_time);
    }
    // The code base's services the setup pages use: crypto, HII and the dialogs, file volumes.
    uefi_host::AttachCryptoServices(platform);
    machine_.hii = &uefi_host::AttachHii(platform);
    platform.pcd().declare_ptr(kFormSetPcdSpace, 2, std::vector<std::uint8_t>(16, 0));
    platform.pcd().declare(kFormSetPcdSpace, H2O_SETUP_PCD_DEFAULT_STORE_ID, uefi_host::PcdType::U16, 0);
    machine_.socket_setup = uefi_host::AttachSocketSetup(platform, *machine_.hii);
    for (const std::string &dir : o_.volumes) {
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
    return {};
}

Status Machine::load_state() {
    uefi_host::Platform &platform = machine_.platform;
    // Read before a killed run's unsigning is finished: a file the run refuses stops it before it
    // writes anything.
    if (Status loaded = x86_server::load_variables(state_.variables(), platform); !loaded.ok()) {
        return Status::failure("load variables: " + loaded.why());
    }
    machine_.dxe_devices = std::make_unique<x86_server::DxeDevices>(platform, o_.tpm, o_.state_dir);
    if (Status loaded = machine_.dxe_devices->load_nvm(); !loaded.ok()) {
        return Status::failure("load NIC NVM: " + loaded.why());
    }
    if (Status finished = journal_->finish_unsigning(description_); !finished.ok()) {
        return finished;
    }
    machine_.backup = std::make_unique<x86_board::RamBackupBoard>(*machine_.board, description_);
    if (Status loaded = state_.load_nv(machine_.backup->nv_memory(), load_nv_.fd()); !loaded.ok()) {
        return loaded;
    }
    journal_->watch(*machine_.backup);
    return {};
}

void Machine::add_images() {
    uefi_host::Platform &platform = machine_.platform;
    x86_server::attach_board_acpi_tables(platform, machine_.acpi_tables);
    for (std::size_t i = 0; i < std::size(kFirmwareImages); ++i) {
        platform.images().add_read((fs::path(o_.firmware_dir) / kFirmwareImages[i].file).string(),
                                   std::move(images_[i]), kFirmwareImages[i].type);
    }
    for (const CpldSetting &c : o_.cpld) {
        machine_.board->cpld().set(c.reg, c.value);
    }
    if (o_.ppr) {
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
}

// After the last boot (or a failed one, boots its failure, printed already): the NV memory dump,
// then, for a good run, the OS's Linux side and the NV memory verdict as the run's last line.
Status Machine::finish(const Status &boots) {
    const x86_board::NvMemory &nv = machine_.backup->nv_memory();
    // The node is off after a good run that ended with a power event: the NV memory is gone, the
    // disks keep the backup. Otherwise the node stays on, and so does its NV memory.
    const bool node_off = boots.ok() && o_.event_given && o_.event != EndEvent::Warm;
    // After a failed step the run's failure stays its last line; the state keeps what it could.
    if (Status kept = node_off ? boots_->drop_nv() : state_.save_nv(nv); !kept.ok() && boots.ok()) {
        return runner::fail(kX86Server, kept.why());
    }
    if (!o_.dump_nv.empty()) {
        if (Status dumped = x86_server::save_nv_image(o_.dump_nv, nv); !dumped.ok() && boots.ok()) {
            return runner::fail(kX86Server, "dump NV memory: " + dumped.why());
        }
    }
    if (!boots.ok()) {
        return boots;
    }
    // The OS of the last boot: its kernel modules live beside the firmware images.
    const Status linux_side =
        x86_server::run_linux_phase(machine_.platform.mmio(), machine_.platform.io(), machine_.board->cpld(),
                                    (fs::path(o_.firmware_dir).parent_path() / "modules").string());
    if (boots_->nv_compared()) {
        if (const auto &difference = boots_->nv_difference()) {
            char offset[32];
            std::snprintf(offset, sizeof(offset), "0x%llx", static_cast<unsigned long long>(*difference));
            std::printf("x86-server: NV memory differs at offset %s\n", offset);
            return runner::fail(kX86Server, std::string("NV memory differs at offset ") + offset);
        }
        std::printf("x86-server: NV memory identical\n");
        std::fflush(stdout);
    }
    return linux_side;
}

Status Machine::run() {
    description_.image_dir = o_.state_dir;
    description_.nv_zero_dir = work_dir_;
    description_.nv_memory_size = o_.nv_size;
    description_.backup_ports = {o_.disks >= 1, o_.disks >= 2};
    description_.setup_normal_power_off = 1;  // the board's Setup backs up at a normal power-off too
    // Everything the machine would cut or rewrite is checked before the board opens it.
    std::optional<std::uint32_t> cut_type;
    Status status;
    {
        const runner::Step step("check the state and the inputs");
        status = state_.check_files(description_);
        if (status.ok()) {
            status = check_inputs();
        }
        if (status.ok()) {
            status = state_.check_nv(cut_type);
        }
        if (status.ok()) {
            status = check_outputs();
        }
    }
    if (status.ok()) {
        const runner::Step step("build the board");
        status = build_board();
    }
    if (status.ok()) {
        const runner::Step step("load the state");
        journal_.emplace(state_, machine_.platform, cut_type);
        status = load_state();
    }
    if (!status.ok()) {
        state_.remove_made_directories();
        return runner::report(kX86Server, status);
    }
    add_images();
    boots_.emplace(o_, state_, *journal_, machine_, setup_script_);
    status = boots_->finish_cut_backup();
    for (unsigned boot = 1; boot <= o_.boots && status.ok(); ++boot) {
        const runner::Step step("boot " + std::to_string(boot));
        status = boots_->run_boot(boot);
    }
    const runner::Step step("end of the run");
    return finish(runner::report(kX86Server, status));
}

// The run after its start: the options, the run's directory, the state and the machine. state is
// the run's state directory once it is opened, for an error that ends the run to leave it as it can.
int run(int argc, char **argv, Options &o, std::optional<x86_server::StateDir> &state) {
    const runner::Runner table = x86_server::option_table(o);
    if (std::optional<int> exit = runner::parse_or_exit(table, argc, argv)) {
        return host_io::finish(kX86Server, *exit);
    }
    if (Status usable = x86_server::check_options(o); !usable.ok()) {
        return runner::usage_error(table, usable.why());
    }
    runner::RunDir run(kX86Server);
    if (!run.status().ok()) {
        return runner::exit_status(kX86Server, run.status());
    }
    if (o.state_dir.empty()) {
        o.state_dir = run.path() + "/state";  // a scratch machine, gone with the run
    }
    state.emplace(o);
    if (Status opened = state->open(); !opened.ok()) {
        return runner::exit_status(kX86Server, opened);
    }
    Machine machine(o, run.path(), *state);
    return runner::exit_status(kX86Server, machine.run());
}

}  // namespace

int main(int argc, char **argv) {
    Options o;
    std::optional<x86_server::StateDir> state;
    // An error the run can see is a failed step, in the run's thread or one it joined, from the start
    // on (a thread it cannot start, an allocation refused, a temporary directory gone, a host call the
    // board could not make such as its NV memory mapped): the machine is gone, and so is what the run
    // made, the run's directory with it. The state is as a run killed there leaves it, which the next
    // run takes up.
    try {
        runner::start_run(kX86Server, argv);
        return run(argc, argv, o, state);
    } catch (const std::exception &e) {
        if (state) {
            state->remove_made_directories();
        }
        return runner::exit_after_error(kX86Server, e);
    }
}
