// The loaded ranges a crash names its file by: an object's code is named while it is noted, and
// nothing is named once it is forgotten, so a crash after an unload never names a file that is gone.
#include <host_io/load_ranges.h>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

class LoadRangesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        handle_ = ::dlopen(LOAD_RANGES_FIXTURE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << ::dlerror();
        code_ = reinterpret_cast<std::uintptr_t>(::dlsym(handle_, "load_ranges_fixture_answer"));
        ASSERT_NE(code_, 0U);
    }
    void TearDown() override {
        if (handle_ != nullptr) {
            host_io::forget_loaded(handle_);
            ::dlclose(handle_);
        }
    }

    // The name given for the fixture's code, or "(none)".
    std::string NameAtCode() const {
        const char *name = host_io::loaded_name_at(code_);
        return name != nullptr ? name : "(none)";
    }

    void *handle_ = nullptr;
    std::uintptr_t code_ = 0;
};

TEST_F(LoadRangesTest, CodeIsNamedOnlyWhileItsFileIsNoted) {
    EXPECT_EQ(NameAtCode(), "(none)");
    host_io::note_loaded("fixture.ko", handle_);
    EXPECT_EQ(NameAtCode(), "fixture.ko");
    host_io::forget_loaded(handle_);
    EXPECT_EQ(NameAtCode(), "(none)");
    // Loaded again (a reload of the module): the new name, never the one forgotten.
    host_io::note_loaded("Image.efi", handle_);
    EXPECT_EQ(NameAtCode(), "Image.efi");
}

TEST_F(LoadRangesTest, ForgettingAnotherObjectLeavesTheNotedOneNamed) {
    host_io::note_loaded("fixture.ko", handle_);
    int other = 0;
    host_io::forget_loaded(&other);
    EXPECT_EQ(NameAtCode(), "fixture.ko");
}

}  // namespace
