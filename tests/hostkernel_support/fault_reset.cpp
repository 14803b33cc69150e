// Linked into every test binary that links the host kernel: no armed fault and no injected signal
// outlives the test case that wanted it, whatever way the case ended; and a case that ends with a
// spinlock still held (a driver call that returned without releasing it) fails.
#include <gtest/gtest.h>

#include <string>

#include "hostkernel/harness.h"

namespace {

class FaultsResetPerCase : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &info) override {
        hk::fault::reset();
        hk::return_to_user(std::string("test case ") + info.test_suite_name() + "." + info.name());
    }
};

const bool g_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FaultsResetPerCase);
    return true;
}();

}  // namespace
