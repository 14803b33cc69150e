// qrv_diag_server: client and agent tables, login, keep-alive, inner commands and relays.
// Single-threaded: every message is handled to its end before the next receive.
#include "qrv_diag_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <grp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <syslog.h>
#include <unistd.h>

#include "safemem.h"

// Relays commands, prompts and output between up to 10 clients and 256 agents over one datagram
// socket. A datagram lands in ctx->recvMsg and its sender in ctx->lastSender, and the message
// table picks the handler by type. Handlers look up ids and sender addresses in the two entry
// tables, then forward recvMsg or rewrite it as the answer; text and command-done answers are
// built in printMsg, so recvMsg stays intact for later steps. Entries go online by login or
// keep-alive, and offline by logout, timeout or a login reply that cannot be sent. QRV_ServerInit
// has to succeed before the first receive.
#define QRV_FORK_PARENT_PAUSE_US 1000

namespace {

// Both receive paths, QRV_ServerRecvOnce and QRV_ServerHandleDatagram, dispatch through this
// table, so a new message type needs one row here, placed before the closing null row.
const QRV_MsgHandler g_qrvServerMsgTable[] = {
    {QRV_MSG_LOGIN, QRV_ServerHandleMsgLogin},   {QRV_MSG_CMD, QRV_ServerHandleMsgCmd},
    {QRV_MSG_DATA, QRV_ServerHandleMsgData},     {QRV_MSG_KEEPALIVE, QRV_ServerHandleMsgKeepAlive},
    {QRV_MSG_PROMPT, QRV_ServerHandleMsgPrompt}, {0, NULL},
};

// QRV_ServerCmdHelp prints these rows in order and stops at the first null func, so new commands
// go above the last row.
const QRV_InnerCmd g_qrvServerInnerCmds[] = {
    {"ls", "list Id of registed App", QRV_ServerCmdList},
    {"attach", "attach to a running AppId", QRV_ServerCmdAttach},
    {"help", "show help information", QRV_ServerCmdHelp},
    {"", "", NULL},
};

QRV_ServerCtx *QRV_ServerCtxOf(void *ctx) {
    return static_cast<QRV_ServerCtx *>(ctx);
}

// A context that was zeroed without QRV_ServerInit has a null getMs and falls back to the default
// clock. Timeouts compare values from this one source, so the clock should not be swapped while
// entries are online.
uint64_t QRV_ServerNow(QRV_ServerCtx *ctx) {
    return ctx->getMs != NULL ? ctx->getMs() : QRV_Getmillisec();
}

/* The online client with this id; with a sender, only when it comes from the recorded address
 * (a null sender is a lookup by id only). */
QRV_ClientInfo *QRV_ServerFindClient(QRV_ServerCtx *ctx, uint32_t clientId,
                                     const struct sockaddr_in *sender) {
    for (uint32_t i = 0; i < QRV_SERVER_CLIENT_NUM; i++) {
        QRV_ClientInfo *c = &ctx->clients[i];
        // Offline entries keep their old id and address but do not match here, so a stale
        // duplicate of an id cannot hide the online one.
        if (c->state == QRV_ENTRY_ONLINE && c->clientId == clientId &&
            (sender == NULL || QRV_IsSocketAddrEqual(&c->addr, sender) == QRV_OK)) {
            return c;
        }
    }
    return NULL;
}

// Works as the client lookup does: with a sender the agent must also write from its recorded
// address, and a null sender looks up by id alone. Callers pass null when the message being
// handled came from someone other than that agent.
QRV_AgentEntry *QRV_ServerFindAgent(QRV_ServerCtx *ctx, uint32_t appId, const struct sockaddr_in *sender) {
    for (uint32_t i = 0; i < QRV_SERVER_AGENT_NUM; i++) {
        QRV_AgentEntry *a = &ctx->agents[i];
        if (a->state == QRV_ENTRY_ONLINE && a->appId == appId &&
            (sender == NULL || QRV_IsSocketAddrEqual(&a->addr, sender) == QRV_OK)) {
            return a;
        }
    }
    return NULL;
}

/* A free client entry is taken from the end of the table, a free agent entry from the start. */
QRV_ClientInfo *QRV_ServerLastFreeClient(QRV_ServerCtx *ctx) {
    // Counting from 10 down to 1 and indexing with i - 1 keeps the unsigned counter from wrapping
    // below zero.
    for (uint32_t i = QRV_SERVER_CLIENT_NUM; i > 0; i--) {
        // Offline entries count as free along with unused ones. The caller must overwrite each
        // field, since the old client's id, address and attachment are still there.
        if (ctx->clients[i - 1].state != QRV_ENTRY_ONLINE) {
            return &ctx->clients[i - 1];
        }
    }
    return NULL;
}

// Returns the lowest entry that is not online, or null when all 256 are. The entry is not
// reserved: it stays available until the caller sets its state to online.
QRV_AgentEntry *QRV_ServerFirstFreeAgent(QRV_ServerCtx *ctx) {
    for (uint32_t i = 0; i < QRV_SERVER_AGENT_NUM; i++) {
        if (ctx->agents[i].state != QRV_ENTRY_ONLINE) {
            return &ctx->agents[i];
        }
    }
    return NULL;
}

}  // namespace

extern "C" {

// Moves the process to the server's fixed group and user. The outcome depends on the starting
// user: for root a failed step is fatal, for others it is just printed.
int QRV_ServerDropPrivilege(void) {
    int ret;

    if (geteuid() == 0) {
        /* Never run as root: any step that fails while still root ends the start-up. */
        ret = setgroups(0, NULL);
        if (ret != 0) {
            (void)printf("Set groups failed, ret is %d.\n", ret);
            (void)fflush(stdout);
            return QRV_ERR;
        }
        // The groups have to change before the user: once setuid has given up root, the process
        // may no longer change its groups.
        ret = setgid(QRV_SERVER_GID);
        if (ret != 0) {
            (void)printf("Set gid failed, ret is %d.\n", ret);
            (void)fflush(stdout);
            return QRV_ERR;
        }
        ret = setuid(QRV_SERVER_UID);
        if (ret != 0) {
            (void)printf("Set uid failed, ret is %d.\n", ret);
            (void)fflush(stdout);
            return QRV_ERR;
        }
        return QRV_OK;
    }
    // Without root these calls succeed if the process already has the wanted ids, and otherwise
    // fail. Either way the process holds no root user id, so a failure is reported and start-up
    // goes on.
    ret = setgid(QRV_SERVER_GID);
    if (ret != 0) {
        (void)printf("Set gid failed, ret is %d.\n", ret);
    }
    ret = setuid(QRV_SERVER_UID);
    if (ret != 0) {
        (void)printf("Set uid failed, ret is %d.\n", ret);
    }
    (void)fflush(stdout);
    return QRV_OK;
}

// Detaches the daemon by forking: the parent ends inside this function, so a return of QRV_OK
// happens in the child alone. A failed fork returns QRV_ERR in the original process.
int QRV_ServerRunInBack(void) {
    pid_t pid = fork();

    if (pid < 0) {
        QRV_LOG(QRV_LOG_ERR, "[Qrv diagnose server fork fail errno<%d>.][%s,%d]", errno);
        return QRV_ERR;
    }
    if (pid > 0) {
        (void)usleep(QRV_FORK_PARENT_PAUSE_US);
        QRV_LOG(QRV_LOG_INFO, "[exit main.][%s,%d]");
        closelog();
        exit(0);
    }
    // Only the child gets here. It opens the log under its own tag, with its process id on each
    // entry, before it writes its first message.
    openlog("[qrv]", LOG_CONS | LOG_PID, 0);
    QRV_LOG(QRV_LOG_INFO, "[Qrv diagnose server fork run begin][%s,%d]");
    // setsid fails for a process group leader; a freshly forked child is not one, so it can leave
    // the parent's session and terminal. A failure is logged but does not stop the daemon.
    if (setsid() < 0) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose server setsid fail errno<%d>.][%s,%d]", errno);
    }
    return QRV_OK;
}

// Zeroing the context also marks each table entry free, because QRV_ENTRY_FREE is 0. Calling this
// on a context in use forgets its clients and agents and does not close its old socket.
int QRV_ServerInit(QRV_ServerCtx *ctx, uint16_t port) {
    if (ctx == NULL) {
        return QRV_ERR;
    }
    (void)memset_s(ctx, sizeof(*ctx), 0, sizeof(*ctx));
    // Zero is a valid descriptor, so the zeroed field is set to -1 until the socket is open.
    ctx->fd = -1;
    ctx->getMs = QRV_Getmillisec;
    if (QRV_InitSocket(&ctx->fd, port) != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Qrv diagnose server init fail.][%s,%d]");
        return QRV_ERR;
    }
    return QRV_OK;
}

// Fills lastSender and recvMsg, then dispatches. The handler's own result is dropped, so QRV_OK
// means that a message was received, not that its command or relay succeeded.
int QRV_ServerRecvOnce(QRV_ServerCtx *ctx) {
    if (QRV_RecvSocket(ctx->fd, &ctx->lastSender, &ctx->recvMsg, 0) != QRV_OK) {
        return QRV_ERR;
    }
    /* A type without a row is ignored. */
    (void)QRV_HandleSocketMsg(ctx, g_qrvServerMsgTable, &ctx->recvMsg, &ctx->lastSender);
    return QRV_OK;
}

// Does not return. A failed receive step is ignored and the next one starts at once.
void QRV_ServerRecvLoop(QRV_ServerCtx *ctx) {
    for (;;) {
        (void)QRV_ServerRecvOnce(ctx);
    }
}

// Does what a receive step does, but with bytes and a sender supplied by the caller. Answers still
// go out through ctx->fd, so the context needs an open socket. A null data pointer is accepted
// when len is 0.
int QRV_ServerHandleDatagram(QRV_ServerCtx *ctx, const uint8_t *data, size_t len,
                             const struct sockaddr_in *sender) {
    uint8_t wire[QRV_MSG_LEN] = {0};

    if (ctx == NULL || sender == NULL || (data == NULL && len != 0)) {
        return QRV_ERR;
    }
    /* recvfrom of at most 1048 bytes cuts a longer datagram. */
    if (len > sizeof(wire)) {
        len = sizeof(wire);
    }
    if (len != 0) {
        (void)memcpy_s(wire, sizeof(wire), data, len);
    }
    // Handlers reply to ctx->lastSender, so it must be set before the dispatch below. It changes
    // even if the datagram then fails validation.
    ctx->lastSender = *sender;
    if (QRV_ParseRecvMsg(wire, len, &ctx->recvMsg) != QRV_RECV_VALID) {
        return QRV_ERR;
    }
    (void)QRV_HandleSocketMsg(ctx, g_qrvServerMsgTable, &ctx->recvMsg, &ctx->lastSender);
    return QRV_OK;
}

// Runs at client login and at each keep-alive message, not on a timer, so a silent client stays
// online until one of those arrives.
void QRV_ServerSweepClients(QRV_ServerCtx *ctx) {
    uint64_t now = QRV_ServerNow(ctx);

    for (uint32_t i = 0; i < QRV_SERVER_CLIENT_NUM; i++) {
        QRV_ClientInfo *c = &ctx->clients[i];
        // An entry last seen at 5000 ms is still online at 15000, since 15000 < 15000 is false,
        // and goes offline at 15001.
        if (c->state == QRV_ENTRY_ONLINE && c->lastMs + QRV_SERVER_OFFLINE_MS < now) {
            c->state = QRV_ENTRY_OFFLINE;
        }
    }
}

// Applies the same 10000 ms limit to agents, at agent login and at keep-alive messages. Clients
// attached to a swept agent keep their attachedAppId, so the link works again if that agent id
// comes back online.
void QRV_ServerSweepAgents(QRV_ServerCtx *ctx) {
    uint64_t now = QRV_ServerNow(ctx);

    for (uint32_t i = 0; i < QRV_SERVER_AGENT_NUM; i++) {
        QRV_AgentEntry *a = &ctx->agents[i];
        if (a->state == QRV_ENTRY_ONLINE && a->lastMs + QRV_SERVER_OFFLINE_MS < now) {
            a->state = QRV_ENTRY_OFFLINE;
        }
    }
}

// Sends one formatted text as a message of its own to the sender of the current message. It takes
// the client id from recvMsg, so that header must still hold the request's id. An `ls` with three
// online agents makes four calls: the heading and three rows.
int QRV_ServerPrint(QRV_ServerCtx *ctx, const char *format, ...) {
    QRV_Msg *out = &ctx->printMsg;
    va_list ap;
    int ret;

    QRV_InitMsgHead(&out->head);
    out->head.msgType = QRV_MSG_DATA;
    out->head.msgOption = QRV_OPT_DATA_SERVER;
    out->head.clientid = ctx->recvMsg.head.clientid;
    out->head.agentid = 0;
    va_start(ap, format);
    ret = vsnprintf_s(out->data, sizeof(out->data), sizeof(out->data) - 1, format, ap);
    va_end(ap);
    // Zero is refused along with errors, so an empty text is not sent.
    if (ret <= 0) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose vsnprintf_s fail ret(%d).][%s,%d]", ret);
        return QRV_ERR;
    }
    // The text has to fit out->data with its terminator, and a whole message is at most 1048
    // bytes, so the length fits 16 bits.
    out->head.dataLen = (uint16_t)ret;
    if (QRV_SendSocket(ctx->fd, &ctx->lastSender, out) != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose socket send fail.][%s,%d]");
        return QRV_ERR;
    }
    return QRV_OK;
}

// Tells the client that its command is over, with no data. It goes out after the command's text,
// and not for a command forwarded to an agent, whose own command done is relayed instead.
int QRV_ServerHandleClientCmdDone(QRV_ServerCtx *ctx) {
    QRV_Msg *out = &ctx->printMsg;

    QRV_InitMsgHead(&out->head);
    out->head.msgType = QRV_MSG_CMD;
    out->head.msgOption = QRV_OPT_CMD_DONE;
    out->head.clientid = ctx->recvMsg.head.clientid;
    out->head.agentid = 0;
    out->head.dataLen = 0;
    if (QRV_SendSocket(ctx->fd, &ctx->lastSender, out) != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Normal cmd done send failed.][%s,%d]");
        return QRV_ERR;
    }
    return QRV_OK;
}

// Turns the received message into its own answer: only type and option change, so ids and data go
// back as they stand in recvMsg. Callers must set any changed id first.
int QRV_ServerSendLoginResult(QRV_ServerCtx *ctx, uint8_t option) {
    ctx->recvMsg.head.msgType = QRV_MSG_LOGIN;
    ctx->recvMsg.head.msgOption = option;
    if (QRV_SendSocket(ctx->fd, &ctx->lastSender, &ctx->recvMsg) != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Login send socket fail.][%s,%d]");
        return QRV_ERR;
    }
    return QRV_OK;
}

// An attach result travels as a login message, although the request was a command. This overwrites
// the type and option in recvMsg, so code that runs afterwards must not read the request's values
// from there.
int QRV_ServerSendAttachResult(QRV_ServerCtx *ctx, uint8_t option) {
    ctx->recvMsg.head.msgType = QRV_MSG_LOGIN;
    ctx->recvMsg.head.msgOption = option;
    if (QRV_SendSocket(ctx->fd, &ctx->lastSender, &ctx->recvMsg) != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Attach send socket fail.\n][%s,%d]");
        return QRV_ERR;
    }
    return QRV_OK;
}

int QRV_ServerClientLogin(QRV_ServerCtx *ctx) {
    QRV_MsgHead *head = &ctx->recvMsg.head;
    uint32_t clientId;
    QRV_ClientInfo *c;

    // The sweep comes first so that an entry past its timeout can be reused by this very login.
    QRV_ServerSweepClients(ctx);
    // The client's id is its source port in host order, not the id it sent: a login from port
    // 40001 gets id 40001 back.
    clientId = ntohs(ctx->lastSender.sin_port);
    // A client that logs in again from the same port gets its present entry back instead of using
    // up a second one.
    c = QRV_ServerFindClient(ctx, clientId, NULL);
    if (c == NULL) {
        c = QRV_ServerLastFreeClient(ctx);
    }
    if (c == NULL) {
        // Id 0 in the failure reply shows that none was assigned.
        head->clientid = 0;
        (void)QRV_ServerSendLoginResult(ctx, QRV_OPT_LOGIN_FAIL);
        QRV_LOG(QRV_LOG_INFO, "[Client login %s, clientId: %d.][%s,%d]", "fail", (int)clientId);
        return QRV_ERR;
    }
    c->clientId = clientId;
    // The login can carry an attachment. The id is not looked up here;
    // QRV_ServerTransClientToAgent checks for an online agent when there is something to forward.
    c->attachedAppId = head->agentid;
    c->lastMs = QRV_ServerNow(ctx);
    c->addr = ctx->lastSender;
    c->state = QRV_ENTRY_ONLINE;
    head->clientid = clientId;
    if (QRV_ServerSendLoginResult(ctx, QRV_OPT_LOGIN_OK) != QRV_OK) {
        // The client did not get its id, so the entry is given up at once instead of holding a
        // place until the timeout.
        c->attachedAppId = 0;
        c->state = QRV_ENTRY_OFFLINE;
        QRV_LOG(QRV_LOG_INFO, "[Client login %s, clientId: %d.][%s,%d]", "fail", (int)clientId);
        return QRV_ERR;
    }
    QRV_LOG(QRV_LOG_INFO, "[Client login %s, clientId: %d.][%s,%d]", "success", (int)clientId);
    return QRV_OK;
}

int QRV_ServerAgentLogin(QRV_ServerCtx *ctx) {
    QRV_Msg *msg = &ctx->recvMsg;
    uint32_t appId = msg->head.agentid;
    QRV_AgentEntry *a;

    // Sweeping first also frees an agent id whose holder has timed out, so an agent that restarted
    // on another port can log in under its old id.
    QRV_ServerSweepAgents(ctx);
    a = QRV_ServerFindAgent(ctx, appId, NULL);
    /* An online agent id is bound to its recorded address: a login from elsewhere is refused
     * instead of taking the entry over. */
    if (a != NULL && QRV_IsSocketAddrEqual(&a->addr, &ctx->lastSender) != QRV_OK) {
        // Null selects the failure reply below. The free-entry search sits in the else branch, so
        // a refused login does not get a second entry under the same id.
        a = NULL;
    } else if (a == NULL) {
        a = QRV_ServerFirstFreeAgent(ctx);
    }
    if (a == NULL) {
        (void)QRV_ServerSendLoginResult(ctx, QRV_OPT_LOGIN_FAIL);
        QRV_LOG(QRV_LOG_ERR, "[Agent login %s, AppId: %d, name: %s][%s,%d]", "fail", (int)appId, msg->data);
        return QRV_ERR;
    }
    a->appId = appId;
    a->lastMs = QRV_ServerNow(ctx);
    a->addr = ctx->lastSender;
    // The last byte is kept for the terminator, so 31 characters of the name remain. State is set
    // after the copy: if the copy fails, a newly taken entry does not go online and no reply is
    // sent.
    if (strncpy_s(a->name, sizeof(a->name), msg->data, sizeof(a->name) - 1) != 0) {
        return QRV_ERR;
    }
    a->state = QRV_ENTRY_ONLINE;
    if (QRV_ServerSendLoginResult(ctx, QRV_OPT_LOGIN_OK) != QRV_OK) {
        a->state = QRV_ENTRY_OFFLINE;
        QRV_LOG(QRV_LOG_ERR, "[Agent login %s, AppId: %d, name: %s][%s,%d]", "fail", (int)appId, a->name);
        return QRV_ERR;
    }
    QRV_LOG(QRV_LOG_ERR, "[Agent login %s, AppId: %d, name: %s][%s,%d]", "success", (int)appId, a->name);
    return QRV_OK;
}

int QRV_ServerClientLogout(QRV_ServerCtx *ctx) {
    uint32_t clientId = ctx->recvMsg.head.clientid;
    // The sender must match the recorded address, so one client cannot log out another by sending
    // its id.
    QRV_ClientInfo *c = QRV_ServerFindClient(ctx, clientId, &ctx->lastSender);
    int ret;

    if (c != NULL) {
        c->state = QRV_ENTRY_OFFLINE;
        c->attachedAppId = 0;
    }
    // The acknowledgement is sent even if no entry matched, so a repeated logout is answered too.
    // The result and the log line tell whether this send worked, not whether an entry was found.
    ret = QRV_ServerSendLoginResult(ctx, QRV_OPT_LOGOUT_ACK);
    QRV_LOG(QRV_LOG_INFO, "[Client logout %s, clientId: %d.][%s,%d]", ret == QRV_OK ? "success" : "fail",
            (int)clientId);
    return ret;
}

// Takes the agent offline if both id and address match, and acknowledges in either case. Attached
// clients are not told; their next forwarded command reports that the agent cannot be found.
int QRV_ServerAgentLogout(QRV_ServerCtx *ctx) {
    uint32_t appId = ctx->recvMsg.head.agentid;
    QRV_AgentEntry *a = QRV_ServerFindAgent(ctx, appId, &ctx->lastSender);
    int ret;

    if (a != NULL) {
        a->state = QRV_ENTRY_OFFLINE;
    }
    ret = QRV_ServerSendLoginResult(ctx, QRV_OPT_LOGOUT_ACK);
    QRV_LOG(QRV_LOG_ERR, "[Agent logout %s, AppId: %d, name: %s.][%s,%d]", ret == QRV_OK ? "success" : "fail",
            (int)appId, a != NULL ? a->name : "NULL");
    return ret;
}

// Steps read the message and sender from the context rather than from the parameters, which both
// receive paths point at ctx->recvMsg and ctx->lastSender.
int QRV_ServerHandleMsgLogin(void *context, QRV_Msg *msg, struct sockaddr_in *sender) {
    QRV_ServerCtx *ctx = QRV_ServerCtxOf(context);

    (void)sender;
    switch (msg->head.msgOption) {
        case QRV_OPT_CLIENT_LOGIN:
            return QRV_ServerClientLogin(ctx);
        case QRV_OPT_AGENT_LOGIN:
            return QRV_ServerAgentLogin(ctx);
        case QRV_OPT_CLIENT_LOGOUT:
            return QRV_ServerClientLogout(ctx);
        case QRV_OPT_AGENT_LOGOUT:
            return QRV_ServerAgentLogout(ctx);
        default:
            return QRV_ERR;
    }
}

// Refreshes a known sender, or registers an unknown one without a login, for example after the
// server was restarted. Nothing is sent back in any case.
int QRV_ServerHandleMsgKeepAlive(void *context, QRV_Msg *msg, struct sockaddr_in *sender) {
    QRV_ServerCtx *ctx = QRV_ServerCtxOf(context);
    QRV_MsgHead *head = &msg->head;

    if (head->msgOption == QRV_OPT_KEEPALIVE_CLIENT) {
        QRV_ClientInfo *c = QRV_ServerFindClient(ctx, head->clientid, sender);
        if (c != NULL) {
            // The refresh comes before the sweep below, so a late keep-alive still saves its own
            // entry if no earlier sweep took it offline.
            c->lastMs = QRV_ServerNow(ctx);
        } else if (QRV_ServerFindClient(ctx, head->clientid, NULL) == NULL) {
            // Reached when no online client has this id. An id that is online at another address
            // is left alone, and its time is not refreshed. With a full table the message has no
            // effect; entries freed by the sweep below serve later messages.
            c = QRV_ServerLastFreeClient(ctx);
            if (c != NULL) {
                c->clientId = head->clientid;
                // The client's attachment comes from its message, so a client that timed out gets
                // its link back without a new attach.
                c->attachedAppId = head->agentid;
                c->lastMs = QRV_ServerNow(ctx);
                c->addr = *sender;
                c->state = QRV_ENTRY_ONLINE;
            }
        }
    } else if (head->msgOption == QRV_OPT_KEEPALIVE_AGENT) {
        QRV_AgentEntry *a = QRV_ServerFindAgent(ctx, head->agentid, sender);
        if (a != NULL) {
            a->lastMs = QRV_ServerNow(ctx);
        } else if (QRV_ServerFindAgent(ctx, head->agentid, NULL) == NULL) {
            a = QRV_ServerFirstFreeAgent(ctx);
            if (a != NULL) {
                a->appId = head->agentid;
                a->lastMs = QRV_ServerNow(ctx);
                a->addr = *sender;
                // The agent's name comes from the data part of the keep-alive. The entry goes
                // online only once the copy succeeds.
                if (strncpy_s(a->name, sizeof(a->name), msg->data, sizeof(a->name) - 1) == 0) {
                    a->state = QRV_ENTRY_ONLINE;
                }
            }
        }
    }
    QRV_ServerSweepClients(ctx);
    QRV_ServerSweepAgents(ctx);
    return QRV_OK;
}

// Runs a command here or passes it to the attached agent, and sees to it that the client gets a
// command done: from the server when the command ends here, from the agent when it was forwarded.
int QRV_ServerHandleMsgCmd(void *context, QRV_Msg *msg, struct sockaddr_in *sender) {
    QRV_ServerCtx *ctx = QRV_ServerCtxOf(context);
    int ret;

    (void)sender;
    switch (msg->head.msgOption) {
        case QRV_OPT_CMD:
        case QRV_OPT_CMD_ALT:
            if (QRV_GetArgs(msg, &ctx->args, QRV_ARGS_MAX) != QRV_OK) {
                (void)QRV_ServerHandleClientCmdDone(ctx);
                return QRV_ERR;
            }
            /* In the message itself, so a forwarded command carries its first word in lower case. */
            QRV_StrToLower(ctx->args.argv[0], QRV_INNER_CMD_NAME_LEN);
            ret = QRV_ExecuteAsInnerCmd(ctx, g_qrvServerInnerCmds, ctx->args.argc, ctx->args.argv);
            // QRV_ERR means the command belongs to the agent; help returns it for an attached
            // client. A command that ran here and failed returns -1, which is a different value,
            // so a bad `attach` is not forwarded.
            if (ret == QRV_ERR) {
                if (QRV_ServerTransClientToAgent(ctx) == QRV_OK) {
                    return QRV_OK; /* the agent answers with its own command done */
                }
                (void)QRV_ServerHandleClientCmdDone(ctx);
                return QRV_ERR;
            }
            (void)QRV_ServerHandleClientCmdDone(ctx);
            return ret == QRV_OK ? QRV_OK : QRV_ERR;
        // The agent has finished a forwarded command; its message goes to the client unchanged.
        case QRV_OPT_CMD_DONE:
            return QRV_ServerTransAgentToClient(ctx);
        default:
            QRV_LOG(QRV_LOG_ERR, "[MsgOption(%u) is wrong.][%s,%d]", (unsigned)msg->head.msgOption);
            return QRV_ERR;
    }
}

// Carries agent output to the client. Option 0 is accepted without any action, and other options
// are logged and refused.
int QRV_ServerHandleMsgData(void *context, QRV_Msg *msg, struct sockaddr_in *sender) {
    QRV_ServerCtx *ctx = QRV_ServerCtxOf(context);

    (void)sender;
    if (msg->head.msgOption == QRV_OPT_DATA_AGENT) {
        return QRV_ServerTransAgentToClient(ctx);
    }
    if (msg->head.msgOption == 0) {
        return QRV_OK;
    }
    QRV_LOG(QRV_LOG_ERR, "[MsgOption(%u) is wrong.][%s,%d]", (unsigned)msg->head.msgOption);
    return QRV_ERR;
}

// Prompts go both ways: the client's input to its attached agent, the agent's output to the
// client. Each direction applies the same checks as commands and data.
int QRV_ServerHandleMsgPrompt(void *context, QRV_Msg *msg, struct sockaddr_in *sender) {
    QRV_ServerCtx *ctx = QRV_ServerCtxOf(context);

    (void)sender;
    if (msg->head.msgOption == QRV_OPT_PROMPT_INPUT) {
        return QRV_ServerTransClientToAgent(ctx);
    }
    if (msg->head.msgOption == QRV_OPT_PROMPT_OUTPUT) {
        return QRV_ServerTransAgentToClient(ctx);
    }
    QRV_LOG(QRV_LOG_ERR, "[MsgOption(%u) is wrong.][%s,%d]", (unsigned)msg->head.msgOption);
    return QRV_ERR;
}

// Forwards recvMsg to the agent recorded for the client. Each failure is explained to the sender
// in text, but command done is left to the caller, since prompts use this path too.
int QRV_ServerTransClientToAgent(QRV_ServerCtx *ctx) {
    QRV_Msg *msg = &ctx->recvMsg;
    QRV_ClientInfo *c = QRV_ServerFindClient(ctx, msg->head.clientid, &ctx->lastSender);
    QRV_AgentEntry *a;

    if (c == NULL) {
        (void)QRV_ServerPrint(ctx, "Invalid client Id<%u>, please login again.\n", msg->head.clientid);
        return QRV_ERR;
    }
    if (c->attachedAppId == 0) {
        (void)QRV_ServerPrint(ctx, "Please exec `attach <AppId>` first.\n");
        return QRV_ERR;
    }
    // The sender here is the client, so the agent is looked up by id alone and reached at its
    // recorded address.
    a = QRV_ServerFindAgent(ctx, c->attachedAppId, NULL);
    if (a == NULL) {
        (void)QRV_ServerPrint(ctx,
                              "Can't find attached AppId<%d>. make sure the agent is alive, and try again.\n",
                              (int)c->attachedAppId);
        return QRV_ERR;
    }
    // The target id comes from the client's entry and replaces whatever the client put in the
    // header, so a client reaches just the agent it is attached to.
    msg->head.agentid = c->attachedAppId;
    if (QRV_SendSocket(ctx->fd, &a->addr, msg) != QRV_OK) {
        (void)QRV_ServerPrint(ctx, "Socket send failed\n");
        return QRV_ERR;
    }
    return QRV_OK;
}

int QRV_ServerTransAgentToClient(QRV_ServerCtx *ctx) {
    QRV_Msg *msg = &ctx->recvMsg;
    QRV_ClientInfo *c;

    // The agent must be online and write from its recorded address; otherwise the message is
    // dropped without a log entry or an answer.
    if (QRV_ServerFindAgent(ctx, msg->head.agentid, &ctx->lastSender) == NULL) {
        return QRV_ERR;
    }
    c = QRV_ServerFindClient(ctx, msg->head.clientid, NULL);
    if (c == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[Client Id: %d not find.][%s,%d]", (int)msg->head.clientid);
        return QRV_ERR;
    }
    // An agent can write only to clients attached to it. Output of agent 5 that arrives after its
    // client has attached to agent 7 is dropped here.
    if (c->attachedAppId != msg->head.agentid) {
        QRV_LOG(QRV_LOG_ERR, "[Id: %d is not equal to attached AppId: %d.][%s,%d]", (int)msg->head.agentid,
                (int)c->attachedAppId);
        return QRV_ERR;
    }
    if (QRV_SendSocket(ctx->fd, &c->addr, msg) != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Agent done cmd send failed.][%s,%d]");
        return QRV_ERR;
    }
    return QRV_OK;
}

// Sends one message per online agent after the heading. No login is needed, and no sweep runs
// first, so an agent past its timeout is listed until the next sweep.
int QRV_ServerCmdList(void *context, uint32_t argc, char *argv[]) {
    QRV_ServerCtx *ctx = QRV_ServerCtxOf(context);

    (void)argc;
    (void)argv;
    (void)QRV_ServerPrint(ctx, "<AppId>        <State>            <AppName>\n");
    for (uint32_t i = 0; i < QRV_SERVER_AGENT_NUM; i++) {
        QRV_AgentEntry *a = &ctx->agents[i];
        if (a->state == QRV_ENTRY_ONLINE) {
            (void)QRV_ServerPrint(ctx, " %-16u %-16u %s\n", a->appId, a->state, a->name);
        }
    }
    return QRV_OK;
}

// Links the client to an online agent, or unlinks it for id 0. Failures return -1 so that the
// command is not forwarded. They leave an earlier attachment in place, and only an unknown agent
// also gets an attach-fail message.
int QRV_ServerCmdAttach(void *context, uint32_t argc, char *argv[]) {
    QRV_ServerCtx *ctx = QRV_ServerCtxOf(context);
    uint64_t value = 0;
    int32_t appId;
    QRV_ClientInfo *c;
    QRV_AgentEntry *a;

    if (argc != 2) {
        (void)QRV_ServerPrint(ctx, "Invalid Arg number,you can only input two args.\n");
        return -1;
    }
    for (const char *p = argv[1]; *p != '\0'; p++) {
        if (*p < '0' || *p > '9') {
            (void)QRV_ServerPrint(ctx, "Invalid AppId.\n");
            return -1;
        }
        // For "42" the value goes 0, 4, 42. Wrapping at 64 bits leaves the low 32 bits exact, so
        // 4294967301, which is 2^32 + 5, ends as 5.
        value = value * 10U + (uint64_t)(*p - '0'); /* wraps; only the low 32 bits count */
    }
    appId = (int32_t)(uint32_t)value;
    // Ids with the top bit set turn negative and are refused: 2147483647 passes, 2147483648 does
    // not.
    if (appId < 0) {
        (void)QRV_ServerPrint(ctx, "Invalid AppId.\n");
        return -1;
    }
    c = QRV_ServerFindClient(ctx, ctx->recvMsg.head.clientid, &ctx->lastSender);
    if (c == NULL) {
        (void)QRV_ServerPrint(ctx, "Invalid client Id<%u>, please login again.\n",
                              ctx->recvMsg.head.clientid);
        return -1;
    }
    // Zero marks "not attached" in the client's entry, so it can serve as the detach request, and
    // an agent with id 0 cannot be attached.
    if (appId == 0) {
        (void)QRV_ServerPrint(ctx, "Detach success\n");
        c->attachedAppId = 0;
        ctx->recvMsg.head.agentid = 0;
        (void)QRV_ServerSendAttachResult(ctx, QRV_OPT_ATTACH_OK);
        return QRV_OK;
    }
    a = QRV_ServerFindAgent(ctx, (uint32_t)appId, NULL);
    if (a != NULL) {
        (void)QRV_ServerPrint(ctx, "Attach AppId<%u> success\n", (uint32_t)appId);
        c->attachedAppId = (uint32_t)appId;
        // The attach result is built from recvMsg, so the new id must be in its header before the
        // send.
        ctx->recvMsg.head.agentid = (uint32_t)appId;
        (void)QRV_ServerSendAttachResult(ctx, QRV_OPT_ATTACH_OK);
        return QRV_OK;
    }
    (void)QRV_ServerPrint(ctx, "Error attach: beyond domanial argument.\n");
    (void)QRV_ServerPrint(ctx, "Usage: attach AppId.\n");
    (void)QRV_ServerPrint(ctx, "Try `ls` to find available AppId.\n");
    (void)QRV_ServerSendAttachResult(ctx, QRV_OPT_ATTACH_FAIL);
    return -1;
}

// Answers with the server's own commands for a client that is not attached. For an attached one it
// prints nothing and has QRV_ServerHandleMsgCmd forward the command.
int QRV_ServerCmdHelp(void *context, uint32_t argc, char *argv[]) {
    QRV_ServerCtx *ctx = QRV_ServerCtxOf(context);
    QRV_ClientInfo *c;

    (void)argc;
    (void)argv;
    c = QRV_ServerFindClient(ctx, ctx->recvMsg.head.clientid, &ctx->lastSender);
    if (c == NULL) {
        (void)QRV_ServerPrint(ctx, "Invalid client Id<%u>, please login again\n", ctx->recvMsg.head.clientid);
        return -1;
    }
    if (c->attachedAppId != 0) {
        return QRV_ERR; /* the agent's own help answers */
    }
    (void)QRV_ServerPrint(ctx, "<command>        <description>\n");
    for (const QRV_InnerCmd *row = g_qrvServerInnerCmds; row->func != NULL; row++) {
        (void)QRV_ServerPrint(ctx, " %-16s %s\n", row->name, row->desc);
    }
    return QRV_OK;
}

}  // extern "C"
