// pcxagent shared memory: allocation checks, mmap of whole pages, sharing between processes, a
// zapped page faulting back in through the driver, the mapping holding the module, the limiter.
#include <vclock/clock.h>

#include "pcxagent_fixture.h"

namespace {

using ::testing::ElementsAre;

struct AllocCase {
    std::uint32_t pool, block, size;
    long ret;
    std::vector<std::string> lines;
};

TEST_F(PcxagentTest, AllocationChecks) {
    const AllocCase cases[] = {
        {100, 0, 4096, 1, {"[shm(p 100, b 0) is invalid.]"}},
        {0, 1024, 4096, 1, {"[shm(p 0, b 1024) is invalid.]"}},
        {0, 0, 0x100000, 1, {"[shm(p 0, b 0) malloc size(1048576) not in range.]"}},
        {0, 0, 0, 1, {"[Vmalloc fail.]"}},
        {0, 0, 0xFFFFF, 0, {"[alloc shm(p 0, b 0, s 1048575, addr "}},
        {0, 0, 0xFFFFF, 0, {}},  // the same again: kept; the allocation lines' limit holds its line
        {0, 0, 100, 1, {"[shm(p 0, b 0, s 1048575, need 100) size unmatch.]"}},
    };
    for (const AllocCase &c : cases) {
        hk::clear_log();
        EXPECT_EQ(alloc(c.pool, c.block, c.size), c.ret) << c.pool << "/" << c.block << "/" << c.size;
        std::vector<std::string> t = texts();
        ASSERT_EQ(t.size(), c.lines.size()) << c.size;
        for (std::size_t i = 0; i < t.size(); ++i) {
            EXPECT_EQ(t[i].rfind(c.lines[i], 0), 0u) << t[i];
        }
    }
    EXPECT_EQ(kernel.live_allocations(), 1u + kEventFileObjects);
}

TEST_F(PcxagentTest, MapsWholePagesOfTheRequestedSize) {
    ASSERT_EQ(alloc(3, 7, 5000), 0);
    ASSERT_EQ(alloc(1, 1, 1), 0);
    ASSERT_EQ(alloc(2, 2, 4097), 0);
    hk::clear_log();
    EXPECT_GT(proc.mmap(fd, 2 * 4096, shm_offset(3, 7)), 0);
    EXPECT_EQ(proc.mmap(fd, 3 * 4096, shm_offset(3, 7)), -EINVAL);
    EXPECT_GT(proc.mmap(fd, 4096, shm_offset(1, 1)), 0);
    EXPECT_EQ(proc.mmap(fd, 2 * 4096, shm_offset(1, 1)), -EINVAL);
    EXPECT_GT(proc.mmap(fd, 2 * 4096, shm_offset(2, 2)), 0);
    std::vector<std::string> t = texts();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].rfind("[shm(p 3, b 7, addr ", 0), 0u);  // the first map success line; the rest limited
    EXPECT_EQ(t[1], "[shm(p 3, b 7) reqPages(3) over actPages(2)]");
    EXPECT_EQ(t[2], "[shm(p 1, b 1) reqPages(2) over actPages(1)]");
}

// A block of exactly one or two pages maps that many pages, its last byte included; one page more
// is refused with the line that names both counts.
TEST_F(PcxagentTest, BlocksOfWholePagesMapExactlyTheirPages) {
    struct Row {
        std::uint32_t block, size, pages;
    };
    const Row rows[] = {{1, 4096, 1}, {2, 8192, 2}};
    for (const Row &r : rows) {
        ASSERT_EQ(alloc(6, r.block, r.size), 0);
        std::int64_t a = proc.mmap(fd, r.pages * 4096, shm_offset(6, r.block));
        ASSERT_GT(a, 0) << r.size;
        proc.store(static_cast<std::uint64_t>(a) + r.size - 1, 1, 0x5A);
        EXPECT_EQ(proc.load(static_cast<std::uint64_t>(a) + r.size - 1, 1), 0x5Au) << r.size;
        hk::clear_log();
        EXPECT_EQ(proc.mmap(fd, (r.pages + 1) * 4096, shm_offset(6, r.block)), -EINVAL) << r.size;
        EXPECT_THAT(texts(), ElementsAre("[shm(p 6, b " + std::to_string(r.block) + ") reqPages(" +
                                         std::to_string(r.pages + 1) + ") over actPages(" +
                                         std::to_string(r.pages) + ")]"));
    }
}

// The map success line has its own limiter: one line, then silence until 15000 jiffies (60 s at
// 250 Hz) have passed since it.
TEST_F(PcxagentTest, MapSuccessLinesAreLimitedOnVirtualTime) {
    ASSERT_EQ(alloc(7, 3, 4096), 0);
    auto mapped = [this] {
        std::size_t n = 0;
        EXPECT_GT(proc.mmap(fd, 4096, shm_offset(7, 3)), 0);
        for (const std::string &t : texts()) {
            n += t.rfind("[shm(p 7, b 3, addr ", 0) == 0 && t.find(") map success]") != std::string::npos;
        }
        hk::clear_log();
        return n;
    };
    EXPECT_EQ(mapped(), 1u);
    EXPECT_EQ(mapped(), 0u);
    vclock::Clock::instance().sleep_for(60 * vclock::kSec);
    EXPECT_EQ(mapped(), 0u);  // exactly the window: still silent
    vclock::Clock::instance().sleep_for(4 * vclock::kMs);
    EXPECT_EQ(mapped(), 1u);
    EXPECT_EQ(mapped(), 0u);
}

TEST_F(PcxagentTest, RefusesInvalidAndUnallocatedBlocksIgnoringBits31To16) {
    ASSERT_EQ(alloc(5, 9, 4096), 0);
    hk::clear_log();
    EXPECT_EQ(proc.mmap(fd, 4096, shm_offset(100, 0)), -EINVAL);
    EXPECT_EQ(proc.mmap(fd, 4096, shm_offset(0, 1024)), -EINVAL);
    EXPECT_EQ(proc.mmap(fd, 4096, shm_offset(5, 8)), -EINVAL);
    EXPECT_THAT(texts(), ElementsAre("[shm(p 100, b 0) invalid]", "[shm(p 0, b 1024) invalid]",
                                     "[shm(p 5, b 8) is not alloc.]"));
    EXPECT_GT(proc.mmap(fd, 4096, shm_offset(5, 9) | (0xABCDull << 28)), 0);
}

TEST_F(PcxagentTest, ProcessesMappingABlockShareIt) {
    ASSERT_EQ(alloc(3, 7, 5000), 0);
    hk::UserProcess other(0, 0, "svc");
    int ofd = other.open("/dev/pcxagent", O_RDWR);
    ASSERT_GE(ofd, 0);
    std::int64_t a = proc.mmap(fd, 2 * 4096, shm_offset(3, 7));
    std::int64_t b = other.mmap(ofd, 2 * 4096, shm_offset(3, 7));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(proc.load(a + 4100, 4), 0u);  // zeroed
    other.store(b + 4100, 4, 0xCAFEF00D);
    other.store(b, 8, 0x1122334455667788ull);
    EXPECT_EQ(proc.load(a + 4100, 4), 0xCAFEF00Du);
    EXPECT_EQ(proc.load(a, 8), 0x1122334455667788ull);
    other.close(ofd);
}

TEST_F(PcxagentTest, AZappedPageFaultsBackInThroughTheDriver) {
    ASSERT_EQ(alloc(3, 7, 5000), 0);
    std::int64_t a = proc.mmap(fd, 2 * 4096, shm_offset(3, 7));
    ASSERT_GT(a, 0);
    proc.store(a + 4096 + 8, 4, 0xA5A5A5A5);
    ASSERT_EQ(proc.zap(a + 4096, 4096), 0);
    hk::clear_log();
    EXPECT_EQ(proc.load(a + 4096 + 8, 4), 0xA5A5A5A5u);
    EXPECT_EQ(proc.load(a + 4096 + 12, 4), 0u);  // present again: no second fault
    EXPECT_THAT(texts(), ElementsAre("[shm(p 3, b 7) page 1 fault.]"));
}

TEST_F(PcxagentTest, AMappingHoldsTheModuleAfterClose) {
    ASSERT_EQ(alloc(0, 1, 4096), 0);
    std::int64_t a = proc.mmap(fd, 4096, shm_offset(0, 1));
    ASSERT_GT(a, 0);
    ASSERT_EQ(proc.close(fd), 0);
    EXPECT_EQ(kernel.rmmod("pcxagent"), -EBUSY);
    proc.store(a, 4, 7);
    EXPECT_EQ(proc.load(a, 4), 7u);
    ASSERT_EQ(proc.munmap(a), 0);
    EXPECT_EQ(kernel.rmmod("pcxagent"), 0);
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

TEST_F(PcxagentTest, UnloadFreesEveryBlock) {
    ASSERT_EQ(alloc(0, 0, 1), 0);
    ASSERT_EQ(alloc(99, 1023, 0xFFFFF), 0);
    ASSERT_EQ(alloc(42, 512, 8192), 0);
    EXPECT_EQ(kernel.live_allocations(), 3u + kEventFileObjects);
    ASSERT_EQ(proc.close(fd), 0);
    ASSERT_EQ(kernel.rmmod("pcxagent"), 0);
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

TEST_F(PcxagentTest, AllocationLinesAreLimitedOnVirtualTime) {
    ASSERT_EQ(alloc(0, 0, 4096), 0);  // prints: the first line of the site
    auto count = [] {
        unsigned n = 0;
        for (const std::string &t : texts()) {
            n += t.rfind("[shm(p 0, b 0) have alloced.]", 0) == 0;
        }
        return n;
    };
    hk::clear_log();
    ASSERT_EQ(alloc(0, 0, 4096), 0);  // the same site, within the window: silent
    EXPECT_EQ(count(), 0u);
    // 15000 jiffies at 250 Hz are 60 s; one jiffy past the window the line prints again.
    vclock::Clock::instance().sleep_for(60 * vclock::kSec + 4 * vclock::kMs + 1);
    ASSERT_EQ(alloc(0, 0, 4096), 0);
    EXPECT_EQ(count(), 1u);
    ASSERT_EQ(alloc(0, 0, 4096), 0);
    EXPECT_EQ(count(), 1u);
}

}  // namespace
