// UDP transport of the diagnose channel: sockets, send with tries, receive with validation, login
// and logout exchanges.
#include "qrv_diag_common.h"

#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "safemem.h"

#define QRV_SEND_TRIES 3
#define QRV_SEND_PAUSE_US 1000
#define QRV_SEND_FAIL_PAUSE_US 100000
// Together with the 1 ms poll this makes about 100 ms of silence before a receive gives up.
#define QRV_RECV_ATTEMPTS 100
#define QRV_RECV_FAIL_PAUSE_US 100000
#define QRV_LOGIN_ATTEMPTS 5
#define QRV_LOGOUT_TRIES 5
// Also divided by 1000 for the poll, so a value below 1000 would turn that wait into no wait.
#define QRV_SOCKET_TIMEOUT_US 1000
#define QRV_SOCKET_RCVBUF 65536

extern "C" {

// The address is always the loopback one, so sockets bound to it are reached only from the same
// host. Port and address are stored in network byte order.
QRV_API int QRV_InitSocketAddr(struct sockaddr_in *addr, uint16_t port) {
    if (addr == NULL) {
        return QRV_ERR;
    }
    (void)memset_s(addr, sizeof(*addr), 0, sizeof(*addr));
    addr->sin_family = AF_INET;
    addr->sin_port = htons(port);
    (void)inet_pton(AF_INET, "127.0.0.1", &addr->sin_addr);
    return QRV_OK;
}

// Stops at the first option that fails and leaves the descriptor open; closing it is up to the
// caller, as QRV_InitSocket does.
QRV_API int QRV_SetSocketOpt(int fd) {
    struct timeval tv;
    int bufSize = QRV_SOCKET_RCVBUF;

    tv.tv_sec = 0;
    tv.tv_usec = QRV_SOCKET_TIMEOUT_US;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv)) != 0) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose set socket receive timeout fail.][%s,%d]");
        return QRV_ERR;
    }
    if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv)) != 0) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose set socket send timeout fail.][%s,%d]");
        return QRV_ERR;
    }
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufSize, sizeof(bufSize)) != 0) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose set socket buffer size fail.][%s,%d]");
        return QRV_ERR;
    }
    return QRV_OK;
}

// *fd is written only on success, and the caller then owns the socket. Port 0 lets the system pick
// a free port at the bind.
QRV_API int QRV_InitSocket(int *fd, uint16_t port) {
    struct sockaddr_in addr;
    int ret;
    int s;

    if (fd == NULL) {
        return QRV_ERR;
    }
    ret = QRV_InitSocketAddr(&addr, port);
    if (ret != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose init socketAddr fail.][%s,%d]");
        return ret;
    }
    s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose create socket fail, errno(%d).][%s,%d]", errno);
        return QRV_ERR;
    }
    if (bind(s, (struct sockaddr *)&addr, sizeof(addr)) != 0) {
        // Logged before close, which could change errno.
        QRV_LOG(QRV_LOG_ERR, "[Diagnose can not bind to local address, errno(%d).][%s,%d]", errno);
        (void)close(s);
        return QRV_ERR;
    }
    if (QRV_SetSocketOpt(s) != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose set socket option fail.][%s,%d]");
        (void)close(s);
        return QRV_ERR;
    }
    *fd = s;
    return QRV_OK;
}

// Equal gives QRV_OK, which is 0, so compare the result with QRV_OK and don't use it as a truth
// value. A null address equals nothing.
QRV_API int QRV_IsSocketAddrEqual(const struct sockaddr_in *a, const struct sockaddr_in *b) {
    if (a == NULL || b == NULL) {
        return QRV_ERR;
    }
    if (a->sin_addr.s_addr == b->sin_addr.s_addr && a->sin_port == b->sin_port) {
        return QRV_OK;
    }
    return QRV_ERR;
}

// Changes the caller's header: headLen and crc32 are overwritten. QRV_OK means that the system
// took the datagram, not that the peer received it.
QRV_API int QRV_SendSocket(int fd, const struct sockaddr_in *dest, QRV_Msg *msg) {
    uint8_t wire[QRV_MSG_LEN];
    size_t len;

    if (dest == NULL || msg == NULL) {
        return QRV_ERR;
    }
    // Must come before the copy, as wire has room for just 1024 data bytes.
    if (msg->head.dataLen > QRV_MSG_DATA_LEN) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose send msg dataLen<%u> too long.][%s,%d]", (unsigned)msg->head.dataLen);
        return QRV_ERR;
    }
    /* A datagram is always the header and dataLen bytes, whatever headLen a relayed message held. */
    msg->head.headLen = QRV_MSG_HEAD_LEN;
    msg->head.crc32 = 0;
    len = (size_t)QRV_MSG_HEAD_LEN + msg->head.dataLen;
    QRV_MsgHeadPack(&msg->head, wire);
    if (msg->head.dataLen != 0) {
        (void)memcpy_s(wire + QRV_MSG_HEAD_LEN, QRV_MSG_DATA_LEN, msg->data, msg->head.dataLen);
    }
    // The checksum covers the header with a zero crc32 field and the data, so the header is packed
    // once before it and once more to put the result in place.
    msg->head.crc32 = QRV_CreateCrc32(wire, len);
    QRV_MsgHeadPack(&msg->head, wire);

    // Each try sends the same bytes. When all three fail, the call has slept 3 x 100 ms and 1 ms,
    // about 301 ms.
    for (int tryCnt = 1; tryCnt <= QRV_SEND_TRIES; tryCnt++) {
        ssize_t sent = sendto(fd, wire, len, 0, (const struct sockaddr *)dest, sizeof(*dest));
        if (sent >= 0) {
            (void)usleep(QRV_SEND_PAUSE_US);
            return QRV_OK;
        }
        QRV_LOG(QRV_LOG_ERR, "[Diagnose socket<%d> sendto failCnt<%d> errno<%d>.][%s,%d]", fd, tryCnt, errno);
        (void)usleep(QRV_SEND_FAIL_PAUSE_US);
    }
    (void)usleep(QRV_SEND_PAUSE_US);
    return QRV_ERR;
}

// EAGAIN is the normal sign that nothing came in time and is not logged; QRV_RecvSocket counts it
// as a used attempt and gives up on other errors.
QRV_API int QRV_IsKnownRecvErrno(int err) {
    if (err == EAGAIN) {
        return QRV_OK;
    }
    QRV_LOG(QRV_LOG_ERR, "[Diagnose socket recvfrom fail errno<%d>.][%s,%d]", err);
    return QRV_ERR;
}

QRV_API void QRV_PrintErrInfo(int flag, int count) {
    if (flag != 0) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose socket recvfrom failCnt<%d> errno<%d>.][%s,%d]", count, errno);
    }
}

// Waits for one valid message. Silence and skipped datagrams each use up an attempt; a checksum
// mismatch or another socket error ends the call early. Without traffic it returns after about 200
// ms: 100 polls of 1 ms and the final pause.
QRV_API int QRV_RecvSocket(int fd, struct sockaddr_in *sender, QRV_Msg *msg, int logFlag) {
    uint8_t wire[QRV_MSG_LEN];
    struct sockaddr_in local;
    int attempts = 0;

    if (msg == NULL) {
        return QRV_ERR;
    }
    // The sender is optional, but recvfrom below still gets a place to write it.
    if (sender == NULL) {
        sender = &local;
    }
    while (attempts < QRV_RECV_ATTEMPTS) {
        // Set anew in each round, since recvfrom overwrites it with the length it stored.
        socklen_t addrLen = sizeof(*sender);
        struct pollfd pfd = {fd, POLLIN, 0};
        ssize_t recvLen;

        /* The socket's 1 ms time-out counts in scheduler ticks, which can stretch an attempt to
         * many milliseconds; a 1 ms poll keeps an attempt at the 1 ms the budget is made of. */
        if (poll(&pfd, 1, QRV_SOCKET_TIMEOUT_US / 1000) == 0) {
            // Makes an idle poll look like the socket's own time-out, so both take the same path
            // below.
            errno = EAGAIN;
            recvLen = -1;
        } else {
            // Also reached when poll itself fails; recvfrom then reports the error or ends by the
            // time-out from QRV_SetSocketOpt.
            recvLen = recvfrom(fd, wire, sizeof(wire), 0, (struct sockaddr *)sender, &addrLen);
        }
        if (recvLen < 0) {
            if (QRV_IsKnownRecvErrno(errno) == QRV_OK) {
                attempts++;
                continue;
            }
            (void)usleep(QRV_RECV_FAIL_PAUSE_US);
            return QRV_ERR;
        }
        int ret = QRV_ParseRecvMsg(wire, (size_t)recvLen, msg);
        if (ret == QRV_RECV_VALID) {
            return QRV_OK;
        }
        if (ret == QRV_RECV_CRC_FAIL) {
            return QRV_ERR;
        }
        // Counting skipped datagrams keeps a stream of foreign ones from holding the loop forever.
        attempts++;
    }
    QRV_PrintErrInfo(logFlag, QRV_RECV_ATTEMPTS);
    (void)usleep(QRV_RECV_FAIL_PAUSE_US);
    return QRV_ERR;
}

// Each round sends the login again and reads one message, so a stray message costs a round. There
// are three results: QRV_OK, QRV_ERR after five failed rounds, and QRV_OPT_LOGIN_FAIL (5) when the
// server refuses. With a silent server the rounds take about a second. After a failure, reply may
// hold a message that was not accepted.
QRV_API int QRV_Login(int fd, const struct sockaddr_in *server, QRV_Msg *login, QRV_Msg *reply) {
    struct sockaddr_in from;

    if (server == NULL || login == NULL || reply == NULL) {
        return QRV_ERR;
    }
    for (int failCnt = 1; failCnt <= QRV_LOGIN_ATTEMPTS; failCnt++) {
        if (QRV_SendSocket(fd, server, login) != QRV_OK) {
            QRV_LOG(QRV_LOG_ERR, "[Diagnose send login failCnt<%d>.][%s,%d]", failCnt);
            continue;
        }
        if (QRV_RecvSocket(fd, &from, reply, 1) != QRV_OK) {
            QRV_LOG(QRV_LOG_ERR, "[Diagnose recev failCnt<%d>.][%s,%d]", failCnt);
            continue;
        }
        // A well-formed message from another socket is not an answer, so the sender must match the
        // server's address and port.
        if (QRV_IsSocketAddrEqual(&from, server) != QRV_OK) {
            QRV_LOG(QRV_LOG_ERR, "[Diagnose recev addr error, failCnt<%d>.][%s,%d]", failCnt);
            continue;
        }
        if (reply->head.msgType != QRV_MSG_LOGIN) {
            QRV_LOG(QRV_LOG_ERR, "[Diagnose msgType<%d> is wrong, failCnt<%d>.][%s,%d]",
                    (int)reply->head.msgType, failCnt);
            continue;
        }
        // A refusal is final and is not tried again, unlike a lost or unexpected reply.
        if (reply->head.msgOption == QRV_OPT_LOGIN_FAIL) {
            QRV_LOG(QRV_LOG_ERR, "[Diagnose Login failCnt<%d> msgOption<%d>][%s,%d]", failCnt,
                    (int)reply->head.msgOption);
            return QRV_OPT_LOGIN_FAIL;
        }
        if (reply->head.msgOption == QRV_OPT_LOGIN_OK) {
            return QRV_OK;
        }
        QRV_LOG(QRV_LOG_ERR, "[Diagnose Login failCnt<%d> msgOption<%d>][%s,%d]", failCnt,
                (int)reply->head.msgOption);
    }
    QRV_LOG(QRV_LOG_ERR, "[Diagnose Login failCnt<%d>.][%s,%d]", QRV_LOGIN_ATTEMPTS);
    return QRV_ERR;
}

// Waits for no acknowledgement: the first datagram the system takes counts as success.
// QRV_SendSocket tries three times itself, so a failing logout makes up to 15 sends and takes
// about 1.5 seconds.
QRV_API int QRV_Logout(int fd, const struct sockaddr_in *server, QRV_Msg *logout) {
    if (server == NULL || logout == NULL) {
        return QRV_ERR;
    }
    for (int failCnt = 0; failCnt < QRV_LOGOUT_TRIES; failCnt++) {
        if (QRV_SendSocket(fd, server, logout) == QRV_OK) {
            return QRV_OK;
        }
        QRV_LOG(QRV_LOG_ERR, "[Diagnose Logout failCnt<%d> errno<%d>.][%s,%d]", failCnt, errno);
    }
    QRV_LOG(QRV_LOG_ERR, "[Diagnose Logout failCnt<%d>.][%s,%d]", QRV_LOGOUT_TRIES);
    return QRV_ERR;
}

}  // extern "C"
