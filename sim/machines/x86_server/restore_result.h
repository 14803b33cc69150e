// The result of a boot's RAM restore as the restore driver leaves it in memory and variables for the
// backup driver: the success flag of the first configuration buffer, the records it took into its
// buffers, and the UCE mark of the RamBackupInfo variable that it consumes. Read as data; the lines
// the driver sends the BMC decide nothing.
#ifndef X86_SERVER_RESTORE_RESULT_H
#define X86_SERVER_RESTORE_RESULT_H

#include <uefi_host/platform.h>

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

}  // namespace x86_server

#endif
