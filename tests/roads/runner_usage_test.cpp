// The three runners read their command lines through one option table: --help and -h print the
// usage on standard output and exit 0; a bad command line is one line on standard error naming the
// option and the value, exit status 2, and nothing on standard output.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>

#include <ibv_test/temp_dir.h>

#include "arm_server_run.h"
#include "file_kinds.h"

namespace {

using roads::run_command;
using roads::RunResult;

// The path goes into shell command lines without quotes, so the build directory's name must hold
// no space or character the shell acts on. It must be absolute too, since the fv-build tests
// change directory before they run it.
std::string Runner(const std::string &name) {
    return std::string(PLATFORM_BINARY_DIR) + "/bin/" + name;
}

// A row is one bad command line. The test joins runner and args into a shell command, so the row
// decides what the shell sees, quotes and substitutions included.
struct UsageCase {
    const char *runner;
    // Shell text, not an argument list: 'REG nosuch=1' in single quotes reaches the runner as one
    // argument, '' as an empty one, and $(printf ...) yields control bytes that could not be typed
    // plainly. Unquoted spaces split arguments.
    const char *args;
    // Held without its newline, which the test adds before comparing.
    const char *line;  // the one line on standard error
};

class RunnerUsageTest : public ::testing::TestWithParam<UsageCase> {};

// Each row runs its command twice, once for each stream, because a run gives back a single string
// of output and a merged one could not tell which stream a line came from.
TEST_P(RunnerUsageTest, BadCommandLineIsOneLineOnStandardErrorAndStatus2) {
    const UsageCase &c = GetParam();
    // The order of the redirections matters: 2>&1 first points standard error at the captured
    // output, then >/dev/null drops standard output alone. The other way round, both would go to
    // /dev/null and err.out would be empty.
    RunResult err = run_command(Runner(c.runner) + " " + c.args + " 2>&1 >/dev/null");
    EXPECT_EQ(err.status, 2) << err.out;
    // The whole text is compared, so a second line, a usage text after the message or a missing
    // newline fails the row.
    EXPECT_EQ(err.out, std::string(c.line) + "\n");
    // Now standard error is dropped and standard output kept; anything the runner prints there
    // before it refuses the command line shows up here.
    RunResult out = run_command(Runner(c.runner) + " " + c.args + " 2>/dev/null");
    EXPECT_EQ(out.out, "");
}

// Range rows sit just past a bound: 0 and 5 for 1-4, 257 for 1-256, 0x100 for 0-0xff. 0377 is
// chosen because octal would make it 255, which fits 0-0xff and would be accepted; as decimal 377
// it is refused. The long --boots value has 70 digits, of which the line shows the first 64. Test
// names come from a row's position (Case0, Case1, ...), so a row put in the middle renames those
// after it; add rows at the end to keep names stable.
INSTANTIATE_TEST_SUITE_P(
    Runners, RunnerUsageTest,
    ::testing::Values(
        UsageCase{"arm-server", "--chips abc", "arm-server: --chips: abc is not 1-4"},
        UsageCase{"arm-server", "--chips 0", "arm-server: --chips: 0 is not 1-4"},
        UsageCase{"arm-server", "--chips 5", "arm-server: --chips: 5 is not 1-4"},
        UsageCase{"arm-server", "--chips -1", "arm-server: --chips: -1 is not 1-4"},
        UsageCase{"arm-server", "--chips", "arm-server: --chips needs a value N"},
        UsageCase{"arm-server", "--chip-version zz",
                  "arm-server: --chip-version: zz is not es, cs or cs-lite"},
        UsageCase{"arm-server", "--tool NOSUCH", "arm-server: --tool: NOSUCH names no iotype"},
        // A name the record lacks: the line names the fields it has.
        UsageCase{"arm-server", "--tool 'REG nosuch=1'",
                  "arm-server: --tool: REG nosuch=1 has a bad field nosuch=1 (fields: FieldName, chip_id, "
                  "start_sds_id, sds_num, direction, fw_len, fw_type, cur_field_id, dump_log_type, cmd_type, "
                  "chnl_sel, tap1_type, macro_id, init_param, val0, rw, ret_val)"},
        UsageCase{"arm-server", "--tool 'POWER foo=1'",
                  "arm-server: --tool: POWER foo=1 has a bad field foo=1 (fields: FieldName, chip_id, "
                  "start_sds_id, sds_num, direction, fw_len, fw_type, cur_field_id, dump_log_type, cmd_type, "
                  "chnl_sel, tap1_type, macro_id, init_param, val0, rw, ret_val)"},
        // A field it has, with a bad value: the value is what is wrong.
        UsageCase{"arm-server", "--tool 'POWER chip_id=x'",
                  "arm-server: --tool: POWER chip_id=x has a bad field chip_id=x"},
        // The field is shown as the command is: quoted printably (a long one is cut short: see
        // RunnerUsage.ALongToolFieldIsCutShort).
        UsageCase{"arm-server", "--tool \"$(printf 'POWER \\033[2Jfoo=1')\"",
                  "arm-server: --tool: \"POWER \\x1b[2Jfoo=1\" has a bad field \"\\x1b[2Jfoo=1\" (fields: "
                  "FieldName, "
                  "chip_id, start_sds_id, sds_num, direction, fw_len, fw_type, cur_field_id, dump_log_type, "
                  "cmd_type, chnl_sel, tap1_type, macro_id, init_param, val0, rw, ret_val)"},
        UsageCase{"arm-server", "--road nosuch", "arm-server: --road: nosuch is not pcie-reset"},
        UsageCase{"arm-server", "--acpi-dump ''", "arm-server: --acpi-dump: \"\" is not a file name"},
        UsageCase{"arm-server", "--module-dir ''", "arm-server: --module-dir: \"\" is not a file name"},
        // An option that takes hex names its bounds as its help does.
        UsageCase{"arm-server", "--board-id 0x100", "arm-server: --board-id: 0x100 is not 0-0xff"},
        UsageCase{"arm-server", "--chip-type 0x100000000",
                  "arm-server: --chip-type: 0x100000000 is not 0-0xffffffff"},
        UsageCase{"arm-server", "--frobnicate", "arm-server: unknown option --frobnicate"},
        UsageCase{"arm-server", "''", "arm-server: unknown option \"\""},
        // Numbers are decimal or 0x hex, never octal: 0377 is three hundred and seventy-seven.
        UsageCase{"arm-server", "--board-id 0377", "arm-server: --board-id: 0377 is not 0-0xff"},
        UsageCase{"arm-server", "--oem-config 0=0377",
                  "arm-server: --oem-config: 0=0377 is not OFF=V with OFF 0-1022 and V 0-0xff"},
        UsageCase{"arm-server", "--board-id 0x", "arm-server: --board-id: 0x is not 0-0xff"},
        UsageCase{"arm-server", "--chips 0x2", "arm-server: --chips: 0x2 is not 1-4"},
        UsageCase{"arm-server", "--road pcie-reset --tool 'POWER cmd_type=1'",
                  "arm-server: --road pcie-reset runs alone, not with --tool"},
        UsageCase{"x86-server", "--boots abc", "x86-server: --boots: abc is not 1-1000"},
        UsageCase{"x86-server", "--boots 0", "x86-server: --boots: 0 is not 1-1000"},
        UsageCase{"x86-server", "--nv-size 12", "x86-server: --nv-size: 12 is not 8, 16, 32 or 64"},
        UsageCase{"x86-server", "--cpus 257", "x86-server: --cpus: 257 is not 1-256"},
        UsageCase{"x86-server", "--link-up-after sometimes",
                  "x86-server: --link-up-after: sometimes is not 0-1000 or never"},
        UsageCase{"x86-server", "--state ''", "x86-server: --state: \"\" is not a file name"},
        UsageCase{"x86-server", "--setup-change 0x1234=1",
                  "x86-server: --setup-change: 0x1234=1 names no question of the socket pages (0x7000, "
                  "0x700D, 0x7010 or "
                  "0x7017)"},
        UsageCase{"x86-server", "--setup-change 0x7010",
                  "x86-server: --setup-change: 0x7010 is not R=V with R 0-0xffff and V 0-0xff"},
        UsageCase{"x86-server", "--load-nv /dev/null --boots 2",
                  "x86-server: --load-nv with --boots 2 needs --event: the later boots compare the NV memory "
                  "in the OS"},
        UsageCase{"x86-server", "--board-type 0377", "x86-server: --board-type: 0377 is not 0-0xff"},
        UsageCase{"x86-server", "--cpld 0x10=0377",
                  "x86-server: --cpld: 0x10=0377 is not R=V with R 0-0xffff and V 0-0xff"},
        UsageCase{"x86-server", "--disks 0 ''", "x86-server: unknown option \"\""},
        // An argument that is no plain text is quoted printably, and a long one cut short.
        UsageCase{"x86-server", "\"$(printf '\\033[2J--disks')\"",
                  "x86-server: unknown option \"\\x1b[2J--disks\""},
        UsageCase{"x86-server", "--boots \"$(printf '1\\t2')\"",
                  "x86-server: --boots: \"1\\t2\" is not 1-1000"},
        UsageCase{
            "x86-server", "--boots 1234567890123456789012345678901234567890123456789012345678901234567890",
            "x86-server: --boots: \"1234567890123456789012345678901234567890123456789012345678901234\"... "
            "(70 bytes) is not 1-1000"},
        UsageCase{"x86-server", "--tpm tpm30", "x86-server: --tpm: tpm30 is not none, tpm12, tpm20 or tcm"},
        UsageCase{"x86-server", "--dump-nv", "x86-server: --dump-nv needs a value FILE"},
        UsageCase{"x86-flash-build", "--fit-count x --out f",
                  "x86-flash-build: --fit-count: x is not 0-0xffffff"},
        UsageCase{"x86-flash-build", "--ibb-set-type 256 --out f",
                  "x86-flash-build: --ibb-set-type: 256 is not 0-0xff"},
        UsageCase{"x86-flash-build", "--hash sha999 --out f",
                  "x86-flash-build: --hash: sha999 is not an algorithm: sha1, sha256, sha384, sha512, sm3, "
                  "none or an id 0-0xffff"},
        // The runners' number rule: no sign, no space, no octal.
        UsageCase{"x86-flash-build", "--hash +11 --out f",
                  "x86-flash-build: --hash: +11 is not an algorithm: sha1, sha256, sha384, sha512, sm3, none "
                  "or an id 0-0xffff"},
        UsageCase{"x86-flash-build", "--hash ' 11' --out f",
                  "x86-flash-build: --hash:  11 is not an algorithm: sha1, sha256, sha384, sha512, sm3, none "
                  "or an id 0-0xffff"},
        UsageCase{"x86-flash-build", "--hash 0x10000 --out f",
                  "x86-flash-build: --hash: 0x10000 is not an algorithm: sha1, sha256, sha384, sha512, sm3, "
                  "none or an id 0-0xffff"},
        UsageCase{"x86-flash-build", "", "x86-flash-build: --out FILE is needed"},
        UsageCase{"x86-flash-build", "--out", "x86-flash-build: --out needs a value FILE"},
        // Not taken for the name of the volume it writes, long or short (FvBuildFileTest: nothing is
        // made).
        UsageCase{"fv-build", "--frobnicate 7E374E25-8E01-4FEE-87F2-390C23C606CD section.bin",
                  "fv-build: unknown option --frobnicate (see --help)"},
        UsageCase{"fv-build", "-o 7E374E25-8E01-4FEE-87F2-390C23C606CD section.bin",
                  "fv-build: unknown option -o (see --help)"}),
    [](const ::testing::TestParamInfo<UsageCase> &i) { return "Case" + std::to_string(i.index); });

// A 100,000-byte field makes no 100,000-byte line: the command and the field are cut as any long
// argument is.
TEST(RunnerUsage, ALongToolFieldIsCutShort) {
    // printf pads an empty string to 100,000 spaces and tr turns them into x, so the shell makes
    // the long value and the command text passed to it stays short. The escaped double quotes keep
    // POWER and its field one argument.
    RunResult err =
        run_command(Runner("arm-server") +
                    " --tool \"POWER chip_id=$(printf '%100000s' '' | tr ' ' x)\" 2>&1 >/dev/null");
    EXPECT_EQ(err.status, 2);
    // Both quoted texts are cut at 64 bytes, and the count in brackets is the full length. The
    // command starts with "POWER chip_id=", 14 bytes, so 50 x remain of 100,014 bytes; the field
    // starts with "chip_id=", 8 bytes, so 56 x remain of 100,008. No list of fields follows, as
    // chip_id is a known field with a bad value.
    EXPECT_EQ(err.out, "arm-server: --tool: \"POWER chip_id=" + std::string(50, 'x') +
                           "\"... (100014 bytes) has a bad field \"chip_id=" + std::string(56, 'x') +
                           "\"... (100008 bytes)\n");
}

// The parameter is the runner's bare name; the test uses it both to find the program and as the
// name expected in the usage line.
class RunnerHelpTest : public ::testing::TestWithParam<const char *> {};

TEST_P(RunnerHelpTest, HelpAndHPrintTheUsageAndExit0) {
    for (const char *flag : {"--help", "-h"}) {
        // Both streams are captured together, so a warning on standard error ahead of the usage
        // would also break the check that the text starts with it.
        RunResult r = run_command(Runner(GetParam()) + " " + flag + " 2>&1");
        EXPECT_EQ(r.status, 0) << flag;
        // rfind with position 0 can match at index 0 and nowhere else, which makes this a test of
        // the prefix; on a mismatch it gives npos, not 0.
        EXPECT_EQ(r.out.rfind(std::string("usage: ") + GetParam() + " [--help]", 0), 0u) << r.out;
        // The help lists the options; a later option still gives the help.
        EXPECT_NE(r.out.find("\n  --"), std::string::npos) << r.out;
    }
    // The table of bad command lines expects status 2 for arm-server --frobnicate. Status 0 here
    // shows that --help is acted on before the option after it is judged.
    RunResult late = run_command(Runner(GetParam()) + " --help --frobnicate 2>&1");
    EXPECT_EQ(late.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Runners, RunnerHelpTest,
                         ::testing::Values("arm-server", "x86-server", "x86-flash-build", "fv-build"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             // A copy, because the parameter points at a string literal that must
                             // not be changed.
                             std::string name = i.param;
                             for (char &c : name) {
                                 // GoogleTest takes letters, digits and underscores in a test
                                 // name, so the dash has to go: x86-flash-build becomes
                                 // x86_flash_build.
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

// A help that could not be written is a failure: the whole line on standard error, exit status 1.
struct UnwrittenHelpCase {
    // Holds its subdirectory, unlike the names given to Runner, because qrv_diag_server is in sbin
    // and the others in bin.
    const char *program;   // under the build tree
    // Two ways for a write to fail: /dev/full opens well but refuses the data with ENOSPC, while
    // >&- starts the program with standard output closed, so that writing gives EBADF.
    const char *redirect;  // of standard output
    const char *line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UnwrittenHelpCase. Without it a failing row would be shown as the raw bytes of the struct, which
// are pointers and say nothing of the case.
void PrintTo(const UnwrittenHelpCase &c, std::ostream *os) {
    *os << c.program << " --help " << c.redirect;
}

class UnwrittenHelpTest : public ::testing::TestWithParam<UnwrittenHelpCase> {};

TEST_P(UnwrittenHelpTest, IsOneLineOnStandardErrorAndStatus1) {
    const UnwrittenHelpCase &c = GetParam();
    // 2>&1 has to come before the row's redirection: standard error is tied to the captured output
    // first, and then standard output alone is sent away or closed. Reversed, the error line would
    // go to /dev/full too, or the shell would have no open descriptor to copy.
    RunResult r =
        run_command(std::string(PLATFORM_BINARY_DIR) + "/" + c.program + " --help 2>&1 " + c.redirect);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string(c.line) + "\n");
}

// The end of each line is the system's text for the error, ENOSPC for /dev/full and EBADF for the
// closed descriptor, so a program has to report the cause and not just that writing failed.
INSTANTIATE_TEST_SUITE_P(
    Programs, UnwrittenHelpTest,
    ::testing::Values(UnwrittenHelpCase{"bin/fv-build", ">/dev/full",
                                        "fv-build: failed: standard output: No space left on device"},
                      UnwrittenHelpCase{"bin/fv-build", ">&-",
                                        "fv-build: failed: standard output: Bad file descriptor"},
                      UnwrittenHelpCase{"bin/x86-flash-build", ">/dev/full",
                                        "x86-flash-build: failed: standard output: No space left on device"},
                      UnwrittenHelpCase{"bin/x86-flash-build", ">&-",
                                        "x86-flash-build: failed: standard output: Bad file descriptor"},
                      UnwrittenHelpCase{"sbin/qrv_diag_server", ">/dev/full",
                                        "qrv_diag_server: failed: standard output: No space left on device"},
                      UnwrittenHelpCase{"sbin/qrv_diag_server", ">&-",
                                        "qrv_diag_server: failed: standard output: Bad file descriptor"},
                      UnwrittenHelpCase{"bin/arm-server", ">/dev/full",
                                        "arm-server: failed: standard output: No space left on device"},
                      UnwrittenHelpCase{"bin/x86-server", ">/dev/full",
                                        "x86-server: failed: standard output: No space left on device"}),
    [](const ::testing::TestParamInfo<UnwrittenHelpCase> &i) { return "Case" + std::to_string(i.index); });

// An option's lines in --help: from its own line to the next option's.
std::string HelpOf(const std::string &help, const std::string &option) {
    // The newline and two spaces ahead find the option at the start of its own line, not where
    // another option's text mentions it. The space after it keeps --chip from matching
    // --chip-type. The position found is that of the newline, one before the text wanted.
    const std::size_t at = help.find("\n  " + option + " ");
    if (at == std::string::npos) {
        // No row expects an empty text, so an option missing from the help fails its comparison
        // instead of being passed over.
        return "";
    }
    // The search starts past the option's own newline, or it would find the same option again.
    // Continuation lines are indented further than two spaces, so they do not match and stay part
    // of the text.
    const std::size_t end = help.find("\n  --", at + 1);
    // Drops the newline in front and keeps the one at the end: with at 10 and end 50, it takes 40
    // characters from 11, so the last is the newline at 50. The last option has no successor and
    // runs to the end of the help, including whatever is printed after it.
    return help.substr(at + 1, end == std::string::npos ? std::string::npos : end - at);
}

struct HelpCase {
    const char *runner;
    const char *option;
    // In the form HelpOf returns: from the two spaces before the option to the newline of its last
    // line.
    const char *lines;  // the option's help, whole
};

class RunnerOptionHelpTest : public ::testing::TestWithParam<HelpCase> {};

// What the help says of these options is what they do (defaults, what a run keeps, which bit).
TEST_P(RunnerOptionHelpTest, SaysWhatTheOptionDoes) {
    const HelpCase &c = GetParam();
    RunResult r = run_command(Runner(c.runner) + " --help");
    // ASSERT ends the test here, so a runner that failed is reported by its status and not also by
    // a long difference of texts.
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(HelpOf(r.out, c.option), c.lines);
}

// The texts match byte for byte, line breaks and indentation included, so changing a default,
// rewording or wrapping the help anew means changing its row too. The two --tamper-fvmain rows
// name the same byte from both sides: a 16 MiB image that ends at 4 GiB starts at 0xFF000000, and
// adding offset 0x71000 gives flash address 0xFF071000.
INSTANTIATE_TEST_SUITE_P(
    Options, RunnerOptionHelpTest,
    ::testing::Values(
        HelpCase{"arm-server", "--chip-type",
                 "  --chip-type X     chip type the firmware reads (decides 1 or 2 sockets), decimal or\n"
                 "                    0x hex (default 0x28)\n"},
        HelpCase{"arm-server", "--board-id",
                 "  --board-id X      board id the firmware reads, 0 to 0xff, decimal or 0x hex\n"
                 "                    (default 0x0D)\n"},
        HelpCase{
            "arm-server", "--acpi-dump",
            "  --acpi-dump DIR   writes each installed table to DIR/NN-SIG.dat; DIR must be there (it is "
            "not\n"
            "                    made), and a file of such a name a regular one\n"},
        HelpCase{"x86-server", "--setup-change",
                 "  --setup-change Q=V\n"
                 "                    in setup, each boot, the socket pages' question Q (0x7000, 0x700D, "
                 "0x7010 or\n"
                 "                    0x7017) changes to V (decimal or 0x hex); then save\n"},
        HelpCase{"x86-server", "--state",
                 "  --state DIR       disk images, NV memory, non-volatile variables, NIC NVM and the BMC "
                 "event log\n"
                 "                    kept across runs (default: a scratch directory removed at exit)\n"},
        HelpCase{"x86-server", "--event",
                 "  --event E         how each boot ends; given, every boot reaches the OS and ends with it: "
                 "the AC-down\n"
                 "                    line (ac), the OS's S5 entry (s5) or the power button (button), which "
                 "the RAM\n"
                 "                    backup saves before the node goes off, or a warm reset (warm), which "
                 "keeps the NV\n"
                 "                    memory; not given, a boot ends in a reboot that keeps the NV memory "
                 "(unless the\n"
                 "                    firmware asked for a cold reset, which drops it) and the run ends with "
                 "the node on\n"},
        HelpCase{
            "x86-server", "--load-nv",
            "  --load-nv FILE    the NV memory holds FILE (sparse) at the first boot; its copy in the state\n"
            "                    directory is what a later boot, in this run or another on the same state,\n"
            "                    compares the restored NV memory with (in the OS, so --event is needed); "
            "such\n"
            "                    a run ends with \"NV memory identical\" or the first differing offset (a "
            "failed\n"
            "                    step); a run of one boot only loads\n"},
        HelpCase{
            "x86-server", "--tamper-fvmain",
            "  --tamper-fvmain   flip bit 0 of the FvMain byte at flash address 0xFF071000 (image offset\n"
            "                    0x71000) after the Boot Policy Manifest was signed; an image from\n"
            "                    x86-flash-build --tamper-fvmain gets it back\n"},
        HelpCase{"x86-flash-build", "--tamper-fvmain",
                 "  --tamper-fvmain   flip bit 0 of the FvMain byte at image offset 0x71000 (flash address\n"
                 "                    0xFF071000) after the digests were taken; x86-server --tamper-fvmain\n"
                 "                    flips it back\n"}),
    [](const ::testing::TestParamInfo<HelpCase> &i) { return "Case" + std::to_string(i.index); });

// A numeric --hash id is read as every runner reads a number: 010 is ten, not eight.
TEST(FlashBuildHashId, IsDecimalOr0xHex) {
    ibv_test::TempDir dir;
    std::map<std::string, std::string> images;
    // Read as octal, 010 would be 8, so the image for 8 is built as well: 010 has to give the
    // image of 10, and that image has to differ from the one for 8.
    for (const char *id : {"010", "10", "8"}) {
        const std::string out = dir.path() + "/" + id + ".img";
        // A failed build ends the test here, before a missing image could be read as empty bytes
        // and compared.
        ASSERT_EQ(run_command(Runner("x86-flash-build") + " --hash " + id + " --out " + out + " 2>&1").status,
                  0);
        std::ostringstream bytes;
        // Copies the file whole through its stream buffer. The temporary ifstream lives until the
        // end of this statement, which is long enough for the copy. Binary mode keeps the bytes as
        // they are.
        bytes << std::ifstream(out, std::ios::binary).rdbuf();
        images[id] = bytes.str();
    }
    // Compared whole, not printed: 16 MiB each.
    EXPECT_TRUE(images["010"] == images["10"]) << "--hash 010 is not --hash 10";
    // Also guards the check above: were the id ignored, or were all the images read as empty, 010
    // and 10 would be equal for the wrong reason, and this line would fail.
    EXPECT_TRUE(images["8"] != images["10"]);
}

// An output that is no regular file is one line on standard error and exit status 1, at once: a FIFO
// without a reader is not waited on (timeout's 124 would say it was).
struct FlashOutCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char *name;
    // Makes the output in the row's directory d; returns its name.
    std::function<std::string(const std::string &d)> make;
    // The scratch directory's path differs from run to run, so the test puts D in its place before
    // comparing.
    const char *line;  // "D" stands for the row's directory
};

class FlashBuildOutputTest : public ::testing::TestWithParam<FlashOutCase> {};

TEST_P(FlashBuildOutputTest, IsOneLineAndStatus1) {
    const FlashOutCase &c = GetParam();
    ibv_test::TempDir dir;
    // Must come before the run, since the output has to be in place when the program looks at it.
    const std::string out = c.make(dir.path());

    // Opening a FIFO for writing blocks until there is a reader, and here there is none. timeout
    // turns such a hang into status 124 after ten seconds, so the test fails instead of stalling
    // the whole run.
    RunResult r = run_command("timeout 10 " + Runner("x86-flash-build") + " --out " + out + " 2>&1");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::regex_replace(r.out, std::regex(dir.path()), "D"), std::string(c.line) + "\n");
}

// The line wanted for /dev/full gives the kind of file, not the "No space left on device" that a
// write to it would bring, so the output has to be judged by its kind before data goes to it.
INSTANTIATE_TEST_SUITE_P(
    Outputs, FlashBuildOutputTest,
    ::testing::Values(FlashOutCase{"Fifo",
                                   [](const std::string &d) {
                                       const std::string fifo = d + "/fifo";
                                       // EXPECT and not ASSERT, because ASSERT leaves with a plain
                                       // return, which does not compile in a lambda that returns a
                                       // string.
                                       EXPECT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
                                       return fifo;
                                   },
                                   "x86-flash-build: D/fifo is a FIFO, not a regular file"},
                      FlashOutCase{"Directory", [](const std::string &d) { return d; },
                                   "x86-flash-build: D is a directory"},
                      FlashOutCase{
                          "MissingDirectory", [](const std::string &d) { return d + "/none/f.img"; },
                          "x86-flash-build: D/none/f.img cannot be written: No such file or directory"},
                      FlashOutCase{"Device", [](const std::string &) { return std::string("/dev/full"); },
                                   "x86-flash-build: /dev/full is a character device, not a regular file"}),
    [](const ::testing::TestParamInfo<FlashOutCase> &i) { return std::string(i.param.name); });

// fv-build names what it cannot read or write, never waits on a FIFO (timeout's 124 would say it did)
// and writes nothing but its volume: each row runs in a directory holding s.bin (section bytes) and
// what the row makes, and lists that directory after the run.
struct FvBuildCase {
    const char *name;
    // May be nullptr for a row that needs nothing beyond s.bin. It returns nothing because args
    // already names the files, relative to the row's directory.
    std::function<void(const std::string &d)> make;
    const char *args;  // after "fv-build", in the row's directory; GUID stands for the file's GUID
    int status;
    // Holds its newline, unlike the lines of the other tables, because a run that succeeds expects
    // an empty string here.
    const char *err;    // standard error, whole
    // A regular file is followed by its size, as in "out file 4096, s.bin file 7".
    const char *files;  // the directory after the run: "NAME KIND" each, by name
};

// Prints the row's name alone; the default would dump the bytes of the struct, with its pointers
// and std::function.
void PrintTo(const FvBuildCase &c, std::ostream *os) {
    *os << c.name;
}

// What dir holds, as FvBuildCase::files gives it.
std::string Listing(const std::string &dir) {
    // directory_iterator gives entries in no set order; the map sorts them by name, so a listing
    // can be compared as one string.
    std::map<std::string, std::string> kinds;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        // Looks at the entry itself and does not follow links. A link to s.bin is thus listed as
        // "link" and not as a 7-byte file, and a link to nothing can be listed too.
        const std::filesystem::file_status st = entry.symlink_status();
        // A socket matches none of the kinds tested and is listed as "other". The size is the
        // file's length, not the disk space it takes, so a file that is all hole counts in full.
        kinds[entry.path().filename()] =
            std::filesystem::is_symlink(st)     ? "link"
            : std::filesystem::is_fifo(st)      ? "fifo"
            : std::filesystem::is_directory(st) ? "dir"
            : std::filesystem::is_regular_file(st)
                ? "file " + std::to_string(std::filesystem::file_size(entry.path()))
                : "other";
    }
    std::string listing;
    for (const auto &[name, kind] : kinds) {
        // The parentheses are needed because + binds tighter than ?:. Without them the first entry
        // would add just "", the listing would stay empty, and so would the result for any
        // directory.
        listing += (listing.empty() ? "" : ", ") + name + " " + kind;
    }
    return listing;
}

class FvBuildFileTest : public ::testing::TestWithParam<FvBuildCase> {};

TEST_P(FvBuildFileTest, NamesWhatItCannotUseAndWritesNothingElse) {
    const FvBuildCase &c = GetParam();
    ibv_test::TempDir dir;
    // Seven bytes, hence "s.bin file 7" in the rows. The temporary stream closes at the end of the
    // statement, so the bytes are in the file before make or the program runs.
    std::ofstream(dir.path() + "/s.bin") << "section";
    // An empty std::function throws when called, so rows with nullptr are skipped here.
    if (c.make) {
        c.make(dir.path());
    }

    const std::string args =
        std::regex_replace(c.args, std::regex("GUID"), "7E374E25-8E01-4FEE-87F2-390C23C606CD");
    // Running inside the directory lets the messages name files as the row gives them, "out" and
    // not a scratch path, so nothing has to be replaced before comparing. The runner's path still
    // works after cd because it is absolute.
    RunResult r = run_command("cd " + dir.path() + " && timeout 10 " + Runner("fv-build") + " " + args +
                              " 2>&1 >/dev/null");

    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.err);
    // Checked for failing rows as well: a half-written volume, a leftover temporary file or a
    // changed s.bin would show in the listing.
    EXPECT_EQ(Listing(dir.path()), c.files);
}

// A file of size bytes, all a hole.
void SparseFile(const std::string &path, std::uint64_t size) {
    // resize_file needs a file that exists, so an empty one is made first. The call to flush also
    // makes this an expression: std::ofstream(path); alone would be read as the declaration of a
    // variable named path.
    std::ofstream(path).flush();
    // Growing the file writes no data, which is what lets a row use 1 TiB where the file system
    // supports holes. If the size cannot be set, this throws and the test fails.
    std::filesystem::resize_file(path, size);
}

void MakeFifo(const std::string &path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

// The room for one section is 16777216 - 72 - 24 - 4 = 16777116, so subtracting 72 + 27 gives one
// byte too many. With s.bin first, its 4 + 7 = 11 bytes are padded to 12 and the next section
// needs 4 more for its header, leaving 16777104; subtracting 72 + 39 is again one over. In OutLink
// the link leads to s.bin, and "s.bin file 7" checks that its size did not change through the
// link. Rows refused for their input list no "out".
INSTANTIATE_TEST_SUITE_P(
    Files, FvBuildFileTest,
    ::testing::Values(
        FvBuildCase{"Volume", nullptr, "out GUID s.bin", 0, "", "out file 4096, s.bin file 7"},
        FvBuildCase{"ShortUnknownOption", nullptr, "-o GUID s.bin", 2,
                    "fv-build: unknown option -o (see --help)\n", "s.bin file 7"},
        FvBuildCase{"OutFifo", [](const std::string &d) { MakeFifo(d + "/out"); }, "out GUID s.bin", 1,
                    "fv-build: cannot write out: is a FIFO, not a regular file\n", "out fifo, s.bin file 7"},
        FvBuildCase{
            "OutLink", [](const std::string &d) { std::filesystem::create_symlink("s.bin", d + "/out"); },
            "out GUID s.bin", 1, "fv-build: cannot write out: is a symbolic link, not a regular file\n",
            "out link, s.bin file 7"},
        FvBuildCase{
            "OutDirectory", [](const std::string &d) { std::filesystem::create_directory(d + "/out"); },
            "out GUID s.bin", 1, "fv-build: cannot write out: is a directory\n", "out dir, s.bin file 7"},
        FvBuildCase{"OutDevice", nullptr, "/dev/full GUID s.bin", 1,
                    "fv-build: cannot write /dev/full: is a character device, not a regular file\n",
                    "s.bin file 7"},
        FvBuildCase{"OutParentIsAFile", nullptr, "s.bin/out GUID s.bin", 1,
                    "fv-build: cannot write s.bin/out: Not a directory\n", "s.bin file 7"},
        FvBuildCase{"InputFifo", [](const std::string &d) { MakeFifo(d + "/in"); }, "out GUID s.bin in", 1,
                    "fv-build: cannot read in: is a FIFO, not a regular file\n", "in fifo, s.bin file 7"},
        // The open fails on these, before it could look: named all the same.
        FvBuildCase{"InputSocket", [](const std::string &d) { roads::Socket(d + "/in"); },
                    "out GUID s.bin in", 1, "fv-build: cannot read in: is a socket, not a regular file\n",
                    "in other, s.bin file 7"},
        FvBuildCase{"InputLinkToNothing", [](const std::string &d) { roads::LinkToNothing(d + "/in"); },
                    "out GUID s.bin in", 1,
                    "fv-build: cannot read in: is a symbolic link to none, which does not exist\n",
                    "in link, s.bin file 7"},
        FvBuildCase{"InputDirectory", nullptr, "out GUID .", 1, "fv-build: cannot read .: is a directory\n",
                    "s.bin file 7"},
        FvBuildCase{"InputDevice", nullptr, "out GUID /dev/zero", 1,
                    "fv-build: cannot read /dev/zero: is a character device, not a regular file\n",
                    "s.bin file 7"},
        FvBuildCase{"InputMissing", nullptr, "out GUID none", 1,
                    "fv-build: cannot read none: No such file or directory\n", "s.bin file 7"},
        // A firmware file's size is 24 bits and its volume no larger than the 16 MiB the machines
        // read: a section file holds what room its file has left (the volume's 72-byte header, the
        // file's 24-byte header, each section's 4-byte header, 4-byte aligned), refused by its size
        // before it is read. At the room left, the volume is the largest arm-server takes.
        FvBuildCase{"InputAtTheRoomLeft",
                    [](const std::string &d) { SparseFile(d + "/big", (16 << 20) - 72 - 28); },
                    "out GUID big", 0, "", "big file 16777116, out file 16777216, s.bin file 7"},
        FvBuildCase{"InputPastTheRoomLeft",
                    [](const std::string &d) { SparseFile(d + "/big", (16 << 20) - 72 - 27); },
                    "out GUID big", 1,
                    "fv-build: cannot read big: is 16777117 bytes, more than the 16777116 it may hold\n",
                    "big file 16777117, s.bin file 7"},
        FvBuildCase{"SecondInputPastTheRoomLeft",
                    [](const std::string &d) { SparseFile(d + "/big", (16 << 20) - 72 - 39); },
                    "out GUID s.bin big", 1,
                    "fv-build: cannot read big: is 16777105 bytes, more than the 16777104 it may hold\n",
                    "big file 16777105, s.bin file 7"},
        FvBuildCase{"InputOfOneTiB",
                    [](const std::string &d) { SparseFile(d + "/big", std::uint64_t{1} << 40); },
                    "out GUID big", 1,
                    "fv-build: cannot read big: is 1099511627776 bytes, more than the 16777116 it may hold\n",
                    "big file 1099511627776, s.bin file 7"},
        FvBuildCase{"InputEmpty", [](const std::string &d) { std::ofstream(d + "/empty").flush(); },
                    "out GUID empty", 1, "fv-build: cannot read empty: is empty\n",
                    "empty file 0, s.bin file 7"}),
    [](const ::testing::TestParamInfo<FvBuildCase> &i) { return std::string(i.param.name); });

}  // namespace
