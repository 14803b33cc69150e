// Linked into every test binary that links the host kernel: no armed fault and no injected signal
// outlives the test case that wanted it, whatever way the case ended.
#include <gtest/gtest.h>

#include "hostkernel/harness.h"

namespace {

class FaultsResetPerCase : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { hk::fault::reset(); }
};

const bool g_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FaultsResetPerCase);
    return true;
}();

}  // namespace
