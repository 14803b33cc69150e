// One machine per process with the board's default signed flash, in PEI: what the fuzz target and
// the benchmark run the module's code on.
#ifndef IBV_BOOT_GUARD_FLASHED_MACHINE_H
#define IBV_BOOT_GUARD_FLASHED_MACHINE_H

#include <uefi_host/platform.h>
#include <x86_board/board.h>
#include <x86_board/flash_image.h>

namespace boot_guard_test {

struct FlashedMachine {
    uefi_host::Platform platform;
    x86_board::X86Board board{platform};
    FlashedMachine() {
        board.flash().load(x86_board::BuildFlashImage());
        platform.enter_phase(uefi_host::Phase::Pei);
    }
};

inline FlashedMachine &TheFlashedMachine() {
    static FlashedMachine machine;
    return machine;
}

}  // namespace boot_guard_test

#endif
