// The state directory's files that x86-server checks before the machine touches them: a file it
// cannot use as it is gets refused with the reason, never cut, rewritten or removed.
#ifndef X86_SERVER_STATE_FILES_H
#define X86_SERVER_STATE_FILES_H

#include <cstdint>
#include <string>

#include "runner/status.h"

namespace x86_server {

// A disk image the board opens read-write and keeps at its size: path is absent (the board creates
// it) or a regular file of exactly bytes that can be opened read-write; a failure gives the reason.
runner::Status check_disk_image(const std::string &path, std::uint64_t bytes);

// The state directory itself: the machine can create and replace files in it (disk images, the NIC
// NVM, the event log); a failure gives the reason ("cannot be written: Read-only file system").
runner::Status check_state_dir(const std::string &dir);

// A file the runner appends to: it can be opened read-write (or, absent, created in its directory);
// a failure gives the reason. Nothing is created.
runner::Status check_writable_file(const std::string &path);

// A file the runner writes whole into a temporary file beside it and renames over it (--dump-nv): it
// is no directory and its directory takes new files; a failure gives the reason. Nothing is created.
runner::Status check_replaceable_file(const std::string &path);

// A file of the state, read or written in place: absent or a regular file; a directory, a FIFO, a
// socket, a device or a symbolic link (whatever it names) fails with what it is ("is a directory",
// "is a symbolic link, not a regular file").
runner::Status check_state_file(const std::string &path);

// A mark a run leaves beside the state's NV memory image (a cut backup, backup records being
// unsigned): path is absent, or a regular file with nv_image there too; a failure says why no run
// could have left it ("is a directory", "without the NV memory image NV"). Only its kind is looked
// at: the mark is not opened (the cut backup mark is read once, by read_cut_backup).
runner::Status check_mark(const std::string &path, const std::string &nv_image);

// Appends text to the file, made when absent, on a line of its own: a file that does not end in a
// newline gets one first. A failure with the system's reason when the file cannot take it ("cannot be
// written: No space left on device").
runner::Status append_to_file(const std::string &path, const std::string &text);

}  // namespace x86_server

#endif
