/* qrv_diag_server: the single-threaded relay between diagnose clients and agents.
 *
 * The daemon's main runs QRV_ServerStartUp and then QRV_ServerRecvLoop on its one static context.
 * The loop is made of QRV_ServerRecvOnce steps, so a test can drive a context of its own one
 * receive-and-handle step at a time, on an ephemeral port and with a clock of its own.
 */
#ifndef QRV_DIAG_SERVER_H
#define QRV_DIAG_SERVER_H

#include <netinet/in.h>
#include <stdint.h>

#include "qrv_diag_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QRV_SERVER_CLIENT_NUM 10
#define QRV_SERVER_AGENT_NUM 256
#define QRV_SERVER_OFFLINE_MS 10000
#define QRV_SERVER_AGENT_NAME_LEN 32
#define QRV_SERVER_UID 8004
#define QRV_SERVER_GID 8004

/* Entry states: an entry never returns to free. */
#define QRV_ENTRY_FREE 0
#define QRV_ENTRY_ONLINE 1
#define QRV_ENTRY_OFFLINE 2

typedef struct {
    struct sockaddr_in addr; /* recorded address */
    uint64_t lastMs;         /* last-seen time */
    uint32_t state;
    uint32_t clientId;
    uint32_t attachedAppId; /* 0 = not attached */
} QRV_ClientInfo;

typedef struct {
    struct sockaddr_in addr;
    uint64_t lastMs;
    uint32_t state;
    uint32_t appId;
    char name[QRV_SERVER_AGENT_NAME_LEN];
} QRV_AgentEntry;

typedef uint64_t (*QRV_ServerClockFn)(void);

typedef struct {
    int fd;
    QRV_ClientInfo clients[QRV_SERVER_CLIENT_NUM];
    QRV_AgentEntry agents[QRV_SERVER_AGENT_NUM];
    struct sockaddr_in lastSender;
    QRV_Msg recvMsg;         /* the datagram being handled; handlers build answers in it */
    QRV_Msg printMsg;        /* used by QRV_ServerPrint */
    QRV_Args args;           /* 128 argv slots */
    QRV_ServerClockFn getMs; /* QRV_Getmillisec; a test may put a clock of its own here */
} QRV_ServerCtx;

/* Start-up of the daemon (steps 1 to 4 of main); 0, or 1 when it cannot run. */
int QRV_ServerDropPrivilege(void);
int QRV_ServerRunInBack(void);
/* Zero the context and open its socket on 127.0.0.1:port (6112 for the daemon, 0 for an ephemeral
 * port); 0 or 1. */
int QRV_ServerInit(QRV_ServerCtx *ctx, uint16_t port);
/* One receive-and-handle step: 0 when a validated message was handled, 1 when none came. */
int QRV_ServerRecvOnce(QRV_ServerCtx *ctx);
void QRV_ServerRecvLoop(QRV_ServerCtx *ctx);
/* Handle one datagram as the loop does after recvfrom (validation, then dispatch). */
int QRV_ServerHandleDatagram(QRV_ServerCtx *ctx, const uint8_t *data, size_t len,
                             const struct sockaddr_in *sender);

/* Handlers (context, received message, sender). */
int QRV_ServerHandleMsgLogin(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender);
int QRV_ServerHandleMsgCmd(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender);
int QRV_ServerHandleMsgData(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender);
int QRV_ServerHandleMsgKeepAlive(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender);
int QRV_ServerHandleMsgPrompt(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender);

/* Inner commands. */
int QRV_ServerCmdList(void *ctx, uint32_t argc, char *argv[]);
int QRV_ServerCmdAttach(void *ctx, uint32_t argc, char *argv[]);
int QRV_ServerCmdHelp(void *ctx, uint32_t argc, char *argv[]);

/* Steps. */
int QRV_ServerClientLogin(QRV_ServerCtx *ctx);
int QRV_ServerClientLogout(QRV_ServerCtx *ctx);
int QRV_ServerAgentLogin(QRV_ServerCtx *ctx);
int QRV_ServerAgentLogout(QRV_ServerCtx *ctx);
int QRV_ServerSendLoginResult(QRV_ServerCtx *ctx, uint8_t option);
int QRV_ServerSendAttachResult(QRV_ServerCtx *ctx, uint8_t option);
int QRV_ServerTransClientToAgent(QRV_ServerCtx *ctx);
int QRV_ServerTransAgentToClient(QRV_ServerCtx *ctx);
int QRV_ServerPrint(QRV_ServerCtx *ctx, const char *format, ...) __attribute__((format(printf, 2, 3)));
int QRV_ServerHandleClientCmdDone(QRV_ServerCtx *ctx);
void QRV_ServerSweepClients(QRV_ServerCtx *ctx);
void QRV_ServerSweepAgents(QRV_ServerCtx *ctx);

#ifdef __cplusplus
}
#endif

#endif
