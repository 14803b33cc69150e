#include "cut_backup_journal.h"

#include <Library/RamBackupLib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "backup_disk_record.h"
#include "cut_backup.h"
#include "nv_image.h"
#include "ram_backup_info.h"
#include "state_files.h"

namespace x86_server {
namespace {

namespace fs = std::filesystem;

// Tests set this to N to kill the run (SIGKILL) just before the N-th write reaches a backup disk.
constexpr char kKillAtDiskWriteVariable[] = "X86_SERVER_KILL_AT_DISK_WRITE";
// Tests set this to N to kill the run (SIGKILL) while it writes the N-th cut backup mark, before
// the mark's text is in its temporary file.
constexpr char kKillInCutMarkVariable[] = "X86_SERVER_KILL_IN_CUT_MARK";

unsigned kill_point(const char *variable) {
    const char *kill = std::getenv(variable);
    return kill != nullptr ? static_cast<unsigned>(std::strtoul(kill, nullptr, 10)) : 0;
}

void kill_run() {
    std::fflush(stdout);
    std::raise(SIGKILL);
}

}  // namespace

CutBackupJournal::CutBackupJournal(const StateDir &state, uefi_host::Platform &platform,
                                   std::optional<std::uint32_t> cut_type)
    : state_(state), platform_(platform), cut_type_(cut_type) {}

runner::Status CutBackupJournal::finish_unsigning(const x86_board::RamBackupDescription &board) {
    std::error_code ec;
    const std::string &mark = state_.records_unsigning();
    if (!fs::exists(mark, ec)) {
        return {};
    }
    for (unsigned port = 0; port < board.backup_ports.size(); ++port) {
        const std::string image = board.backup_image(port);
        if (!board.backup_ports[port] || !fs::exists(image, ec)) {
            continue;
        }
        if (runner::Status done = unsign_ram_backup_records(image); !done.ok()) {
            return runner::Status::failure("unsign the backup records a killed run left: " + done.why());
        }
    }
    if (!fs::remove(mark, ec) && ec) {
        return runner::Status::failure("remove " + mark + ": " + ec.message());
    }
    std::printf("x86-server: unsigned the backup records a killed run's restore had left signed\n");
    return {};
}

void CutBackupJournal::watch(x86_board::RamBackupBoard &backup) {
    backup_ = &backup;
    kill_at_disk_write_ = kill_point(kKillAtDiskWriteVariable);
    kill_in_cut_mark_ = kill_point(kKillInCutMarkVariable);
    for (unsigned port = 0; port < 2; ++port) {
        if (x86_board::SataDisk *disk = backup.backup_disk(port)) {
            disk->set_before_write([this] { return before_backup_disk_write(); });
        }
    }
}

void CutBackupJournal::begin_event() {
    in_event_ = true;
    event_saved_nv_ = false;
}

void CutBackupJournal::end_event() {
    in_event_ = false;
    event_saved_nv_ = false;
}

void CutBackupJournal::journal_failed(const std::string &error) {
    if (journal_error_.empty()) {
        journal_error_ = error;
    }
}

// Called before every write that reaches a backup disk: the write may clear the record of the
// backup just restored, or overwrite the last backup, so the state's NV image first takes what the
// NV memory holds. Within the event that ends a boot only the backup writes, and it does not change
// the NV memory, so one save serves all its writes.
bool CutBackupJournal::before_backup_disk_write() {
    ++backup_disk_writes_;
    if (!(in_event_ && event_saved_nv_)) {
        if (runner::Status saved = save_nv_image(state_.nv_image(), backup_->nv_memory()); !saved.ok()) {
            journal_failed(saved.why());
            return false;
        }
        event_saved_nv_ = in_event_;
    }
    // Within the event only the backup writes: the state marks it cut until the driver finished it.
    if (in_event_ && !cut_type_) {
        const std::uint32_t type = stored_ram_backup_type(platform_);
        const auto made = [this] {
            if (++cut_marks_ == kill_in_cut_mark_) {
                kill_run();
            }
        };
        if (runner::Status written = write_cut_backup(state_.backup_cut(), type, made); !written.ok()) {
            journal_failed(written.why());
            return false;
        }
        cut_type_ = type;
    }
    // Outside the event only the restore writes the disks: it unsigns the records it used.
    if (!in_event_ && !unsigning_) {
        if (!append_to_file(state_.records_unsigning(), "").ok()) {
            journal_failed("cannot create " + state_.records_unsigning());
            return false;
        }
        unsigning_ = true;
    }
    if (backup_disk_writes_ == kill_at_disk_write_) {
        kill_run();
    }
    return true;
}

std::optional<CutBackup> CutBackupJournal::cut_backup() const {
    if (!cut_type_) {
        return std::nullopt;
    }
    return CutBackup{.type = *cut_type_};
}

runner::Status CutBackupJournal::end_cut_backup() {
    if (!cut_type_ || stored_ram_backup_type(platform_) != RAM_BACKUP_TYPE_NONE) {
        return {};
    }
    std::error_code ec;
    if (!fs::remove(state_.backup_cut(), ec) && ec) {
        return runner::Status::failure("remove " + state_.backup_cut() + ": " + ec.message());
    }
    cut_type_.reset();
    return {};
}

runner::Status CutBackupJournal::end_unsigning() {
    std::error_code ec;
    if (unsigning_ && !fs::remove(state_.records_unsigning(), ec) && ec) {
        return runner::Status::failure("remove " + state_.records_unsigning() + ": " + ec.message());
    }
    unsigning_ = false;
    return {};
}

runner::Status CutBackupJournal::disk_writes() const {
    if (!journal_error_.empty()) {
        return runner::Status::failure("save NV memory before a backup disk write: " + journal_error_);
    }
    for (unsigned port = 0; port < 2; ++port) {
        if (const x86_board::SataDisk *disk = backup_->backup_disk(port); disk && !disk->io_error().empty()) {
            return runner::Status::failure("backup disk " + disk->io_error());
        }
    }
    if (const x86_board::SataDisk *disk = backup_->system_disk(); disk && !disk->io_error().empty()) {
        return runner::Status::failure("system disk " + disk->io_error());
    }
    return {};
}

}  // namespace x86_server
