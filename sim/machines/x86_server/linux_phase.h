// The x86 server's Linux side, after the firmware's last boot: the host kernel on the board's MMIO
// and I/O-port buses loads ksafemem, the board-support module and brdagent, then runs the
// board-support agent road.
#ifndef X86_SERVER_LINUX_PHASE_H
#define X86_SERVER_LINUX_PHASE_H

#include <string>

#include <hwbus/bus.h>
#include <x86_board/cpld.h>

#include "runner/status.h"

namespace x86_server {

// Prints "x86-server: insmod NAME : ok (0)" per module, each kernel log line as it is written
// ("[    s.uuuuuu] TEXT", as arm-server does) and one line per road step. A failure names the failed
// step, after its failure line; a module missing from the install fails its load.
runner::Status run_linux_phase(hwbus::Bus &mmio, hwbus::Bus &io, x86_board::Cpld &cpld,
                               const std::string &module_dir);

}  // namespace x86_server

#endif
