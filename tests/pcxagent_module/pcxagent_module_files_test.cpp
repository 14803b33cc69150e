// The module's event files under /sys/module/pcxagent: chiperrinfo and commonapi queue records of
// up to 128 bytes, hand out ten 129-byte records per read, and a commonapi record wakes one
// waiter of operation 0x31.
#include <atomic>
#include <string>

#include "pcxagent_fixture.h"
#include "vclock/clock.h"

namespace {

using ::testing::ElementsAre;

struct QueueFile {
    const char *path;
    const char *too_long;  // the line for a 129-byte record
    const char *full;      // the line for the 257th record
    const char *read_ten;  // the line of a read that took ten
};

const QueueFile kChiperr = {"/sys/module/pcxagent/errhandle/chiperrinfo",
                            "[size(0x81) is too long, max lenth is 0x80.]",
                            "[Chiperr info node reached max 256.]", "[read node cout:0xa,]"};
const QueueFile kCommonApi = {"/sys/module/pcxagent/externhandle/commonapi",
                              "[size(0x81) is too long, max lenth is 0x80.]",
                              "[commonapi info node reached max 256.]", "[read commonapi node cout:0xa,]"};

// The record of a read as user space sees it: the text, zeros to 128 bytes, and a zero byte.
std::string record(const std::string &text) {
    std::string r = text;
    r.resize(129, '\0');
    return r;
}

std::string numbered(int i) {
    char text[16];
    std::snprintf(text, sizeof(text), "rec%02d", i);
    return text;
}

class PcxagentQueueFile : public PcxagentTest, public ::testing::WithParamInterface<QueueFile> {
  protected:
    long store(const std::string &text) { return proc.write_file(GetParam().path, text); }
    long take(std::string *out) { return proc.read_file(GetParam().path, out); }
};

TEST_P(PcxagentQueueFile, ARecordHoldsAtMost128Bytes) {
    EXPECT_EQ(store(std::string(129, 'a')), -EINVAL);
    EXPECT_THAT(texts(), ElementsAre(GetParam().too_long));
    EXPECT_EQ(store(std::string(128, 'b')), 128);
    std::string out;
    ASSERT_EQ(take(&out), 129);
    EXPECT_EQ(out, std::string(128, 'b') + '\0');
    EXPECT_EQ(take(&out), 0);  // the read took it
}

TEST_P(PcxagentQueueFile, TwelveRecordsAreReadAsTenThenTwoThenNothing) {
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(store(numbered(i)), 5);
    }
    hk::clear_log();
    std::string first;
    std::string second;
    std::string third;
    EXPECT_EQ(take(&first), 1290);
    EXPECT_EQ(take(&second), 258);
    EXPECT_EQ(take(&third), 0);
    std::string expect_first;
    for (int i = 0; i < 10; ++i) {
        expect_first += record(numbered(i));
    }
    EXPECT_EQ(first, expect_first);  // oldest first
    EXPECT_EQ(second, record("rec10") + record("rec11"));
    ASSERT_EQ(texts().size(), 2u);  // an empty read logs nothing
    EXPECT_EQ(texts()[0], GetParam().read_ten);
}

TEST_P(PcxagentQueueFile, AFullQueueRefusesTheNextRecordUntilARead) {
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(store("x"), 1) << i;
    }
    hk::clear_log();
    EXPECT_EQ(store("overflow"), -EINVAL);
    EXPECT_THAT(texts(), ElementsAre(GetParam().full));
    std::string out;
    EXPECT_EQ(take(&out), 1290);
    EXPECT_EQ(store("again"), 5);
}

TEST_P(PcxagentQueueFile, ARecordWithoutMemoryIsRefusedAndWakesNobody) {
    hk::ScopedFault fault(hk::FaultSite::Vmalloc);
    EXPECT_EQ(store("lost"), -EINVAL);
    EXPECT_THAT(texts(), ElementsAre("[Malloc mem failed.]"));
    std::string out;
    EXPECT_EQ(take(&out), 0);
    hk::fault::signal_next_wait();
    EXPECT_EQ(proc.ioctl(fd, 0x31, buf), 1);  // no release was left behind
}

TEST_P(PcxagentQueueFile, OnlyRootReachesTheFileAndUnloadTakesItWithItsRecords) {
    hk::UserProcess user(1000, 1000, "svc");
    std::string out;
    EXPECT_EQ(user.read_file(GetParam().path, &out), -EACCES);
    EXPECT_EQ(user.write_file(GetParam().path, "x"), -EACCES);
    ASSERT_EQ(store("left behind"), 11);
    proc.close(fd);
    ASSERT_EQ(kernel.rmmod("pcxagent"), 0);
    EXPECT_EQ(take(&out), -ENOENT);
    EXPECT_THAT(texts(), ::testing::Contains("[Destroy extern handle module sys file and del data sucess.]"));
    EXPECT_THAT(texts(), ::testing::Contains("[Destroy chiperr sys file and del data sucess.]"));
    // A reload starts with empty queues.
    ASSERT_EQ(kernel.insmod("pcxagent"), 0);
    EXPECT_EQ(take(&out), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, PcxagentQueueFile, ::testing::Values(kChiperr, kCommonApi),
                         [](const auto &p) {
                             return p.param.path == kChiperr.path ? "chiperr" : "commonapi";
                         });

TEST_F(PcxagentTest, StoredRecordsAreLoggedWithTheirText) {
    EXPECT_EQ(proc.write_file(kChiperr.path, "ecc"), 3);
    EXPECT_EQ(proc.write_file(kCommonApi.path, "api"), 3);
    EXPECT_THAT(texts(), ElementsAre("[Write chiperr info success,size:0x3,chiperr info[ecc].]",
                                     "[Write commonapi info[api] success,size:0x3.]"));
}

TEST_F(PcxagentTest, TheModuleLoadsWithoutItsEventFiles) {
    proc.close(fd);
    ASSERT_EQ(kernel.rmmod("pcxagent"), 0);
    hk::clear_log();
    hk::ScopedFault fault(hk::FaultSite::KobjectAdd);
    ASSERT_EQ(kernel.insmod("pcxagent"), 0);
    EXPECT_THAT(texts(), ::testing::IsSupersetOf({"[Creat moudle sys file failed.]",
                                                  "[Creat chiperr moudle sys file failed.]",
                                                  "[Creat extern handle moudle sys file sucess.]"}));
    std::string out;
    EXPECT_EQ(proc.read_file(kChiperr.path, &out), -ENOENT);
    EXPECT_EQ(proc.write_file(kCommonApi.path, "x"), 1);
    hk::clear_log();
    ASSERT_EQ(kernel.rmmod("pcxagent"), 0);
    // Nothing to destroy for the files that never came.
    EXPECT_THAT(texts(),
                ::testing::Not(::testing::Contains("[Destroy chiperr sys file and del data sucess.]")));
}

// Operation 0x31 on its own process and thread, counting the waits that ended.
struct ExternWaiter {
    explicit ExternWaiter(std::atomic<int> &ended)
        : thread([this, &ended] {
              int dev = user.open("/dev/pcxagent", O_RDWR);
              std::uint64_t word = user.map(4096);
              result = user.ioctl(dev, 0x31, word);
              user.peek(word, &value, sizeof(value));
              user.close(dev);
              {
                  std::lock_guard<std::mutex> g(vclock::Clock::instance().lock());
                  ended.fetch_add(1);
              }
              vclock::Clock::instance().notify();
          }) {}
    hk::UserProcess user{0, 0, "waiter"};
    long result = -1;
    std::uint32_t value = 0;
    vclock::Thread thread;
};

TEST_F(PcxagentTest, EachCommonapiRecordWakesExactlyOneWaiter) {
    vclock::Clock &clk = vclock::Clock::instance();
    std::atomic<int> ended{0};
    ExternWaiter a(ended);
    ExternWaiter b(ended);
    clk.sleep_for(vclock::kMs);  // both are waiting now
    EXPECT_EQ(ended.load(), 0);
    ASSERT_EQ(proc.write_file(kCommonApi.path, "evt1"), 4);
    clk.wait([&] { return ended.load() == 1; });
    clk.sleep_for(100 * vclock::kMs);
    EXPECT_EQ(ended.load(), 1);  // one release, one waiter
    ASSERT_EQ(proc.write_file(kCommonApi.path, "evt2"), 4);
    a.thread.join();
    b.thread.join();
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(a.value, 1u);
    EXPECT_EQ(b.value, 1u);
    // The wait does not take records: both are still there for the service to read.
    std::string out;
    EXPECT_EQ(proc.read_file(kCommonApi.path, &out), 258);
    // A chip-error record wakes nobody.
    ASSERT_EQ(proc.write_file(kChiperr.path, "ecc"), 3);
    hk::fault::signal_next_wait();
    EXPECT_EQ(proc.ioctl(fd, 0x31, buf), 1);
}

// A woken waiter that cannot be told (its result word faults) fails and gives the release back:
// the event reaches the next waiter, and only that one.
TEST_F(PcxagentTest, AWaiterWhoseResultWordFaultsPassesTheEventOn) {
    ASSERT_EQ(proc.write_file(kCommonApi.path, "evt"), 3);
    std::uint64_t word = proc.map(4096);
    proc.fault_at(word);
    hk::clear_log();
    EXPECT_EQ(proc.ioctl(fd, 0x31, word), 1);
    EXPECT_THAT(texts(), ElementsAre("[Copy data to user fail, return 4.]"));
    std::uint32_t zero = 0;
    proc.poke(buf, &zero, sizeof(zero));
    EXPECT_EQ(proc.ioctl(fd, 0x31, buf), 0);  // at once: the release was given back
    std::uint32_t got = 0;
    proc.peek(buf, &got, sizeof(got));
    EXPECT_EQ(got, 1u);
    hk::fault::signal_next_wait();
    EXPECT_EQ(proc.ioctl(fd, 0x31, buf), 1);  // one event, one release: nothing left over
}

}  // namespace
