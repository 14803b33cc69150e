// Setup storages as earlier firmware leaves them: every storage of the combined setup data in the
// variable store, zero but for chosen bytes.
#ifndef IBV_TEST_SETUP_STORAGES_H
#define IBV_TEST_SETUP_STORAGES_H

#include <Library/SetupLib.h>
#include <uefi_host/platform.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ibv_test {

// SocketPowerManagementConfig's offset in the combined setup data.
constexpr std::size_t kPmOffset = 8790;

// Puts every storage; byte = value at each combined-data offset given.
inline void PutSetupStorages(uefi_host::Platform &platform,
                             const std::vector<std::pair<std::size_t, std::uint8_t>> &combined_bytes) {
    for (UINTN i = 0; i < gSetupStorageCount; ++i) {
        const SETUP_STORAGE_LAYOUT &s = gSetupStorageLayout[i];
        std::vector<std::uint8_t> data(s.Size, 0);
        for (const auto &[offset, value] : combined_bytes) {
            if (offset >= s.Offset && offset < s.Offset + s.Size) {
                data[offset - s.Offset] = value;
            }
        }
        platform.variables().put(reinterpret_cast<const char16_t *>(s.Name), *s.Guid, 7, data);
    }
}

}  // namespace ibv_test

#endif
