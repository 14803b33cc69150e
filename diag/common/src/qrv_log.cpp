// Logging and time of the diagnose channel.
#include "qrv_diag_common.h"

#include <stdarg.h>
#include <sys/times.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

#include "safemem.h"

// 512 characters and the terminator.
#define QRV_LOG_TEXT_SIZE 513
#define QRV_LOG_TEXT_MAX 512

extern "C" {

// Indexed by level, so the order must follow QRV_LOG_CRI (0) to QRV_LOG_DBG (4).
QRV_API const char *g_qrvTraceLevel[5] = {"CRI", "ERR", "WARN", "INFO", "DBG"};
QRV_API long g_infHz = 0;

// An unknown level, such as 7, reads as "CRI".
QRV_API const char *QRV_UsrGetTraceLevelString(unsigned int level) {
    if (level > QRV_LOG_DBG || g_qrvTraceLevel[level] == NULL) {
        return g_qrvTraceLevel[QRV_LOG_CRI];
    }
    return g_qrvTraceLevel[level];
}

QRV_API void QRV_UsrLog(unsigned int level, unsigned int seq, const char *format, ...) {
    char text[QRV_LOG_TEXT_SIZE];
    char line[QRV_LOG_TEXT_SIZE];
    va_list ap;
    int ret;

    (void)seq;
    /* DBG and above are never written. */
    if (level >= QRV_LOG_DBG || format == NULL) {
        return;
    }
    va_start(ap, format);
    ret = vsnprintf_s(text, sizeof(text), QRV_LOG_TEXT_MAX, format, ap);
    va_end(ap);
    // An empty or failed formatting writes no line.
    if (ret <= 0) {
        return;
    }
    ret =
        snprintf_s(line, sizeof(line), QRV_LOG_TEXT_MAX, "[%s]%s\n", QRV_UsrGetTraceLevelString(level), text);
    if (ret <= 0) {
        return;
    }
    // The text goes in as an argument, so a percent sign in it is not read as a format again. The
    // priority is the same for each level; only the prefix tells them apart.
    syslog(LOG_ERR, "%s", line);
}

QRV_API void QRV_UsrIniTime(void) {
    g_infHz = sysconf(_SC_CLK_TCK);
}

// Zero until QRV_UsrIniTime has run, so don't divide by it earlier.
QRV_API long QRV_UsrGetHz(void) {
    return g_infHz;
}

QRV_API unsigned long QRV_UsrGetJiffies(void) {
    return (unsigned long)times(NULL);
}

// Monotonic, so only differences have a meaning. 2 s and 345678901 ns give 2345.
QRV_API uint64_t QRV_Getmillisec(void) {
    struct timespec ts = {0, 0};

    (void)clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000ULL + (uint64_t)ts.tv_nsec / 1000000ULL;
}

}  // extern "C"
