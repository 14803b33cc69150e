#include "boot_loop.h"

#include <uefi_host/status_text.h>

#include <cstdio>
#include <string>

#include "nv_image.h"
#include "ram_backup_info.h"
#include "restore_result.h"
#include "runner/progress.h"
#include "state_files.h"
#include "variable_files.h"

namespace x86_server {
namespace {

// The memory code's boot mode for memory that kept its contents (the node stayed on its battery):
// the backup driver may back up before the OS.
constexpr std::uint32_t kMemoryKeptBootMode = 10;

std::string boot_step(unsigned boot, const std::string &what) {
    return "boot " + std::to_string(boot) + ": " + what;
}

// The event's step, as a long step's progress names it.
const char *event_step(EndEvent event) {
    switch (event) {
        case EndEvent::Ac:
            return "AC loss (RAM backup)";
        case EndEvent::S5:
            return "S5 (RAM backup)";
        case EndEvent::Button:
            return "power button (RAM backup)";
        case EndEvent::Warm:
            break;
    }
    return "warm reset";
}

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

}  // namespace

BootLoop::BootLoop(const Options &o, const StateDir &state, CutBackupJournal &journal, MachineBoard &machine,
                   const SetupScript &setup_script)
    : o_(o),
      state_(state),
      journal_(journal),
      machine_(machine),
      setup_script_(setup_script),
      compare_nv_(state.compares_nv()) {}

void BootLoop::run_firmware() {
    uefi_host::Platform &platform = machine_.platform;
    machine_.board->power_on();
    platform.debug().clear();
    results_before_ = platform.images().results().size();
    platform.power_on();
    platform.run_pei();
    platform.run_dxe();
    platform.run_smm();
}

// The OS runs; the boot ends with the event.
runner::Status BootLoop::end_in_os(unsigned boot) {
    uefi_host::Platform &platform = machine_.platform;
    x86_board::X86Board &board = *machine_.board;
    platform.exit_boot_services();
    // A restore brought the NV memory back in every boot after the one that loaded it.
    if (compare_nv_ && (o_.load_nv.empty() || boot > 1)) {
        const runner::Progress progress(kX86Server, boot_step(boot, "compare NV memory"));
        if (runner::Status compared =
                find_nv_difference(state_.nv_expected(), machine_.backup->nv_memory(), nv_difference_);
            !compared.ok()) {
            return runner::Status::failure("compare NV memory: " + compared.why());
        }
        nv_compared_ = true;
    }
    journal_.begin_event();
    const runner::Progress progress(kX86Server, boot_step(boot, event_step(o_.event)));
    switch (o_.event) {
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
    journal_.end_event();
    if (runner::Status ended = journal_.end_cut_backup(); !ended.ok()) {
        return runner::Status::failure(boot_step(boot, ended.why()));
    }
    return {};
}

runner::Status BootLoop::report_boot(const std::string &step, bool &keep_nv) {
    uefi_host::Platform &platform = machine_.platform;
    x86_board::X86Board &board = *machine_.board;
    for (const auto &line : platform.debug().log()) {
        std::printf("dbg %s\n", one_line(line.text).c_str());
    }
    for (const auto &r : platform.performance().records()) {
        std::printf("perf %s %s %llu %s\n", r.token.empty() ? "-" : r.token.c_str(),
                    r.module.empty() ? "-" : r.module.c_str(), static_cast<unsigned long long>(r.start),
                    r.ended ? std::to_string(r.end).c_str() : "open");
    }
    const auto &requests = board.bmc().requests();
    for (; requests_seen_ < requests.size(); ++requests_seen_) {
        const auto &r = requests[requests_seen_];
        // One call per line: a stop signal's line never lands inside it.
        char line[32];
        std::snprintf(line, sizeof(line), "bmc-request %02X %02X", r.netfn, r.cmd);
        std::string text = line;
        for (std::uint8_t b : r.data) {
            std::snprintf(line, sizeof(line), " %02X", b);
            text += line;
        }
        std::printf("%s\n", text.c_str());
    }
    std::string logged;
    const auto &events = board.bmc().event_lines();
    for (; events_seen_ < events.size(); ++events_seen_) {
        const std::string text = one_line(events[events_seen_].text);
        std::printf("bmc-event %u %s\n", events[events_seen_].level, text.c_str());
        logged += std::to_string(events[events_seen_].level) + ' ' + text + '\n';
    }
    // A reset the firmware asked for ends the boot as that reset: warm keeps the NV memory, a
    // full (cold) reset drops it; otherwise the boot ends with --event, and without one in a
    // reboot that keeps it, as a warm reset does.
    keep_nv = !o_.event_given || o_.event == EndEvent::Warm;
    const auto &resets = platform.resets().requests();
    for (; resets_seen_ < resets.size(); ++resets_seen_) {
        const bool warm = resets[resets_seen_] == EfiResetWarm;
        std::printf("reset %s\n", warm ? "warm" : "cold");
        keep_nv = warm;
    }
    std::printf("nic-mac %s\n", machine_.dxe_devices->nic_mac().c_str());
    std::fflush(stdout);
    const runner::Status appended = append_to_file(state_.event_log(), logged);
    // A disk write the host refused (a full file system) failed the firmware's transfer; the boot
    // fails on it before anything else it may have caused.
    if (runner::Status written = journal_.disk_writes(); !written.ok()) {
        return runner::Status::failure(step + written.why());
    }
    if (!appended.ok()) {
        return runner::Status::failure("BMC event log " + state_.event_log() + ": " + appended.why());
    }
    return {};
}

runner::Status BootLoop::assertions(const std::string &step) const {
    // Firmware that dead-loops on a failed ASSERT stops there; the host firmware goes on, and the
    // boot fails on the first one.
    const auto &asserted = machine_.platform.debug().assertions();
    return asserted.empty() ? runner::Status() : runner::Status::failure(step + "ASSERT " + asserted.front());
}

runner::Status BootLoop::drop_nv() {
    machine_.backup->lose_power();
    return state_.remove_nv();
}

// What the machine keeps after a boot, and the verdict on its images.
runner::Status BootLoop::save_boot_state(unsigned boot) {
    uefi_host::Platform &platform = machine_.platform;
    if (runner::Status saved = machine_.dxe_devices->save_nvm(); !saved.ok()) {
        return runner::Status::failure("save NIC NVM: " + saved.why());
    }
    if (runner::Status asserted = assertions(boot_step(boot, "")); !asserted.ok()) {
        return asserted;
    }
    const auto &results = platform.images().results();
    for (std::size_t i = results_before_; i < results.size(); ++i) {
        if (!results[i].load_error.empty()) {
            return runner::Status::failure(
                boot_step(boot, "image " + results[i].name + " did not load: " + results[i].load_error));
        }
        // A driver that declines its board (EFI_UNSUPPORTED) or finds no device (EFI_NOT_FOUND)
        // is not a failure.
        if (results[i].status != EFI_SUCCESS && results[i].status != EFI_UNSUPPORTED &&
            results[i].status != EFI_NOT_FOUND) {
            std::string why =
                "image " + results[i].name + " returned " + uefi_host::status_name(results[i].status);
            if (results[i].status == EFI_BUFFER_TOO_SMALL && !results[i].short_variable_read.empty()) {
                why += ": " + results[i].short_variable_read;
            }
            return runner::Status::failure(boot_step(boot, why));
        }
    }
    if (runner::Status saved = save_variables(state_.variables(), platform); !saved.ok()) {
        return runner::Status::failure("save variables: " + saved.why());
    }
    return {};
}

// The firmware boots with the backup's type stored, PcdRamBackupContinueNow set and memory that
// kept its contents, so the backup driver continues the backup as it starts, over the NV memory the
// state's image holds, and ends it with the node off. The run's boots then follow.
runner::Status BootLoop::finish_cut_backup() {
    const std::optional<CutBackup> cut = journal_.cut_backup();
    if (!cut) {
        return {};
    }
    uefi_host::Platform &platform = machine_.platform;
    x86_board::RamBackupBoard &backup = *machine_.backup;
    const std::string step = "finish the cut RAM backup: ";
    store_ram_backup_type(platform, cut->type);
    backup.set_continue_now(true);
    machine_.board->set_memory_boot_mode(kMemoryKeptBootMode);
    journal_.begin_event();
    {
        const runner::Progress progress(kX86Server, "finish the cut RAM backup");
        run_firmware();
    }
    journal_.end_event();
    backup.set_continue_now(false);
    machine_.board->set_memory_boot_mode(0);
    bool keep_nv = false;
    if (runner::Status reported = report_boot(step, keep_nv); !reported.ok()) {
        return reported;
    }
    if (runner::Status asserted = assertions(step); !asserted.ok()) {
        return asserted;
    }
    if (runner::Status ended = journal_.end_cut_backup(); !ended.ok()) {
        return runner::Status::failure(step + ended.why());
    }
    if (journal_.cut_backup()) {
        return runner::Status::failure(step + "the backup driver left it unfinished");
    }
    std::printf("x86-server: finished the RAM backup a killed run had cut\n");
    platform.reboot();
    // The backup ended with the node off (or reset): the NV memory is gone, the disks hold it.
    return drop_nv();
}

runner::Status BootLoop::run_boot(unsigned boot) {
    uefi_host::Platform &platform = machine_.platform;
    x86_board::X86Board &board = *machine_.board;
    std::printf("x86-server: boot %u\n", boot);
    run_firmware();
    if (!o_.setup_script.empty()) {
        if (runner::Status ran = run_setup_script(*machine_.hii, setup_script_); !ran.ok()) {
            return runner::Status::failure(boot_step(boot, "setup: " + ran.why()));
        }
    }
    for (const CpldSetting &change : o_.setup_changes) {
        const EFI_STATUS status = machine_.socket_setup->change(change.reg, change.value);
        std::printf("setup-change 0x%X=0x%X\n", change.reg, change.value);
        if (EFI_ERROR(status)) {
            return runner::Status::failure(boot_step(boot, "setup change " + std::to_string(change.reg)));
        }
    }
    if (!o_.setup_changes.empty()) {
        machine_.socket_setup->save();
    }
    if (o_.watchdog) {
        board.assert_watchdog();
    }
    // The RAM restore runs at ReadyToBoot. A failed one ends the run here: no OS, no event, so no
    // backup overwrites the disks.
    const bool uce_marked = nv_memory_uce_marked(platform);
    const std::size_t events_before = board.bmc().event_lines().size();
    {
        const runner::Progress progress(kX86Server, boot_step(boot, "ReadyToBoot (RAM restore)"));
        platform.ready_to_boot();
    }
    if (runner::Status ended = journal_.end_unsigning(); !ended.ok()) {
        return runner::Status::failure(boot_step(boot, ended.why()));
    }
    const bool restore_failed = read_restore_result(platform, uce_marked) == RestoreResult::Failed;
    if (!restore_failed && o_.event_given) {
        if (runner::Status ended = end_in_os(boot); !ended.ok()) {
            return ended;
        }
    }
    bool keep_nv = false;
    if (runner::Status reported = report_boot(boot_step(boot, ""), keep_nv); !reported.ok()) {
        return reported;
    }
    if (runner::Status saved = save_boot_state(boot); !saved.ok()) {
        return saved;
    }
    if (restore_failed) {
        // Which disk and which check, as the restore told the BMC.
        const std::string report = one_line(restore_report(board.bmc().event_lines(), events_before));
        return runner::Status::failure(
            boot_step(boot, report.empty() ? "RAM restore" : "RAM restore: " + report));
    }
    if (o_.event_given && o_.event != EndEvent::Warm) {
        std::printf("x86-server: node %s\n", board.powered_off() ? "off" : "still on");
    }
    if (boot < o_.boots) {
        if (!o_.event_given) {
            platform.exit_boot_services();
        }
        platform.reboot();
        if (!keep_nv) {
            return drop_nv();
        }
    }
    return {};
}

}  // namespace x86_server
