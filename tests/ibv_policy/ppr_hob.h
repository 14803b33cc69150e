// PPR HOB contents for tests and the fuzz target, and the PprAddress variable the driver must make
// of them, written from the layout rather than from the driver's structures.
#ifndef IBV_TEST_PPR_HOB_H
#define IBV_TEST_PPR_HOB_H

#include <Uefi.h>

#include <cstdint>
#include <vector>

namespace ibv_test {

inline constexpr EFI_GUID kPprHobGuid = {
    0x88A3F3DA, 0x996E, 0x4E43, {0xBB, 0xB5, 0x5E, 0xD0, 0x07, 0x0B, 0xBE, 0x61}};
inline constexpr EFI_GUID kPprAddressGuid = {
    0x6A159D4F, 0x6E6B, 0x4523, {0xAE, 0xB5, 0xF7, 0xAF, 0x1C, 0x44, 0x4B, 0x0F}};

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final xor.
inline std::uint16_t Crc16Xmodem(const std::vector<std::uint8_t> &data) {
    std::uint16_t crc = 0;
    for (std::uint8_t byte : data) {
        crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

inline void PutLe32(std::uint8_t *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// 640 bytes; entry i < used carries distinct values, the rest are zero. The unread bytes (7, 13 to
// 15) carry 0xAA so a driver that copies them shows.
inline std::vector<std::uint8_t> PprHobWithEntries(unsigned used) {
    std::vector<std::uint8_t> hob(640, 0);
    for (unsigned i = 0; i < 32; ++i) {
        std::uint8_t *e = &hob[20 * i];
        e[7] = e[13] = e[14] = e[15] = 0xAA;
        if (i >= used) {
            continue;
        }
        for (unsigned f = 0; f < 7; ++f) {
            e[f] = static_cast<std::uint8_t>(i * 7 + f + 1);
        }
        PutLe32(e + 8, 0x000F0000u | i);
        e[12] = static_cast<std::uint8_t>(0x10 + i);
        PutLe32(e + 16, 0x01234501u + i);
    }
    return hob;
}

// The 772-byte PprAddress for a 640-byte HOB: 0xFF everywhere but the fields, CRC at 0.
inline std::vector<std::uint8_t> ExpectedPprAddress(const std::vector<std::uint8_t> &hob) {
    std::vector<std::uint8_t> out(772, 0xFF);
    for (unsigned i = 0; i < 32; ++i) {
        const std::uint8_t *from = &hob[20 * i];
        std::uint8_t *to = &out[4 + 24 * i];
        for (unsigned f = 0; f < 7; ++f) {
            to[f] = from[f];
        }
        for (unsigned b = 0; b < 4; ++b) {
            to[8 + b] = from[8 + b];
            to[16 + b] = from[16 + b];
        }
        to[12] = from[12];
    }
    out[0] = out[1] = 0;
    std::uint16_t crc = Crc16Xmodem(out);
    out[0] = static_cast<std::uint8_t>(crc);
    out[1] = static_cast<std::uint8_t>(crc >> 8);
    return out;
}

}  // namespace ibv_test

#endif
