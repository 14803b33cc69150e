// Linked into a test binary, makes each test case start on a clean host kernel, so a binary that
// runs all its cases in one process sees what CTest's one case per process sees.
#include <gtest/gtest.h>

#include "hostkernel/harness.h"

namespace {

class CleanKernelPerCase : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { hk::start_clean(); }
};

const bool g_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CleanKernelPerCase);
    return true;
}();

}  // namespace
