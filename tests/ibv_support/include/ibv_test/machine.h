// A host-firmware machine with the x86 board, for tests of the OEM libraries.
#ifndef IBV_TEST_MACHINE_H
#define IBV_TEST_MACHINE_H

#include <gtest/gtest.h>
#include <uefi_host/platform.h>
#include <x86_board/board.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ibv_test {

inline std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::vector<std::uint8_t> Cat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A machine in a chosen phase: the phase's tables and globals are live, so library code runs as a
// module of that phase would.
class MachineTest : public ::testing::Test {
  protected:
    explicit MachineTest(x86_board::BoardConfig config = {}) : board(platform, config) {}

    void Enter(uefi_host::Phase phase) { platform.enter_phase(phase); }
    x86_board::Bmc &bmc() { return board.bmc(); }

    // True when some debug line contains text.
    bool Logged(std::string_view text) {
        for (const auto &line : platform.debug().log()) {
            if (line.text.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    uefi_host::Platform platform;
    x86_board::X86Board board;
};

}  // namespace ibv_test

#endif
