#ifndef _LINUX_SCHED_H
#define _LINUX_SCHED_H

#include <linux/types.h>

#define TASK_COMM_LEN 16

struct task_struct {
    pid_t pid;
    pid_t tgid;
    char comm[TASK_COMM_LEN];
    uid_t uid;
    gid_t gid;
    int hk_sigpending; /* a signal reached the task and is not yet delivered */
    u64 hk_cap_effective;
    void *hk_kthread;
    /* the host record of a kernel thread, else null */ /* bit n: capability n; kernel tasks and root
                                                           processes hold every one */
};

#ifdef __cplusplus
extern "C" {
#endif
/* The task the calling thread runs as (a user process in a system call, else a kernel task). */
struct task_struct *hk_current(void);
int signal_pending(struct task_struct *p);
/* Blocks until woken; scheduling in atomic context is a bug. */
void schedule(void);
int cond_resched(void);
int in_interrupt(void);
int in_irq(void);
int in_atomic(void);
#ifdef __cplusplus
}
#endif

#define current (hk_current())

#endif
