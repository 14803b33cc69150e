/* libqrv_diag_agent: the diagnose agent runtime, its command registry and process
 * helpers. A service process includes this header, calls QRV_DiagnoseAgentInit once,
 * registers its commands with QRV_RegCmd and writes their output with QRV_DbgPrintBuf / QRV_DbgPrint.
 *
 * The host process provides the bounds-checked functions of safemem (memcpy_s, snprintf_s, ...):
 * the library does not link them itself.
 */
#ifndef QRV_DIAG_AGENT_H
#define QRV_DIAG_AGENT_H

#include <pthread.h>
#include <semaphore.h>
#include <stdint.h>

#include "qrv_diag_common.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QRV_CMD_NAME_LEN 20
#define QRV_CMD_DESC_LEN 68
#define QRV_CMD_MAX 256
#define QRV_CMD_THREAD_NUM 10
#define QRV_CMD_OUT_BUF_LEN 32768
#define QRV_CMD_PROMPT_LEN 64
#define QRV_AGENT_NAME_LEN 32

/* Registry entry states. */
#define QRV_CMD_STATE_FREE 0
#define QRV_CMD_STATE_ACTIVE 1
#define QRV_CMD_STATE_FILLING 2
#define QRV_CMD_STATE_REMOVING 4 /* added to the state while the entry is being removed */

typedef int (*QRV_CmdFn)(uint32_t argc, char *argv[]);
typedef void (*QRV_CmdUsageFn)(const char *pszCmd, uint32_t flag);

/* Registration record (104 bytes). */
typedef struct {
    char pszCmd[QRV_CMD_NAME_LEN]; /* command name, NUL-terminated */
    char desc[QRV_CMD_DESC_LEN];   /* shown by help, NUL-terminated */
    QRV_CmdFn fnCmd;               /* called as fnCmd(argc, argv) in a command thread */
    QRV_CmdUsageFn fnUsage;        /* optional, called as fnUsage(pszCmd, 0) */
} QRV_CmdReg;

/* One registry entry; a registry is an array of QRV_CMD_MAX of them. */
typedef struct {
    uint32_t state;
    int64_t refCnt; /* changed only atomically */
    QRV_CmdReg reg;
} QRV_CmdEntry;

typedef struct QRV_AgentInfo QRV_AgentInfo;

/* Server port the agent talks to: 6112. Only a test changes it (before QRV_DiagnoseAgentInit), to
 * reach a server of its own on an ephemeral port. */
QRV_API extern uint16_t g_qrvAgentServerPort;

/* Host interface. */
QRV_API int QRV_DiagnoseAgentInit(unsigned int uiCurPid, const char *pAppName);
QRV_API int QRV_DbgPrintBuf(const char *format, ...) __attribute__((format(printf, 1, 2)));
QRV_API void QRV_DbgPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
QRV_API void QRV_DbgShowUsageAndErrMsg(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Registry. */
QRV_API int QRV_RegCmd(const QRV_CmdReg *reg);
QRV_API void QRV_UnRegCmd(const char *name);
QRV_API int QRV_AgentIsValidCmd(const QRV_CmdReg *reg);
QRV_API QRV_CmdEntry *QRV_AgentGetCmdByName(QRV_CmdEntry *registry, const char *name);
QRV_API QRV_CmdEntry *QRV_AgentGetFreeCmd(QRV_CmdEntry *registry, QRV_CmdEntry **entry);
QRV_API int QRV_AgentRegCmd(QRV_CmdEntry *registry, const QRV_CmdReg *reg, pthread_spinlock_t *lock);
QRV_API int QRV_AgentUnRegCmd(QRV_CmdEntry *registry, const char *name, uint32_t length,
                              pthread_spinlock_t *lock);

/* Process helpers. */
QRV_API int QRV_System(const char *cmd);
QRV_API int QRV_CmdExec(const char *cmd);
QRV_API int QRV_CmdMkdir(const char *path, int maxLen);
QRV_API int QRV_CreateThread(void *(*func)(void *), void *arg, pthread_t *tid);
QRV_API int QRV_SetProcessName(const char *name);
QRV_API int QRV_SemDown(sem_t *sem);

/* Steps of the runtime, exported for the library's own use; a host has no need of them. */
QRV_API int QRV_AgentInit(unsigned int uiCurPid, const char *pAppName);
QRV_API int QRV_AgentLogin(QRV_AgentInfo *agent);
QRV_API int QRV_AgentLogout(QRV_AgentInfo *agent);
QRV_API void *QRV_AgentKeepAlive(void *agent);
QRV_API void *QRV_AgentSocketRecv(void *agent);
QRV_API int QRV_AgentSendSocket(int fd, const struct sockaddr_in *addr, QRV_Msg *msg);
QRV_API int QRV_AgentThreadCreate(void *(*func)(void *), void *arg, pthread_t *tid);
QRV_API int QRV_AgentFlushBuf(const char *data, uint32_t length);
QRV_API QRV_CmdEntry *QRV_AgentGetCurrentCmd(void);

#ifdef __cplusplus
}
#endif

#endif
