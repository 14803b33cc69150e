// The TPM information driver against a TPM that answers every command with fuzzed bytes: the
// command libraries and the TCM version query must take any response (short, oversized, wrong tag,
// sizes that lie) without reading past it, and every request to the BMC stays 67 bytes.
// Input: byte 0 bit 0 the TPM's profile (set: TCM, clear: TPM 2.0), the rest the response.
#include <ZelReportTPMInfoToBmc.h>
#include <x86_board/board.h>
#include <x86_board/tpm.h>

#include <Library/UefiBootServicesTableLib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The board for the whole run; the TPM is made per input.
struct Machine {
    Machine() : board(platform) { platform.enter_phase(uefi_host::Phase::Dxe); }
    uefi_host::Platform platform;
    x86_board::X86Board board;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    static Machine machine;
    // A fresh TPM per input: the input's profile, and no commands recorded from earlier inputs.
    x86_board::Tpm tpm((data[0] & 1) != 0 ? x86_board::Tpm::TcmProfile() : x86_board::Tpm::Tpm20Profile());
    tpm.answer_every_command_with(std::vector<std::uint8_t>(data + 1, data + size));
    machine.platform.mmio().map(x86_board::Tpm::kBase, x86_board::Tpm::kSize, &tpm, "tpm");
    machine.board.bmc().clear_requests();
    machine.platform.debug().clear();
    ReportTPMInfoToBmcEntry(nullptr, gST);
    machine.platform.mmio().unmap(&tpm);
    for (const auto &r : machine.board.bmc().requests()) {
        if (r.data.size() != 67 || r.data[18] > 48) {
            std::abort();
        }
    }
    return 0;
}
