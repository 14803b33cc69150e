/*
 * Runs three exchanges with the PCI agent in turn: ioctls that put the root port under management
 * and create its alarm file, a write and read of that file, and a commonapi store that must wake a
 * blocked ioctl. The alarm file exists only after the ioctls, so the order is fixed. In the last
 * exchange a second process waits on its own descriptor while the first one stores.
 */
#include "pcxagent_alarm_road.h"

#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "hostkernel/harness.h"
#include "pciemgt_ioctl_types.h"
#include "arm_server.h"
#include "road_wait.h"
#include "runner/road.h"
#include "vclock/clock.h"

namespace {

constexpr runner::Road kRoad{.runner = kArmServer, .name = "pcxagent"};
constexpr const char *kIoAlarm = "/sys/bus/pci/devices/0000:00:00.0/io_expand_alarm.ini";
constexpr const char *kCommonApi = "/sys/module/pcxagent/externhandle/commonapi";

}  // namespace

runner::Status run_pcxagent_alarm_road() {
    hk::UserProcess svc(0, 0, "pciemgt_svc");
    int fd = svc.open("/dev/pcxagent", O_RDWR);
    std::uint64_t buf = svc.map(4096);
    PCIEMGT_SYS_FILE_S file{.bdf = 0x0000, .fileType = 1};
    // The first ioctl is given just the bdf; the whole record then overwrites the same buffer for
    // the second.
    svc.poke(buf, &file.bdf, sizeof(file.bdf));
    long managed = fd >= 0 ? svc.ioctl(fd, PCIEMGT_IOCTL_INI_DEV, buf) : -1;
    svc.poke(buf, &file, sizeof(file));
    long created = fd >= 0 ? svc.ioctl(fd, PCIEMGT_IOCTL_CREATE_SYS_FILE, buf) : -1;
    if (runner::Status failed =
            kRoad.step("0x1C and 0x1D type 1 on 0000:00:00.0", managed == 0 && created == 0,
                       "ret " + std::to_string(managed) + " " + std::to_string(created));
        !failed.ok()) {
        return failed;
    }
    const std::string alarm = "fan=major;temp=minor";
    long wrote = svc.write_file(kIoAlarm, alarm);
    std::string text;
    long read = svc.read_file(kIoAlarm, &text);
    // The write must report the full length, 20 bytes here, and the read must return the same text
    // with nothing added, not even a newline.
    if (runner::Status failed =
            kRoad.step("io_expand_alarm.ini written and read back",
                       wrote == static_cast<long>(alarm.size()) && text == alarm, "\"" + text + "\"");
        !failed.ok()) {
        return failed;
    }

    // A service waits for an extern-API event; another one posts it through commonapi.
    long waited = -1;
    std::uint32_t word = 0;
    // The lambda writes waited and word by reference, so both must outlive the waiter, and they
    // are read only once end() has returned true.
    RoadWait waiter("pciemgt_api", [&waited, &word] {
        hk::UserProcess p(0, 0, "pciemgt_api");
        int wfd = p.open("/dev/pcxagent", O_RDWR);
        std::uint64_t w = p.map(4096);
        waited = p.ioctl(wfd, PCIEMGT_IOCTL_GET_EXTERN_API_INT, w);
        p.peek(w, &word, sizeof(word));
        p.close(wfd);
    });
    // Gives the waiter time to get into its ioctl before the store, since the step is about
    // releasing a caller that already waits.
    vclock::Clock::instance().sleep_for(vclock::kMs);
    long posted = svc.write_file(kCommonApi, "port5 link down");
    if (!waiter.end()) {
        return kRoad.step("commonapi store releases 0x31", false,
                          std::string("0x31 not released in ") + kRoadWaitBoundText + ", store ret " +
                              std::to_string(posted));
    }
    // 15 is the length of "port5 link down": the store took the whole text.
    if (runner::Status failed =
            kRoad.step("commonapi store releases 0x31", posted == 15 && waited == 0 && word == 1,
                       "ret " + std::to_string(waited) + " word " + std::to_string(word));
        !failed.ok()) {
        return failed;
    }
    read = svc.read_file(kCommonApi, &text);
    svc.close(fd);
    // The file returns 129 bytes however short the text is. The comparison covers 16 of them, the
    // 15 characters and the NUL after them; the NUL is appended as a char because a plain literal
    // would be cut off at it.
    return kRoad.step("commonapi read",
                      read == 129 && text.compare(0, 16, std::string("port5 link down") + '\0') == 0,
                      std::to_string(read) + " bytes");
}
