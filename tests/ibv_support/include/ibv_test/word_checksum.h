// The RAM backup's word-wise checksum as the contract defines it: one table step per little-endian
// 32-bit word, a final partial word padded with zeros. The yardstick of the library's fast version
// and the checksum of test-written backup images.
#ifndef IBV_TEST_WORD_CHECKSUM_H
#define IBV_TEST_WORD_CHECKSUM_H

#include <cstddef>
#include <cstdint>

namespace ibv_test {

inline std::uint32_t OneStepPerWordChecksum(const std::uint8_t *data, std::size_t length) {
    if (data == nullptr || length == 0) {
        return 0;
    }
    std::uint32_t table[256];
    for (std::uint32_t n = 0; n < 256; n++) {
        std::uint32_t v = n;
        for (int bit = 0; bit < 8; bit++) {
            v = (v & 1) != 0 ? (v >> 1) ^ 0xEDB88320u : v >> 1;
        }
        table[n] = v;
    }
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t offset = 0; offset < length; offset += 4) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4 && offset + b < length; b++) {
            word |= static_cast<std::uint32_t>(data[offset + b]) << (8 * b);
        }
        crc = table[crc & 0xFF] ^ (crc >> 8) ^ word;
    }
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace ibv_test

#endif
