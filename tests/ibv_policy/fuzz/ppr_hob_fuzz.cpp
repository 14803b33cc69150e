// libFuzzer target: the PPR driver over any PPR HOB and CPLD bitmap.
//
// Input: byte 0 the CPLD bitmap, the rest the HOB data (any length). Checks: a short HOB writes
// nothing; a bitmap with any of bits 7:1 set writes nothing; otherwise PprAddress is the 772-byte
// image of the list with a valid CRC, the bitmap gains bits 7:1 and one cold reset follows.
#include "../guid_hob_boot.h"
#include "../ppr_hob.h"
#include "fuzz_machine.h"

#include <cstdint>
#include <vector>

EFI_STATUS EFIAPI OemPprEntry(IN EFI_HANDLE ImageHandle, IN EFI_SYSTEM_TABLE *SystemTable);

namespace {

using ibv_fuzz::Check;

ibv_fuzz::Machine &TheMachine() {
    static ibv_fuzz::Machine machine(OemPprEntry, "BrdPprDxe");
    return machine;
}

const uefi_host::VariableRecord *FindPpr(const std::vector<uefi_host::VariableRecord> &vars) {
    for (const auto &v : vars) {
        if (v.name == u"PprAddress") {
            return &v;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1 || size > 2048) {
        return 0;
    }
    ibv_fuzz::Machine &m = TheMachine();
    const std::uint8_t bitmap = data[0];
    std::vector<std::uint8_t> hob(data + 1, data + size);
    m.board.cpld().set(0xDFF2, bitmap);
    // A stale PprAddress from an earlier input would hide a missing write.
    m.platform.variables().put(u"PprAddress", ibv_test::kPprAddressGuid, 7, {});

    if (!ibv_test::BootToDxeWithGuidHob(m.platform, ibv_test::kPprHobGuid, hob)) {
        m.platform.reboot();
        m.forget_records();
        return 0;
    }
    auto vars = m.platform.variables().records();
    const auto *ppr = FindPpr(vars);
    Check(ppr != nullptr);
    const std::size_t hob_size = (hob.size() + 7) / 8 * 8;  // HOBs round up to 8 bytes
    const bool writes = !hob.empty() && hob_size >= 640 && (bitmap & 0xFE) == 0;
    if (writes) {
        hob.resize(640);
        Check(ppr->data == ibv_test::ExpectedPprAddress(hob));
        Check(m.board.cpld().reg(0xDFF2) == (bitmap | 0xFE));
        Check(m.platform.resets().requests() == std::vector<EFI_RESET_TYPE>{EfiResetCold});
    } else {
        Check(ppr->data.empty());
        Check(m.board.cpld().reg(0xDFF2) == bitmap);
        Check(m.platform.resets().requests().empty());
    }
    m.platform.reboot();
    m.forget_records();
    return 0;
}
