// A program's standard streams as it takes them from whoever started it: descriptors 0, 1 and 2 stay
// the standard streams', also when they came closed, and output that could not be written is a
// failure the program reports, not a silent success.
#ifndef HOST_IO_STANDARD_STREAMS_H
#define HOST_IO_STANDARD_STREAMS_H

namespace host_io {

// The exit status of a program that could not open /dev/null for a closed standard stream.
constexpr int kNoNullDevice = 1;

// First thing in main, before anything is opened. A closed descriptor 0, 1 or 2 gets /dev/null
// opened the way that fails as the closed one would (0 write-only, 1 and 2 read-only): a write to a
// closed standard output still fails, and no file opened later takes a standard stream's number.
// When /dev/null cannot be opened, the program ends there with exit status kNoNullDevice and
// "PROGRAM: failed: /dev/null: REASON" on standard error, if standard error takes it.
// Then stdout becomes a stream over descriptor 1 that keeps the first error a write meets, buffered
// as the C library buffers descriptor 1 (by line on a terminal, fully otherwise). A reader that has
// gone still raises SIGPIPE.
void take_standard_streams(const char *program);

// Flushes stdout; the errno of the first write to standard output that failed, 0 when every write
// went.
int standard_output_error();

// The exit status of program about to exit with status: when standard output could not be written,
// "PROGRAM: failed: standard output: REASON" on standard error and status, or 1 when status is 0;
// else status.
int finish(const char *program, int status);

}  // namespace host_io

#endif
