// The fuzz build's module mapping kept across reloads (module_keep.cpp, built here with the fuzz
// build's definition): a reload of the same file gets the same mapping with its data and zeroed data
// back at the bytes they had once mapped, and the coverage counters as they are.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <sstream>
#include <string>

#include "module_keep.h"
#include "sim/arm_soc.h"
#include "state.h"

namespace {

std::string file_contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(ModuleKeep, AReloadOfTheSameFileGetsItsMappingWithTheDataAsMappedAndTheCountersAsTheyAre) {
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    const std::string path = std::string(PLATFORM_MODULE_DIR) + "/hk_test_kept.ko";
    const std::string contents = file_contents(path);
    ASSERT_FALSE(contents.empty());

    hk::detail::Module first;
    first.name = "hk_test_kept";
    first.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(first.handle, nullptr) << dlerror();
    hk::detail::keep_module(first, contents);
    EXPECT_TRUE(hk::detail::module_kept(first));
    auto init = reinterpret_cast<int (*)()>(dlsym(first.handle, "init_module"));
    auto set = reinterpret_cast<void (*)(int)>(dlsym(first.handle, "hk_test_kept_set"));
    auto state = reinterpret_cast<int (*)()>(dlsym(first.handle, "hk_test_kept_state"));
    ASSERT_TRUE(init != nullptr && set != nullptr && state != nullptr);
    ASSERT_EQ(init(), 0);
    set(9);
    EXPECT_EQ(state(), 911);  // value 9, one init run, counted once

    hk::detail::Module again;
    again.name = "hk_test_kept";
    ASSERT_TRUE(hk::detail::reuse_kept_module(again, contents));
    EXPECT_EQ(again.handle, first.handle);
    EXPECT_EQ(again.path, first.path);
    EXPECT_TRUE(hk::detail::module_kept(again));
    EXPECT_EQ(state(), 501);  // value and init runs as mapped; the count stays
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(state(), 511);

    // Another file under the same name is mapped afresh.
    hk::detail::Module other;
    other.name = "hk_test_kept";
    EXPECT_FALSE(hk::detail::reuse_kept_module(other, contents + '\0'));
    EXPECT_EQ(other.handle, nullptr);
    EXPECT_FALSE(hk::detail::module_kept(other));
}

}  // namespace
