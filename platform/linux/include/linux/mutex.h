#ifndef _LINUX_MUTEX_H
#define _LINUX_MUTEX_H

#include <linux/spinlock.h>
#include <linux/types.h>

/* Sleeping lock; waiting lets virtual time move. */
struct mutex {
    unsigned int magic; /* SPINLOCK_MAGIC once initialised */
    int locked;
    const void *owner;  /* the holding task */
    const void *holder; /* the holding host thread: threads may share a task */
    const char *name;   /* as lock reports name it */
};

#define __MUTEX_INITIALIZER(name) \
    { SPINLOCK_MAGIC, 0, 0, 0, #name }
#define DEFINE_MUTEX(name) struct mutex name = __MUTEX_INITIALIZER(name)

#ifdef __cplusplus
extern "C" {
#endif
void __mutex_init(struct mutex *lock, const char *name);
void mutex_lock(struct mutex *lock);
/* 0 with the lock held; -EINTR when a signal reaches the task while it waits. */
int mutex_lock_interruptible(struct mutex *lock);
int mutex_trylock(struct mutex *lock);
void mutex_unlock(struct mutex *lock);
int mutex_is_locked(struct mutex *lock);
void mutex_destroy(struct mutex *lock);
#ifdef __cplusplus
}
#endif

#define mutex_init(lock) __mutex_init((lock), #lock)

#endif
