// Non-volatile UEFI variables kept as files in a state directory: one file per variable, holding
// its attributes (u32 little-endian) and then its data; written to a temporary name and renamed, so
// a file is always whole.
#ifndef X86_SERVER_VARIABLE_FILES_H
#define X86_SERVER_VARIABLE_FILES_H

#include <uefi_host/platform.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/status.h"

namespace x86_server {

// Puts every variable file of dir into the platform's store; a failure names a bad file.
runner::Status load_variables(const std::string &dir, uefi_host::Platform &platform);
// The first size bytes of fd, a variable file (file names it in a failure), from where it stands; a
// file that ends sooner gives what it holds, a failed read fails with its reason, never what it read.
runner::Status read_variable_bytes(int fd, const std::string &file, std::size_t size,
                                   std::vector<std::uint8_t> &bytes);
// Writes the platform's non-volatile variables to dir and removes files of variables now gone.
runner::Status save_variables(const std::string &dir, uefi_host::Platform &platform);
// XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX (the form of the file names) as a GUID.
bool parse_guid(const std::string &text, EFI_GUID &guid);

}  // namespace x86_server

#endif
