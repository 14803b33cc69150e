#ifndef _LINUX_KTHREAD_H
#define _LINUX_KTHREAD_H

#include <linux/err.h>
#include <linux/sched.h>

#ifdef __cplusplus
extern "C" {
#endif
/* A kernel thread on the virtual clock, created stopped: it runs threadfn(data) once woken.
 * ERR_PTR(-ENOMEM) when it cannot be created. */
struct task_struct *kthread_create(int (*threadfn)(void *data), void *data, const char *namefmt, ...)
    __attribute__((format(printf, 3, 4)));
int wake_up_process(struct task_struct *p);
/* Asks the thread to stop, wakes it and waits until it has returned: threadfn's result, or -EINTR
 * when it never ran. */
int kthread_stop(struct task_struct *k);
bool kthread_should_stop(void);
#ifdef __cplusplus
}
#endif

#define kthread_run(threadfn, data, namefmt, ...)                                         \
    ({                                                                                    \
        struct task_struct *__k = kthread_create(threadfn, data, namefmt, ##__VA_ARGS__); \
        if (!IS_ERR(__k)) {                                                               \
            wake_up_process(__k);                                                         \
        }                                                                                 \
        __k;                                                                              \
    })

#endif
