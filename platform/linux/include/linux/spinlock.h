#ifndef _LINUX_SPINLOCK_H
#define _LINUX_SPINLOCK_H

#include <linux/types.h>

/* Set by a lock's init function or static initialiser: a lock without it was never set up, and
 * taking or releasing it is a bug (as with the kernel's lock debugging). */
#define SPINLOCK_MAGIC 0xdead4eadu

typedef struct {
    unsigned int magic;
    int locked;
    const void *owner; /* the holding task, for deadlock reports */
    const char *name;  /* as lock reports name it */
} spinlock_t;

/* Parenthesised, so that DEFINE_SPINLOCK stays one argument inside another macro's argument. */
#define __SPIN_LOCK_UNLOCKED(x) (spinlock_t{SPINLOCK_MAGIC, 0, 0, #x})
#define DEFINE_SPINLOCK(x) spinlock_t x = __SPIN_LOCK_UNLOCKED(x)

#ifdef __cplusplus
extern "C" {
#endif
void hk_spin_lock_init(spinlock_t *lock, const char *name);
void spin_lock(spinlock_t *lock);
void spin_unlock(spinlock_t *lock);
int spin_trylock(spinlock_t *lock);
void spin_lock_bh(spinlock_t *lock);
void spin_unlock_bh(spinlock_t *lock);
void spin_lock_irq(spinlock_t *lock);
void spin_unlock_irq(spinlock_t *lock);
unsigned long hk_spin_lock_irqsave(spinlock_t *lock);
void spin_unlock_irqrestore(spinlock_t *lock, unsigned long flags);
void local_irq_disable(void);
void local_irq_enable(void);
#ifdef __cplusplus
}
#endif

#define spin_lock_init(lock) hk_spin_lock_init((lock), #lock)
#define spin_lock_irqsave(lock, flags) ((flags) = hk_spin_lock_irqsave(lock))

#endif
