// Test module: calls one function from outside the kernel API, chosen at build time by
// OUTSIDE_CALL; the loader must refuse it.
#include <linux/module.h>
#include <linux/slab.h>

#include <pthread.h>

#define OUTSIDE_MALLOC 1
#define OUTSIDE_PRINTF 2
#define OUTSIDE_PTHREAD 3
#define OUTSIDE_HARNESS 4
#define OUTSIDE_OPERATOR_NEW 5
#define OUTSIDE_WEAK_MALLOC 6

#if OUTSIDE_CALL == OUTSIDE_MALLOC
extern "C" void *malloc(size_t size);
#elif OUTSIDE_CALL == OUTSIDE_WEAK_MALLOC
// Weak: the kernel would leave it null, but the process would hand over the C library's.
extern "C" void *malloc(size_t size) __attribute__((weak));
#elif OUTSIDE_CALL == OUTSIDE_HARNESS
// What a module would write to reach the harness, which it cannot include.
namespace hk {
void clear_log();
}
#endif

#if OUTSIDE_CALL == OUTSIDE_OPERATOR_NEW
// Not static, so the compiler cannot drop the allocation.
extern void *outside_kept;
void *outside_kept;
#endif

#if OUTSIDE_CALL == OUTSIDE_PTHREAD
static void *outside_thread(void *arg) {
    return arg;
}
#endif

static int __init outside_init(void) {
#if OUTSIDE_CALL == OUTSIDE_MALLOC || OUTSIDE_CALL == OUTSIDE_WEAK_MALLOC
    return malloc(8) != NULL ? 0 : -ENOMEM;
#elif OUTSIDE_CALL == OUTSIDE_PRINTF
    return printf("outside %d\n", 1) > 0 ? 0 : -EIO;
#elif OUTSIDE_CALL == OUTSIDE_PTHREAD
    pthread_t t;
    return pthread_create(&t, NULL, outside_thread, NULL) == 0 ? 0 : -EAGAIN;
#elif OUTSIDE_CALL == OUTSIDE_HARNESS
    hk::clear_log();
    return 0;
#elif OUTSIDE_CALL == OUTSIDE_OPERATOR_NEW
    outside_kept = ::operator new(8);
    return 0;
#else
#error "OUTSIDE_CALL names no call"
#endif
}

module_init(outside_init);
