// IIO data HOB contents for tests and the fuzz target, and SocketIioConfig as the driver must leave it.
#ifndef IBV_TEST_IIO_HOB_H
#define IBV_TEST_IIO_HOB_H

#include <Uefi.h>

#include <cstdint>
#include <vector>

namespace ibv_test {

inline constexpr EFI_GUID kIioDataHobGuid = {
    0x353BB17B, 0x74AC, 0x4895, {0xB4, 0x61, 0x2C, 0x8C, 0x97, 0x68, 0x30, 0xE6}};

inline std::vector<std::uint8_t> IioHob(std::size_t size) {
    std::vector<std::uint8_t> hob(size);
    for (std::size_t i = 0; i < size; ++i) {
        hob[i] = static_cast<std::uint8_t>(i * 3 + 7);
    }
    return hob;
}

// Bytes 7593 to 7676 from HOB bytes 5853 to 5936, byte 7677 = 1, the rest as before.
inline std::vector<std::uint8_t> ExpectedSocketIio(std::vector<std::uint8_t> before,
                                                   const std::vector<std::uint8_t> &hob) {
    for (std::size_t i = 0; i < 84; ++i) {
        before[7593 + i] = hob[5853 + i];
    }
    before[7677] = 1;
    return before;
}

}  // namespace ibv_test

#endif
