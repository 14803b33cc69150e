// Command registry of an agent: registration, name rules, removal that waits for the
// entry's users.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "qrv_agent_internal.h"
#include "safemem.h"

// The wait in QRV_AgentUnRegCmd looks at the count every 100 ms, so a removal can return up to
// about that long after the last user has left.
#define QRV_UNREG_POLL_US 100000

// Registration copies the record whole by its size, so a changed field or padding stops the build
// here.
static_assert(sizeof(QRV_CmdReg) == 104);

namespace {

// Names reach the check already in lower case, so entries here must be lower case too; "HELP" is
// then refused like "help".
const char *const g_qrvReservedCmds[] = {"help", "ls", "quit", "exit", "attach"};

uint32_t QRV_EntryState(const QRV_CmdEntry *e) {
    return __atomic_load_n(&e->state, __ATOMIC_SEQ_CST);
}

/* A name that may lack its terminator, as text for a log line. */
void QRV_NameText(const char *name, char out[QRV_CMD_NAME_LEN + 1]) {
    // A name that fills all its bytes has no terminator; out is one byte longer, so the terminator
    // still fits.
    size_t len = strnlen(name, QRV_CMD_NAME_LEN);
    (void)memcpy_s(out, QRV_CMD_NAME_LEN + 1, name, len);
    out[len] = '\0';
}

}  // namespace

extern "C" {

// Matches an entry in any state but free, so a name stays taken while its removal is still
// waiting. Takes no lock: the callers in this file hold it, and the result points into the
// registry itself.
QRV_API QRV_CmdEntry *QRV_AgentGetCmdByName(QRV_CmdEntry *registry, const char *name) {
    if (registry == NULL || name == NULL) {
        return NULL;
    }
    for (uint32_t i = 0; i < QRV_CMD_MAX; i++) {
        QRV_CmdEntry *e = &registry[i];
        if (QRV_EntryState(e) != QRV_CMD_STATE_FREE && strncmp(e->reg.pszCmd, name, QRV_CMD_NAME_LEN) == 0) {
            return e;
        }
    }
    return NULL;
}

// Only finds the slot and does not reserve it: the state stays free, so the caller must keep the
// lock until it has changed the state. entry is optional and is left untouched when the registry
// is full.
QRV_API QRV_CmdEntry *QRV_AgentGetFreeCmd(QRV_CmdEntry *registry, QRV_CmdEntry **entry) {
    if (registry == NULL) {
        return NULL;
    }
    for (uint32_t i = 0; i < QRV_CMD_MAX; i++) {
        if (QRV_EntryState(&registry[i]) == QRV_CMD_STATE_FREE) {
            if (entry != NULL) {
                *entry = &registry[i];
            }
            return &registry[i];
        }
    }
    return NULL;
}

// Expects the name already lowered, as QRV_RegCmd does on its copy, since the reserved names are
// compared with case.
QRV_API int QRV_AgentIsValidCmd(const QRV_CmdReg *reg) {
    char name[QRV_CMD_NAME_LEN + 1];
    size_t len;

    if (reg == NULL) {
        return QRV_ERR;
    }
    if (reg->fnCmd == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[Invalid diagnose fnCmd: %p.][%s,%d]", (void *)reg->fnCmd);
        return QRV_ERR;
    }
    QRV_NameText(reg->pszCmd, name);
    len = strnlen(reg->pszCmd, QRV_CMD_NAME_LEN);
    // strnlen gives QRV_CMD_NAME_LEN when no terminator is found, so the upper bound also refuses
    // unterminated names. One-letter names fail the lower bound.
    if (len < 2 || len > QRV_CMD_NAME_LEN - 1) {
        QRV_LOG(QRV_LOG_ERR, "[Invalid diagnose pszCmd: %s.][%s,%d]", name);
        return QRV_ERR;
    }
    for (size_t i = 0; i < len; i++) {
        // isalnum is undefined for negative values, which a plain char above 127 can be.
        unsigned char c = (unsigned char)reg->pszCmd[i];
        if (!isalnum(c) && c != '_') {
            QRV_LOG(QRV_LOG_ERR, "[Invalid diagnose pszCmd: %s.][%s,%d]", name);
            return QRV_ERR;
        }
    }
    for (const char *reserved : g_qrvReservedCmds) {
        // The comparison includes the terminator, so only the whole word is refused: "ls" fails,
        // "lsx" passes.
        if (strncmp(reg->pszCmd, reserved, QRV_CMD_NAME_LEN) == 0) {
            QRV_LOG(QRV_LOG_ERR, "[Cann't register diagnose pszCmd: %s.][%s,%d]", name);
            return QRV_ERR;
        }
    }
    return QRV_OK;
}

// Does not check the name itself; QRV_RegCmd runs QRV_AgentIsValidCmd first. The search for a
// duplicate and the claim of a slot happen under one hold of the lock, so two threads can't
// register the same name or take the same slot.
QRV_API int QRV_AgentRegCmd(QRV_CmdEntry *registry, const QRV_CmdReg *reg, pthread_spinlock_t *lock) {
    QRV_CmdEntry *e;

    if (registry == NULL || reg == NULL || lock == NULL) {
        return QRV_ERR;
    }
    (void)pthread_spin_lock(lock);
    if (QRV_AgentGetCmdByName(registry, reg->pszCmd) != NULL) {
        (void)pthread_spin_unlock(lock);
        // Logged after the unlock, so no other thread spins while the log line is written.
        QRV_LOG(QRV_LOG_ERR, "[RegCmd: %s fail, repeat register.][%s,%d]", reg->pszCmd);
        return QRV_ERR;
    }
    e = QRV_AgentGetFreeCmd(registry, NULL);
    if (e == NULL) {
        (void)pthread_spin_unlock(lock);
        QRV_LOG(QRV_LOG_ERR, "[RegCmd: %s fail, max support cmd num: %u.][%s,%d]", reg->pszCmd,
                (unsigned)QRV_CMD_MAX);
        return QRV_ERR;
    }
    // The state leaves free before the copy and turns active only after the record and the count
    // are written, so a user that goes by the state does not run a half-filled entry.
    __atomic_store_n(&e->state, QRV_CMD_STATE_FILLING, __ATOMIC_SEQ_CST);
    if (memcpy_s(&e->reg, sizeof(e->reg), reg, sizeof(*reg)) != 0) {
        (void)pthread_spin_unlock(lock);
        return QRV_ERR;
    }
    __atomic_store_n(&e->refCnt, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&e->state, QRV_CMD_STATE_ACTIVE, __ATOMIC_SEQ_CST);
    (void)pthread_spin_unlock(lock);
    return QRV_OK;
}

// Blocks without a time limit until the users are gone; a caller that itself holds a count on the
// entry would wait forever. An unknown name counts as removed and gives QRV_OK. length is only
// tested for zero.
QRV_API int QRV_AgentUnRegCmd(QRV_CmdEntry *registry, const char *name, uint32_t length,
                              pthread_spinlock_t *lock) {
    QRV_CmdEntry *e;

    if (length == 0) {
        return QRV_ERR;
    }
    if (registry == NULL || name == NULL || lock == NULL) {
        return QRV_OK;
    }
    (void)pthread_spin_lock(lock);
    e = QRV_AgentGetCmdByName(registry, name);
    if (e == NULL) {
        (void)pthread_spin_unlock(lock);
        return QRV_OK;
    }
    /* From now on no user starts on the entry: users run it only in state exactly 1. */
    (void)__atomic_fetch_or(&e->state, QRV_CMD_STATE_REMOVING, __ATOMIC_SEQ_CST);
    (void)pthread_spin_unlock(lock);
    // The lock is released while sleeping, so other commands can be registered meanwhile. The
    // entry is not free yet, so its slot can't be reused under a running user.
    while (__atomic_load_n(&e->refCnt, __ATOMIC_SEQ_CST) != 0) {
        (void)usleep(QRV_UNREG_POLL_US);
    }
    (void)pthread_spin_lock(lock);
    __atomic_store_n(&e->state, QRV_CMD_STATE_FREE, __ATOMIC_SEQ_CST);
    (void)pthread_spin_unlock(lock);
    return QRV_OK;
}

// Works on a copy, so lowering the name and ending the description leave the caller's record as it
// was.
QRV_API int QRV_RegCmd(const QRV_CmdReg *reg) {
    QRV_CmdReg copy;
    char name[QRV_CMD_NAME_LEN + 1];

    if (reg == NULL) {
        return QRV_ERR;
    }
    if (!QRV_AgentIsInit()) {
        QRV_NameText(reg->pszCmd, name);
        // desc may lack its terminator here, so the precision bounds the read.
        QRV_LOG(QRV_LOG_ERR, "[Agent is not init cmd<%s> desc<%.*s>.][%s,%d]", name, (int)QRV_CMD_DESC_LEN,
                reg->desc);
        return QRV_ERR;
    }
    if (memcpy_s(&copy, sizeof(copy), reg, sizeof(*reg)) != 0) {
        return QRV_ERR;
    }
    copy.desc[QRV_CMD_DESC_LEN - 1] = '\0'; /* help prints it as text */
    // QRV_StrToLower runs to the terminator, so an unterminated name is passed on unchanged and
    // then refused by QRV_AgentIsValidCmd.
    if (strnlen(copy.pszCmd, QRV_CMD_NAME_LEN) < QRV_CMD_NAME_LEN) {
        QRV_StrToLower(copy.pszCmd, QRV_CMD_NAME_LEN);
    }
    if (QRV_AgentIsValidCmd(&copy) != QRV_OK) {
        return QRV_ERR;
    }
    if (QRV_AgentRegCmd(g_qrvAgent.registry, &copy, &g_qrvAgent.lock) != QRV_OK) {
        return QRV_ERR;
    }
    return QRV_OK;
}

// Reports nothing to the caller and, through QRV_AgentUnRegCmd, may block until the command's
// users have finished.
QRV_API void QRV_UnRegCmd(const char *name) {
    char *tmp;

    if (name == NULL || name[0] == '\0') {
        return;
    }
    tmp = static_cast<char *>(malloc(QRV_CMD_NAME_LEN));
    if (tmp == NULL) {
        QRV_LOG(QRV_LOG_ERR, "[TmpCommand malloc is NULL.][%s,%d]");
        return;
    }
    if (!QRV_AgentIsInit()) {
        QRV_LOG(QRV_LOG_ERR, "[Agent is not init cmd<%s>.][%s,%d]", name);
    } else if (strncpy_s(tmp, QRV_CMD_NAME_LEN, name, QRV_CMD_NAME_LEN - 1) == 0) {
        // Names are stored in lower case, so "Foo" must become "foo" to be found.
        QRV_StrToLower(tmp, QRV_CMD_NAME_LEN);
        (void)QRV_AgentUnRegCmd(g_qrvAgent.registry, tmp, QRV_CMD_NAME_LEN, &g_qrvAgent.lock);
    }
    free(tmp);
}

}  // extern "C"
