// What x86-server keeps in the state while the RAM backup's driver writes the backup disks, so that
// a run killed at any write leaves what the next run needs: the NV memory image saved before the
// write, the cut backup mark while a backup writes, the unsigning mark while a restore unsigns the
// records it used. The next run finishes what the marks say was cut short: the journal unsigns the
// records itself, and says what a cut backup still needs (cut_backup()) for the boot loop to run.
#ifndef X86_SERVER_CUT_BACKUP_JOURNAL_H
#define X86_SERVER_CUT_BACKUP_JOURNAL_H

#include <uefi_host/platform.h>
#include <x86_board/board.h>
#include <x86_board/ram_backup_board.h>

#include <cstdint>
#include <optional>
#include <string>

#include "runner/status.h"
#include "state_dir.h"

namespace x86_server {

// A RAM backup that a killed run cut short, as the state's mark holds it: the node is still on its
// battery, so the backup driver continues the backup of this type over the NV memory the state's
// image holds, and the mark goes once the driver finished it (end_cut_backup).
struct CutBackup {
    std::uint32_t type;  // as the backup driver stored it when the backup started
};

class CutBackupJournal {
  public:
    // cut_type: the type the state's cut backup mark holds, nothing without one.
    CutBackupJournal(const StateDir &state, uefi_host::Platform &platform,
                     std::optional<std::uint32_t> cut_type);

    // A run killed while a restore unsigned its used records: the rest of the backup disks' records
    // are unsigned as the restore would have, before the board opens the disks.
    runner::Status finish_unsigning(const x86_board::RamBackupDescription &board);
    // From now on every write that reaches a backup disk of the board is journaled first.
    void watch(x86_board::RamBackupBoard &backup);

    // The event that ends a boot runs: only the backup writes the disks, and it reads the NV memory
    // without changing it.
    void begin_event();
    void end_event();

    // The backup a killed run cut short, or one of this run's own that the driver has not finished
    // yet; nothing when the state holds no cut backup mark.
    std::optional<CutBackup> cut_backup() const;
    // Once the backup driver has finished a backup (its stored type is back to none), the mark goes.
    runner::Status end_cut_backup();
    // After a boot's restore: its records are unsigned, the mark goes.
    runner::Status end_unsigning();
    // A disk write of the boot that the host refused, or a failed journal entry before one.
    runner::Status disk_writes() const;

  private:
    bool before_backup_disk_write();
    void journal_failed(const std::string &error);

    const StateDir &state_;
    uefi_host::Platform &platform_;
    x86_board::RamBackupBoard *backup_ = nullptr;
    std::optional<std::uint32_t> cut_type_;  // the cut backup mark exists and holds this type
    bool unsigning_ = false;                 // the unsigning mark exists
    bool in_event_ = false;                  // the event that ends a boot (its backup only reads NV memory)
    bool event_saved_nv_ = false;            // the NV memory image holds the NV memory as this event found it
    std::string journal_error_;  // why a journal entry before a disk write failed (the write failed too)
    // Kill points tests set (see the .cpp): the count of writes and marks so far, and where to stop.
    unsigned backup_disk_writes_ = 0;
    unsigned kill_at_disk_write_ = 0;
    unsigned cut_marks_ = 0;
    unsigned kill_in_cut_mark_ = 0;
};

}  // namespace x86_server

#endif
