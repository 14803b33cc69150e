// libFuzzer target: a SioK7Setup00 record and a "$SIO" table through the watchdog programming of an
// enabled watchdog row, and the table walk on its own, on the board's super-I/O.
//
// Input: byte 0 flags (bit 0: the record is valid to use), then the 71-byte record (zero-padded when
// the input is shorter), then the "$SIO" table bytes, exactly as long as the rest of the input.
#include "SioK7Pei.h"

#include <uefi_host/platform.h>
#include <x86_board/board.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Machine {
    uefi_host::Platform platform;
    x86_board::X86Board board{platform};
    Machine() { platform.enter_phase(uefi_host::Phase::Pei); }
};

Machine &TheMachine() {
    static Machine machine;
    return machine;
}

// An enabled watchdog on chip 0 at 0x0A40 (the table as built keeps its watchdog off).
constexpr SIO_DEVICE_ENTRY kEnabledWatchdog = {0x03, 0x00, 0, SIO_KIND_WATCHDOG, 0, 1, 0x0A40, 0, 3, 0, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Machine &m = TheMachine();
    if (size == 0) {
        return 0;
    }
    const bool valid = (data[0] & 1) != 0;
    ++data;
    --size;
    SIO_K7_SETUP setup{};
    const std::size_t record = size < sizeof(setup) ? size : sizeof(setup);
    std::memcpy(&setup, data, record);
    data += record;
    size -= record;
    m.platform.pcd().declare_ptr(x86_board::kSioTokenSpace, x86_board::kSioTablePcd,
                                 std::vector<std::uint8_t>(data, data + size));

    // The walk on its own, over an exact-size copy so a read past the end is caught.
    std::vector<std::uint8_t> table(data, data + size);
    for (std::uint8_t kind : {SIO_KIND_UART, SIO_KIND_WATCHDOG}) {
        const UINT8 *found = FindSioPcdTableEntry(table.data(), table.data() + table.size(), kind, 0);
        if (found != nullptr && (found < table.data() || found + 4 > table.data() + table.size())) {
            __builtin_trap();
        }
    }

    SioEnterConfigMode(0x2E);
    WdtProgramRow(0x2E, &kEnabledWatchdog, valid ? TRUE : FALSE, &setup);
    SioExitConfigMode(0x2E);
    // One machine for the whole run: its records of this input go.
    m.board.super_io().clear_log();
    m.platform.debug().clear();
    return 0;
}
