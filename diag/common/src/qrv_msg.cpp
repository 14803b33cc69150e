// Message header, validation, dispatch and argument splitting.
#include "qrv_diag_common.h"

#include <ctype.h>
#include <errno.h>
#include <stddef.h>
#include <string.h>

#include "safemem.h"

// The host-order header keeps the wire offsets, so a reader of either sees the same layout.
static_assert(sizeof(QRV_MsgHead) == QRV_MSG_HEAD_LEN);
static_assert(offsetof(QRV_MsgHead, msgType) == 0);
static_assert(offsetof(QRV_MsgHead, msgOption) == 1);
static_assert(offsetof(QRV_MsgHead, version) == 2);
static_assert(offsetof(QRV_MsgHead, unused) == 3);
static_assert(offsetof(QRV_MsgHead, dataLen) == 4);
static_assert(offsetof(QRV_MsgHead, headLen) == 6);
static_assert(offsetof(QRV_MsgHead, clientid) == 8);
static_assert(offsetof(QRV_MsgHead, agentid) == 12);
static_assert(offsetof(QRV_MsgHead, magic) == 16);
static_assert(offsetof(QRV_MsgHead, crc32) == 20);
// With the checks above this leaves no padding, so header and data together measure exactly one
// full datagram.
static_assert(sizeof(QRV_Msg) == QRV_MSG_LEN);
static_assert(offsetof(QRV_Msg, data) == QRV_MSG_HEAD_LEN);

namespace {

// Shifts make the result independent of the host's byte order and of alignment: 0x1234 is stored
// as 34 12.
void QRV_PutLe16(uint8_t *p, uint16_t v) {
    p[0] = (uint8_t)(v & 0xFFU);
    p[1] = (uint8_t)(v >> 8);
}

void QRV_PutLe32(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)(v & 0xFFU);
    p[1] = (uint8_t)((v >> 8) & 0xFFU);
    p[2] = (uint8_t)((v >> 16) & 0xFFU);
    p[3] = (uint8_t)(v >> 24);
}

uint16_t QRV_GetLe16(const uint8_t *p) {
    return (uint16_t)(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t QRV_GetLe32(const uint8_t *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

}  // namespace

extern "C" {

// The sender still has to set the type and the ids; the checksum stays zero until QRV_SendSocket
// computes it.
QRV_API void QRV_InitMsgHead(QRV_MsgHead *head) {
    if (head == NULL) {
        return;
    }
    /* unused is left as it is. */
    head->msgType = QRV_MSG_DEFAULT;
    head->msgOption = 0;
    head->version = QRV_MSG_VERSION;
    head->dataLen = 0;
    head->headLen = QRV_MSG_HEAD_LEN;
    head->clientid = 0;
    head->agentid = 0;
    head->magic = QRV_MSG_MAGIC;
    head->crc32 = 0;
}

QRV_API void QRV_PrintMsgHead(const QRV_MsgHead *head) {
    if (head == NULL) {
        return;
    }
    QRV_LOG(QRV_LOG_INFO,
            "[Diagnose msg head print: pMsgHead(%p),msgType(%u),msgOption(%u),version(%u).][%s,%d]",
            (const void *)head, (unsigned)head->msgType, (unsigned)head->msgOption, (unsigned)head->version);
    QRV_LOG(QRV_LOG_INFO, "[Diagnose msg head print: unused(%u),dataLen(%u),headLen(%u).][%s,%d]",
            (unsigned)head->unused, (unsigned)head->dataLen, (unsigned)head->headLen);
    QRV_LOG(QRV_LOG_INFO, "[Diagnose msg head print: clientid(%u),agentid(%u),magic(%u),crc32(%u).][%s,%d]",
            head->clientid, head->agentid, head->magic, head->crc32);
}

// Neither pointer is checked and wire must hold 24 bytes. The fields are written as they stand, so
// the checksum must be set in head beforehand.
QRV_API void QRV_MsgHeadPack(const QRV_MsgHead *head, uint8_t wire[QRV_MSG_HEAD_LEN]) {
    wire[0] = head->msgType;
    wire[1] = head->msgOption;
    wire[2] = head->version;
    wire[3] = head->unused;
    QRV_PutLe16(wire + 4, head->dataLen);
    QRV_PutLe16(wire + 6, head->headLen);
    QRV_PutLe32(wire + 8, head->clientid);
    QRV_PutLe32(wire + 12, head->agentid);
    QRV_PutLe32(wire + 16, head->magic);
    QRV_PutLe32(wire + 20, head->crc32);
}

// Only decodes; the magic and the lengths are judged by QRV_ParseRecvMsg afterwards.
QRV_API void QRV_MsgHeadUnpack(const uint8_t wire[QRV_MSG_HEAD_LEN], QRV_MsgHead *head) {
    head->msgType = wire[0];
    head->msgOption = wire[1];
    head->version = wire[2];
    head->unused = wire[3];
    head->dataLen = QRV_GetLe16(wire + 4);
    head->headLen = QRV_GetLe16(wire + 6);
    head->clientid = QRV_GetLe32(wire + 8);
    head->agentid = QRV_GetLe32(wire + 12);
    head->magic = QRV_GetLe32(wire + 16);
    head->crc32 = QRV_GetLe32(wire + 20);
}

/* wire is a full 1048-byte receive buffer holding recvLen received bytes. */
QRV_API int QRV_ParseRecvMsg(uint8_t *wire, size_t recvLen, QRV_Msg *msg) {
    QRV_MsgHead head;
    uint32_t originCrc;
    uint32_t checkCrc;

    if (wire == NULL || msg == NULL) {
        return QRV_RECV_SKIP;
    }
    // The subtraction is unsigned, so one comparison covers both ends: 10 received bytes wrap to a
    // huge value and fail, as do more than 1048. From 24 to 1048 bytes pass.
    if ((size_t)(recvLen - QRV_MSG_HEAD_LEN) > QRV_MSG_DATA_LEN) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose socket recvfrom fail recvLen<%d> errno<%d>.][%s,%d]", (int)recvLen,
                errno);
        return QRV_RECV_SKIP;
    }
    QRV_MsgHeadUnpack(wire, &head);
    // dataLen is the peer's claim and must fit in what arrived. As recvLen is at most 1048 here,
    // dataLen is at most 1024 from this point on, which bounds the terminator and the checksum
    // below. Surplus bytes are tolerated.
    if (head.magic != QRV_MSG_MAGIC || recvLen < (size_t)QRV_MSG_HEAD_LEN + head.dataLen) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose socket recvfrom fail magic<0x%x> dataLen<%d> recvLen<%d>.][%s,%d]",
                head.magic, (int)head.dataLen, (int)recvLen);
        return QRV_RECV_SKIP;
    }
    /* Terminate the text before the check, so 1024 data bytes pass only with a final NUL. */
    if (head.dataLen <= QRV_MSG_DATA_LEN - 2) {
        // With dataLen 5 this is byte 29, just after the data and outside the checksum.
        wire[QRV_MSG_HEAD_LEN + head.dataLen] = 0;
    } else {
        // Byte 1047 follows the data when dataLen is 1023, but is the last data byte when it is
        // 1024.
        wire[QRV_MSG_LEN - 1] = 0;
    }
    // The sender computes the checksum with its own field zero, so the received value is saved and
    // the field cleared in the wire bytes before computing it again.
    originCrc = head.crc32;
    head.crc32 = 0;
    QRV_PutLe32(wire + 20, 0);
    checkCrc = QRV_CreateCrc32(wire, (size_t)QRV_MSG_HEAD_LEN + head.dataLen);
    if (checkCrc != originCrc) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose recv msg check crc fail, checkCrc(%u), originCrc(%u).][%s,%d]",
                checkCrc, originCrc);
        QRV_PrintMsgHead(&head);
        return QRV_RECV_CRC_FAIL;
    }
    // msg is written only after the checks have passed, so a refused datagram leaves the caller's
    // message as it was. Its crc32 field arrives as zero.
    msg->head = head;
    (void)memcpy_s(msg->data, sizeof(msg->data), wire + QRV_MSG_HEAD_LEN, QRV_MSG_DATA_LEN);
    return QRV_RECV_VALID;
}

// The first row with the message's type wins and its handler's result is returned as it is. The
// table must end with a null handler, or the walk runs past it.
QRV_API int QRV_HandleSocketMsg(void *ctx, const QRV_MsgHandler *table, QRV_Msg *msg,
                                struct sockaddr_in *sender) {
    if (table == NULL || msg == NULL) {
        return QRV_ERR;
    }
    for (const QRV_MsgHandler *row = table; row->handler != NULL; row++) {
        if (row->msgType == msg->head.msgType) {
            return row->handler(ctx, msg, sender);
        }
    }
    return QRV_ERR;
}

// Splits the data at its NUL bytes without copying: an argument starts at byte 0 and after each
// NUL. "ls", NUL, "-a", NUL with dataLen 6 gives argc 2, pointing at bytes 0 and 3. Two NULs in a
// row give an empty argument. The arguments live only as long as msg, and the last one relies on
// the terminator that QRV_ParseRecvMsg sets.
QRV_API int QRV_GetArgs(QRV_Msg *msg, QRV_Args *args, uint32_t maxArgs) {
    uint32_t dataLen;
    uint32_t limit;
    uint32_t n = 0;

    if (msg == NULL || args == NULL) {
        return QRV_ERR;
    }
    // Keeps maxArgs - 1 below from wrapping to a huge limit.
    if (maxArgs == 0) {
        maxArgs = 1;
    }
    if (maxArgs > QRV_ARGS_MAX) {
        maxArgs = QRV_ARGS_MAX; /* the list has no more slots */
    }
    // One slot is kept for the closing NULL, so 128 slots hold at most 127 arguments.
    limit = maxArgs - 1;
    dataLen = msg->head.dataLen;
    if (dataLen > QRV_MSG_DATA_LEN) {
        dataLen = QRV_MSG_DATA_LEN;
    }
    for (uint32_t i = 0; i < dataLen; i++) {
        if (i != 0 && msg->data[i - 1] != '\0') {
            continue;
        }
        if (n >= limit) {
            QRV_LOG(QRV_LOG_ERR, "[Input cmd has too much argc<%d>.][%s,%d]", (int)(n + 1));
            // The list is closed here too, but argc is not written, so it must not be used after
            // an error.
            args->argv[n] = NULL;
            return QRV_ERR;
        }
        args->argv[n++] = &msg->data[i];
    }
    args->argc = n;
    args->argv[n] = NULL;
    return QRV_OK;
}

// Returns -1 without arguments and QRV_ERR for an unknown name; otherwise the command's own
// result, which may equal either. The command gets its name as argv[0].
QRV_API int QRV_ExecuteAsInnerCmd(void *ctx, const QRV_InnerCmd *table, uint32_t argc, char *argv[]) {
    if (argc < 1) {
        return -1;
    }
    if (table == NULL || argv == NULL || argv[0] == NULL) {
        return QRV_ERR;
    }
    for (const QRV_InnerCmd *row = table; row->func != NULL; row++) {
        // Names are told apart by their first 20 characters only.
        if (strncmp(row->name, argv[0], QRV_INNER_CMD_NAME_LEN) == 0) {
            return row->func(ctx, argc, argv);
        }
    }
    return QRV_ERR;
}

// The walk ends at the terminator and not at length, which is only tested for zero; text must
// therefore be terminated and writable.
QRV_API void QRV_StrToLower(char *text, uint32_t length) {
    if (text == NULL || length == 0) {
        return;
    }
    for (char *p = text; *p != '\0'; p++) {
        *p = (char)tolower((unsigned char)*p);
    }
}

}  // extern "C"
