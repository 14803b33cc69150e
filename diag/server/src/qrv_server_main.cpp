// qrv_diag_server entry: start-up, then the endless receive loop.
#include <syslog.h>
#include <unistd.h>

#include "qrv_diag_server.h"

namespace {

QRV_ServerCtx g_qrvServerCtx;

}  // namespace

int main(void) {
    int maxFd;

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
