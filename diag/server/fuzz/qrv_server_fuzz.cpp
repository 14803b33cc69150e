// Feeds arbitrary datagrams, from a few sender addresses and at chosen times, to the server's handle
// step. The input is a sequence of records: control byte, 16-bit length, datagram bytes.
//   control bits 0-1: sender (one of four ports on 127.0.0.1)
//   control bit 2:    frame the datagram (magic, a dataLen that fits, CRC) so it reaches the handlers
//   control bits 3-7: clock advance before the datagram, in units of 1000 ms
// Built with QRV_FUZZ_THROUGH_SOCKET, each datagram goes from one of four sender sockets on
// 127.0.0.1 to the server's own socket (bound to port 0), and the server's receive step reads it
// from there, as the daemon's loop does.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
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

#ifdef QRV_FUZZ_THROUGH_SOCKET
int g_senders[4] = {-1, -1, -1, -1};
struct sockaddr_in g_server;

// Each sender's replies are read away, so no socket's queue carries over to the next input.
void Drain(int fd) {
    uint8_t reply[QRV_MSG_LEN + 16];
    while (recv(fd, reply, sizeof(reply), MSG_DONTWAIT) >= 0) {
    }
}

void Send(size_t sender, const uint8_t *wire, size_t len) {
    if (sendto(g_senders[sender], wire, len, 0, reinterpret_cast<const struct sockaddr *>(&g_server),
               sizeof(g_server)) != static_cast<ssize_t>(len)) {
        __builtin_trap();
    }
    // The server's receive step reads it once it is there, as the daemon's loop would.
    struct pollfd ready = {g_ctx.fd, POLLIN, 0};
    if (::ppoll(&ready, 1, nullptr, nullptr) != 1) {
        __builtin_trap();
    }
    (void)QRV_ServerRecvOnce(&g_ctx);
}
#endif

}  // namespace

// The server paces its sends by 1 ms; the fuzz target does not wait.
extern "C" int usleep(useconds_t) {
    return 0;
}

#ifdef QRV_FUZZ_THROUGH_SOCKET
// The receive step tries for another datagram, waiting up to 1 ms a try, after one it drops; the
// target has it read each datagram once it is queued, so no other is coming and it does not wait.
extern "C" int poll(struct pollfd *fds, nfds_t count, int) {
    struct timespec now = {0, 0};
    return ::ppoll(fds, count, &now, nullptr);
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!g_ready) {
        if (QRV_ServerInit(&g_ctx, 0) != QRV_OK) {
            __builtin_trap();
        }
#ifdef QRV_FUZZ_THROUGH_SOCKET
        socklen_t len = sizeof(g_server);
        if (getsockname(g_ctx.fd, reinterpret_cast<struct sockaddr *>(&g_server), &len) != 0) {
            __builtin_trap();
        }
        for (int &sender : g_senders) {
            if (QRV_InitSocket(&sender, 0) != QRV_OK) {
                __builtin_trap();
            }
        }
#endif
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
#ifdef QRV_FUZZ_THROUGH_SOCKET
        Send(ctrl & 3U, wire, wireLen);
#else
        struct sockaddr_in sender;
        QRV_InitSocketAddr(&sender, static_cast<uint16_t>(40001 + (ctrl & 3U)));
        (void)QRV_ServerHandleDatagram(&g_ctx, wire, wireLen, &sender);
#endif
    }
#ifdef QRV_FUZZ_THROUGH_SOCKET
    for (int sender : g_senders) {
        Drain(sender);
    }
#endif
    return 0;
}
