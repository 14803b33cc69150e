#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <ibv_test/temp_dir.h>
#include <replaced_file/replaced_file.h>

#include "host_limits.h"
#include "hostkernel/harness.h"
#include "sim/arm_soc.h"
#include "vclock/clock.h"

#include <linux/delay.h>
#include <linux/printk.h>
#include <linux/slab.h>

namespace {

class ModuleTest : public ::testing::Test {
  protected:
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
};

TEST_F(ModuleTest, ImportOfAModuleNotYetLoadedFailsTheLoad) {
    EXPECT_EQ(kernel.insmod("hk_test_importer"), -ENOENT);
    EXPECT_FALSE(kernel.loaded("hk_test_importer"));
    EXPECT_EQ(hk::log_lines(),
              (std::vector<hk::LogLine>{{4, "hk_test_importer: Unknown symbol hk_test_answer (err -2)"}}));

    hk::clear_log();
    ASSERT_EQ(kernel.insmod("hk_test_exporter"), 0);
    EXPECT_EQ(kernel.insmod("hk_test_importer"), 0);
    EXPECT_EQ(hk::log_text(), "exporter: init 1\nimporter: answer 42\n");
    EXPECT_EQ(kernel.modules(), (std::vector<std::string>{"hk_test_exporter", "hk_test_importer"}));
}

TEST_F(ModuleTest, OnlyExportedSymbolsAreVisibleToLaterModules) {
    ASSERT_EQ(kernel.insmod("hk_test_exporter"), 0);
    EXPECT_EQ(kernel.insmod("hk_test_hidden_importer"), -ENOENT);
    EXPECT_NE(kernel.symbol("hk_test_answer"), nullptr);
    EXPECT_EQ(kernel.symbol("hk_test_hidden"), nullptr);
    EXPECT_EQ(kernel.symbol("no_such_symbol"), nullptr);
}

TEST_F(ModuleTest, ParametersCarryValueModeAndDescription) {
    ASSERT_EQ(kernel.insmod("hk_test_exporter", "answer_base=100 bogus=1"), 0);
    auto p = kernel.param("hk_test_exporter", "answer_base");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->value, "100");
    EXPECT_EQ(p->mode, 0644u);
    EXPECT_EQ(p->description, "value the answer starts from");
    auto answer = reinterpret_cast<int (*)()>(kernel.symbol("hk_test_answer"));
    EXPECT_EQ(answer(), 102);
    EXPECT_NE(hk::log_text().find("hk_test_exporter: unknown parameter 'bogus' ignored\n"),
              std::string::npos);
}

TEST_F(ModuleTest, BadParameterValueFailsTheLoad) {
    EXPECT_EQ(kernel.insmod("hk_test_exporter", "answer_base=-3"), -EINVAL);
    EXPECT_EQ(kernel.insmod("hk_test_exporter", "answer_base=12x"), -EINVAL);
    EXPECT_FALSE(kernel.loaded("hk_test_exporter"));
}

TEST_F(ModuleTest, ReloadStartsFromFreshModuleState) {
    ASSERT_EQ(kernel.insmod("hk_test_exporter", "answer_base=5"), 0);
    EXPECT_EQ(kernel.insmod("hk_test_exporter"), -EEXIST);
    ASSERT_EQ(kernel.rmmod("hk_test_exporter"), 0);
    EXPECT_EQ(kernel.rmmod("hk_test_exporter"), -ENOENT);
    ASSERT_EQ(kernel.insmod("hk_test_exporter"), 0);
    auto runs = reinterpret_cast<int (*)()>(kernel.symbol("hk_test_init_runs"));
    auto answer = reinterpret_cast<int (*)()>(kernel.symbol("hk_test_answer"));
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(answer(), 42);  // the default again, not the earlier load's parameter
    EXPECT_EQ(hk::log_text(), "exporter: init 1\nexporter: exit\nexporter: init 1\n");
}

// A copy that outlived its unload would keep its data for the next load; the unload fails instead.
TEST_F(ModuleTest, AModuleThatStaysMappedAfterItsUnloadFailsTheUnload) {
    EXPECT_DEATH(
        {
            kernel.insmod("hk_test_nodelete");
            kernel.rmmod("hk_test_nodelete");
        },
        "BUG: module hk_test_nodelete is still mapped after its unload: a reload would not start from "
        "fresh module state\n");
}

TEST_F(ModuleTest, MissingModuleIsNotFound) {
    EXPECT_EQ(kernel.insmod("no_such_module"), -ENOENT);
}

class ModuleFileReplacedTest : public ::testing::TestWithParam<replaced_file::Kind> {};

// The module's file is read once, through the descriptor its kind was checked on: what is renamed
// into its place afterwards is never opened, and the module loads from what was read.
TEST_P(ModuleFileReplacedTest, LoadsWhatWasRead) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "module-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove_all(path); }
    } remove{dir};
    const std::string file = dir + "/hk_test_exporter.ko";
    std::filesystem::copy_file(std::string(PLATFORM_MODULE_DIR) + "/hk_test_exporter.ko", file);
    const replaced_file::Replacement replacement(dir, GetParam());

    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), dir};
    std::vector<std::string> read;
    hk::on_module_file_read([&](const std::string &path) {
        read.push_back(path);
        replacement.put_over(path);
    });
    EXPECT_EQ(kernel.insmod("hk_test_exporter", "answer_base=5"), 0);
    hk::on_module_file_read(nullptr);

    EXPECT_EQ(read, std::vector<std::string>{file});
    auto answer = reinterpret_cast<int (*)()>(kernel.symbol("hk_test_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 7);
    EXPECT_EQ(hk::log_text(), "exporter: init 1\n");
}

INSTANTIATE_TEST_SUITE_P(Replacements, ModuleFileReplacedTest, ::testing::ValuesIn(replaced_file::kKinds),
                         [](const ::testing::TestParamInfo<replaced_file::Kind> &i) {
                             return std::string(i.param.name);
                         });

// A module file changed between two loads of one kernel: the second load reads it again, unless the
// module files were to be kept, when it loads what the first one read.
std::string load_a_file_changed_between_loads(bool keep) {
    const ibv_test::TempDir dir;
    const std::string file = dir.path() + "/hk_test_exporter.ko";
    std::filesystem::copy_file(std::string(PLATFORM_MODULE_DIR) + "/hk_test_exporter.ko", file);
    if (keep) {
        hk::keep_module_files();
    }
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), dir.path()};
    hk::clear_log();
    std::string report = std::to_string(kernel.insmod("hk_test_exporter")) + " ";
    report += std::to_string(kernel.rmmod("hk_test_exporter")) + " ";
    std::filesystem::copy_file(std::string(PLATFORM_MODULE_DIR) + "/hk_test_weak_import.ko", file,
                               std::filesystem::copy_options::overwrite_existing);
    report += std::to_string(kernel.insmod("hk_test_exporter")) + "\n";
    return report + hk::log_text();
}

TEST(ModuleFiles, AreReadAgainByEachLoadUnlessKeepingWasAsked) {
    EXPECT_EQ(load_a_file_changed_between_loads(false),
              "0 0 0\nexporter: init 1\nexporter: exit\nweak: absent\n");
    // Kept for the rest of the process: in a process of its own.
    EXPECT_EXIT(hk_test::report_and_exit([] { return load_a_file_changed_between_loads(true); }),
                ::testing::ExitedWithCode(0),
                ::testing::Eq("0 0 0\nexporter: init 1\nexporter: exit\nexporter: init 1\n"));
}

TEST_F(ModuleTest, SafememModuleExportsTheBoundsCheckedFunctions) {
    ASSERT_EQ(kernel.insmod("ksafemem"), 0);
    for (const char *name : {"memcpy_s", "memset_s", "strncpy_s", "strcpy_s", "sprintf_s", "snprintf_s",
                             "vsnprintf_s", "sscanf_s"}) {
        EXPECT_NE(kernel.symbol(name), nullptr) << name;
    }
}

// Runs a process that loads a module and then ends as told; returns the directory its private
// module copy lived in.
std::string private_dir_of_a_process_that(bool aborts) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        sim::ArmSoc soc;
        auto *kernel = new hk::Kernel{soc.bus(), PLATFORM_MODULE_DIR};  // never torn down: the process ends
        Dl_info info{};
        if (kernel->insmod("hk_test_exporter") == 0 && dladdr(kernel->symbol("hk_test_answer"), &info) != 0) {
            std::string dir = std::filesystem::path(info.dli_fname).parent_path().string();
            (void)!write(fds[1], dir.data(), dir.size());
        }
        close(fds[1]);
        if (aborts) {
            std::abort();
        }
        std::exit(0);
    }
    close(fds[1]);
    char buf[512];
    ssize_t n = read(fds[0], buf, sizeof(buf));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

TEST(ModuleCopies, NothingIsLeftInTheTemporaryDirectoryWhenTheProcessEnds) {
    for (bool aborts : {false, true}) {
        std::string dir = private_dir_of_a_process_that(aborts);
        ASSERT_NE(dir.find("hostkernel."), std::string::npos) << dir;
        EXPECT_FALSE(std::filesystem::exists(dir)) << dir << (aborts ? " after an abort" : " after exit");
    }
}

void own_abort_handler(int) {}

// A handler a process set for aborts with signal() before its first module load is its own: the
// clean-up of the loader's private directory leaves it in place.
TEST(ModuleCopies, AnAbortHandlerSetWithSignalBeforeTheFirstLoadIsKept) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGABRT, own_abort_handler);
        sim::ArmSoc soc;
        auto *kernel = new hk::Kernel{soc.bus(), PLATFORM_MODULE_DIR};  // never torn down: the process ends
        const bool loaded = kernel->insmod("hk_test_exporter") == 0;
        struct sigaction now {};
        sigaction(SIGABRT, nullptr, &now);
        _exit(!loaded ? 2 : now.sa_handler == own_abort_handler ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " (1: replaced, 2: not loaded)";
}

// What one case leaves (a log line, a mknod node, an armed fault, virtual time) is gone for the
// next once the kernel is down; while a kernel runs nothing is taken from under it.
TEST(StartClean, TheNextCaseSeesNothingOfTheLastOne) {
    {
        sim::ArmSoc soc;
        hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
        printk(KERN_INFO "left over\n");
        ASSERT_EQ(hk::mknod("/dev/left_over", 0x0A000001, 0600), 0);
        hk::ScopedFault fault(hk::FaultSite::Kmalloc, 2);
        msleep(20);
        hk::start_clean();
        EXPECT_TRUE(kernel.node("/dev/left_over").has_value());
        EXPECT_EQ(hk::log_text(), "left over\n");
    }
    hk::start_clean();
    EXPECT_EQ(hk::log_text(), "");
    EXPECT_EQ(vclock::Clock::instance().now(), 0);
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    EXPECT_TRUE(kernel.nodes().empty());
    void *a = kmalloc(8, GFP_KERNEL);
    void *b = kmalloc(8, GFP_KERNEL);
    EXPECT_NE(b, nullptr);  // the fault armed for the second call went with the last case
    kfree(a);
    kfree(b);
}

}  // namespace
