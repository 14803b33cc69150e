// libFuzzer target: the IIO setup policy over any IIO data HOB and SocketIioConfig sizes and bytes.
//
// Input: byte 0 the variable's size as 7600 + byte * 2 (0 for none), byte 1 the HOB's size as
// 5850 + byte (0 for none), then the bytes both are filled from in turn. Checks: the variable
// changes only when both are long enough, and then exactly as the block copy says.
#include "../guid_hob_boot.h"
#include "../iio_hob.h"
#include "fuzz_machine.h"

#include <Library/SetupLib.h>

#include <cstdint>
#include <vector>

EFI_STATUS EFIAPI IioSetupPolicyDxeEntry(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);

namespace {

using ibv_fuzz::Check;

ibv_fuzz::Machine &TheMachine() {
    static ibv_fuzz::Machine machine(IioSetupPolicyDxeEntry, "IioSetupPolicyDxe");
    return machine;
}

std::vector<std::uint8_t> Fill(std::size_t size, const std::uint8_t *data, std::size_t length,
                               std::size_t &at) {
    std::vector<std::uint8_t> out(size, 0);
    for (std::size_t i = 0; i < size && length > 0; ++i) {
        out[i] = data[at++ % length];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2 || size > 4096) {
        return 0;
    }
    ibv_fuzz::Machine &m = TheMachine();
    const std::size_t variable_size = data[0] == 0 ? 0 : 7600 + data[0] * 2u;
    const std::size_t hob_size = data[1] == 0 ? 0 : 5850 + data[1];
    std::size_t at = 0;
    auto variable = Fill(variable_size, data + 2, size - 2, at);
    auto hob = Fill(hob_size, data + 2, size - 2, at);
    m.platform.variables().put(u"SocketIioConfig", gEfiSocketIioVariableGuid, 7, variable);

    if (!ibv_test::BootToDxeWithGuidHob(m.platform, ibv_test::kIioDataHobGuid, hob)) {
        m.platform.reboot();
        m.forget_records();
        return 0;
    }
    std::vector<std::uint8_t> after;
    for (const auto &v : m.platform.variables().records()) {
        if (v.name == u"SocketIioConfig") {
            after = v.data;
        }
    }
    const std::size_t hob_rounded = (hob_size + 7) / 8 * 8;
    if (variable_size >= 7678 && hob_size != 0 && hob_rounded >= 5937) {
        hob.resize(hob_rounded);  // the HOB's padding reads as zeros
        Check(after == ibv_test::ExpectedSocketIio(variable, hob));
    } else {
        Check(after == variable);
    }
    m.platform.reboot();
    m.forget_records();
    return 0;
}
