// What one run of x86-server builds and its parts drive: the host firmware, the board and the
// devices the firmware finds on it.
#ifndef X86_SERVER_MACHINE_BOARD_H
#define X86_SERVER_MACHINE_BOARD_H

#include <uefi_host/acpi_tables.h>
#include <uefi_host/hii.h>
#include <uefi_host/platform.h>
#include <uefi_host/socket_setup.h>
#include <x86_board/board.h>
#include <x86_board/ram_backup_board.h>

#include <memory>

#include "dxe_devices.h"

namespace x86_server {

struct MachineBoard {
    uefi_host::Platform platform;
    std::unique_ptr<x86_board::X86Board> board;
    uefi_host::HiiHost *hii = nullptr;
    std::shared_ptr<uefi_host::SocketSetup> socket_setup;
    std::unique_ptr<DxeDevices> dxe_devices;
    std::unique_ptr<x86_board::RamBackupBoard> backup;
    uefi_host::AcpiTableStore acpi_tables;
};

}  // namespace x86_server

#endif
