// One board for a whole fuzzing run with one driver entry on it, and the check that stops the run.
#ifndef IBV_POLICY_FUZZ_MACHINE_H
#define IBV_POLICY_FUZZ_MACHINE_H

#include <uefi_host/platform.h>
#include <x86_board/board.h>

#include <cstdlib>

namespace ibv_fuzz {

struct Machine {
    Machine(EFI_IMAGE_ENTRY_POINT entry, const char *name) { platform.images().add_dxe_entry(entry, name); }
    // After each input: what the machine recorded of it goes, so the run's memory stays flat.
    void forget_records() {
        platform.debug().clear();
        platform.images().clear_results();
        platform.resets().clear();
        board.cpld().clear_log();
        board.reset_control().clear_log();
        board.root_port().clear_log();  // every boot connects it
    }
    uefi_host::Platform platform;
    x86_board::X86Board board{platform};
};

inline void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace ibv_fuzz

#endif
