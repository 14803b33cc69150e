/* Common layer of the diagnose channel: wire format, CRC-32C, UDP transport, dispatch,
 * argument splitting and logging. Exported by libqrv_diag_agent with C linkage; used by
 * qrv_diag_server and by the agent runtime of the same library.
 */
#ifndef QRV_DIAG_COMMON_H
#define QRV_DIAG_COMMON_H

#include <netinet/in.h>
#include <stddef.h>
#include <stdint.h>

#define QRV_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

#define QRV_OK 0
#define QRV_ERR 1

#define QRV_SERVER_PORT 6112
#define QRV_MSG_MAGIC 0x46576798U
#define QRV_MSG_VERSION 1
#define QRV_MSG_HEAD_LEN 24
#define QRV_MSG_DATA_LEN 1024
#define QRV_MSG_LEN (QRV_MSG_HEAD_LEN + QRV_MSG_DATA_LEN) /* 1048 */
#define QRV_ARGS_MAX 128
#define QRV_INNER_CMD_NAME_LEN 20

/* Message families (msgType). */
#define QRV_MSG_LOGIN 0
#define QRV_MSG_CMD 1
#define QRV_MSG_DATA 2
#define QRV_MSG_KEEPALIVE 3
#define QRV_MSG_PROMPT 4
#define QRV_MSG_DEFAULT 5 /* only the header default; no handler accepts it */

/* Options (msgOption) per family. */
#define QRV_OPT_CLIENT_LOGIN 0
#define QRV_OPT_AGENT_LOGIN 1
#define QRV_OPT_CLIENT_LOGOUT 2
#define QRV_OPT_AGENT_LOGOUT 3
#define QRV_OPT_LOGIN_OK 4
#define QRV_OPT_LOGIN_FAIL 5
#define QRV_OPT_LOGOUT_ACK 7
#define QRV_OPT_ATTACH_OK 8
#define QRV_OPT_ATTACH_FAIL 9
#define QRV_OPT_CMD 0
#define QRV_OPT_CMD_ALT 1
#define QRV_OPT_CMD_DONE 2
#define QRV_OPT_DATA_AGENT 1
#define QRV_OPT_DATA_SERVER 2
#define QRV_OPT_KEEPALIVE_CLIENT 0
#define QRV_OPT_KEEPALIVE_AGENT 1
#define QRV_OPT_PROMPT_INPUT 0
#define QRV_OPT_PROMPT_OUTPUT 1

/* Log levels. */
#define QRV_LOG_CRI 0
#define QRV_LOG_ERR 1
#define QRV_LOG_WARN 2
#define QRV_LOG_INFO 3
#define QRV_LOG_DBG 4

/* The header as the program sees it (host order). On the wire it is 24 little-endian bytes at the
 * offsets of the wire format, written and read by QRV_MsgHeadPack / QRV_MsgHeadUnpack. */
typedef struct {
    uint8_t msgType;   /* 0 */
    uint8_t msgOption; /* 1 */
    uint8_t version;   /* 2 */
    uint8_t unused;    /* 3 */
    uint16_t dataLen;  /* 4 */
    uint16_t headLen;  /* 6 */
    uint32_t clientid; /* 8 */
    uint32_t agentid;  /* 12 */
    uint32_t magic;    /* 16 */
    uint32_t crc32;    /* 20 */
} QRV_MsgHead;

/* One message: the header and a data area of 1024 bytes (1048 bytes). */
typedef struct {
    QRV_MsgHead head;
    char data[QRV_MSG_DATA_LEN];
} QRV_Msg;

typedef int (*QRV_MsgHandlerFn)(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender);
typedef struct {
    uint8_t msgType;
    QRV_MsgHandlerFn handler; /* null ends a table */
} QRV_MsgHandler;

typedef int (*QRV_InnerCmdFn)(void *ctx, uint32_t argc, char *argv[]);
typedef struct {
    const char *name;
    const char *desc;
    QRV_InnerCmdFn func; /* null ends a table: {"", "", NULL} */
} QRV_InnerCmd;

/* Argument list filled by QRV_GetArgs; argv points into the message's data area. */
typedef struct {
    uint32_t argc;
    char *argv[QRV_ARGS_MAX];
} QRV_Args;

QRV_API extern const char *g_qrvTraceLevel[5];
QRV_API extern long g_infHz;

/* Logging and time. */
QRV_API const char *QRV_UsrGetTraceLevelString(unsigned int level);
QRV_API void QRV_UsrLog(unsigned int level, unsigned int seq, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
QRV_API void QRV_UsrIniTime(void);
QRV_API long QRV_UsrGetHz(void);
QRV_API unsigned long QRV_UsrGetJiffies(void);
QRV_API uint64_t QRV_Getmillisec(void);

/* Every log text of the channel ends with "[%s,%d]" (function, line). */
#define QRV_LOG(level, fmt, ...) \
    QRV_UsrLog((level), __LINE__, fmt __VA_OPT__(, ) __VA_ARGS__, __func__, __LINE__)

/* Header and wire layout. */
QRV_API void QRV_InitMsgHead(QRV_MsgHead *head);
QRV_API void QRV_PrintMsgHead(const QRV_MsgHead *head);
QRV_API void QRV_MsgHeadPack(const QRV_MsgHead *head, uint8_t wire[QRV_MSG_HEAD_LEN]);
QRV_API void QRV_MsgHeadUnpack(const uint8_t wire[QRV_MSG_HEAD_LEN], QRV_MsgHead *head);
/* Validation of one received datagram (steps 2 to 5 of the receive): 0 valid (message filled),
 * 1 skipped (the attempt counts), 2 CRC mismatch (ends the receive). */
#define QRV_RECV_VALID 0
#define QRV_RECV_SKIP 1
#define QRV_RECV_CRC_FAIL 2
QRV_API int QRV_ParseRecvMsg(uint8_t *wire, size_t recvLen, QRV_Msg *msg);

/* Sockets. */
QRV_API int QRV_InitSocketAddr(struct sockaddr_in *addr, uint16_t port);
QRV_API int QRV_SetSocketOpt(int fd);
QRV_API int QRV_InitSocket(int *fd, uint16_t port);
QRV_API int QRV_IsSocketAddrEqual(const struct sockaddr_in *a, const struct sockaddr_in *b);
QRV_API int QRV_SendSocket(int fd, const struct sockaddr_in *dest, QRV_Msg *msg);
QRV_API int QRV_RecvSocket(int fd, struct sockaddr_in *sender, QRV_Msg *msg, int logFlag);
QRV_API int QRV_IsKnownRecvErrno(int err);
QRV_API void QRV_PrintErrInfo(int flag, int count);
QRV_API int QRV_Login(int fd, const struct sockaddr_in *server, QRV_Msg *login, QRV_Msg *reply);
QRV_API int QRV_Logout(int fd, const struct sockaddr_in *server, QRV_Msg *logout);

/* Dispatch and commands. */
QRV_API int QRV_HandleSocketMsg(void *ctx, const QRV_MsgHandler *table, QRV_Msg *msg,
                                struct sockaddr_in *sender);
QRV_API int QRV_GetArgs(QRV_Msg *msg, QRV_Args *args, uint32_t maxArgs);
QRV_API int QRV_ExecuteAsInnerCmd(void *ctx, const QRV_InnerCmd *table, uint32_t argc, char *argv[]);
QRV_API void QRV_StrToLower(char *text, uint32_t length);

/* CRC-32C (Castagnoli). */
QRV_API uint32_t QRV_Crc32cContinueSoft(uint32_t crc, const void *data, size_t length);
QRV_API uint32_t QRV_Crc32cContinue(uint32_t crc, const void *data, size_t length);
QRV_API uint32_t QRV_CreateCrc32(const void *data, size_t length);

#ifdef __cplusplus
}
#endif

#endif
