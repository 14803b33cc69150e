// Process helpers of libqrv_diag_agent.
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "qrv_diag_agent.h"
#include "qrv_test_support.h"

namespace {

// Checks the helpers that run shell commands, create directories, rename the calling thread and
// start detached threads. Calls are judged by their return value, often together with text found
// in the captured log. That log is shared by the tests, so a test empties it before it looks for
// silence or for a line that an earlier call could have left. The directory tests work below a
// fresh temporary root that is removed when the test ends.
struct DangerCase {
    const char *cmd;
    char shown;
};

class SystemFilterTest : public ::testing::TestWithParam<DangerCase> {};

TEST_P(SystemFilterTest, RefusesTheCharacterAndNamesIt) {
    qrvtest::ClearLog();
    EXPECT_EQ(QRV_System(GetParam().cmd), 1);
    // The expected text stops right after the function name, so the source line number that
    // follows in the log is not part of the match.
    std::string line = std::string("[ERR][CmdString include danger letter(") + GetParam().shown +
                       ") maybe command injection.][QRV_CheckCmdString,";
    EXPECT_TRUE(qrvtest::LogContains(line)) << line;
}

INSTANTIATE_TEST_SUITE_P(Listed, SystemFilterTest,
                         ::testing::Values(DangerCase{"echo $HOME", '$'}, DangerCase{"true & true", '&'},
                                           DangerCase{"true;", ';'}, DangerCase{"echo > f", '>'},
                                           DangerCase{"cat < f", '<'}, DangerCase{"echo `id`", '`'},
                                           DangerCase{"echo !", '!'}, DangerCase{"true\ntrue", '\n'},
                                           DangerCase{"echo | cat", '|'}));

TEST(SystemTest, ResultsAndRawWaitStatus) {
    qrvtest::ClearLog();
    // The command would exit with 0 if a shell ran it, so 1 can only mean that it was refused.
    EXPECT_EQ(QRV_System("true||false"), 1);
    EXPECT_TRUE(qrvtest::LogLines().empty()) << "|| is refused without a log line";
    EXPECT_EQ(QRV_System(nullptr), -22);
    EXPECT_EQ(QRV_CmdExec(nullptr), -22);
    // The raw wait status holds the exit code in its second byte: 3 becomes 3 << 8 = 0x300.
    EXPECT_EQ(QRV_System("exit 3"), 0x300);
    EXPECT_EQ(QRV_CmdExec("exit 3"), 0x300);
    EXPECT_EQ(QRV_System(""), 0);
    EXPECT_EQ(QRV_System("test 'a b' = \"a b\""), 0) << "quotes and spaces pass the filter";
    // A shell that killed itself would give the raw status 9, the signal number, so 1 shows that
    // the command did not run.
    EXPECT_EQ(QRV_System("kill -9 $$"), 1);
    EXPECT_EQ(QRV_System("kill -KILL \"`echo`\""), 1);
}

class MkdirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/qrv_mkdir_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        qrvtest::ClearLog();
    }
    void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }
    static bool IsDir(const std::string &p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    std::string root_;
};

TEST_F(MkdirTest, CreatesExactlyThePathGiven) {
    // A shell given this path without quoting would split it at the spaces and trip over the
    // quotes. It holds none of the characters the filter refuses.
    std::string path = root_ + "/with space/it's \"quoted\"/-p --help/deep";
    EXPECT_EQ(QRV_CmdMkdir(path.c_str(), 1024), 0);
    EXPECT_TRUE(IsDir(path));
    EXPECT_TRUE(IsDir(root_ + "/with space/it's \"quoted\""));
    EXPECT_EQ(QRV_CmdMkdir(path.c_str(), 1024), 0) << "an existing directory is fine";
    EXPECT_EQ(QRV_CmdMkdir((path + "/").c_str(), 1024), 0);

    // A leading '-' is a name, not an option.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(root_.c_str()), 0);
    // Only a relative path can begin with '-', hence the change of directory. The working
    // directory belongs to the whole process, so it is put back before other tests run.
    EXPECT_EQ(QRV_CmdMkdir("-rf", 16), 0);
    EXPECT_EQ(QRV_CmdMkdir("--version/x", 16), 0);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(IsDir(root_ + "/-rf"));
    EXPECT_TRUE(IsDir(root_ + "/--version/x"));
}

TEST_F(MkdirTest, RefusalsAndFailures) {
    EXPECT_EQ(QRV_CmdMkdir(nullptr, 10), -22);
    EXPECT_TRUE(qrvtest::LogContains("[ERR][Param is NULL.][QRV_CmdMkdir,"));
    EXPECT_EQ(QRV_CmdMkdir("abcd", 4), -22) << "the length must be below maxLen";
    // 5 + 1019 = 1024 characters. With maxLen 4096 the length check passes, so -36 (ENAMETOOLONG)
    // comes from a separate limit on the path.
    std::string longPath = "/tmp/" + std::string(1019, 'x');
    ASSERT_EQ(longPath.size(), 1024U);
    EXPECT_EQ(QRV_CmdMkdir(longPath.c_str(), 4096), -36);
    // That log text is longer than 512 characters: the log call drops it, as every such text.
    EXPECT_FALSE(qrvtest::LogContains("File path too long"));

    std::string file = root_ + "/file";
    std::ofstream(file) << "x";
    qrvtest::ClearLog();
    // The parent is a regular file, so no directory can be made below it. Exit code 1 gives the
    // raw status 0x100, which the log prints as 256.
    EXPECT_EQ(QRV_CmdMkdir((file + "/sub").c_str(), 1024), 0x100) << "as mkdir -p exiting 1";
    EXPECT_TRUE(
        qrvtest::LogContains("[ERR][Execute cmd(mkdir -p " + file + "/sub) Fail(256).][QRV_CmdMkdir,"));

    qrvtest::ClearLog();
    EXPECT_EQ(QRV_CmdMkdir((root_ + "/a;b").c_str(), 1024), 1);
    EXPECT_TRUE(qrvtest::LogContains("danger letter(;)"));
    struct stat st;
    // The return code alone would not show that the refusal came before anything was created.
    EXPECT_NE(stat((root_ + "/a;b").c_str(), &st), 0);
}

std::string ThreadName() {
    // Linux thread names take at most 16 bytes with the NUL, so the zeroed 17-byte buffer is
    // terminated in any case.
    char name[17] = {0};
    prctl(PR_GET_NAME, name, 0, 0, 0);
    return name;
}

TEST(ProcessNameTest, Lengths) {
    ASSERT_EQ(QRV_SetProcessName("fifteen_chars_x"), 0);
    EXPECT_EQ(ThreadName(), "fifteen_chars_x");
    qrvtest::ClearLog();
    // The kernel would cut a 16-character name to 15 without an error. The helper refuses it
    // instead, with a positive 36, and the old name stays.
    EXPECT_EQ(QRV_SetProcessName("sixteen_chars_xx"), 36);
    EXPECT_TRUE(qrvtest::LogContains("[ERR][The new name is too long.]"));
    EXPECT_EQ(ThreadName(), "fifteen_chars_x");
    EXPECT_EQ(QRV_SetProcessName(nullptr), 14);
    EXPECT_TRUE(qrvtest::LogContains("[ERR][The pointer of new name is NULL.]"));
}

// Static storage keeps the semaphore alive after the test returns. A detached thread cannot be
// joined and may still be inside its last sem_post at that moment.
sem_t g_sem;
void *PostTwice(void *) {
    sem_post(&g_sem);
    sem_post(&g_sem);
    return nullptr;
}

TEST(ThreadTest, DetachedThreadAndSemaphore) {
    ASSERT_EQ(sem_init(&g_sem, 0, 0), 0);
    pthread_t tid = 0;
    ASSERT_EQ(QRV_CreateThread(PostTwice, nullptr, &tid), 0);
    EXPECT_NE(tid, pthread_t{});
    // The count starts at 0, so these two downs need both posts of the first thread and leave 0
    // for the second one.
    EXPECT_EQ(QRV_SemDown(&g_sem), 0);
    EXPECT_EQ(QRV_SemDown(&g_sem), 0);
    EXPECT_EQ(QRV_CreateThread(PostTwice, nullptr, nullptr), 0);
    EXPECT_EQ(QRV_SemDown(&g_sem), 0);
    EXPECT_EQ(QRV_SemDown(&g_sem), 0);
}

}  // namespace
