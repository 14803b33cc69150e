// Stores racing readers on the event and alarm files, with operation 0x31 waiters taking one
// release per commonapi record: nothing lost, nothing doubled, no torn text.
#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "pcxagent_fixture.h"
#include "vclock/clock.h"

namespace {

// Three writers store 40 records each, so each queue receives 120. The two waiters share that
// total evenly at 60 waits each; kRecords must stay divisible by kWaiters or the final counts
// won't match.
constexpr int kWriters = 3;
constexpr int kPerWriter = 40;
constexpr int kRecords = kWriters * kPerWriter;
constexpr int kWaiters = 2;

// The index into this array also selects the counter in taken. Only the second file, commonapi,
// releases operation 0x31 waiters.
const char *const kQueues[] = {"/sys/module/pcxagent/errhandle/chiperrinfo",
                               "/sys/module/pcxagent/externhandle/commonapi"};

TEST_F(PcxagentTest, QueueStoresRaceReadersAndExternWaiters) {
    std::atomic<int> taken[2] = {0, 0};
    std::atomic<int> woken{0};
    std::atomic<bool> bad{false};
    std::vector<std::unique_ptr<vclock::Thread>> threads;
    for (int w = 0; w < kWriters; ++w) {
        // Each writer is a process of its own and stores the same text, such as "w2-39", in both
        // queues.
        threads.push_back(std::make_unique<vclock::Thread>([w, &bad] {
            hk::UserProcess p(0, 0, "writer");
            for (int i = 0; i < kPerWriter; ++i) {
                std::string text = "w" + std::to_string(w) + "-" + std::to_string(i);
                for (const char *q : kQueues) {
                    if (p.write_file(q, text) != static_cast<long>(text.size())) {
                        bad = true;
                    }
                }
            }
        }));
    }
    for (int q = 0; q < 2; ++q) {
        threads.push_back(std::make_unique<vclock::Thread>([q, &taken, &bad] {
            hk::UserProcess p(0, 0, "reader");
            // The loop ends by count: a lost record would keep it running, and a doubled one would
            // push the total past 120 and fail the check at the end.
            while (taken[q].load() < kRecords) {
                std::string out;
                long n = p.read_file(kQueues[q], &out);
                // A read returns whole records of 129 bytes, so 258 means two. An empty queue
                // gives 0, which passes and adds nothing.
                if (n < 0 || n % 129 != 0) {
                    bad = true;
                    return;
                }
                for (long r = 0; r < n; r += 129) {
                    // A record starts with the writer's 'w' and its last byte, 128, is NUL. A
                    // shifted or mixed record would break one of the two.
                    if (out[static_cast<std::size_t>(r)] != 'w' ||
                        out[static_cast<std::size_t>(r + 128)] != '\0') {
                        bad = true;
                    }
                }
                taken[q].fetch_add(static_cast<int>(n / 129));
                std::this_thread::yield();
            }
        }));
    }
    for (int w = 0; w < kWaiters; ++w) {
        threads.push_back(std::make_unique<vclock::Thread>([&woken, &bad] {
            hk::UserProcess p(0, 0, "waiter");
            int dev = p.open("/dev/pcxagent", O_RDWR);
            std::uint64_t word = p.map(4096);
            for (int i = 0; i < kRecords / kWaiters; ++i) {
                if (p.ioctl(dev, 0x31, word) != 0) {
                    bad = true;
                }
                woken.fetch_add(1);
            }
            p.close(dev);
        }));
    }
    for (auto &t : threads) {
        t->join();
    }
    EXPECT_FALSE(bad.load());
    EXPECT_EQ(taken[0].load(), kRecords);
    EXPECT_EQ(taken[1].load(), kRecords);
    EXPECT_EQ(woken.load(), kRecords);
    // Every release was taken: the next wait blocks (and is interrupted).
    hk::fault::signal_next_wait();
    // A surplus release would let this call succeed with 0 instead of 1.
    EXPECT_EQ(proc.ioctl(fd, 0x31, buf), 1);
}

TEST_F(PcxagentTest, AlarmStoresRaceShowsWithoutTornTexts) {
    std::uint32_t rec[2] = {0, 2};
    ASSERT_EQ(op(0x1D, rec), 0);
    const std::string path = "/sys/ctrlboard/ctrl_board_alarm.ini";
    // The texts differ in both length and letter, so a cut text or a mix such as nine B's followed
    // by A's equals neither.
    const std::string longer(700, 'A');
    const std::string shorter(9, 'B');
    // Stored before the threads start, since a newly created file reads as "" and the reader would
    // count that as torn.
    ASSERT_EQ(proc.write_file(path, shorter), 9);
    std::atomic<bool> done{false};
    std::atomic<bool> bad{false};
    vclock::Thread writer([&] {
        hk::UserProcess p(0, 0, "writer");
        for (int i = 0; i < 300; ++i) {
            const std::string &t = (i & 1) != 0 ? longer : shorter;
            if (p.write_file(path, t) != static_cast<long>(t.size())) {
                bad = true;
            }
        }
        // Set after the loop even when a store failed, so the reader is sure to stop.
        done = true;
    });
    vclock::Thread reader([&] {
        hk::UserProcess p(0, 0, "reader");
        while (!done.load()) {
            std::string out;
            if (p.read_file(path, &out) < 0 || (out != longer && out != shorter)) {
                bad = true;
            }
            std::this_thread::yield();
        }
    });
    writer.join();
    reader.join();
    EXPECT_FALSE(bad.load());
}

}  // namespace
