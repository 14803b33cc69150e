// Non-volatile UEFI variables kept as files in a state directory: one file per variable, holding
// its attributes (u32 little-endian) and then its data; written to a temporary name and renamed, so
// a file is always whole.
#ifndef X86_SERVER_VARIABLE_FILES_H
#define X86_SERVER_VARIABLE_FILES_H

#include <uefi_host/platform.h>

#include <string>

namespace x86_server {

// Puts every variable file of dir into the platform's store; false (with a message) on a bad file.
bool load_variables(const std::string &dir, uefi_host::Platform &platform, std::string &error);
// Writes the platform's non-volatile variables to dir and removes files of variables now gone.
bool save_variables(const std::string &dir, uefi_host::Platform &platform, std::string &error);
// XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX (the form of the file names) as a GUID.
bool parse_guid(const std::string &text, EFI_GUID &guid);

}  // namespace x86_server

#endif
