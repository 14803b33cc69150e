// Feeds arbitrary datagrams, from a few sender addresses and at chosen times, to the server's handle
// step. The input is a sequence of records: control byte, 16-bit length, datagram bytes.
//   control bits 0-1: sender (one of four ports on 127.0.0.1)
//   control bit 2:    frame the datagram (magic, a dataLen that fits, CRC) so it reaches the handlers
//   control bits 3-7: clock advance before the datagram, in units of 1000 ms
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "qrv_diag_server.h"

namespace {

QRV_ServerCtx g_ctx;
bool g_ready = false;
uint64_t g_nowMs = 0;

uint64_t FuzzClock() {
    return g_nowMs;
}

void PutLe32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void Frame(uint8_t *wire, size_t len) {
    if (len < QRV_MSG_HEAD_LEN) {
        return;
    }
    PutLe32(wire + 16, QRV_MSG_MAGIC);
    size_t dataLen = wire[4] | (wire[5] << 8);
    if (dataLen > len - QRV_MSG_HEAD_LEN) {
        dataLen = len - QRV_MSG_HEAD_LEN;
    }
    wire[4] = static_cast<uint8_t>(dataLen);
    wire[5] = static_cast<uint8_t>(dataLen >> 8);
    uint8_t copy[QRV_MSG_LEN] = {0};
    std::memcpy(copy, wire, len);
    copy[dataLen <= QRV_MSG_DATA_LEN - 2 ? QRV_MSG_HEAD_LEN + dataLen : QRV_MSG_LEN - 1] = 0;
    PutLe32(copy + 20, 0);
    PutLe32(wire + 20, QRV_CreateCrc32(copy, QRV_MSG_HEAD_LEN + dataLen));
}

}  // namespace

// The server paces its sends by 1 ms; the fuzz target does not wait.
extern "C" int usleep(useconds_t) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!g_ready) {
        if (QRV_ServerInit(&g_ctx, 0) != QRV_OK) {
            __builtin_trap();
        }
        g_ready = true;
    }
    int fd = g_ctx.fd;
    std::memset(&g_ctx, 0, sizeof(g_ctx));
    g_ctx.fd = fd;
    g_ctx.getMs = FuzzClock;
    g_nowMs = 1000000;

    size_t pos = 0;
    while (pos + 3 <= size) {
        uint8_t ctrl = data[pos];
        size_t len = static_cast<size_t>(data[pos + 1]) << 8 | data[pos + 2];
        pos += 3;
        if (len > size - pos) {
            len = size - pos;
        }
        uint8_t wire[QRV_MSG_LEN + 16] = {0};
        size_t wireLen = len < sizeof(wire) ? len : sizeof(wire);
        std::memcpy(wire, data + pos, wireLen);
        pos += len;
        if (ctrl & 4U) {
            Frame(wire, wireLen < QRV_MSG_LEN ? wireLen : QRV_MSG_LEN);
        }
        g_nowMs += static_cast<uint64_t>(ctrl >> 3) * 1000U;
        struct sockaddr_in sender;
        QRV_InitSocketAddr(&sender, static_cast<uint16_t>(40001 + (ctrl & 3U)));
        (void)QRV_ServerHandleDatagram(&g_ctx, wire, wireLen, &sender);
    }
    return 0;
}
