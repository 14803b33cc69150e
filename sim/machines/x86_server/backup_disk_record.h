// What the x86-server runner reads of a backup disk image before the board opens it: whether it
// holds a RAM backup that the next boot's restore would bring back, and whether the other disk
// that backup was made on holds its part; and the end of a restore's unsigning of its used records,
// for a run killed in the middle of it.
#ifndef X86_SERVER_BACKUP_DISK_RECORD_H
#define X86_SERVER_BACKUP_DISK_RECORD_H

#include <string>

#include "runner/status.h"

namespace x86_server {

// True when either configuration record of the image carries the backup signature.
bool disk_holds_ram_backup(const std::string &image);
// Whether every RAM backup on the images (port N's at images[N], absent when missing) has a signed
// record on each disk its records name; a failure is the failed step, naming the image that lacks
// it. The restore fails on half a backup and clears the records of the other half.
runner::Status check_split_ram_backup(const std::string (&images)[2]);
// Unsigns both configuration records of the image, as a restore leaves the records it used; a
// failure when the image cannot be written.
runner::Status unsign_ram_backup_records(const std::string &image);

}  // namespace x86_server

#endif
