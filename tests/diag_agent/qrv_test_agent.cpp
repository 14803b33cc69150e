// A service process for the end-to-end tests: it becomes a diagnose agent, registers a few commands
// and serves them until it is killed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qrv_diag_agent.h"

namespace {

// 2500 buffered bytes: the digits 0 to 9 over and over.
int CmdBig(uint32_t, char *[]) {
    for (int i = 0; i < 250; i++) {
        QRV_DbgPrintBuf("%s", "0123456789");
    }
    return 0;
}

int CmdOrder(uint32_t, char *[]) {
    QRV_DbgPrintBuf("first\n");
    QRV_DbgPrint("second %d\n", 2);
    QRV_DbgPrintBuf("third\n");
    return 0;
}

// hold <ms> <tag>: says it started, holds its slot, then says it ended.
int CmdHold(uint32_t argc, char *argv[]) {
    if (argc != 3) {
        QRV_DbgShowUsageAndErrMsg("hold needs two args\n");
        return 1;
    }
    QRV_DbgPrint("start %s\n", argv[2]);
    usleep(static_cast<useconds_t>(atoi(argv[1])) * 1000U);
    QRV_DbgPrintBuf("end %s\n", argv[2]);
    return 0;
}

void UsageHold(const char *, uint32_t) {
    QRV_DbgPrint("hold <ms> <tag>\n");
}

int CmdEcho(uint32_t argc, char *argv[]) {
    for (uint32_t i = 1; i < argc; i++) {
        QRV_DbgPrintBuf("%s%s", i > 1 ? " " : "", argv[i]);
    }
    QRV_DbgPrintBuf("\n");
    return 0;
}

void Register(const char *name, const char *desc, QRV_CmdFn fn, QRV_CmdUsageFn usage = nullptr) {
    QRV_CmdReg reg;
    std::memset(&reg, 0, sizeof(reg));
    std::strncpy(reg.pszCmd, name, sizeof(reg.pszCmd) - 1);
    std::strncpy(reg.desc, desc, sizeof(reg.desc) - 1);
    reg.fnCmd = fn;
    reg.fnUsage = usage;
    if (QRV_RegCmd(&reg) != 0) {
        std::fprintf(stderr, "cannot register %s\n", name);
        std::exit(2);
    }
}

}  // namespace

int main(int, char *argv[]) {
    if (QRV_DiagnoseAgentInit(static_cast<unsigned>(getpid()), argv[0]) != 0) {
        return 1;
    }
    Register("big", "print 2500 bytes", CmdBig);
    Register("order", "buffered and direct output", CmdOrder);
    Register("hold", "hold a command slot", CmdHold, UsageHold);
    Register("Echo", "echo the arguments", CmdEcho);
    for (;;) {
        pause();
    }
}
