// What the x86-server runner reads of a backup disk image before the board opens it: whether it
// holds a RAM backup that the next boot's restore would bring back.
#ifndef X86_SERVER_BACKUP_DISK_RECORD_H
#define X86_SERVER_BACKUP_DISK_RECORD_H

#include <string>

namespace x86_server {

// True when either configuration record of the image carries the backup signature.
bool DiskHoldsRamBackup(const std::string &image);

}  // namespace x86_server

#endif
