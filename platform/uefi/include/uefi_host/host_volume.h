// A host directory as a removable file-system volume of the DXE phase: the Simple File System and
// File protocols (read only), a removable Block I/O device and a vendor device path, installed on
// one handle at every DXE start.
//
// The volume holds directories and regular files, links followed; a FIFO, a device, a socket or a
// link to nothing is neither listed nor opened (EFI_NOT_FOUND). A file is opened without blocking and
// read through that descriptor until it is closed. Directories below the root list "." and ".." as
// well; entries come in byte order of their names.
// Test face: the count of block reads, and the HostFileOpen, HostFileRead and HostVolumeInfo
// faults (uefi_host/fault.h), which hold for every host volume of the platform.
#ifndef UEFI_HOST_HOST_VOLUME_H
#define UEFI_HOST_HOST_VOLUME_H

#include <uefi_host/platform.h>

#include <functional>
#include <memory>
#include <string>

namespace uefi_host {

struct HostVolumeOptions {
    std::string root;      // host directory
    std::u16string label;  // volume label ("" for none)
};

struct HostVolumeState {
    unsigned index = 0;  // in the order attached; part of the vendor device path
    unsigned block_reads = 0;
    // A test's hook, called with a regular file's host path between its check and its open (to put
    // a file of another kind in its place).
    std::function<void(const std::string &)> before_file_open;
};

std::shared_ptr<HostVolumeState> AttachHostVolume(Platform &platform, HostVolumeOptions options);

}  // namespace uefi_host

#endif
