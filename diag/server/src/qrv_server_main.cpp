// qrv_diag_server entry: start-up, then the endless receive loop.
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

/* It takes no options: --help or -h prints the usage (0), anything else is refused (2); both before
 * it binds its port or leaves the foreground. */
int QRV_ServerCheckArgs(int argc, char *argv[]) {
    if (argc < 2) {
        return -1;
    }
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        (void)fputs(g_qrvServerUsage, stdout);
        return 0;
    }
    (void)fprintf(stderr, "qrv_diag_server: unknown option %s\n", argv[1][0] != '\0' ? argv[1] : "\"\"");
    return 2;
}

}  // namespace

int main(int argc, char *argv[]) {
    int maxFd;
    int argsExit = QRV_ServerCheckArgs(argc, argv);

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
