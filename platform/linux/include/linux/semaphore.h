#ifndef _LINUX_SEMAPHORE_H
#define _LINUX_SEMAPHORE_H

#include <linux/spinlock.h>
#include <linux/types.h>

struct semaphore {
    unsigned int magic; /* SPINLOCK_MAGIC once initialised */
    int count;
};

#define __SEMAPHORE_INITIALIZER(name, n) \
    { SPINLOCK_MAGIC, (n) }
#define DEFINE_SEMAPHORE(name) struct semaphore name = __SEMAPHORE_INITIALIZER(name, 1)

#ifdef __cplusplus
extern "C" {
#endif
void sema_init(struct semaphore *sem, int val);
void down(struct semaphore *sem);
/* 0 with the semaphore taken; -EINTR when a signal reaches the task while it waits. */
int down_interruptible(struct semaphore *sem);
int down_killable(struct semaphore *sem);
int down_trylock(struct semaphore *sem);
int down_timeout(struct semaphore *sem, long jiffies_timeout);
void up(struct semaphore *sem);
#ifdef __cplusplus
}
#endif

#endif
