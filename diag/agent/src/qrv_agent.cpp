// Agent runtime of libqrv_diag_agent: initialisation, login and keep-alive, the
// receiver, ten command threads with their output buffers, and the output functions.
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdarg.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "qrv_agent_internal.h"
#include "safemem.h"

// Connects a host process to a diagnose server over one socket and runs the commands the server
// sends. Initialisation clears the shared agent block, logs in, then starts a keep-alive thread,
// ten command threads and a receiver. The receiver copies a command into an idle slot and posts
// its semaphore; the slot's thread runs it, sends the buffered output and a done message, and
// marks the slot idle. Output functions find their slot through a thread-local number, so they
// work only on command threads. A generation number ends the threads of a failed initialisation
// before the block is cleared again.
#define QRV_KEEPALIVE_PERIOD_US 3000000
#define QRV_AGENT_SEND_PAUSE_US 10000
#define QRV_SLOT_WAIT_US 100000
#define QRV_SLOT_WAIT_MAX_MS 40000
#define QRV_DEAD_THREAD_POLL_US 10000
#define QRV_KEEPALIVE_NAME_SIZE 64
// One less than the 32 bytes of the name field, which leaves room for the NUL.
#define QRV_AGENT_NAME_MAX 31

QRV_AgentInfo g_qrvAgent;

extern "C" {
QRV_API uint16_t g_qrvAgentServerPort = QRV_SERVER_PORT;
}

namespace {

pthread_mutex_t g_qrvInitMutex = PTHREAD_MUTEX_INITIALIZER;
uint32_t g_qrvInitCount = 0;       /* atomic: read by host threads without the mutex */
uint32_t g_qrvGeneration = 0;      /* atomic: raised by every failed initialisation */
uint32_t g_qrvAgentGeneration = 0; /* atomic: the generation of the latest initialisation */
/* Threads of the agent still running; a later initialisation waits for those of a failed one
 * before it clears the agent block under them. */
uint32_t g_qrvLiveThreads = 0;
bool g_qrvSlotStarted[QRV_CMD_THREAD_NUM];

// Starts as QRV_NO_SLOT in every thread and is set only by QRV_AgentCmdThread. A thread created by
// a command function does not inherit it, so output calls made there are refused.
thread_local uint32_t t_qrvSlot = QRV_NO_SLOT;

int QRV_AgentHandleMsgLogin(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender);
int QRV_AgentHandleMsgCmd(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender);
int QRV_AgentHandleMsgData(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender);
int QRV_AgentHandleMsgKeepAlive(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender);
int QRV_AgentHandleMsgPrompt(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender);
int QRV_AgentCmdHelp(void *ctx, uint32_t argc, char *argv[]);

const QRV_MsgHandler g_qrvAgentMsgTable[] = {
    {QRV_MSG_LOGIN, QRV_AgentHandleMsgLogin},   {QRV_MSG_CMD, QRV_AgentHandleMsgCmd},
    {QRV_MSG_DATA, QRV_AgentHandleMsgData},     {QRV_MSG_KEEPALIVE, QRV_AgentHandleMsgKeepAlive},
    {QRV_MSG_PROMPT, QRV_AgentHandleMsgPrompt}, {0, NULL},
};

const QRV_InnerCmd g_qrvAgentInnerCmds[] = {
    {"help", "show help information", QRV_AgentCmdHelp},
    {"", "", NULL},
};

// Pairs with the release in QRV_Store: whoever loads a stored value also sees what was written
// before it, such as a slot's command message.
uint32_t QRV_Load(const uint32_t *p) {
    return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}

void QRV_Store(uint32_t *p, uint32_t v) {
    __atomic_store_n(p, v, __ATOMIC_RELEASE);
}

int QRV_Tid(void) {
    return (int)syscall(SYS_gettid);
}

// QRV_NO_SLOT lies far above the last slot number, 9, so the one range check also gives NULL to
// threads without a slot.
QRV_CmdThrd *QRV_CurrentSlot(void) {
    if (t_qrvSlot >= QRV_CMD_THREAD_NUM) {
        return NULL;
    }
    return &g_qrvAgent.slots[t_qrvSlot];
}

/* Option 0 names the registry, any other option the second registry. */
QRV_CmdEntry *QRV_RegistryFor(const QRV_Msg *cmd) {
    return cmd->head.msgOption == 0 ? g_qrvAgent.registry : g_qrvAgent.registry2;
}

/* Looks a name up and takes a reference on the entry while the registry lock is held, so that a
 * removal can never free the entry between the lookup and its use. */
QRV_CmdEntry *QRV_AgentRefCmd(QRV_CmdEntry *registry, const char *name) {
    QRV_CmdEntry *e;

    (void)pthread_spin_lock(&g_qrvAgent.lock);
    e = QRV_AgentGetCmdByName(registry, name);
    if (e != NULL) {
        (void)__atomic_add_fetch(&e->refCnt, 1, __ATOMIC_SEQ_CST);
    }
    (void)pthread_spin_unlock(&g_qrvAgent.lock);
    return e;
}

// Balances a reference taken by QRV_AgentRefCmd or QRV_AgentCmdHelp. The caller must not touch the
// entry afterwards.
void QRV_AgentUnrefCmd(QRV_CmdEntry *e) {
    (void)__atomic_sub_fetch(&e->refCnt, 1, __ATOMIC_SEQ_CST);
}

// A removal adds 4 to the state, so an active entry being removed reads 1 + 4 = 5 and no longer
// counts as active.
bool QRV_EntryActive(QRV_CmdEntry *e) {
    return __atomic_load_n(&e->state, __ATOMIC_SEQ_CST) == QRV_CMD_STATE_ACTIVE;
}

void QRV_ThreadEnds(void) {
    (void)__atomic_sub_fetch(&g_qrvLiveThreads, 1, __ATOMIC_SEQ_CST);
}

// Counts the thread before creating it, so that the count cannot read zero while a new thread has
// yet to run. On success the thread function must call QRV_ThreadEnds on each way out; on failure
// the count is given back here.
int QRV_StartAgentThread(void *(*func)(void *), void *arg) {
    (void)__atomic_add_fetch(&g_qrvLiveThreads, 1, __ATOMIC_SEQ_CST);
    if (QRV_AgentThreadCreate(func, arg, NULL) != QRV_OK) {
        QRV_ThreadEnds();
        return QRV_ERR;
    }
    return QRV_OK;
}

void QRV_CloseAgentSocket(QRV_AgentInfo *agent) {
    (void)shutdown(agent->fd, SHUT_RDWR);
    (void)close(agent->fd);
}

// Formats straight into the slot's outgoing message and sends it at once, bypassing outBuf.
// Callers flush outBuf first, or this text would overtake what was printed earlier. The text has
// to fit one message.
int QRV_AgentPrint(const char *format, va_list ap) {
    QRV_CmdThrd *slot = QRV_CurrentSlot();
    QRV_Msg *out;
    int ret;

    if (slot == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose is not in diagnose context.][%s,%d]");
        return QRV_ERR;
    }
    if (format == NULL || format[0] == '\0') {
        return QRV_OK;
    }
    out = &slot->outMsg;
    QRV_InitMsgHead(&out->head);
    ret = vsnprintf_s(out->data, sizeof(out->data), sizeof(out->data) - 1, format, ap);
    if (ret < 0) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose vsnprintf_s fail ret(%d).][%s,%d]", ret);
        return QRV_ERR;
    }
    out->head.msgType = QRV_MSG_DATA;
    out->head.msgOption = QRV_OPT_DATA_AGENT;
    out->head.clientid = slot->cmdMsg.head.clientid;
    out->head.agentid = g_qrvAgent.appId;
    out->head.dataLen = (uint16_t)ret;
    if (QRV_AgentSendSocket(g_qrvAgent.fd, &slot->sender, out) != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose socket send fail.][%s,%d]");
        return QRV_ERR;
    }
    return QRV_OK;
}

int QRV_AgentFlushCurrentBuf(void) {
    QRV_CmdThrd *slot = QRV_CurrentSlot();
    int ret;

    if (slot == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose is not in diagnose context.][%s,%d]");
        return QRV_ERR;
    }
    ret = QRV_AgentFlushBuf(slot->outBuf, slot->outLen);
    // Emptied whatever the flush returned, so unsent output is dropped and cannot appear in front
    // of the next command's text.
    slot->outLen = 0;
    slot->outBuf[0] = '\0';
    return ret;
}

int QRV_AgentHandleMsgLogin(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender) {
    (void)ctx;
    (void)msg;
    (void)sender;
    return QRV_OK;
}

int QRV_AgentHandleMsgData(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender) {
    (void)ctx;
    (void)msg;
    (void)sender;
    return QRV_OK;
}

int QRV_AgentHandleMsgKeepAlive(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender) {
    (void)ctx;
    (void)msg;
    (void)sender;
    return QRV_OK;
}

/* Queues a command into the first idle slot; waits up to 40000 ms for one. */
int QRV_AgentHandleMsgCmd(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender) {
    QRV_AgentInfo *agent = static_cast<QRV_AgentInfo *>(ctx);
    uint64_t arrived = QRV_Getmillisec();

    for (;;) {
        for (uint32_t i = 0; i < QRV_CMD_THREAD_NUM; i++) {
            QRV_CmdThrd *slot = &agent->slots[i];
            if (QRV_Load(&slot->state) != QRV_SLOT_IDLE) {
                continue;
            }
            (void)memcpy_s(&slot->cmdMsg, sizeof(slot->cmdMsg), msg, sizeof(*msg));
            slot->sender = *sender;
            // Stored after message and sender are complete, and before the post that wakes the
            // thread. Stored after the post, it could overwrite the idle state of a command that
            // had already finished, and the slot would never be used again.
            QRV_Store(&slot->state, QRV_SLOT_QUEUED);
            (void)sem_post(&slot->sem);
            return QRV_OK;
        }
        // With all slots busy and exact sleeps, a command that arrived at 5000 ms is tried every
        // 100 ms. At 45000 the difference is 40000, not above the limit, so one more round
        // follows; at 45100 it is given up.
        if (QRV_Getmillisec() - arrived > QRV_SLOT_WAIT_MAX_MS) {
            return QRV_ERR;
        }
        (void)usleep(QRV_SLOT_WAIT_US);
    }
}

// Passes a reply to the first slot that is in the prompt state and whose command came from the
// same clientid. A fixed 64 bytes are copied, whatever dataLen says. QRV_ERR means that no slot
// matched.
int QRV_AgentHandleMsgPrompt(void *ctx, QRV_Msg *msg, struct sockaddr_in *sender) {
    QRV_AgentInfo *agent = static_cast<QRV_AgentInfo *>(ctx);

    for (uint32_t i = 0; i < QRV_CMD_THREAD_NUM; i++) {
        QRV_CmdThrd *slot = &agent->slots[i];
        if (QRV_Load(&slot->state) == QRV_SLOT_PROMPT && slot->cmdMsg.head.clientid == msg->head.clientid) {
            (void)memcpy_s(slot->prompt, sizeof(slot->prompt), msg->data, sizeof(slot->prompt));
            slot->sender = *sender;
            (void)sem_post(&slot->sem);
            return QRV_OK;
        }
    }
    return QRV_ERR;
}

// Lists the active commands of the registry the request selected. With extra arguments it prints
// nothing but still returns QRV_OK.
int QRV_AgentCmdHelp(void *ctx, uint32_t argc, char *argv[]) {
    QRV_CmdThrd *slot = QRV_CurrentSlot();
    QRV_CmdEntry *registry;

    (void)ctx;
    (void)argv;
    if (argc != 1 || slot == NULL) {
        return QRV_OK;
    }
    registry = QRV_RegistryFor(&slot->cmdMsg);
    (void)QRV_DbgPrintBuf("<command>        <description>\n");
    for (uint32_t i = 0; i < QRV_CMD_MAX; i++) {
        QRV_CmdEntry *e = &registry[i];
        // The lock covers just the state check and the reference, so other threads do not spin
        // while a line is formatted. A removal may begin once it is released, hence the second
        // state check before printing.
        bool taken = false;

        (void)pthread_spin_lock(&g_qrvAgent.lock);
        if (QRV_EntryActive(e)) {
            (void)__atomic_add_fetch(&e->refCnt, 1, __ATOMIC_SEQ_CST);
            taken = true;
        }
        (void)pthread_spin_unlock(&g_qrvAgent.lock);
        if (!taken) {
            continue;
        }
        if (QRV_EntryActive(e)) {
            (void)QRV_DbgPrintBuf(" %-16s %s\n", e->reg.pszCmd, e->reg.desc);
        }
        QRV_AgentUnrefCmd(e);
    }
    return QRV_OK;
}

void QRV_AgentRunCmd(QRV_CmdThrd *slot) {
    QRV_Args *args = &slot->args;
    QRV_CmdEntry *e;

    if (QRV_GetArgs(&slot->cmdMsg, args, QRV_ARGS_MAX) != QRV_OK) {
        return;
    }
    // Only QRV_ERR leads on to the registry; with any other result the command counts as dealt
    // with.
    if (QRV_ExecuteAsInnerCmd(&g_qrvAgent, g_qrvAgentInnerCmds, args->argc, args->argv) != QRV_ERR) {
        return;
    }
    QRV_StrToLower(args->argv[0], QRV_CMD_NAME_LEN);
    e = QRV_AgentRefCmd(QRV_RegistryFor(&slot->cmdMsg), args->argv[0]);
    if (e == NULL) {
        (void)QRV_DbgPrintBuf("Error: command `%s` not found.\n", args->argv[0]);
        return;
    }
    // The reference keeps the entry in place while the function runs, but a removal may already
    // have begun since the lookup, so the state is checked before the call.
    if (QRV_EntryActive(e) && e->reg.fnCmd != NULL) {
        (void)e->reg.fnCmd(args->argc, args->argv);
    }
    QRV_AgentUnrefCmd(e);
}

// Flushes first, so that the done message follows the command's output. The command thread calls
// this after unknown or unparsable commands too, so those are also answered.
void QRV_AgentCmdDone(QRV_CmdThrd *slot) {
    QRV_Msg *out = &slot->outMsg;

    (void)QRV_AgentFlushCurrentBuf();
    QRV_InitMsgHead(&out->head);
    out->head.msgType = QRV_MSG_CMD;
    out->head.msgOption = QRV_OPT_CMD_DONE;
    out->head.clientid = slot->cmdMsg.head.clientid;
    out->head.agentid = g_qrvAgent.appId;
    out->head.dataLen = 0;
    if (QRV_AgentSendSocket(g_qrvAgent.fd, &slot->sender, out) != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Normal cmd done send failed.][%s,%d]");
    }
}

void *QRV_AgentCmdThread(void *arg) {
    uint32_t slotNo = (uint32_t)(uintptr_t)arg;
    // Takes the generation of this initialisation, not the current one. If attempt 0 fails before
    // the thread first runs, g_qrvGeneration is already 1; a thread that took 1 would never notice
    // the failure, while one holding 0 ends at its first check.
    uint32_t myGen = QRV_Load(&g_qrvAgentGeneration);
    QRV_CmdThrd *slot = &g_qrvAgent.slots[slotNo];

    /* The slot was cleared and its semaphore set up before this thread started, so a command
     * queued before the thread first waits is not lost. */
    t_qrvSlot = slotNo;
    QRV_InitMsgHead(&slot->outMsg.head);
    (void)QRV_SetProcessName("diag_cmd");
    for (;;) {
        (void)QRV_SemDown(&slot->sem);
        // Checked before the slot is used, because a failed initialisation posts the semaphore
        // with no command queued.
        if (QRV_Load(&g_qrvGeneration) != myGen) {
            QRV_LOG(QRV_LOG_INFO, "[Cmd exec thread: %lu tid: %d initId: %u exit success.][%s,%d]",
                    (unsigned long)slotNo, QRV_Tid(), myGen);
            QRV_ThreadEnds();
            return NULL;
        }
        QRV_AgentRunCmd(slot);
        QRV_AgentCmdDone(slot);
        // Has to come last: once the slot is idle, the receiver may overwrite the message and
        // sender that the two calls above read.
        QRV_Store(&slot->state, QRV_SLOT_IDLE);
    }
}

}  // namespace

int QRV_AgentIsInit(void) {
    return QRV_Load(&g_qrvInitCount) != 0;
}

extern "C" {

// Pauses 10 ms after every send, failed ones included, which holds one thread below 100 messages a
// second.
QRV_API int QRV_AgentSendSocket(int fd, const struct sockaddr_in *addr, QRV_Msg *msg) {
    int ret = QRV_SendSocket(fd, addr, msg);

    (void)usleep(QRV_AGENT_SEND_PAUSE_US);
    return ret;
}

QRV_API int QRV_AgentThreadCreate(void *(*func)(void *), void *arg, pthread_t *tid) {
    return QRV_CreateThread(func, arg, tid);
}

// Lends recvMsg to QRV_Login, the buffer the receiver thread also uses, so it has to finish before
// that thread starts.
QRV_API int QRV_AgentLogin(QRV_AgentInfo *agent) {
    QRV_Msg *login = &agent->loginMsg;
    int ret;

    login->head.msgType = QRV_MSG_LOGIN;
    login->head.msgOption = QRV_OPT_AGENT_LOGIN;
    login->head.agentid = agent->appId;
    ret = snprintf_s(login->data, sizeof(login->data), QRV_AGENT_NAME_LEN, "%s", agent->name);
    if (ret < 0) {
        QRV_LOG(QRV_LOG_ERR, "[Snprintf_s agentName: %s fail.][%s,%d]", agent->name);
        return QRV_ERR;
    }
    login->head.dataLen = (uint16_t)ret;
    if (QRV_Login(agent->fd, &agent->serverAddr, login, &agent->recvMsg) != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Qrv Agent Login fail.][%s,%d]");
        return QRV_ERR;
    }
    return QRV_OK;
}

QRV_API int QRV_AgentLogout(QRV_AgentInfo *agent) {
    QRV_Msg logout;

    (void)memset_s(&logout, sizeof(logout), 0, sizeof(logout));
    QRV_InitMsgHead(&logout.head);
    logout.head.msgType = QRV_MSG_LOGIN;
    logout.head.msgOption = QRV_OPT_AGENT_LOGOUT;
    logout.head.agentid = agent->appId;
    if (QRV_Logout(agent->fd, &agent->serverAddr, &logout) != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Qrv Agent Logout fail.][%s,%d]");
        return QRV_ERR;
    }
    return QRV_OK;
}

QRV_API void *QRV_AgentKeepAlive(void *arg) {
    QRV_AgentInfo *agent = static_cast<QRV_AgentInfo *>(arg);
    uint32_t myGen = QRV_Load(&g_qrvAgentGeneration);
    QRV_Msg msg;
    int ret;

    (void)memset_s(&msg, sizeof(msg), 0, sizeof(msg));
    QRV_InitMsgHead(&msg.head);
    msg.head.msgType = QRV_MSG_KEEPALIVE;
    msg.head.msgOption = QRV_OPT_KEEPALIVE_AGENT;
    msg.head.agentid = agent->appId;
    ret = snprintf_s(msg.data, QRV_KEEPALIVE_NAME_SIZE, QRV_AGENT_NAME_LEN, "%s", agent->name);
    if (ret < 0) {
        QRV_LOG(QRV_LOG_ERR, "[Snprintf_s agentName: %s fail.][%s,%d]", agent->name);
        QRV_ThreadEnds();
        return NULL;
    }
    msg.head.dataLen = (uint16_t)ret;
    (void)QRV_SetProcessName("diag_alive");
    // The same message goes out about every 3.01 s, the period plus the send pause. The generation
    // is checked once a round, so the thread may take that long to end.
    while (QRV_Load(&g_qrvGeneration) == myGen) {
        (void)QRV_AgentSendSocket(agent->fd, &agent->serverAddr, &msg);
        (void)usleep(QRV_KEEPALIVE_PERIOD_US);
    }
    QRV_LOG(QRV_LOG_ERR, "[Keep alive thread tid: %d initId: %u exit success.][%s,%d]", QRV_Tid(), myGen);
    QRV_ThreadEnds();
    return NULL;
}

// Handles messages one by one in a single shared buffer, which the next receive reuses; that is
// why a command is copied into a slot before its thread runs it.
QRV_API void *QRV_AgentSocketRecv(void *arg) {
    QRV_AgentInfo *agent = static_cast<QRV_AgentInfo *>(arg);
    uint32_t myGen = QRV_Load(&g_qrvAgentGeneration);

    (void)QRV_SetProcessName("diag_socket");
    while (QRV_Load(&g_qrvGeneration) == myGen) {
        if (QRV_RecvSocket(agent->fd, &agent->lastSender, &agent->recvMsg, 0) != QRV_OK) {
            continue;
        }
        /* Only the server talks to an agent. */
        if (QRV_IsSocketAddrEqual(&agent->lastSender, &agent->serverAddr) != QRV_OK) {
            continue;
        }
        (void)QRV_HandleSocketMsg(agent, g_qrvAgentMsgTable, &agent->recvMsg, &agent->lastSender);
    }
    QRV_LOG(QRV_LOG_INFO, "[Socket recv thread tid: %d initId: %u exit success.][%s,%d]", QRV_Tid(), myGen);
    QRV_ThreadEnds();
    return NULL;
}

// Clears the whole block, registries and slots included, so no thread of an earlier attempt may
// still be running. Zero is both the free state of a registry entry and the idle state of a slot.
QRV_API int QRV_AgentInit(unsigned int uiCurPid, const char *pAppName) {
    QRV_AgentInfo *agent = &g_qrvAgent;
    const char *base;

    QRV_LOG(QRV_LOG_INFO, "[Qrv agent init %s, %d begin.][%s,%d]", pAppName != NULL ? pAppName : "(null)",
            (int)uiCurPid);
    if (uiCurPid == 0 || pAppName == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[Qrv agent init fail uiCurPid(%u) pAppName(%p).][%s,%d]", uiCurPid,
                (const void *)pAppName);
        return QRV_ERR;
    }
    QRV_Store(&g_qrvAgentGeneration, QRV_Load(&g_qrvGeneration));
    (void)memset_s(agent, sizeof(*agent), 0, sizeof(*agent));
    for (bool &started : g_qrvSlotStarted) {
        started = false;
    }
    (void)pthread_spin_init(&agent->lock, PTHREAD_PROCESS_SHARED);
    if (QRV_InitSocketAddr(&agent->serverAddr, g_qrvAgentServerPort) != QRV_OK) {
        return QRV_ERR;
    }
    if (QRV_InitSocket(&agent->fd, 0) != QRV_OK) {
        return QRV_ERR;
    }
    QRV_InitMsgHead(&agent->loginMsg.head);
    agent->appId = uiCurPid;
    // Keeps the part after the last slash: /usr/bin/app becomes app, and a name without a slash is
    // taken whole.
    base = strrchr(pAppName, '/');
    base = base != NULL ? base + 1 : pAppName;
    if (strncpy_s(agent->name, sizeof(agent->name), base, QRV_AGENT_NAME_MAX) != 0) {
        QRV_LOG(QRV_LOG_ERR, "[Strncpy_s agentName: %s fail.][%s,%d]", base);
        QRV_CloseAgentSocket(agent);
        return QRV_ERR;
    }
    /* An agent that cannot log in now is registered by its first keep-alive later. */
    (void)QRV_AgentLogin(agent);

    for (uint32_t i = 0; i < QRV_CMD_THREAD_NUM; i++) {
        (void)sem_init(&agent->slots[i].sem, 0, 0);
    }
    if (QRV_StartAgentThread(QRV_AgentKeepAlive, agent) != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Qrv agent create keep alive thread fail.][%s,%d]");
        goto fail;
    }
    // Command threads start before the receiver, so each slot has its thread by the time the first
    // command can be queued.
    for (uint32_t i = 0; i < QRV_CMD_THREAD_NUM; i++) {
        if (QRV_StartAgentThread(QRV_AgentCmdThread, (void *)(uintptr_t)i) != QRV_OK) {
            QRV_LOG(QRV_LOG_ERR, "[Qrv agent create cmd thread fail.][%s,%d]");
            goto fail;
        }
        g_qrvSlotStarted[i] = true;
    }
    if (QRV_StartAgentThread(QRV_AgentSocketRecv, agent) != QRV_OK) {
        goto fail;
    }
    QRV_LOG(QRV_LOG_INFO, "[Qrv agent init %s, %d end.][%s,%d]", pAppName, (int)uiCurPid);
    return QRV_OK;

// The logout needs the socket, so it precedes the close. Threads already started are told to end
// by QRV_DiagnoseAgentInit, which raises the generation after this error.
fail:
    (void)QRV_AgentLogout(agent);
    QRV_CloseAgentSocket(agent);
    return QRV_ERR;
}

// The first successful call sets the agent up; later ones ignore their arguments, raise the count
// and return QRV_OK. After a failure the count stays 0, so another call starts afresh.
QRV_API int QRV_DiagnoseAgentInit(unsigned int uiCurPid, const char *pAppName) {
    int ret;

    (void)pthread_mutex_lock(&g_qrvInitMutex);
    if (QRV_Load(&g_qrvInitCount) != 0) {
        // Stays at the maximum, as one more step would wrap to 0 and make the agent look
        // uninitialised.
        if (QRV_Load(&g_qrvInitCount) != 0xFFFFFFFFU) {
            QRV_Store(&g_qrvInitCount, QRV_Load(&g_qrvInitCount) + 1);
        }
        (void)pthread_mutex_unlock(&g_qrvInitMutex);
        return QRV_OK;
    }
    // May last about 3 s, until a keep-alive thread left by a failed attempt wakes from its sleep.
    while (__atomic_load_n(&g_qrvLiveThreads, __ATOMIC_SEQ_CST) != 0) {
        (void)usleep(QRV_DEAD_THREAD_POLL_US);
    }
    ret = QRV_AgentInit(uiCurPid, pAppName);
    if (ret == QRV_OK) {
        QRV_Store(&g_qrvInitCount, 1);
    } else {
        /* Every thread of this attempt sees the new generation and ends. */
        QRV_Store(&g_qrvGeneration, QRV_Load(&g_qrvGeneration) + 1);
        // Command threads sleep on their semaphores and notice the new generation only when
        // posted. The post must follow the raise, or a woken thread could still see the old value
        // and run an empty command. Slots whose thread was never created are left out.
        for (uint32_t i = 0; i < QRV_CMD_THREAD_NUM; i++) {
            if (g_qrvSlotStarted[i]) {
                (void)sem_post(&g_qrvAgent.slots[i].sem);
            }
        }
    }
    (void)pthread_mutex_unlock(&g_qrvInitMutex);
    return ret == QRV_OK ? QRV_OK : QRV_ERR;
}

// Appends to the slot's buffer without sending; the text leaves at the next flush. Returns the
// total length held, not the length added: 20 characters after 100 give 120. An empty format just
// asks for that total.
QRV_API int QRV_DbgPrintBuf(const char *format, ...) {
    QRV_CmdThrd *slot = QRV_CurrentSlot();
    va_list ap;
    int ret;

    if (slot == NULL) {
        if (format != NULL && format[0] != '\0') {
            QRV_LOG(QRV_LOG_ERR, "[QRV_DbgPrintBuf: pCmdThrd is null.][%s,%d]");
        }
        return -1;
    }
    if (format == NULL || format[0] == '\0') {
        return (int)slot->outLen;
    }
    if (!QRV_AgentIsInit()) {
        QRV_LOG(QRV_LOG_ERR, "[QRV_DbgPrintBuf: Agent is not init.][%s,%d]");
        return -1;
    }
    va_start(ap, format);
    // With outLen at 32760, 8 bytes are left, so at most 7 characters and the NUL fit.
    ret = vsnprintf_s(slot->outBuf + slot->outLen, QRV_CMD_OUT_BUF_LEN - slot->outLen,
                      QRV_CMD_OUT_BUF_LEN - 1 - slot->outLen, format, ap);
    va_end(ap);
    if (ret < 0) {
        // Cuts off whatever a failed call may have left behind, so the buffer again ends at the
        // last complete text.
        slot->outBuf[slot->outLen] = '\0';
        return ret;
    }
    slot->outLen += (uint32_t)ret;
    return (int)slot->outLen;
}

QRV_API int QRV_AgentFlushBuf(const char *data, uint32_t length) {
    QRV_CmdThrd *slot = QRV_CurrentSlot();
    QRV_Msg *out;

    if (slot == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[Diagnose is not in diagnose context.][%s,%d]");
        return QRV_ERR;
    }
    if (data == NULL) {
        return QRV_ERR;
    }
    if (length == 0) {
        return QRV_OK;
    }
    out = &slot->outMsg;
    QRV_InitMsgHead(&out->head);
    out->head.msgType = QRV_MSG_DATA;
    out->head.msgOption = QRV_OPT_DATA_AGENT;
    out->head.clientid = slot->cmdMsg.head.clientid;
    out->head.agentid = g_qrvAgent.appId;
    // Each piece leaves one byte of the message for the NUL. A length of twice QRV_MSG_DATA_LEN -
    // 1 plus 5 goes out as two full messages and one of 5 bytes. A failed send is logged and the
    // next piece is still tried.
    for (uint32_t off = 0; off < length;) {
        uint32_t n = length - off;
        if (n > QRV_MSG_DATA_LEN - 1) {
            n = QRV_MSG_DATA_LEN - 1;
        }
        if (memcpy_s(out->data, sizeof(out->data), data + off, n) != 0) {
            return QRV_ERR;
        }
        out->data[n] = '\0';
        out->head.dataLen = (uint16_t)n;
        if (QRV_AgentSendSocket(g_qrvAgent.fd, &slot->sender, out) != QRV_OK) {
            QRV_LOG(QRV_LOG_ERR, "[Diagnose socket send fail while flush buffer.][%s,%d]");
        }
        off += n;
    }
    return QRV_OK;
}

// Sends the buffered text first, so that output mixed with QRV_DbgPrintBuf keeps its order. An
// empty or NULL format only flushes.
QRV_API void QRV_DbgPrint(const char *format, ...) {
    va_list ap;

    if (!QRV_AgentIsInit()) {
        QRV_LOG(QRV_LOG_ERR, "[QRV_DbgPrint: Agent is not init.][%s,%d]");
        return;
    }
    if (QRV_CurrentSlot() == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[Invalid diagnose context: %s.][%s,%d]", format != NULL ? format : "");
        return;
    }
    (void)QRV_AgentFlushCurrentBuf();
    if (format != NULL && format[0] != '\0') {
        va_start(ap, format);
        (void)QRV_AgentPrint(format, ap);
        va_end(ap);
    }
}

// Takes no reference of its own. A command function that calls it is covered by the one
// QRV_AgentRunCmd holds until the function returns.
QRV_API QRV_CmdEntry *QRV_AgentGetCurrentCmd(void) {
    QRV_CmdThrd *slot = QRV_CurrentSlot();
    const char *name;
    QRV_CmdEntry *e;

    if (slot == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[Error: pCmdThrd is null.][%s,%d]");
        return NULL;
    }
    name = slot->args.argv[0] != NULL ? slot->args.argv[0] : "";
    (void)pthread_spin_lock(&g_qrvAgent.lock);
    e = QRV_AgentGetCmdByName(QRV_RegistryFor(&slot->cmdMsg), name);
    (void)pthread_spin_unlock(&g_qrvAgent.lock);
    if (e == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[Error: command `%s` not found.][%s,%d]", name);
    }
    return e;
}

// Sends the buffered output, then the message, then the usage text of the running command. Its own
// reference keeps the entry in place while fnUsage runs.
QRV_API void QRV_DbgShowUsageAndErrMsg(const char *format, ...) {
    QRV_CmdThrd *slot;
    QRV_CmdEntry *e;
    bool hasMsg = format != NULL && format[0] != '\0';
    const char *name;
    va_list ap;

    if (!QRV_AgentIsInit()) {
        QRV_LOG(QRV_LOG_ERR, "[DBG_ShowUsageAndErrMsg: Agent is not init.][%s,%d]");
        return;
    }
    slot = QRV_CurrentSlot();
    if (slot == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[Invalid diagnose context: %s.][%s,%d]", format != NULL ? format : "");
        return;
    }
    (void)QRV_AgentFlushCurrentBuf();
    if (hasMsg) {
        va_start(ap, format);
        (void)QRV_AgentPrint(format, ap);
        va_end(ap);
    }
    name = slot->args.argv[0] != NULL ? slot->args.argv[0] : "";
    e = QRV_AgentRefCmd(QRV_RegistryFor(&slot->cmdMsg), name);
    if (e == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[Error: command `%s` not found.][%s,%d]", name);
        return;
    }
    if (QRV_EntryActive(e)) {
        if (e->reg.fnUsage != NULL) {
            // The leading newline separates the usage from a message just sent; without a message
            // there is nothing to separate.
            if (hasMsg) {
                QRV_DbgPrint("\nUsage: ");
            } else {
                QRV_DbgPrint("Usage: ");
            }
            e->reg.fnUsage(e->reg.pszCmd, 0);
        }
        // This call flushes first, so usage text that fnUsage only buffered still comes before the
        // hint.
        QRV_DbgPrint("\nTry `%s ?` for more information.\n", e->reg.pszCmd);
    }
    QRV_AgentUnrefCmd(e);
}

}  // extern "C"
