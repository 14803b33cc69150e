// Slot objects of managed functions (0x20), their files in /sys/bus/pci/slots and the slot-event
// queue (power and attention stores, 0x21, 0x22), on the AArch64 server's root port 0000:00:00.0.
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pcxagent_fixture.h"
#include "vclock/clock.h"

#include <linux/delay.h>
#include <linux/err.h>
#include <linux/pci.h>

namespace {

// The value packs bus << 8 | device << 3 | function, so 0x0008 is device 1, function 0. The
// literals further down decode the same way: 0x0010 is 0:2.0 and 0x0101 is 1:0.1.
constexpr std::uint32_t kDma = 0x0008;  // 0000:00:01.0, no secondary bus
// Slot Control sits at 0x18 in the PCI Express capability. A 32-bit access here also covers Slot
// Status in the upper half, so tests that set the control bits mask with 0xFFFF.
constexpr std::uint32_t kSlotCtrl = sim::kRootPortExp + 0x18;
const std::string kSlot = "/sys/bus/pci/slots/5/";

// Argument of 0x20. The layout is shared with the driver, so the size is pinned at 4 + 4 + 16 = 24
// bytes.
struct SlotName {
    std::uint32_t bdf, reserved;
    char slotName[16];
};
static_assert(sizeof(SlotName) == 24);

// Record of 0x21 and 0x22, 4 + 4 + 128 = 136 bytes without padding, which lets the tests compare
// whole records with memcmp.
struct SlotInt {
    std::uint32_t intType, bdf;
    std::uint8_t data[128];
};
static_assert(sizeof(SlotInt) == 136);

// Builds the record a caller sends. The intType marker differs from the event types 1 and 2, and
// fill marks the data, so a record that comes back untouched can be told from a delivered event.
SlotInt slot_int(std::uint32_t bdf, std::uint8_t fill = 0) {
    SlotInt r{};
    r.intType = 0xA5A5A5A5u;
    r.bdf = bdf;
    std::memset(r.data, fill, sizeof(r.data));
    return r;
}

// Starts each test with the root port managed, slot "5" created for it and an empty log. Stores
// into the power and attention files queue events, get() reads the oldest one and drop() removes
// it.
class PcxagentSlot : public PcxagentTest {
  protected:
    long manage(std::uint32_t bdf = kRootPort) { return op(0x1C, bdf); }

    // Copies at most 16 bytes. A shorter name is zero-padded by the initializer, while one of 16
    // characters or more would arrive without a terminator.
    long create(const char *name, std::uint32_t bdf = kRootPort) {
        SlotName rec{bdf, 0, {}};
        std::memcpy(rec.slotName, name, std::min<std::size_t>(std::strlen(name), sizeof(rec.slotName)));
        return op(0x20, rec);
    }

    // Returns 0 with the record in out, or 1 when a signal ended the wait. With nothing queued and
    // no wake-up left over it blocks, so a test must store an event or arm a signal first.
    long get(SlotInt *out, std::uint32_t bdf = kRootPort, std::uint8_t fill = 0) {
        return op(0x21, slot_int(bdf, fill), out);
    }
    // Removes the oldest event without returning it; an empty queue also gives 0.
    long drop(std::uint32_t bdf = kRootPort) { return op(0x22, slot_int(bdf)); }

    long write(const std::string &file, const std::string &text) {
        return proc.write_file(kSlot + file, text);
    }
    // The returned text does not show a failure, so a test that cares about the error passes ret
    // and checks the negative errno there.
    std::string read(const std::string &file, long *ret = nullptr) {
        std::string out;
        long r = proc.read_file(kSlot + file, &out);
        if (ret != nullptr) {
            *ret = r;
        }
        return out;
    }

    // Matches whole log lines, brackets included, and counts repeats, so a check for 1 also fails
    // when a message is logged twice.
    std::size_t count(const std::string &line) {
        auto t = texts();
        return static_cast<std::size_t>(std::count(t.begin(), t.end(), line));
    }

    void SetUp() override {
        PcxagentTest::SetUp();
        ASSERT_EQ(manage(), 0);
        ASSERT_EQ(create("5"), 0) << ::testing::PrintToString(texts());
        // Drops the lines logged by the setup; tests that count lines or expect an empty log
        // depend on it.
        hk::clear_log();
    }
};

// The second process has uid and gid 1000, so it falls under the "other" bits of 0640, which are
// 0: both reading and writing must fail for it.
TEST_F(PcxagentSlot, TheSlotDirectoryHasFourFilesOfMode0640) {
    hk::UserProcess other(1000, 1000, "other");
    for (const char *file : {"address", "power", "attention", "physicalslot"}) {
        std::string out;
        EXPECT_GE(proc.read_file(kSlot + file, &out), 0) << file;
        EXPECT_EQ(other.read_file(kSlot + file, &out), -EACCES) << file;
        EXPECT_EQ(other.write_file(kSlot + file, "1"), -EACCES) << file;
    }
    // address has no store: the write reaches the slot type, which answers -EIO.
    EXPECT_EQ(write("address", "1"), -EIO);
}

// One store and its outcome. An accepted write returns its full length, trailing newline included:
// "1\n" gives 2 and "1" gives 1.
struct StoreCase {
    const char *file;
    const char *text;
    long ret;
    std::uint32_t type;  // 0: nothing queued
    const char *line;
};

class PcxagentSlotStore : public PcxagentSlot, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(PcxagentSlotStore, OneCharacterIsQueuedAndAnythingElseRefused) {
    const StoreCase &c = GetParam();
    EXPECT_EQ(write(c.file, c.text), c.ret);
    EXPECT_EQ(count(c.line), 1u) << ::testing::PrintToString(texts());
    SlotInt r{};
    if (c.type == 0) {
        // Nothing queued: the wait blocks until a signal ends it.
        hk::fault::signal_next_wait();
        EXPECT_EQ(get(&r), 1);
        return;
    }
    ASSERT_EQ(get(&r), 0);
    SlotInt want = slot_int(kRootPort);
    want.intType = c.type;
    std::memset(want.data, 0, sizeof(want.data));
    // The event carries the character as written, so '1' arrives as 0x31 and not as the number 1;
    // the remaining 127 bytes must be zero.
    want.data[0] = static_cast<std::uint8_t>(c.text[0]);
    EXPECT_EQ(std::memcmp(&r, &want, sizeof(r)), 0);
}

// Power takes 0 or 1 and attention 0 to 2, each with an optional newline. "11\n" is refused for
// its length of 3, before its value matters, whereas "2" for power and "3" for attention pass the
// length check and fail on the value.
INSTANTIATE_TEST_SUITE_P(
    Stores, PcxagentSlotStore,
    ::testing::Values(StoreCase{"power", "1\n", 2, 1, "[dev(0:0.0) set power file to 1, count:2]"},
                      StoreCase{"power", "0", 1, 1, "[dev(0:0.0) set power file to 0, count:1]"},
                      StoreCase{"power", "11\n", -EINVAL, 0,
                                "[dev(0:0.0) write count 3 is failed, only support one char]"},
                      StoreCase{"power", "2", -EINVAL, 0, "[dev(0:0.0) set power file value:2 is invalied]"},
                      StoreCase{"attention", "2", 1, 2, "[dev(0:0.0) set attention file to 2, count:1]"},
                      StoreCase{"attention", "0\n", 2, 2, "[dev(0:0.0) set attention file to 0, count:2]"},
                      StoreCase{"attention", "3", -EINVAL, 0, "[dev(0:0.0) Para:3 is invalid.]"},
                      StoreCase{"attention", "222", -EINVAL, 0,
                                "[dev(0:0.0) write count:3 is failed, only support one char.]"}));

// A zero-length write succeeds with 0, and the empty log shows that the driver's store, which logs
// accepted and refused values alike, did not run.
TEST_F(PcxagentSlot, AnEmptyWriteNeverReachesTheStore) {
    EXPECT_EQ(write("power", ""), 0);
    EXPECT_TRUE(texts().empty());
}

// The limit of 32 (0x20) is counted per device over both event types: 32 power events leave no
// room for an attention event.
TEST_F(PcxagentSlot, The33rdEventIsRefusedWithTheMaximumLine) {
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(write("power", "1"), 1) << i;
    }
    EXPECT_EQ(write("attention", "1"), -EINVAL);
    EXPECT_EQ(count("[Dev(0:0.0) node num is:0x20, reached the max:0x20, don't sup continue add.]"), 1u);
    // Dropping one makes room for one.
    EXPECT_EQ(drop(), 0);
    // The drop left 31 events, so this store brings the queue back to 32 and the next one is
    // refused again.
    EXPECT_EQ(write("attention", "1"), 1);
    EXPECT_EQ(write("attention", "1"), -EINVAL);
}

// Reading does not consume. Two stores serve three gets here, so a get that finds an event already
// queued must not use up a store's wake-up, or the third would block.
TEST_F(PcxagentSlot, TheOldestEventRepeatsUntilDropped) {
    ASSERT_EQ(write("power", "1"), 1);
    ASSERT_EQ(write("attention", "2"), 1);
    SlotInt a{}, b{}, c{};
    ASSERT_EQ(get(&a), 0);
    ASSERT_EQ(get(&b), 0);
    EXPECT_EQ(a.intType, 1u);
    EXPECT_EQ(a.data[0], '1');
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    EXPECT_EQ(drop(), 0);
    ASSERT_EQ(get(&c), 0);
    EXPECT_EQ(c.intType, 2u);
    EXPECT_EQ(c.data[0], '2');
    EXPECT_EQ(drop(), 0);
    // Dropping from an empty queue is no failure.
    EXPECT_EQ(drop(), 0);
}

// Dropping an event does not take back the wake-up its store gave. A caller of 0x21 can therefore
// get 0 without an event and has to recognise this by its own record coming back.
TEST_F(PcxagentSlot, AWaitAfterEveryEventWasDroppedReturnsAtOnceWithTheRecordUnchanged) {
    for (const char *v : {"1", "0", "1"}) {
        ASSERT_EQ(write("power", v), 1);
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(drop(), 0);
    }
    // The semaphore still counts the three stores: each wait takes one and finds nothing.
    for (int i = 0; i < 3; ++i) {
        SlotInt r{};
        // The 0x5C fill makes the check strict: zeroed or partly written data would differ from
        // what was sent.
        ASSERT_EQ(get(&r, kRootPort, 0x5C), 0);
        const SlotInt sent = slot_int(kRootPort, 0x5C);
        EXPECT_EQ(std::memcmp(&r, &sent, sizeof(r)), 0);
    }
    EXPECT_EQ(count("[Dev(0:0.0) slot int list is already empty.]"), 3u);
}

TEST_F(PcxagentSlot, AWaiterSleepsUntilAStoreAndASignalEndsTheWait) {
    SlotInt got{};
    // Starts at a value the wait does not return, so a thread that never reached the ioctl fails
    // the check below.
    long ret = -1;
    // The waiter is a process of its own with its own descriptor and mapping, so it can sleep in
    // the ioctl while the test's process stores.
    vclock::Thread waiter("waiter", [&] {
        hk::UserProcess svc(0, 0, "waiter");
        int f = svc.open("/dev/pcxagent", O_RDWR);
        std::uint64_t b = svc.map(sizeof(SlotInt));
        SlotInt rec = slot_int(kRootPort);
        svc.poke(b, &rec, sizeof(rec));
        ret = svc.ioctl(f, 0x21, b);
        svc.peek(b, &got, sizeof(got));
        svc.close(f);
    });
    // Lets the waiter fall asleep on the empty queue before the store. The sleeping wait then
    // takes the store's wake-up, which the last part needs: a count left over would let the final
    // get return 0.
    msleep(3);
    EXPECT_EQ(write("power", "0"), 1);
    // ret and got are plain variables written by the waiter, so they may be read only after the
    // join.
    waiter.join();
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(got.intType, 1u);
    EXPECT_EQ(got.data[0], '0');
    ASSERT_EQ(drop(), 0);
    // Nothing queued now and the semaphore spent: a signal ends the wait.
    hk::fault::signal_next_wait();
    SlotInt r{};
    EXPECT_EQ(get(&r), 1);
    EXPECT_EQ(count("[Can not get down interruptible semaphore.]"), 1u);
}

// A Slot Control value and the file texts it must produce.
struct ReadCase {
    std::uint16_t slotCtrl;
    const char *power;
    const char *attention;
};

class PcxagentSlotRead : public PcxagentSlot, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PcxagentSlotRead, PowerAndAttentionFollowSlotControl) {
    const ReadCase &c = GetParam();
    // Clears the 16 control bits before setting the new ones, so no bit of the earlier state leaks
    // into a case.
    pci.function(0, 0, 0).update(kSlotCtrl, 0xFFFF, c.slotCtrl);
    EXPECT_EQ(read("power"), c.power);
    EXPECT_EQ(read("attention"), c.attention);
}

// Bit 10 (0x0400) set means power off, so the file shows the inverse. Bits 6-7 are the attention
// indicator: 0x40 (on) reads 1, 0x80 (blink) reads 2, 0xC0 (off) reads 0 and 0, a reserved value,
// reads 255. So 0x0480 gives power 0 and attention 2.
INSTANTIATE_TEST_SUITE_P(SlotControl, PcxagentSlotRead,
                         ::testing::Values(ReadCase{0x0000, "1\n", "255\n"}, ReadCase{0x0400, "0\n", "255\n"},
                                           ReadCase{0x0040, "1\n", "1\n"}, ReadCase{0x0480, "0\n", "2\n"},
                                           ReadCase{0x00C0, "1\n", "0\n"}));

// 0x0440 holds both the power bit and the indicator; the attention line shows 0x40, the indicator
// bits alone. The second attention read still returns its value but adds no second line.
TEST_F(PcxagentSlot, ReadsLogThePowerStateAndTheAttentionBitsOncePerWindow) {
    pci.function(0, 0, 0).update(kSlotCtrl, 0xFFFF, 0x0440);
    EXPECT_EQ(read("power"), "0\n");
    EXPECT_EQ(read("attention"), "1\n");
    EXPECT_EQ(read("attention"), "1\n");
    EXPECT_EQ(count("[Dev(0:0.0) read power status:0.]"), 1u);
    EXPECT_EQ(count("[Dev(0:0.0) read reg:0x40.]"), 1u);
}

// Power reports the failure as an errno, while attention still succeeds with 255, the same text as
// for indicator bits 0; the log line is what tells the two apart.
TEST_F(PcxagentSlot, AFailedSlotControlReadGivesEinvalForPowerAnd255ForAttention) {
    long ret = 0;
    hk::ScopedFault power_read(hk::FaultSite::PciReadConfig);
    read("power", &ret);
    EXPECT_EQ(ret, -EINVAL);
    EXPECT_EQ(count("[Dev(0:0.0) get power status failed.]"), 1u);
    hk::ScopedFault attention_read(hk::FaultSite::PciReadConfig);
    EXPECT_EQ(read("attention"), "255\n");
    EXPECT_EQ(count("[Dev(0:0.0) get attention failed.]"), 1u);
}

// The newline a writer sends is stored as part of the text and the read adds another, hence
// "slot-A\n\n". It therefore counts towards the 15 characters. A refused write must leave the
// earlier text as it was.
TEST_F(PcxagentSlot, PhysicalSlotKeepsUpTo15CharactersAndTheEarlierTextOnFailure) {
    EXPECT_EQ(read("physicalslot"), "\n");
    EXPECT_EQ(write("physicalslot", "slot-A\n"), 7);
    EXPECT_EQ(read("physicalslot"), "slot-A\n\n");
    long ret = 0;
    EXPECT_EQ(write("physicalslot", "0123456789abcdef"), -EFAULT);
    EXPECT_EQ(count("[Device(0:0.0) snprintf_s failed.]"), 1u);
    EXPECT_EQ(read("physicalslot", &ret), "slot-A\n\n");
    // Fifteen characters are stored and read back whole.
    EXPECT_EQ(write("physicalslot", "0123456789abcde"), 15);
    EXPECT_EQ(read("physicalslot", &ret), "0123456789abcde\n");
    // 15 stored characters plus the newline added by the read.
    EXPECT_EQ(ret, 16);
}

// The missing directory "6" shows that the refused request left nothing in sysfs, and the last
// read shows that the first slot still works.
TEST_F(PcxagentSlot, ASecondSlotObjectForTheDeviceIsRefusedAndTheFirstKept) {
    EXPECT_EQ(create("6"), 1);
    EXPECT_EQ(count("[Dev(0:0.0) slot file is already created.]"), 1u);
    std::string out;
    EXPECT_EQ(proc.read_file("/sys/bus/pci/slots/6/power", &out), -ENOENT);
    EXPECT_EQ(read("power"), "1\n");
}

TEST_F(PcxagentSlot, ATakenNameOrAnUnmanagedOrAbsentFunctionGetsNoSlotObject) {
    ASSERT_EQ(manage(kDma), 0);
    // This failure comes after the function was found, so its slot must be fully undone; otherwise
    // the create of "dma" below would be refused as already created.
    EXPECT_EQ(create("5", kDma), 1);
    EXPECT_EQ(count("[Dev(0:1.0) creat slot file failed.]"), 1u);
    // The failed object is gone: the name still belongs to the root port's directory only.
    EXPECT_EQ(create("dma", kDma), 0);
    EXPECT_EQ(create("x", 0x0010), 1);  // 0000:00:02.0 is not there
    EXPECT_EQ(count("[Get device(0:2.0) pci_dev failed.]"), 1u);
}

// The address names the bus behind the function, as domain:bus:device without a function number. A
// function without such a bus has nothing to show and gives -EINVAL.
TEST_F(PcxagentSlot, AFunctionWithoutSecondaryBusHasNoAddress) {
    ASSERT_EQ(manage(kDma), 0);
    ASSERT_EQ(create("dma", kDma), 0);
    std::string out;
    EXPECT_EQ(proc.read_file("/sys/bus/pci/slots/dma/address", &out), -EINVAL);
    EXPECT_EQ(read("address"), "0000:01:00\n");
}

// Fails the steps of a slot's creation one at a time on the same function. If a round left a slot
// behind, the next would meet an existing one and log another line, and the final create without a
// fault would fail.
TEST_F(PcxagentSlot, SlotFailuresInTheKernelTable) {
    struct Case {
        hk::FaultSite site;
        const char *line;
    };
    ASSERT_EQ(manage(kDma), 0);
    for (const Case &c : {Case{hk::FaultSite::Kmalloc, "[Malloc mem for dev (0:1.0) failed.]"},
                          Case{hk::FaultSite::KobjectAdd, "[Dev(0:1.0) creat slot file failed.]"},
                          Case{hk::FaultSite::SysfsCreateFile, "[Dev(0:1.0) creat slot file failed.]"}}) {
        hk::clear_log();
        hk::ScopedFault fault(c.site);
        EXPECT_EQ(create("dma", kDma), 1) << c.site;
        EXPECT_EQ(count(c.line), 1u) << c.site;
        std::string out;
        EXPECT_EQ(proc.read_file("/sys/bus/pci/slots/dma/address", &out), -ENOENT) << c.site;
    }
    EXPECT_EQ(create("dma", kDma), 0);
    // Event records are allocated with vmalloc, so this fault hits the store and not the slot's
    // creation.
    hk::ScopedFault fault(hk::FaultSite::Vmalloc);
    EXPECT_EQ(write("power", "1"), -EINVAL);
    EXPECT_EQ(count("[Dev(0:0.0) mallc mem failed.]"), 1u);
}

TEST_F(PcxagentSlot, UnloadRemovesTheDirectoryWithEventsStillQueued) {
    ASSERT_EQ(write("power", "1"), 1);
    ASSERT_EQ(write("attention", "1"), 1);
    // An open descriptor holds a reference on the module, so it is closed before rmmod.
    proc.close(fd);
    ASSERT_EQ(kernel.rmmod("pcxagent"), 0);
    std::string out;
    EXPECT_EQ(proc.read_file(kSlot + "power", &out), -ENOENT);
    // A new load can take the name again.
    ASSERT_EQ(kernel.insmod("pcxagent"), 0);
    // The fixture's descriptor went with the old module and must be open again before manage() and
    // create().
    fd = proc.open("/dev/pcxagent", O_RDWR);
    ASSERT_EQ(manage(), 0);
    EXPECT_EQ(create("5"), 0);
}

TEST_F(PcxagentSlot, InterruptsRaceStoresAndWaiters) {
    // Two services wait for events while the port's MSI fires and this service stores and drops
    // events; every record a waiter gets is whole: an event as stored, or its own record untouched.
    ASSERT_EQ(op(0x13, kRootPort), 0);
    const unsigned vector = hk::pci::kMsiVectorBase;
    std::atomic<bool> stop{false};
    // Separate from stop so that interrupts keep firing until both waiters have left their loops.
    std::atomic<bool> irq_stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> seen{0};
    std::thread irq([&] {
        while (!irq_stop.load()) {
            // With no bits to clear, this sets bit 19 of the double word, which is bit 3 of Slot
            // Status (presence detect changed), before each interrupt.
            pci.function(0, 0, 0).update(kSlotCtrl, 0, 0x00080000u);
            hk::raise_irq(vector);
        }
    });
    std::vector<std::unique_ptr<vclock::Thread>> waiters;
    for (int w = 0; w < 2; ++w) {
        waiters.push_back(std::make_unique<vclock::Thread>("waiter" + std::to_string(w), [&] {
            hk::UserProcess svc(0, 0, "svc");
            int f = svc.open("/dev/pcxagent", O_RDWR);
            std::uint64_t b = svc.map(sizeof(SlotInt));
            const SlotInt sent = slot_int(kRootPort, 0x77);
            while (!stop.load()) {
                svc.poke(b, &sent, sizeof(sent));
                // No signal is armed here, so a nonzero return is a failure too; it is counted
                // with the torn records and ends this waiter.
                if (svc.ioctl(f, 0x21, b) != 0) {
                    torn.fetch_add(1);
                    break;
                }
                SlotInt rec{};
                svc.peek(b, &rec, sizeof(rec));
                SlotInt power = slot_int(kRootPort);
                power.intType = 1;
                std::memset(power.data, 0, sizeof(power.data));
                power.data[0] = '1';
                SlotInt attention = power;
                attention.intType = 2;
                // The untouched record is a valid result: the event may be dropped between the
                // waiter's wake-up and its look at the queue.
                bool whole = std::memcmp(&rec, &sent, sizeof(rec)) == 0 ||
                             std::memcmp(&rec, &power, sizeof(rec)) == 0 ||
                             std::memcmp(&rec, &attention, sizeof(rec)) == 0;
                torn.fetch_add(whole ? 0 : 1);
                seen.fetch_add(1);
                msleep(1);  // an event stays queued until dropped: give the clock a chance
            }
            svc.close(f);
        }));
    }
    // Each event is dropped before the next store, so the queue stays far below its limit of 32
    // and the asserts on write hold.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(write("power", "1"), 1);
        msleep(1);
        ASSERT_EQ(drop(), 0);
    }
    // Every event was dropped; two more wake the waiters, which then stop.
    stop.store(true);
    ASSERT_EQ(write("attention", "1"), 1);
    ASSERT_EQ(write("attention", "1"), 1);
    for (auto &w : waiters) {
        w->join();
    }
    irq_stop.store(true);
    irq.join();
    EXPECT_EQ(torn.load(), 0);
    // Guards against a run in which no waiter ever got a record and the torn count proved nothing.
    EXPECT_GT(seen.load(), 0);
    // The two attention events were never dropped, so this get returns at once; type 2 at the head
    // shows that no power event was left over.
    SlotInt r{};
    ASSERT_EQ(get(&r), 0);
    EXPECT_EQ(r.intType, 2u);
}

// A two-function card on the root port's bus 1, taken in after boot by a rescan.
std::vector<sim::PciFunctionDesc> card() {
    // Two functions of one device. The slot is created for function 1, while its files look up
    // function 0, so both have to exist.
    return {{"card-01:00.0", 1, 0, 0, sim::kSocVendor, 0x5e20, 0x020000, std::nullopt, {}, {}},
            {"card-01:00.1", 1, 0, 1, sim::kSocVendor, 0x5e20, 0x020000, std::nullopt, {}, {}}};
}

TEST_F(PcxagentSlot, FilesOfASlotWhoseFunctionZeroIsUnmanaged) {
    // The files address function 0 of the slot's device: here a function nobody manages.
    sim::PciTopology inserted(soc.bus(), sim::kArmEcamBase, card());
    // Run after the card is plugged in, so that function 1 is known when it is managed.
    ASSERT_EQ(op(0x10, kRootPort), 0);
    ASSERT_EQ(manage(0x0101), 0);
    ASSERT_EQ(create("card", 0x0101), 0);
    hk::clear_log();
    std::string out;
    // Without a managed function 0 the files differ: attention falls back to "255\n" (4 bytes),
    // power gives -EINVAL and physicalslot -EFAULT.
    EXPECT_EQ(proc.read_file("/sys/bus/pci/slots/card/attention", &out), 4);
    EXPECT_EQ(out, "255\n");
    EXPECT_EQ(count("[Get device(1:0.0) fail.]"), 2u);  // the lookup's line and the file's
    EXPECT_EQ(proc.read_file("/sys/bus/pci/slots/card/power", &out), -EINVAL);
    EXPECT_EQ(count("[Dev(1:0.0) can't find dev.]"), 1u);
    EXPECT_EQ(proc.write_file("/sys/bus/pci/slots/card/power", "1"), -EINVAL);
    EXPECT_EQ(proc.read_file("/sys/bus/pci/slots/card/physicalslot", &out), -EFAULT);
    EXPECT_EQ(count("[Get dev(1:0.0) fail.]"), 1u);
    proc.close(fd);
    // Unloaded here because the card is a local object that is gone before the fixture's teardown.
    ASSERT_EQ(kernel.rmmod("pcxagent"), 0);
}

// The root port leading to bus 3 instead of 1.
class PcxagentSlotBus3 : public PcxagentTest {};

TEST_F(PcxagentSlotBus3, AddressShowsTheSecondaryBus) {
    // Sets the secondary and subordinate bus bytes to 3 and keeps the primary bus and the top
    // byte. This must come before the port is managed, which is why this fixture creates no slot
    // in its setup.
    pci.function(0, 0, 0).update(sim::PciFunction::kBusNumbers, 0x00FFFF00u, 0x00030300u);
    hk::pci::enumerate(sim::kArmEcamBase, 4);
    ASSERT_EQ(op(0x1C, kRootPort), 0);
    SlotName rec{kRootPort, 0, {'s', '3'}};
    ASSERT_EQ(op(0x20, rec), 0);
    std::string out;
    // Ten characters and the newline.
    EXPECT_EQ(proc.read_file("/sys/bus/pci/slots/s3/address", &out), 11);
    EXPECT_EQ(out, "0000:03:00\n");
}

// The kernel slot on the port's secondary bus: its name is saved, and only the reference taken
// for that is given back.
class PcxagentKernelSlot : public PcxagentTest {};

TEST_F(PcxagentKernelSlot, TheSavedNamesReferenceIsTheOnlyOneReleased) {
    struct pci_dev *port = pci_get_domain_bus_and_slot(0, 0, 0);
    ASSERT_NE(port, nullptr);
    struct pci_slot *slot = pci_create_slot(port->subordinate, 0, "7", nullptr);
    ASSERT_FALSE(IS_ERR(slot));
    ASSERT_EQ(hk::pci::slot_refs("7"), 1);
    ASSERT_EQ(op(0x1C, kRootPort), 0);
    // Saving the name takes a reference while the port is managed. Back at 1, the count shows that
    // it was returned and that the creator's own reference was left alone.
    EXPECT_EQ(hk::pci::slot_refs("7"), 1);
    auto t = texts();
    EXPECT_NE(std::find(t.begin(), t.end(), "[dev(0:0.0) pcislot 7, pciemgtslot 7.]"), t.end());
    // Record of 0x26; unlike SlotName it has the reserved word after the name.
    struct {
        std::uint32_t bdf;
        char slotName[16];
        std::uint32_t reserved;
    } rec{kRootPort, {}, 0};
    ASSERT_EQ(op(0x26, rec, &rec), 0);
    EXPECT_STREQ(rec.slotName, "7");
    // Its owner destroys it; the name taken stays pcxagent's own copy.
    pci_destroy_slot(slot);
    // No slot of this name exists any more, so one pci_destroy_slot was enough to release it.
    EXPECT_EQ(hk::pci::slot_refs("7"), -1);
    ASSERT_EQ(op(0x26, rec, &rec), 0);
    EXPECT_STREQ(rec.slotName, "7");
    // Balances the reference taken by pci_get_domain_bus_and_slot.
    pci_dev_put(port);
}

TEST_F(PcxagentKernelSlot, ANameOf15CharactersIsNotSavedAndNoReferenceMoves) {
    struct pci_dev *port = pci_get_domain_bus_and_slot(0, 0, 0);
    struct pci_slot *slot = pci_create_slot(port->subordinate, 0, "0123456789abcde", nullptr);
    ASSERT_FALSE(IS_ERR(slot));
    ASSERT_EQ(op(0x1C, kRootPort), 0);
    EXPECT_EQ(hk::pci::slot_refs("0123456789abcde"), 1);
    struct {
        std::uint32_t bdf;
        char slotName[16];
        std::uint32_t reserved;
    } rec{kRootPort, {}, 0};
    // With no name saved the query fails with 1. The limit is tighter than for physicalslot, which
    // accepts 15 characters.
    EXPECT_EQ(op(0x26, rec, &rec), 1);
    pci_destroy_slot(slot);
    pci_dev_put(port);
}

}  // namespace
