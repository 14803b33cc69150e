// Agent block and helpers shared by the agent runtime and the registry.
#ifndef QRV_AGENT_INTERNAL_H
#define QRV_AGENT_INTERNAL_H

#include <pthread.h>
#include <semaphore.h>

#include "qrv_diag_agent.h"

#define QRV_NO_SLOT 0xFFFFFFFFU

/* Command slot states. */
#define QRV_SLOT_IDLE 0
#define QRV_SLOT_QUEUED 2
#define QRV_SLOT_PROMPT 3

typedef struct {
    sem_t sem;
    uint32_t state; /* read and written atomically: receiver and command thread hand over by it */
    struct sockaddr_in sender;
    QRV_Msg cmdMsg;
    char prompt[QRV_CMD_PROMPT_LEN];
    QRV_Msg outMsg;
    QRV_Args args;
    uint32_t outLen;
    char outBuf[QRV_CMD_OUT_BUF_LEN];
} QRV_CmdThrd;

struct QRV_AgentInfo {
    uint32_t appId;
    char name[QRV_AGENT_NAME_LEN];
    int fd;
    struct sockaddr_in serverAddr;
    struct sockaddr_in lastSender;
    pthread_spinlock_t lock;
    QRV_CmdEntry registry[QRV_CMD_MAX];
    QRV_CmdEntry registry2[QRV_CMD_MAX];
    QRV_CmdThrd slots[QRV_CMD_THREAD_NUM];
    QRV_Msg recvMsg;
    QRV_Msg loginMsg;
};

extern QRV_AgentInfo g_qrvAgent;

/* Nonzero once QRV_DiagnoseAgentInit has succeeded. */
int QRV_AgentIsInit(void);

#endif
