// The result of a boot's RAM restore as the restore driver leaves it in memory and variables for the
// backup driver: the success flag of the first configuration buffer, the records it took into its
// buffers, and the UCE mark of the RamBackupInfo variable that it consumes. Read as data; the lines
// the driver sends the BMC decide nothing.
#ifndef X86_SERVER_RESTORE_RESULT_H
#define X86_SERVER_RESTORE_RESULT_H

#include <uefi_host/platform.h>
#include <x86_board/bmc.h>

#include <cstddef>
#include <string>
#include <vector>

namespace x86_server {

enum class RestoreResult {
    NotRun,     // no restore this boot, or one that found no valid record and stopped
    Succeeded,  // the NV memory came back from the disks
    Failed,     // a restore ran to its result and did not bring the NV memory back
};

// Whether the RamBackupInfo variable marks an uncorrectable error in the NV memory (the restore
// abandons the backup when it finds the mark, and clears it).
bool nv_memory_uce_marked(uefi_host::Platform &platform);

// This boot's restore, read after ReadyToBoot; uce_marked_before is nv_memory_uce_marked as it was
// before ReadyToBoot.
RestoreResult read_restore_result(uefi_host::Platform &platform, bool uce_marked_before);

// What the restore told the BMC, for the line of one that failed (the result above decides that; this
// only says which disk and which check): the RAM backup lines ("BIOS,[BBU]TEXT,") of events[from] on
// (from == the event count before ReadyToBoot), after the restore's start line up to its result, each
// text once, in order, joined by "; ", the result without its time ("Port 1 Config data total crc
// check failed; ...; RAM Restore is failed: No valid RAM Backup config data in Hdd"). Empty when
// there is no such line.
std::string restore_report(const std::vector<x86_board::Bmc::EventLine> &events, std::size_t from);

}  // namespace x86_server

#endif
