// x86-server's boots: each runs the firmware up to ReadyToBoot and the OS, ends with the run's
// event, prints what the firmware did and keeps what the machine keeps after a boot. The boot loop
// owns every boot of a run, the one that finishes a backup a killed run cut short included; the
// journal only says what such a backup still needs.
#ifndef X86_SERVER_BOOT_LOOP_H
#define X86_SERVER_BOOT_LOOP_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cut_backup_journal.h"
#include "machine_board.h"
#include "options.h"
#include "runner/status.h"
#include "setup_script.h"
#include "state_dir.h"

namespace x86_server {

class BootLoop {
  public:
    BootLoop(const Options &o, const StateDir &state, CutBackupJournal &journal, MachineBoard &machine,
             const SetupScript &setup_script);

    // A backup a killed run cut short is finished before anything reads the disks, as the node on
    // its battery would: a boot of the firmware alone, whose backup driver continues the backup and
    // powers the node off. Nothing to do without a cut backup.
    runner::Status finish_cut_backup();
    // Boot number boot, 1 to --boots; the machine reboots after it unless it was the last.
    runner::Status run_boot(unsigned boot);
    // Power is gone: so is the NV memory, in the board and in the state.
    runner::Status drop_nv();

    // Where the restored NV memory first differed from the --load-nv image, once a boot compared it.
    bool nv_compared() const { return nv_compared_; }
    const std::optional<std::uint64_t> &nv_difference() const { return nv_difference_; }

  private:
    // The firmware's phases of one boot, up to ReadyToBoot.
    void run_firmware();
    // Prints what the boot did: debug lines, BMC requests and events (kept in the event log), resets
    // and the NIC's address. keep_nv tells whether the boot ended in a warm reset. A failure, its
    // line starting with step, for a disk write the host refused or an event log that could not be
    // written.
    runner::Status report_boot(const std::string &step, bool &keep_nv);
    // The boot's first failed ASSERT, its line starting with step.
    runner::Status assertions(const std::string &step) const;
    runner::Status end_in_os(unsigned boot);
    runner::Status save_boot_state(unsigned boot);

    const Options &o_;
    const StateDir &state_;
    CutBackupJournal &journal_;
    MachineBoard &machine_;
    const SetupScript &setup_script_;
    const bool compare_nv_;  // a restore must bring back the state's --load-nv copy
    std::optional<std::uint64_t> nv_difference_;
    bool nv_compared_ = false;
    std::size_t events_seen_ = 0;
    std::size_t requests_seen_ = 0;
    std::size_t resets_seen_ = 0;
    std::size_t results_before_ = 0;
};

}  // namespace x86_server

#endif
