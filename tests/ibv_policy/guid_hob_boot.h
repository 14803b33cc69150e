// A boot up to the end of DXE's drivers with a GUID HOB that PEI left (none for empty data).
#ifndef IBV_TEST_GUID_HOB_BOOT_H
#define IBV_TEST_GUID_HOB_BOOT_H

#include <Library/HobLib.h>
#include <uefi_host/platform.h>

#include <cstdint>
#include <vector>

namespace ibv_test {

// False when the HOB list had no room (DXE then did not run).
inline bool BootToDxeWithGuidHob(uefi_host::Platform &platform, const EFI_GUID &guid,
                                 std::vector<std::uint8_t> data) {
    platform.power_on();
    platform.enter_phase(uefi_host::Phase::Pei);
    if (!data.empty() && BuildGuidDataHob(&guid, data.data(), data.size()) == nullptr) {
        return false;
    }
    platform.run_dxe();
    return true;
}

}  // namespace ibv_test

#endif
