// CRC-32C (Castagnoli) of the diagnose messages.
#include "qrv_diag_common.h"

namespace {

// The polynomial with its bits mirrored, as the register is shifted right, lowest bit first.
constexpr uint32_t QRV_CRC32C_POLY_REFLECTED = 0x82F63B78U;

/* The 256-entry table, computed at compile time from the polynomial. */
struct QRV_Crc32cTable {
    uint32_t entry[256];
};

constexpr QRV_Crc32cTable QRV_MakeCrc32cTable() {
    QRV_Crc32cTable table{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; bit++) {
            // For i = 128, seven shifts bring the bit down to 1 and the eighth leaves the
            // polynomial itself, as the check on entry 128 below expects.
            crc = (crc & 1U) ? (crc >> 1) ^ QRV_CRC32C_POLY_REFLECTED : crc >> 1;
        }
        table.entry[i] = crc;
    }
    return table;
}

constexpr QRV_Crc32cTable g_qrvCrc32c = QRV_MakeCrc32cTable();
static_assert(g_qrvCrc32c.entry[1] == 0xF26B8303U);
static_assert(g_qrvCrc32c.entry[128] == 0x82F63B78U);
static_assert(g_qrvCrc32c.entry[255] == 0xAD7D5351U);

}  // namespace

extern "C" {

// Works on the raw register without inversions, so data can be fed in pieces: A then B gives the
// same as AB.
QRV_API uint32_t QRV_Crc32cContinueSoft(uint32_t crc, const void *data, size_t length) {
    const uint8_t *p = static_cast<const uint8_t *>(data);

    for (size_t i = 0; i < length; i++) {
        crc = g_qrvCrc32c.entry[(crc ^ p[i]) & 0xFFU] ^ (crc >> 8);
    }
    return crc;
}

QRV_API uint32_t QRV_Crc32cContinue(uint32_t crc, const void *data, size_t length) {
    if (data == NULL || length == 0) {
        return crc;
    }
    return QRV_Crc32cContinueSoft(crc, data, length);
}

// Starts from all ones and inverts at the end; empty input therefore gives 0.
QRV_API uint32_t QRV_CreateCrc32(const void *data, size_t length) {
    return ~QRV_Crc32cContinue(0xFFFFFFFFU, data, length);
}

}  // extern "C"
