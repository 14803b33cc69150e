// libFuzzer target: the network boot order sort over any BootOrder and boot-option records.
//
// Input: 16 option records of 3 bytes (kind: 3 when its low bit is set, else 1; key: the next two
// bytes, so equal keys are frequent), then BootOrder as little-endian 16-bit option numbers (taken
// modulo 20, so some options have no record). Checks: the result is a permutation of the input;
// options other than network ones keep their positions; network options hold ascending keys.
#include "../../../IbvDriversPkg/PxeBootOrderDxe/PxeBootOrderDxe.h"
#include "fuzz_machine.h"

#include <Guid/GlobalVariable.h>

#include <algorithm>
#include <cstdint>
#include <vector>

EFI_STATUS EFIAPI PxeBootOrderDxeEntry(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);

namespace {

constexpr unsigned kRecords = 16;

using ibv_fuzz::Check;

ibv_fuzz::Machine &TheMachine() {
    static ibv_fuzz::Machine machine(PxeBootOrderDxeEntry, "PxeBootOrderDxe");
    return machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < kRecords * 3 || size > kRecords * 3 + 2 * 64) {
        return 0;
    }
    ibv_fuzz::Machine &m = TheMachine();
    std::uint8_t kind[kRecords];
    std::uint64_t key[kRecords];
    for (unsigned i = 0; i < kRecords; ++i) {
        kind[i] = (data[3 * i] & 1) != 0 ? 3 : 1;
        key[i] =
            static_cast<std::uint64_t>(data[3 * i + 1]) | (static_cast<std::uint64_t>(data[3 * i + 2]) << 56);
        m.platform.boot_options().set(static_cast<std::uint16_t>(i), kind[i], key[i]);
    }
    std::vector<std::uint16_t> order;
    std::vector<std::uint8_t> bytes;
    for (std::size_t p = kRecords * 3; p + 1 < size; p += 2) {
        auto n = static_cast<std::uint16_t>((data[p] | (data[p + 1] << 8)) % 20);
        order.push_back(n);
        bytes.push_back(static_cast<std::uint8_t>(n));
        bytes.push_back(static_cast<std::uint8_t>(n >> 8));
    }
    m.platform.variables().put(u"BootOrder", gEfiGlobalVariableGuid, 7, bytes);
    m.platform.boot();
    std::vector<std::uint16_t> sorted;
    for (const auto &v : m.platform.variables().records()) {
        if (v.name == u"BootOrder") {
            for (std::size_t i = 0; i + 1 < v.data.size(); i += 2) {
                sorted.push_back(static_cast<std::uint16_t>(v.data[i] | (v.data[i + 1] << 8)));
            }
        }
    }
    Check(std::is_permutation(order.begin(), order.end(), sorted.begin(), sorted.end()));
    auto network = [&](std::uint16_t n) { return n < kRecords && kind[n] == 3; };
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        Check(network(order[i]) == network(sorted[i]));
        if (!network(order[i])) {
            Check(order[i] == sorted[i]);
            continue;
        }
        Check(key[sorted[i]] >= last);
        last = key[sorted[i]];
    }
    m.platform.reboot();
    m.forget_records();
    return 0;
}
