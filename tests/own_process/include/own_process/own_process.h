// Runs a case's checks in a process of their own: the test binary started again for the current
// case alone, so code that keeps state for its process's life starts there as it does when loaded.
#ifndef OWN_PROCESS_OWN_PROCESS_H
#define OWN_PROCESS_OWN_PROCESS_H

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace own_process {

// In the binary started again: runs body, writes its failed checks to standard error (that binary
// prints nothing of its own, and the check in InOwnProcess shows what it wrote) and exits 0 when
// there were none.
[[noreturn]] inline void RunAndExit(const std::function<void()> &body) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    int failed = 0;
    for (int i = 0; i < results.size(); i++) {
        const ::testing::TestPartResult &r = results.GetTestPartResult(i);
        if (r.failed()) {
            failed++;
            std::fprintf(stderr, "%s:%d: Failure\n%s\n", r.file_name(), r.line_number(), r.message());
        }
    }
    // Not exit(): threads of the code under test may still run, and static destructors would pull
    // its state from under them.
    std::_Exit(failed == 0 ? 0 : 1);
}

// Fails the case when a check in body fails there.
inline void InOwnProcess(const std::function<void()> &body) {
    // "threadsafe" starts the binary again; "fast" would fork this process, with its state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndExit(body), ::testing::ExitedWithCode(0), "");
}

}  // namespace own_process

#endif
