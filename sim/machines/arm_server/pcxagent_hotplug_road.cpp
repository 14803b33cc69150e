/*
 * Plays a management service through one hot-plug cycle against a simulated root port and checks
 * both what the driver returns and what it logs. Service holds the process, its /dev/pcxagent
 * descriptor and one buffer through which the ioctl records, configuration accesses and uio reads
 * pass. The steps build on one another: the port has to be managed before its MSI and slot are set
 * up, the presence interrupt enabled before the card goes in, and the card scanned before it can
 * be removed. The first failed step ends the road.
 */
#include "pcxagent_hotplug_road.h"

#include <fcntl.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <linux/pci_regs.h>

#include "hostkernel/harness.h"
#include "pciemgt_ioctl_types.h"
#include "arm_server.h"
#include "road_wait.h"
#include "runner/road.h"

namespace {

constexpr runner::Road kRoad{.runner = kArmServer, .name = "pcxagent hot-plug"};
constexpr std::uint32_t kRootPort = 0x0000;
constexpr std::uint32_t kExpCap = 0x70;  // the root port's PCI Express capability
constexpr std::uint32_t kSlotCtrl = kExpCap + PCI_EXP_SLTCTL;
constexpr std::uint32_t kSlotStatus = kExpCap + PCI_EXP_SLTSTA;
// The Slot Control enables a presence change interrupt needs.
constexpr std::uint16_t kPresenceChangeInt = PCI_EXP_SLTCTL_HPIE | PCI_EXP_SLTCTL_PDCE;

// Index of the first log line at or after from that begins with text, or -1.
long log_find(const std::string &text, std::size_t from = 0) {
    auto lines = hk::log_lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].text.rfind(text, 0) == 0) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// One process with one descriptor and one 4096-byte buffer, which each call overwrites; a result
// must be copied out before the next call. proc_ has to stay the first member, because fd_ and
// buf_ are initialised from it in declaration order. The constructor does not report a failed
// open, so open() is to be checked first.
class Service {
  public:
    Service() : proc_(0, 0, "pciemgt_svc"), fd_(proc_.open("/dev/pcxagent", O_RDWR)), buf_(proc_.map(4096)) {}
    ~Service() { proc_.close(fd_); }
    bool open() const { return fd_ >= 0; }

    // Copies the record in, runs the ioctl and copies the buffer back, on failure as well. T must
    // be the exact structure the operation takes, since its size sets how much is copied.
    template <typename T>
    long op(unsigned cmd, T *rec) {
        proc_.poke(buf_, rec, sizeof(*rec));
        long ret = proc_.ioctl(fd_, cmd, buf_);
        proc_.peek(buf_, rec, sizeof(*rec));
        return ret;
    }
    // For operations that take a bare bdf. What the driver writes back lands in the local
    // parameter and is lost; only the return value comes out.
    long op(unsigned cmd, std::uint32_t bdf) { return op(cmd, &bdf); }

    // Configuration access goes through read() and write() on the descriptor, with the record as
    // the data. Success is 0 here, not a byte count. value is both input and output: it is sent
    // even for a read and replaced after either kind of call, so it means something only when 0
    // was returned.
    long cfg(bool write, std::uint32_t bdf, std::uint32_t offset, std::uint32_t width, std::uint64_t *value) {
        PCIEMGT_CFG_RW_S r{.bdf = bdf, .offset = offset, .width = width, .pad = 0, .value = *value};
        proc_.poke(buf_, &r, sizeof(r));
        long ret = write ? proc_.write(fd_, buf_, sizeof(r)) : proc_.read(fd_, buf_, sizeof(r));
        proc_.peek(buf_, &r, sizeof(r));
        *value = r.value;
        return ret;
    }

    // The /dev/uioN whose name is rc_uio, or "".
    std::string rc_uio() {
        // The number a uio device gets depends on the order of registration, so it is looked up by
        // name, in uio0 to uio15. The name file ends with a newline, which the comparison
        // includes.
        for (int n = 0; n < 16; ++n) {
            std::string name;
            if (proc_.read_file("/sys/class/uio/uio" + std::to_string(n) + "/name", &name) > 0 &&
                name == "rc_uio\n") {
                return "/dev/uio" + std::to_string(n);
            }
        }
        return "";
    }

    hk::UserProcess &proc() { return proc_; }
    std::uint64_t buf() const { return buf_; }

  private:
    hk::UserProcess proc_;
    int fd_;
    std::uint64_t buf_;
};

std::string ret_text(long ret) {
    return "ret " + std::to_string(ret);
}

}  // namespace

runner::Status run_pcxagent_hotplug_road(sim::HotplugRootPort &port) {
    Service svc;
    if (runner::Status failed = kRoad.step("open", svc.open(), "ok"); !failed.ok()) {
        return failed;
    }
    long ret = svc.op(PCIEMGT_IOCTL_INI_DEV, kRootPort);
    if (runner::Status failed = kRoad.step("manage 0000:00:00.0", ret == 0, ret_text(ret)); !failed.ok()) {
        return failed;
    }
    ret = svc.op(PCIEMGT_IOCTL_ENABLE_MSI, kRootPort);
    std::string uio = svc.rc_uio();
    if (runner::Status failed =
            kRoad.step("msi 0000:00:00.0", ret == 0 && !uio.empty(), ret_text(ret) + " " + uio);
        !failed.ok()) {
        return failed;
    }
    // The remaining bytes of slotName are zero, which ends the string after '5'. This name is the
    // directory under /sys/bus/pci/slots that the power step writes to.
    PCIEMGT_SLOT_NAME_S name{.bdf = kRootPort, .reserved = 0, .slotName = {'5'}};
    ret = svc.op(PCIEMGT_IOCTL_CRT_SLOTS_FILE, &name);
    if (runner::Status failed = kRoad.step("slot 5", ret == 0, ret_text(ret)); !failed.ok()) {
        return failed;
    }
    std::uint64_t ctrl = 0;
    long r1 = svc.cfg(false, kRootPort, kSlotCtrl, 2, &ctrl);
    // The enables are added to the value just read, so the other Slot Control bits are written
    // back as they were. A second read then confirms that both stayed set.
    ctrl |= kPresenceChangeInt;
    long r2 = svc.cfg(true, kRootPort, kSlotCtrl, 2, &ctrl);
    std::uint64_t back = 0;
    long r3 = svc.cfg(false, kRootPort, kSlotCtrl, 2, &back);
    char text[128];
    std::snprintf(text, sizeof(text), "slot control 0x%04" PRIX64, back);
    if (runner::Status failed = kRoad.step(
            "enable presence change interrupt",
            r1 == 0 && r2 == 0 && r3 == 0 && (back & kPresenceChangeInt) == kPresenceChangeInt, text);
        !failed.ok()) {
        return failed;
    }

    // Non-blocking, so a missing interrupt makes the read below return an error at once instead of
    // stopping the road.
    int ufd = svc.proc().open(uio, O_RDWR | O_NONBLOCK);
    // Taken before the card goes in, so the search below sees only lines logged from the insertion
    // on.
    std::size_t log_from = hk::log_lines().size();
    port.insert_card();
    std::uint32_t events = 0;
    // A uio read returns a 4-byte interrupt count, so success is 4. If the open failed, its error
    // stands in for the result and shows up in the step's line.
    ret = ufd >= 0 ? svc.proc().read(ufd, svc.buf(), 4) : ufd;
    svc.proc().peek(svc.buf(), &events, sizeof(events));
    svc.proc().close(ufd);
    (void)svc.cfg(false, kRootPort, kSlotCtrl, 2, &back);
    bool line = log_find("[Dev (0:0.0) gen present change irq.]", log_from) >= 0;
    std::snprintf(text, sizeof(text), "rc_uio read %ld events %u, slot control 0x%04" PRIX64 ", line %s", ret,
                  events, back, line ? "logged" : "missing");
    // Exactly one interrupt is expected, with its log line, and the presence enable set earlier
    // must be off again in Slot Control by now.
    if (runner::Status failed = kRoad.step(
            "insert card", ret == 4 && events == 1 && (back & PCI_EXP_SLTCTL_PDCE) == 0 && line, text);
        !failed.ok()) {
        return failed;
    }

    // Two bytes are written, the digit and the newline, so the store must return 2; the digit
    // comes back as the event's data[0].
    ret = svc.proc().write_file("/sys/bus/pci/slots/5/power", "1\n");
    PCIEMGT_SLOT_INT_S ev{};
    ev.bdf = kRootPort;
    long got = -1;
    // The operation waits for the slot's next event when none is queued.
    if (RoadWait event("pciemgt_svc", [&svc, &ev, &got] { got = svc.op(PCIEMGT_IOCTL_GET_SLOT_INT, &ev); });
        !event.end()) {
        // On this path the operation was not seen to finish, so got and ev are left out of the
        // message.
        return kRoad.step("power request", false,
                          "store " + std::to_string(ret) + ", no slot event in " + kRoadWaitBoundText);
    }
    // Passes the event just received back to the driver to take it off the slot.
    long dropped = svc.op(PCIEMGT_IOCTL_DEL_SLOT_INT, &ev);
    // A zero byte is shown as '?', since a NUL in the formatted text would cut the line short
    // there.
    std::snprintf(text, sizeof(text), "store %ld, event ret %ld type %u data[0] '%c', drop %ld", ret, got,
                  ev.intType, ev.data[0] != 0 ? ev.data[0] : '?', dropped);
    if (runner::Status failed =
            kRoad.step("power request",
                       ret == 2 && got == 0 && ev.intType == 1 && ev.data[0] == '1' && dropped == 0, text);
        !failed.ok()) {
        return failed;
    }

    // Presence Detect Changed is cleared by writing 1 to it. Only that bit is written, so other
    // write-one-to-clear bits keep their state. The read that follows replaces status with the
    // register's new value.
    std::uint64_t status = PCI_EXP_SLTSTA_PDC;
    r1 = svc.cfg(true, kRootPort, kSlotStatus, 2, &status);
    r2 = svc.cfg(false, kRootPort, kSlotStatus, 2, &status);
    std::snprintf(text, sizeof(text), "slot status 0x%04" PRIX64, status);
    if (runner::Status failed = kRoad.step("clear presence change",
                                           r1 == 0 && r2 == 0 && (status & PCI_EXP_SLTSTA_PDC) == 0, text);
        !failed.ok()) {
        return failed;
    }

    ret = svc.op(PCIEMGT_IOCTL_SCAN_DEV, kRootPort);
    std::uint64_t id0 = 0, id1 = 0;
    // A bdf holds the bus in the bits from 8 up, the device in bits 3 to 7 and the function in
    // bits 0 to 2: 0x0100 is 01:00.0 and 0x0101 is 01:00.1.
    r1 = svc.cfg(false, 0x0100, 0, 4, &id0);
    r2 = svc.cfg(false, 0x0101, 0, 4, &id1);
    std::snprintf(text, sizeof(text), "%s, 01:00.0 id 0x%08" PRIX64 ", 01:00.1 id 0x%08" PRIX64,
                  ret_text(ret).c_str(), r1 == 0 ? id0 : 0, r2 == 0 ? id1 : 0);
    // The first configuration dword has the device ID in its upper half and the vendor ID in its
    // lower half; both functions must show the same pair.
    const std::uint64_t card = (std::uint64_t{sim::HotplugRootPort::kCardDevice} << 16) | 0x7A1C;
    if (runner::Status failed =
            kRoad.step("rescan", ret == 0 && r1 == 0 && r2 == 0 && id0 == card && id1 == card, text);
        !failed.ok()) {
        return failed;
    }

    log_from = hk::log_lines().size();
    ret = svc.op(PCIEMGT_IOCTL_REMOVE_DEV, kRootPort);
    long f0 = log_find("[Remove dev (0:0.0) sub dev(1:0.0)out of the system begin.]", log_from);
    long f1 = log_find("[Remove dev (0:0.0) sub dev(1:0.1)out of the system begin.]", log_from);
    // Done after the removal and expected to fail: a function that is gone must not answer.
    r1 = svc.cfg(false, 0x0100, 0, 4, &id0);
    std::snprintf(text, sizeof(text), "%s, function 0 %s, 01:00.0 read %ld", ret_text(ret).c_str(),
                  f0 >= 0 && f0 < f1 ? "first" : "not first", r1);
    // With f0 at least 0, f0 < f1 also proves that the second line was found, since a missing one
    // gives -1.
    return kRoad.step("remove", ret == 0 && f0 >= 0 && f0 < f1 && r1 != 0, text);
}
