// Process helpers of libqrv_diag_agent: shell commands behind a character filter,
// directory creation, detached threads, thread names, semaphore waits.
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qrv_agent_internal.h"
#include "safemem.h"

#define QRV_PATH_MAX_LEN 1024
#define QRV_MKDIR_CMD_LEN 4096
#define QRV_PROCESS_NAME_MAX 15
/* What a failed `mkdir -p` reports: its exit code 1 as a raw wait status. */
#define QRV_MKDIR_FAIL_STATUS 0x100

namespace {

bool QRV_IsDangerChar(char c) {
    return c == '$' || c == '&' || c == ';' || c == '>' || c == '<' || c == '`' || c == '!' || c == '\n' ||
           c == '|';
}

/* Refuses a text holding a shell meta-character: 1, else 0. */
int QRV_CheckCmdString(const char *cmd) {
    for (const char *p = cmd; *p != '\0'; p++) {
        if (p[0] == '|' && p[1] == '|') {
            return QRV_ERR;
        }
        if (QRV_IsDangerChar(*p)) {
            QRV_LOG(QRV_LOG_ERR, "[CmdString include danger letter(%c) maybe command injection.][%s,%d]", *p);
            return QRV_ERR;
        }
    }
    return QRV_OK;
}

/* One directory, as mkdir -p takes it: an existing directory is fine. */
bool QRV_MakeOneDir(const char *path) {
    struct stat st;

    if (mkdir(path, 0777) == 0) {
        return true;
    }
    return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

/* Every component of the path with mkdir(2), never through a shell. */
bool QRV_MakeDirs(char *path) {
    size_t len = strlen(path);

    if (len == 0) {
        return false;
    }
    for (size_t i = 1; i < len; i++) {
        if (path[i] == '/' && path[i - 1] != '/') {
            path[i] = '\0';
            bool ok = QRV_MakeOneDir(path);
            path[i] = '/';
            if (!ok) {
                return false;
            }
        }
    }
    return QRV_MakeOneDir(path);
}

}  // namespace

extern "C" {

QRV_API int QRV_System(const char *cmd) {
    pid_t pid;
    int status = 0;

    if (cmd == NULL) {
        return -EINVAL;
    }
    if (QRV_CheckCmdString(cmd) != QRV_OK) {
        return QRV_ERR;
    }
    pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        (void)execl("/bin/sh", "sh", "-c", cmd, (char *)NULL);
        _exit(127);
    }
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return status;
}

QRV_API int QRV_CmdExec(const char *cmd) {
    if (cmd == NULL) {
        return -EINVAL;
    }
    return QRV_System(cmd);
}

QRV_API int QRV_CmdMkdir(const char *path, int maxLen) {
    char *cmd;
    char *dirs;
    int ret;

    if (path == NULL || maxLen <= 0 || strnlen(path, (size_t)maxLen) >= (size_t)maxLen) {
        QRV_LOG(QRV_LOG_ERR, "[Param is NULL.][%s,%d]");
        return -EINVAL;
    }
    if (strnlen(path, QRV_PATH_MAX_LEN) >= QRV_PATH_MAX_LEN) {
        QRV_LOG(QRV_LOG_ERR, "[File path too long pFile = %s.][%s,%d]", path);
        return -ENAMETOOLONG;
    }
    cmd = static_cast<char *>(malloc(QRV_MKDIR_CMD_LEN));
    if (cmd == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[AllocCmd is NULL.][%s,%d]");
        return -ENOMEM;
    }
    /* The command text names the work in the log; the directories are made without a shell. */
    ret = snprintf_s(cmd, QRV_MKDIR_CMD_LEN, QRV_MKDIR_CMD_LEN - 1, "mkdir -p %s", path);
    if (ret <= 0) {
        free(cmd);
        return ret;
    }
    /* The same refusals as the shell path, so the results stay those of a filtered command. */
    ret = QRV_CheckCmdString(path);
    if (ret == QRV_OK) {
        dirs = cmd + strlen("mkdir -p ");
        ret = QRV_MakeDirs(dirs) ? 0 : QRV_MKDIR_FAIL_STATUS;
    }
    if (ret != 0) {
        QRV_LOG(QRV_LOG_ERR, "[Execute cmd(%s) Fail(%d).][%s,%d]", cmd, ret);
    }
    free(cmd);
    return ret;
}

QRV_API int QRV_CreateThread(void *(*func)(void *), void *arg, pthread_t *tid) {
    pthread_t t;

    if (func == NULL || pthread_create(&t, NULL, func, arg) != 0) {
        return QRV_ERR;
    }
    if (tid != NULL) {
        *tid = t;
    }
    (void)pthread_detach(t);
    return QRV_OK;
}

QRV_API int QRV_SetProcessName(const char *name) {
    if (name == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[The pointer of new name is NULL.][%s,%d]");
        return EFAULT;
    }
    if (strlen(name) > QRV_PROCESS_NAME_MAX) {
        QRV_LOG(QRV_LOG_ERR, "[The new name is too long.][%s,%d]");
        return ENAMETOOLONG;
    }
    if (prctl(PR_SET_NAME, name, 0, 0, 0) != 0) {
        QRV_LOG(QRV_LOG_ERR, "[Set new name fail, errno:%d.][%s,%d]", errno);
        return QRV_ERR;
    }
    return QRV_OK;
}

QRV_API int QRV_SemDown(sem_t *sem) {
    int ret;

    do {
        ret = sem_wait(sem);
    } while (ret != 0 && errno == EINTR);
    return ret;
}

}  // extern "C"
