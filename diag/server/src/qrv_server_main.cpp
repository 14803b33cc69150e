// qrv_diag_server entry: start-up, then the endless receive loop.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <syslog.h>
#include <unistd.h>

#include "qrv_diag_server.h"

namespace {

QRV_ServerCtx g_qrvServerCtx;

const char g_qrvServerUsage[] =
    "usage: qrv_diag_server [--help]\n"
    "  starts the diagnose server and returns; the server (user and group 8004 when started as root)\n"
    "  runs in the background in a session of its own, answers agents on UDP 127.0.0.1:6112 and logs\n"
    "  to syslog\n";

/* A standard descriptor it was started without gets /dev/null, opened so that it fails as the closed
 * one would (0 write-only, 1 and 2 read-only): a usage that cannot be written is still reported, and
 * no file or socket opened later takes a standard stream's number. When /dev/null cannot be opened it
 * says so on standard error, if that takes it, and gives QRV_ERR: the server ends before it opens
 * anything. */
int QRV_ServerHoldStdFds(void) {
    int fd;
    char line[256];
    int len;

    for (fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        /* The lower ones are open, so the open takes fd. */
        if (open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) < 0) {
            len = snprintf(line, sizeof(line), "qrv_diag_server: failed: /dev/null: %s\n", strerror(errno));
            if (len > 0) {
                (void)!write(
                    STDERR_FILENO, line,
                    static_cast<size_t>(len) < sizeof(line) ? static_cast<size_t>(len) : sizeof(line) - 1);
            }
            return QRV_ERR;
        }
    }
    return QRV_OK;
}

/* Once it has closed every descriptor: 0, 1 and 2 on /dev/null, where a stray print goes nowhere. */
void QRV_ServerNullStdFds(void) {
    int fd;

    for (fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
        (void)open("/dev/null", O_RDWR);
    }
}

/* It takes no options: --help or -h prints the usage (0, or 1 when it could not be written), anything
 * else is refused (2); both before it binds its port or leaves the foreground. */
int QRV_ServerCheckArgs(int argc, char *argv[]) {
    if (argc < 2) {
        return -1;
    }
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        if (fputs(g_qrvServerUsage, stdout) == EOF || fflush(stdout) != 0) {
            (void)fprintf(stderr, "qrv_diag_server: failed: standard output: %s\n", strerror(errno));
            return 1;
        }
        return 0;
    }
    (void)fprintf(stderr, "qrv_diag_server: unknown option %s\n", argv[1][0] != '\0' ? argv[1] : "\"\"");
    return 2;
}

}  // namespace

int main(int argc, char *argv[]) {
    int maxFd;
    int argsExit;

    if (QRV_ServerHoldStdFds() != QRV_OK) {
        return 1;
    }
    argsExit = QRV_ServerCheckArgs(argc, argv);
    if (argsExit >= 0) {
        return argsExit;
    }
    if (QRV_ServerDropPrivilege() != QRV_OK) {
        return 1;
    }
    openlog("[qrv]", LOG_CONS | LOG_PID, 0);
    QRV_LOG(QRV_LOG_INFO, "[Qrv diagnose server run begin.][%s,%d]");
    maxFd = getdtablesize();
    for (int fd = 0; fd < maxFd; fd++) {
        (void)close(fd);
    }
    QRV_ServerNullStdFds();
    if (QRV_ServerRunInBack() != QRV_OK) {
        QRV_LOG(QRV_LOG_ERR, "[Qrv diagnose server run in back fail.][%s,%d]");
        closelog();
        return 1;
    }
    if (QRV_ServerInit(&g_qrvServerCtx, QRV_SERVER_PORT) != QRV_OK) {
        closelog();
        return 1;
    }
    QRV_ServerRecvLoop(&g_qrvServerCtx);
    return 0;
}
