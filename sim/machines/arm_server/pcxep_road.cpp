/*
 * Checks a device window and a lock device from user processes. One process maps pcxep_dma and
 * loads from it, and the controller's access log shows what reached the bus; a longer mapping must
 * then be refused. Last, two processes open pcxep_mutex in turn. A failed step returns at once, so
 * the later checks run only after good ones.
 */
#include "pcxep_road.h"

#include <fcntl.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "hostkernel/harness.h"
#include "arm_server.h"
#include "runner/road.h"

namespace {

constexpr runner::Road kRoad{.runner = kArmServer, .name = "pcxep"};

}  // namespace

runner::Status run_pcxep_road(sim::PcieController &chip0) {
    hk::UserProcess svc(0, 0, "ep_svc");
    hk::UserProcess peer(0, 0, "ep_peer");
    int fd = svc.open("/dev/pcxep_dma", O_RDWR);
    // A failed open passes its negative result on as a, so the step below reports it and mmap is
    // not called.
    std::int64_t a = fd >= 0 ? svc.mmap(fd, 0x3000, 0x1000) : fd;
    if (runner::Status failed = kRoad.step("mmap pcxep_dma page 1, 0x3000 bytes", a > 0,
                                           a > 0 ? "ok" : "ret " + std::to_string(a));
        !failed.ok()) {
        return failed;
    }
    // Emptied just before the load, so that the log counts that load alone.
    chip0.clear_log();
    svc.load(static_cast<std::uint64_t>(a), 4);
    std::vector<hwbus::Access> log = chip0.log();
    bool one = log.size() == 1 && !log[0].is_write && log[0].addr == 0x14820D000ull && log[0].width == 4;
    char text[96];
    std::snprintf(text, sizeof(text), "%zu bus access(es), first at 0x%" PRIX64, log.size(),
                  log.empty() ? 0 : log[0].addr);
    if (runner::Status failed = kRoad.step("32-bit load", one, text); !failed.ok()) {
        return failed;
    }
    std::int64_t too_long = svc.mmap(fd, 0x4000, 0x1000);
    if (runner::Status failed = kRoad.step("mmap pcxep_dma page 1, 0x4000 bytes", too_long == -1,
                                           "ret " + std::to_string(too_long));
        !failed.ok()) {
        return failed;
    }
    svc.munmap(static_cast<std::uint64_t>(a));
    svc.close(fd);
    int first = svc.open("/dev/pcxep_mutex", O_RDWR);
    int second = peer.open("/dev/pcxep_mutex", O_RDWR);
    runner::Status held = kRoad.step("pcxep_mutex held by one open", first >= 0 && second == -EBUSY,
                                     "first " + std::to_string(first) + ", second " + std::to_string(second));
    // The step's result waits in held so that the lock is released before the return.
    if (first >= 0) {
        svc.close(first);
    }
    return held;
}
