/*
 * Checks the agent's configuration reads and its shared memory, with one refused request for each.
 * Two simulated processes open the device separately; svc does most of the work and peer joins at
 * the end to show that a block is the same memory in both. The block is allocated once and then
 * addressed purely by the mmap offset built from its pool and block numbers, so the allocation has
 * to come before any mapping.
 */
#include "pcxagent_road.h"

#include <fcntl.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "hostkernel/harness.h"
#include "pciemgt_ioctl_types.h"
#include "arm_server.h"
#include "runner/road.h"

namespace {

constexpr runner::Road kRoad{.runner = kArmServer, .name = "pcxagent"};

// Matches text at the start of a line, anywhere in the log so far, and does not tell new lines
// from old ones.
bool log_has(const std::string &text) {
    for (const hk::LogLine &l : hk::log_lines()) {
        if (l.text.rfind(text, 0) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

runner::Status run_pcxagent_road() {
    hk::UserProcess svc(0, 0, "pciemgt_svc");
    hk::UserProcess peer(0, 0, "pciemgt_peer");
    int fd = svc.open("/dev/pcxagent", O_RDWR);
    int pfd = peer.open("/dev/pcxagent", O_RDWR);
    if (runner::Status failed = kRoad.step("open", fd >= 0 && pfd >= 0, "fd " + std::to_string(fd));
        !failed.ok()) {
        return failed;
    }
    std::uint64_t buf = svc.map(4096);
    // The bdf 0x0008 is device 1, function 0 on bus 0, as the device number starts at bit 3.
    // Offset 0 holds the vendor ID in the low half and the device ID in the high half, so
    // 0x5E0D7A1C is device 0x5E0D of vendor 0x7A1C.
    PCIEMGT_CFG_RW_S rec{.bdf = 0x0008, .offset = 0, .width = 4, .pad = 0, .value = 0};
    svc.poke(buf, &rec, sizeof(rec));
    long ret = svc.read(fd, buf, sizeof(rec));
    svc.peek(buf, &rec, sizeof(rec));
    char text[96];
    std::snprintf(text, sizeof(text), "ret %ld value 0x%" PRIX64, ret, rec.value);
    if (runner::Status failed = kRoad.step("config read 0000:00:01.0 offset 0 width 4",
                                           ret == 0 && rec.value == 0x5E0D7A1C, text);
        !failed.ok()) {
        return failed;
    }
    // The same read with only the width changed, so that -EINVAL can be put down to the width.
    rec = PCIEMGT_CFG_RW_S{.bdf = 0x0008, .offset = 0, .width = 3, .pad = 0, .value = 0};
    svc.poke(buf, &rec, sizeof(rec));
    ret = svc.read(fd, buf, sizeof(rec));
    if (runner::Status failed =
            kRoad.step("config read width 3", ret == -EINVAL, "ret " + std::to_string(ret));
        !failed.ok()) {
        return failed;
    }
    // 5000 bytes need two 4096-byte pages, which is why two pages map below and three are refused.
    PCIEMGT_SHM_ALLOC_S alloc{.poolId = 3, .blockId = 7, .size = 5000};
    svc.poke(buf, &alloc, sizeof(alloc));
    ret = svc.ioctl(fd, PCIEMGT_IOCTL_ALLOC_SHM, buf);
    if (runner::Status failed =
            kRoad.step("alloc shm pool 3 block 7 size 5000", ret == 0, "ret " + std::to_string(ret));
        !failed.ok()) {
        return failed;
    }
    // The kernel sees an mmap offset in pages, so the shift by 12 leaves it pool 3 in the upper 32
    // bits and block 7 in the lower: 0x300000007, passed as 0x300000007000.
    const std::uint64_t offset = ((3ull << 32) | 7) << 12;
    std::int64_t a = svc.mmap(fd, 2 * 4096, offset);
    if (runner::Status failed = kRoad.step("mmap 2 pages", a > 0, a > 0 ? "ok" : "ret " + std::to_string(a));
        !failed.ok()) {
        return failed;
    }
    // One page more than the block has must give -EINVAL and the driver's own log line; either
    // alone fails the step.
    std::int64_t too_long = svc.mmap(fd, 3 * 4096, offset);
    bool line = log_has("[shm(p 3, b 7) reqPages(3) over actPages(2)]");
    if (runner::Status failed =
            kRoad.step("mmap 3 pages", too_long == -EINVAL && line, "ret " + std::to_string(too_long));
        !failed.ok()) {
        return failed;
    }
    std::int64_t b = peer.mmap(pfd, 2 * 4096, offset);
    if (b > 0) {
        // Byte 4112 lies in the second page, so the check covers more than the start of the block.
        // peer stores through its own mapping and svc loads the same place through the one it made
        // earlier.
        peer.store(static_cast<std::uint64_t>(b) + 4096 + 16, 4, 0x5A5AC3C3);
    }
    std::uint64_t seen = b > 0 ? svc.load(static_cast<std::uint64_t>(a) + 4096 + 16, 4) : 0;
    std::snprintf(text, sizeof(text), "read back 0x%" PRIX64, seen);
    return kRoad.step("shared between processes", b > 0 && seen == 0x5A5AC3C3, text);
}
