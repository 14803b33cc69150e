// Where the loader keeps its copies of module files: a directory of its own in TMPDIR, made there or
// nowhere. A copy that cannot be made fails the load with the system's reason and the directory it
// was to go to, never with the host's /tmp in TMPDIR's place and never as if memory ran out.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>

#include <ibv_test/temp_dir.h>

#include "host_limits.h"
#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

namespace {

namespace fs = std::filesystem;

struct CopyCase {
    const char *name;
    // Makes the row's host in dir before the kernel starts; gives TMPDIR.
    std::function<std::string(const std::string &dir)> host;
    // Runs with the kernel up, before the load that fails.
    std::function<void(hk::Kernel &kernel, const std::string &dir)> before;
    int error;         // the load's result is its negative
    std::string into;  // the directory the refusal names: DIR the row's directory
    std::string left;  // what is in DIR after the load, its copies' directory hostkernel.XXXXXX
};

void PrintTo(const CopyCase &c, std::ostream *os) {
    *os << c.name;
}

// The insmod's result and refusal, and what is in dir then, the row's names for its paths.
std::string load_where_copies_fail(const CopyCase &c, const std::string &dir) {
    ::setenv("TMPDIR", c.host(dir).c_str(), 1);
    std::string report;
    {
        sim::ArmSoc soc;
        hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
        if (c.before) {
            c.before(kernel, dir);
        }
        std::string refused;
        const int ret = kernel.insmod("hk_test_exporter", {}, &refused);
        for (int resource : {RLIMIT_NOFILE, RLIMIT_FSIZE}) {
            struct rlimit r {};
            getrlimit(resource, &r);
            hk_test::set_soft_limit(resource, r.rlim_max);
        }
        report = std::to_string(ret) + " " + refused + "\nmodules:";
        for (const std::string &m : kernel.modules()) {
            report += " " + m;
        }
    }
    std::set<std::string> left;
    for (const auto &e : fs::recursive_directory_iterator(dir)) {
        left.insert(fs::relative(e.path(), dir).string());
    }
    report += "\nleft:";
    for (const std::string &name : left) {
        report += " " + name;
    }
    report += "\n";
    for (const auto &[from, to] :
         {std::pair<std::string, std::string>{dir, "DIR"}, {PLATFORM_MODULE_DIR, "MOD"}}) {
        for (std::size_t at = 0; (at = report.find(from, at)) != std::string::npos;) {
            report.replace(at, from.size(), to);
        }
    }
    return std::regex_replace(report, std::regex(R"(hostkernel\.[A-Za-z0-9]{6})"), "hostkernel.XXXXXX");
}

class ModuleCopyTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(ModuleCopyTest, FailsTheLoadWithTheSystemsReason) {
    const CopyCase &c = GetParam();
    const ibv_test::TempDir dir;
    const std::string expected = std::to_string(-c.error) +
                                 " MOD/hk_test_exporter.ko cannot be copied into " + c.into + ": " +
                                 std::strerror(c.error) + "\nmodules:\nleft:" + c.left + "\n";
    // In a process of its own: the copies' directory is made once a process, and the limits stay.
    EXPECT_EXIT(hk_test::report_and_exit([&] { return load_where_copies_fail(c, dir.path()); }),
                ::testing::ExitedWithCode(0), ::testing::Eq(expected));
}

std::string made_dir(const std::string &dir, const std::string &name) {
    fs::create_directory(dir + "/" + name);
    return dir + "/" + name;
}

void load_and_unload(hk::Kernel &kernel) {
    if (kernel.insmod("hk_test_exporter") != 0 || kernel.rmmod("hk_test_exporter") != 0) {
        std::abort();
    }
}

const std::string kLongName(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Hosts, ModuleCopyTest,
    ::testing::Values(
        CopyCase{"TmpdirIsAFile",
                 [](const std::string &dir) {
                     std::ofstream(dir + "/file") << "not a directory";
                     return dir + "/file";
                 },
                 nullptr, ENOTDIR, "DIR/file", " file"},
        CopyCase{"TmpdirIsGone", [](const std::string &dir) { return dir + "/gone"; }, nullptr, ENOENT,
                 "DIR/gone", ""},
        CopyCase{"TmpdirNameTooLong", [](const std::string &dir) { return dir + "/" + kLongName; }, nullptr,
                 ENAMETOOLONG, "DIR/" + kLongName, ""},
        // The copies' directory made at the first load, then gone with TMPDIR's move.
        CopyCase{"TmpdirMovedDuringTheLoads", [](const std::string &dir) { return made_dir(dir, "tmp"); },
                 [](hk::Kernel &kernel, const std::string &dir) {
                     load_and_unload(kernel);
                     fs::rename(dir + "/tmp", dir + "/moved");
                 },
                 ENOENT, "DIR/tmp/hostkernel.XXXXXX", " moved moved/hostkernel.XXXXXX"},
        // The module file read by the first load and kept: the copy is the load's one open.
        CopyCase{"NoDescriptorLeft", [](const std::string &dir) { return made_dir(dir, "tmp"); },
                 [](hk::Kernel &kernel, const std::string &) {
                     hk::keep_module_files();
                     load_and_unload(kernel);
                     hk_test::use_up_descriptors();
                 },
                 EMFILE, "DIR/tmp/hostkernel.XXXXXX", " tmp tmp/hostkernel.XXXXXX"},
        // A copy cut short is removed.
        CopyCase{"CopyCutShort", [](const std::string &dir) { return made_dir(dir, "tmp"); },
                 [](hk::Kernel &, const std::string &) {
                     ::signal(SIGXFSZ, SIG_IGN);
                     hk_test::set_soft_limit(RLIMIT_FSIZE, 4096);
                 },
                 EFBIG, "DIR/tmp/hostkernel.XXXXXX", " tmp tmp/hostkernel.XXXXXX"}),
    [](const ::testing::TestParamInfo<CopyCase> &i) { return std::string(i.param.name); });

}  // namespace
