// Test module: starts two workers that wait on the module's own mutex and one that returns at
// once; its exit stops (and reaps) them only when stop_at_exit is set. Built twice, as two modules
// whose threads' names differ by their prefix.
#include <linux/delay.h>
#include <linux/err.h>
#include <linux/kthread.h>
#include <linux/module.h>
#include <linux/mutex.h>

#ifndef KTHREAD_PREFIX
#define KTHREAD_PREFIX "hk"
#endif

static int stop_at_exit;
module_param(stop_at_exit, int, 0444);

static DEFINE_MUTEX(work_lock);
static struct task_struct *workers[2];
static struct task_struct *done;

static int worker(void *data) {
    (void)data;
    while (!kthread_should_stop()) {
        mutex_lock(&work_lock);
        mutex_unlock(&work_lock);
        msleep(100);
    }
    return 0;
}

static int finish_at_once(void *data) {
    (void)data;
    return 0;
}

static int __init kthread_exit_init(void) {
    workers[0] = kthread_run(worker, NULL, KTHREAD_PREFIX "_worker_%d", 0);
    workers[1] = kthread_run(worker, NULL, KTHREAD_PREFIX "_worker_%d", 1);
    done = kthread_run(finish_at_once, NULL, KTHREAD_PREFIX "_done");
    if (IS_ERR(workers[0]) || IS_ERR(workers[1]) || IS_ERR(done)) {
        return -ENOMEM;
    }
    msleep(250);  // the workers are inside their loops; hk_done has returned
    return 0;
}

static void __exit kthread_exit_exit(void) {
    if (stop_at_exit != 0) {
        kthread_stop(workers[0]);
        kthread_stop(workers[1]);
        kthread_stop(done); /* returned already: this only reaps it */
    }
}

module_init(kthread_exit_init);
module_exit(kthread_exit_exit);
