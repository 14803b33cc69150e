// The state directory's files that x86-server checks before the machine touches them: a file it
// cannot use as it is gets refused with the reason, never cut, rewritten or removed.
#ifndef X86_SERVER_STATE_FILES_H
#define X86_SERVER_STATE_FILES_H

#include <cstdint>
#include <string>

namespace x86_server {

// A disk image the board opens read-write and keeps at its size: "" when path is absent (the board
// creates it) or a regular file of exactly bytes that can be opened read-write; else the reason.
std::string disk_image_problem(const std::string &path, std::uint64_t bytes);

// The state directory itself: "" when the machine can create and replace files in it (disk images,
// the NIC NVM, the event log), else the reason ("cannot be written: Read-only file system").
std::string state_dir_problem(const std::string &dir);

// A file the runner appends to: "" when it can be opened for writing (or, absent, created in its
// directory); else the reason. Nothing is created.
std::string writable_file_problem(const std::string &path);

// A file the runner writes whole into a temporary file beside it and renames over it (--dump-nv): ""
// when it is no directory and its directory takes new files; else the reason. Nothing is created.
std::string replaceable_file_problem(const std::string &path);

// A mark a run leaves beside the state's NV memory image (a cut backup, backup records being
// unsigned): "" when path is absent, or a regular file with nv_image there too; else why no run
// could have left it ("is a directory", "without the NV memory image NV").
std::string mark_problem(const std::string &path, const std::string &nv_image);

// Appends text to the file; false when the file cannot take it.
bool append_to_file(const std::string &path, const std::string &text);

}  // namespace x86_server

#endif
