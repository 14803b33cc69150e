// What a program reads and writes by name: regular files only, checked for their kind before they
// are opened, so that a FIFO or a device is named and never waited on.
#ifndef HOST_IO_FILES_H
#define HOST_IO_FILES_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace host_io {

// Why a file cannot be used as asked; ok() when it can.
struct FileProblem {
    // As the runners name it: the file's kind ("is a directory", "is a FIFO, not a regular file",
    // "is a symbolic link, not a regular file", "is a symbolic link to TARGET, which does not exist",
    // "is a symbolic link to TARGET, a symbolic link that leads to nothing")
    // or a failed call's reason ("cannot be read: Permission denied", "cannot be written: No space left
    // on device"). Empty when there is no problem.
    std::string text;
    // The same without "cannot be read: " or "cannot be written: ", for a line that says that itself.
    std::string reason;

    bool ok() const { return text.empty(); }
};

// Whether path is a regular file that can be read. It is opened without blocking, so a FIFO or a
// device is named, never waited on; so are a socket and a symbolic link to nothing, which the open
// itself fails on ("is a socket, not a regular file").
FileProblem check_input_file(const std::string &path);

// An input file open to read, checked as check_input_file() checks it, through the one descriptor
// the check opened: what takes the file's place afterwards is never opened. Closed with its holder.
class InputFile {
  public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Opens path, closing the file held before; a problem as check_input_file() names it.
    FileProblem open(const std::string &path);
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }
    // Reads the file into contents from where its descriptor stands (its start, once opened). One
    // of more than most bytes is refused by its size before a byte is read ("is 2147483648 bytes,
    // more than the 1048576 it may hold"), and so is one that grows past most while it is read. A
    // read that fails is the problem ("cannot be read: Input/output error"), never a shorter file.
    FileProblem read_whole(std::string &contents, std::size_t most);

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Reads the whole file into contents, or its first limit bytes (a file that may be larger than its
// reader takes is never read further), through the one descriptor that passed the checks of
// check_input_file(): what takes the file's place meanwhile is never opened.
FileProblem read_input_file(const std::string &path, std::string &contents,
                            std::size_t limit = std::numeric_limits<std::size_t>::max());
// Reads the whole file into contents through one descriptor (InputFile::open, read_whole): one of
// more than most bytes is refused by its size, none of it read.
FileProblem read_bounded_file(const std::string &path, std::string &contents, std::size_t most);
// Writes all of contents to fd, a file opened to be written, from where it stands ("cannot be
// written: No space left on device").
FileProblem write_whole(int fd, std::string_view contents);
// Whether path may be written: a regular file or nothing yet (a missing directory is the open's to
// name). A FIFO, a device, a socket or a symbolic link is never replaced or written through. Nothing
// is opened or made.
FileProblem check_output_file(const std::string &path);
// Whether dir is a directory to read from (a symbolic link to one included); a problem names what
// is there instead ("is a FIFO, not a directory", "is a symbolic link to TARGET, which does not
// exist"). Nothing is opened.
FileProblem check_input_dir(const std::string &dir);
// Whether new files can be made in dir: a directory (a symbolic link to one included) that takes them
// ("is a FIFO, not a directory", "cannot be written: No such file or directory"). Nothing is made.
FileProblem check_output_dir(const std::string &dir);
// Opens path to be written from its start, created (mode 0644) when absent and cut to nothing: fd is
// the open file, or -1 after a problem (check_output_file's, or a failed open). A FIFO or a device is
// named, never waited on for a reader.
FileProblem open_output_file(const std::string &path, int &fd);
// As open_output_file, for name in the directory open as dirfd: the file is made in that directory
// itself, never through a symbolic link (one in name's place is named, not followed). A name that
// is not one file of the directory (empty, ".", "..", or holding a '/' or a NUL) is refused, nothing
// opened.
FileProblem open_output_file_at(int dirfd, const std::string &name, int &fd);

}  // namespace host_io

#endif
