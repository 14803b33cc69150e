/*
 * Drives the port resets from a simulated user process and judges them by what the hardware and
 * the shared port records show afterwards. RoadUser owns the process, the uio descriptor and both
 * mappings, and the step functions read registers and records through it, so its open() has to
 * succeed before any of them runs. run_pcie_reset_road chains the steps through one status: a step
 * starts only while the status is ok, and the first failure is what the caller gets. The lane
 * check uses a process and a tool client of its own.
 */
#include "pcie_reset_road.h"

#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostkernel/harness.h"
#include "arm_server.h"
#include "runner/road.h"
#include "serdes_tool/tool_client.h"
#include "serdes_tool_road.h"

namespace {

constexpr runner::Road kRoad{.runner = kArmServer, .name = "pcie-reset"};
constexpr std::uint64_t kPage = 4096;
// Map 0 of pcie_uio: chip 0's controller from its subsystem-control block (controller base
// 0x148000000 + 0x70000), 0x390000 bytes.
constexpr std::uint64_t kMap0Size = 0x390000;
constexpr std::uint64_t kMap0From = 0x70000;
// Offsets inside the subsystem-control block, not from the controller base; the caller adds
// kMap0From before handing them to ctrl().
constexpr std::uint64_t kSubctrlLaneMask[] = {0x39C, 0x3BC};
// Map 4: the shared memory, port records from byte 4096, 1432 bytes each.
constexpr std::uint64_t kMap4Size = 0x20000;
constexpr std::uint64_t kRecords = 4096;
constexpr std::uint64_t kRecordSize = 1432;
// Fill-back lists in a record: TL, DL, MAC, root-port configuration space; 20 entries of 12 bytes.
struct FillBackList {
    const char *name;
    std::uint64_t at;
    std::uint64_t block;  // in the port window
};
// The lists lie back to back and fill the record to its end: 20 entries of 12 bytes are 240, so
// 472 + 240 = 712, then 952, 1192 and finally 1432, which is kRecordSize. A change to the entry
// count or size moves all of these.
constexpr FillBackList kLists[] = {{.name = "tl", .at = 472, .block = 0x0},
                                   {.name = "dl", .at = 712, .block = 0x2000},
                                   {.name = "mac", .at = 952, .block = 0x3000},
                                   {.name = "cfg", .at = 1192, .block = 0x1000}};
constexpr unsigned kListEntries = 20;
// Tool lane number of macro 6's lane 0; the port's eight lanes are therefore 44 to 51.
constexpr std::uint32_t kMacro6FirstLane = 44;
constexpr unsigned kPortLanes = 8;

// Offset of a port's register window from the controller base. Ports come in groups of eight,
// 0x80000 apart, with 0x8000 between ports in a group: port 0 gives 0x284000, port 4 gives
// 0x2A4000 and port 8 would give 0x304000.
std::uint64_t port_window(unsigned port_in_chip) {
    return 0x200000 + 0x80000ULL * (port_in_chip / 8 + 1) + 0x4000 + (port_in_chip % 8) * 0x8000ULL;
}

class RoadUser {
  public:
    RoadUser() : proc_(0, 0, "pcie_recovery") {}
    bool open() {
        fd_ = proc_.open("/dev/uio0", O_RDWR);
        if (fd_ < 0) {
            return false;
        }
        map0_ = proc_.mmap(fd_, kMap0Size, 0);
        // With uio, the mmap offset selects the map rather than a position in it: N pages means
        // map N, so 4 * kPage is map 4 from its first byte.
        map4_ = proc_.mmap(fd_, kMap4Size, 4 * kPage);
        return map0_ >= 0 && map4_ >= 0;
    }
    ~RoadUser() {
        if (fd_ >= 0) {
            (void)proc_.close(fd_);
        }
    }
    // One call through /sys/pcxreset: the call's result, or the write's error.
    long run(const char *op, unsigned port) {
        // The write starts the operation and its outcome is read from a separate file, so the read
        // has to come after it. A result file that can't be read counts as -1, which callers treat
        // like any other non-zero result.
        long w = proc_.write_file(std::string("/sys/pcxreset/") + op, std::to_string(port));
        if (w < 0) {
            return w;
        }
        std::string text;
        if (proc_.read_file("/sys/pcxreset/result", &text) < 0) {
            return -1;
        }
        return std::strtol(text.c_str(), nullptr, 10);
    }
    // The status is the first 8 bytes of the port's record. For port 4 that is byte 4096 + 4 *
    // 1432 = 9824 of the map.
    std::uint64_t status(unsigned port) {
        return proc_.load(static_cast<std::uint64_t>(map4_) + kRecords + port * kRecordSize, 8);
    }
    std::uint32_t record_word(unsigned port, std::uint64_t at) {
        return static_cast<std::uint32_t>(
            proc_.load(static_cast<std::uint64_t>(map4_) + kRecords + port * kRecordSize + at, 4));
    }
    // Takes an offset from the controller base, while map 0 begins kMap0From into the controller,
    // so that much is subtracted: 0x284000 is read at 0x214000 of the map. An offset below
    // kMap0From would fall before the mapping.
    std::uint32_t ctrl(std::uint64_t offset) {
        return static_cast<std::uint32_t>(
            proc_.load(static_cast<std::uint64_t>(map0_) + offset - kMap0From, 4));
    }

  private:
    hk::UserProcess proc_;
    int fd_ = -1;
    std::int64_t map0_ = -1;
    std::int64_t map4_ = -1;
};

// One call through /sys/pcxreset, with its result and the port's status word.
runner::Status reset_step(RoadUser &user, const char *op, unsigned port) {
    long ret = user.run(op, port);
    char status[32];
    // Read after the call and printed whether it succeeded or not; only ret decides the step.
    std::snprintf(status, sizeof(status), "0x%016llX", static_cast<unsigned long long>(user.status(port)));
    return kRoad.step(std::string(op) + " port " + std::to_string(port), ret == 0,
                      "ret " + std::to_string(ret) + ", status " + status);
}

// Each fill-back register of the port against the value its record saved at load.
runner::Status check_fill_back(RoadUser &user, unsigned port) {
    unsigned count = 0;
    unsigned same = 0;
    for (const FillBackList &l : kLists) {
        for (unsigned i = 0; i < kListEntries; ++i) {
            // An entry is three 32-bit words: one that reads -1 where the list ends, the
            // register's offset in its block, and the saved value. Entry 1 of the tl list starts
            // at 472 + 12 = 484.
            std::uint64_t e = l.at + i * 12;
            // Ends this list only; the outer loop goes on with the next one. A full list has no
            // end mark and stops at kListEntries.
            if (static_cast<std::int32_t>(user.record_word(port, e)) == -1) {
                break;
            }
            std::uint32_t offset = user.record_word(port, e + 4);
            std::uint32_t saved = user.record_word(port, e + 8);
            std::uint32_t now = user.ctrl(port_window(port) + l.block + offset);
            ++count;
            if (now == saved) {
                ++same;
            } else {
                // A difference is printed and the loop goes on, so one run shows all the registers
                // that differ before the step fails.
                std::printf("arm-server: road %s: port %u %s 0x%X: 0x%08X, saved 0x%08X\n", kRoad.name, port,
                            l.name, offset, now, saved);
            }
        }
    }
    std::printf("arm-server: road %s: port %u fill-back registers: %u of %u at their load-time values\n",
                kRoad.name, port, same, count);
    return kRoad.end_step("fill-back port " + std::to_string(port), same == count);
}

// Asks for the power state of port 4's lanes one by one and stops at the first that fails or is
// not down. The default status counts as ok and is returned unchanged when all eight are down.
runner::Status show_lanes_down(unsigned chip) {
    hk::UserProcess tool_process(0, 0, "serdes_tool");
    tool::Client client(tool_process);
    if (client.open() < 0) {
        return kRoad.end_step("serdes tool open", false);
    }
    runner::Status status;
    for (unsigned i = 0; i < kPortLanes; ++i) {
        tool::Cmd c;
        c.chip_id = chip;
        c.cmd_type = 1;  // one lane
        c.start_sds_id = kMacro6FirstLane + i;
        tool::Reply r = client.call(tool::kPower, c);
        // The reply's text ends the line; one without its end is ended here, so what follows starts
        // a line of its own.
        std::printf("arm-server: road %s: lane %u: %s%s", kRoad.name, c.start_sds_id, r.text.c_str(),
                    r.text.empty() || r.text.back() != '\n' ? "\n" : "");
        // The read gives the lane's power state in the reply's value: 0 is down.
        if (tool_call_failed(tool::kPower, r) || r.value != 0) {
            status = kRoad.end_step("lane " + std::to_string(c.start_sds_id) + " down", false);
            // Leaves the loop instead of returning, so the client is closed on this path too.
            break;
        }
    }
    client.close();
    return status;
}

}  // namespace

runner::Status run_pcie_reset_road() {
    std::printf(
        "arm-server: road %s: chip 0 port 0 reset, port 4 power-off, port 4 reset, through /sys/pcxreset\n",
        kRoad.name);
    RoadUser user;
    if (!user.open()) {
        return kRoad.end_step("map /dev/uio0", false);
    }
    runner::Status status = reset_step(user, "port_reset", 0);
    if (status.ok()) {
        // Compared before port 4 is touched, so a difference here belongs to port 0's reset alone.
        status = check_fill_back(user, 0);
    }
    if (status.ok()) {
        status = reset_step(user, "port_poweroff", 4);
    }
    if (status.ok()) {
        status = show_lanes_down(0);
    }
    if (status.ok()) {
        // These words are printed for the reader and not judged. Adding kMap0From cancels the
        // subtraction in ctrl(), so 0x39C is read at 0x39C of map 0.
        for (std::uint64_t reg : kSubctrlLaneMask) {
            std::printf("arm-server: road %s: subsystem control 0x%llX: 0x%X\n", kRoad.name,
                        static_cast<unsigned long long>(reg), user.ctrl(kMap0From + reg));
        }
        status = reset_step(user, "port_reset", 4);
    }
    return status;
}
