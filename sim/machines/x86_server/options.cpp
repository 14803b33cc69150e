/*
 * Builds the command-line table of x86-server over a caller's Options: a row pairs a switch and
 * its help text with code that checks the value and stores it in that struct. Plain values go
 * through the runner's row builders, while rows with their own syntax, a second check or a list
 * carry a lambda. Defaults are those Options starts with, except the firmware directory, which is
 * worked out from the running program's path. check_options belongs after the command line is
 * read, since it judges a combination no single row can see.
 */
#include "options.h"

#include <uefi_host/socket_setup.h>

#include <filesystem>

#include "dxe_devices.h"

namespace x86_server {
namespace {

namespace fs = std::filesystem;

const char kSummary[] =
    "  boots the simulated x86 server's firmware up to ReadyToBoot and the OS, N times; after the\n"
    "  last boot its Linux side loads ksafemem, bsp_knl and brdagent and runs the brdagent road;\n"
    "  after each boot: nic-mac XX-XX-XX-XX-XX-XX, the onboard NIC's receive address; numbers are\n"
    "  decimal, a leading 0 included (010 is ten), or hex after 0x where the option says so\n";

// Goes up two levels from the program's real path: /opt/sim/bin/x86-server gives /opt/sim, then
// /opt/sim/lib/firmware. The link is resolved through /proc, so the working directory and argv[0]
// play no part. If the link cannot be read, exe is empty and the result is the relative path
// lib/firmware.
std::string default_firmware_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return (exe.parent_path().parent_path() / "lib" / "firmware").string();
}

// The values --nv-size takes.
const struct {
    const char *word;
    // 64 bits wide because the --nv-size row shifts it left by 30 to get bytes: 64 << 30 is
    // 68719476736, which does not fit 32 bits.
    std::uint64_t gib;
} kNvSizes[] = {
    {.word = "8", .gib = 8}, {.word = "16", .gib = 16}, {.word = "32", .gib = 32}, {.word = "64", .gib = 64}};

// The values --event takes.
const struct {
    const char *word;
    EndEvent event;
} kEvents[] = {{.word = "ac", .event = EndEvent::Ac},
               {.word = "s5", .event = EndEvent::S5},
               {.word = "button", .event = EndEvent::Button},
               {.word = "warm", .event = EndEvent::Warm}};

// R=V with R up to 0xFFFF and V up to 0xFF, each decimal or 0x hex.
runner::Status take_setting(const std::string &text, CpldSetting &out) {
    // Splits at the first '=', so "0x10=5" is read as register 16 and value 5, and a second '='
    // would land in the value's text. The trailing 0 passed to take_unsigned is what admits 0x hex
    // next to decimal.
    const std::size_t eq = text.find('=');
    unsigned long reg = 0;
    unsigned long value = 0;
    if (eq == std::string::npos || !runner::take_unsigned(text.substr(0, eq), 0, 0xFFFF, reg, 0).ok() ||
        !runner::take_unsigned(text.substr(eq + 1), 0, 0xFF, value, 0).ok()) {
        return runner::Status::failure("is not R=V with R 0-0xffff and V 0-0xff");
    }
    // Written only when both halves are in range, so the casts lose nothing and a refused text
    // leaves out as the caller set it.
    out = {static_cast<std::uint16_t>(reg), static_cast<std::uint8_t>(value)};
    return {};
}

}  // namespace

// The rows keep references to o, so o must outlive the returned Runner and stay at the same
// address. Call this before anything sets firmware_dir, because the default overwrites it here.
runner::Runner option_table(Options &o) {
    o.firmware_dir = default_firmware_dir();
    runner::Runner r{.name = kX86Server, .summary = kSummary, .options = {}};
    auto &t = r.options;
    t.push_back(
        runner::path_option("--state", "DIR",
                            "disk images, NV memory, non-volatile variables, NIC NVM and the BMC event log\n"
                            "kept across runs (default: a scratch directory removed at exit)",
                            o.state_dir));
    // Options holds the size in bytes: the word 16 stores 16 << 30, which is 17179869184.
    t.push_back(runner::word_option("--nv-size", "GiB", "size of the NV memory: 8, 16, 32 or 64 (default 8)",
                                    kNvSizes, [&o](const auto &row) { o.nv_size = row.gib << 30; }));
    t.push_back(runner::number_option(
        "--disks", "N", "backup disks on the secondary SATA controller, 0 to 2 (default 2)", 0, 2, o.disks));
    t.push_back(
        runner::number_option("--boots", "N", "boots in this run, 1 to 1000 (default 1)", 1, 1000, o.boots));
    t.push_back(runner::word_option(
        "--event", "E",
        "how each boot ends; given, every boot reaches the OS and ends with it: the AC-down\n"
        "line (ac), the OS's S5 entry (s5) or the power button (button), which the RAM\n"
        "backup saves before the node goes off, or a warm reset (warm), which keeps the NV\n"
        "memory; not given, a boot ends in a reboot that keeps the NV memory (unless the\n"
        "firmware asked for a cold reset, which drops it) and the run ends with the node on",
        kEvents, [&o](const auto &row) {
            // Ac is also the value Options starts with, so event alone cannot tell "--event ac"
            // from no --event at all; event_given carries that difference, and check_options
            // depends on it.
            o.event = row.event;
            o.event_given = true;
        }));
    t.push_back(runner::path_option(
        "--load-nv", "FILE",
        "the NV memory holds FILE (sparse) at the first boot; its copy in the state\n"
        "directory is what a later boot, in this run or another on the same state,\n"
        "compares the restored NV memory with (in the OS, so --event is needed); such\n"
        "a run ends with \"NV memory identical\" or the first differing offset (a failed\n"
        "step); a run of one boot only loads",
        o.load_nv));
    t.push_back(runner::number_option("--cpus", "N", "SMM processors of the machine, 1 to 256 (default 4)", 1,
                                      256, o.cpus));
    t.push_back(runner::path_option("--dump-nv", "FILE",
                                    "write the NV memory after the last boot to FILE (sparse)", o.dump_nv));
    t.push_back(
        runner::dir_option("--firmware-dir", "DIR",
                           "where the firmware images are (default <prefix>/lib/firmware); the kernel\n"
                           "modules are in DIR/../modules",
                           o.firmware_dir));
    // Settings are appended in the order they are taken, so a later one for the same register does
    // not replace the earlier entry.
    t.push_back({.name = "--cpld",
                 .value = "R=V",
                 .help = "the board drives CPLD register R to V before the first boot (decimal or 0x hex)",
                 .take = [&o](const std::string &v) {
                     CpldSetting setting{};
                     runner::Status taken = take_setting(v, setting);
                     o.cpld.push_back(setting);
                     return taken;
                 }});
    t.push_back(runner::flag_option("--watchdog", "the BMC's watchdog line asserts once SMM is up, each boot",
                                    o.watchdog));
    t.push_back(
        runner::flag_option("--ppr", "the memory code leaves a PPR list (one repair) each boot", o.ppr));
    t.push_back(runner::number_option("--slot-id", "N", "slot id the CPLD reports, 0 to 7 (default 0)", 0, 7,
                                      o.slot_id));
    // The last argument, 0, lets this number be written in hex, as in take_setting; the upper
    // bound 0xFF is the most the 8-bit board_type field holds.
    t.push_back(runner::number_option("--board-type", "X",
                                      "board type the BMC reports for both board indexes, decimal or 0x hex\n"
                                      "(default 0x11)",
                                      0, 0xFF, o.board_type, 0));
    t.push_back({.name = "--link-up-after",
                 .value = "N|never",
                 .help = "retrains the link of root port 0:C2:02.0 needs before it comes up, 0 to 1000\n"
                         "(default 0)",
                 .take = [&o](const std::string &v) {
                     // An empty optional stands for a link that never comes up, which keeps it
                     // apart from 0, the default, where no retrain is needed.
                     if (v == "never") {
                         o.link_up_after.reset();
                         return runner::Status();
                     }
                     unsigned long n = 0;
                     runner::Status taken = runner::take_unsigned(v, 0, 1000, n);
                     o.link_up_after = static_cast<unsigned>(n);
                     // The number parser's own reason is replaced because it cannot know that the
                     // word never is accepted here too.
                     return taken.ok() ? taken : runner::Status::failure("is not 0-1000 or never");
                 }});
    t.push_back(runner::path_option(
        "--flash", "FILE", "the 16 MiB flash image (x86-flash-build; default: one signed with SHA-256)",
        o.flash_file));
    // The two numbers in the help name the same byte: a 16 MiB image that ends at 4 GiB starts at
    // 0xFF000000, and 0xFF071000 less that is 0x71000.
    t.push_back(
        runner::flag_option("--tamper-fvmain",
                            "flip bit 0 of the FvMain byte at flash address 0xFF071000 (image offset\n"
                            "0x71000) after the Boot Policy Manifest was signed; an image from\n"
                            "x86-flash-build --tamper-fvmain gets it back",
                            o.tamper_fvmain));
    t.push_back(
        runner::flag_option("--perf",
                            "firmware performance measurement on; after each boot one line per record:\n"
                            "perf TOKEN MODULE START END|open (counter ticks; '-': no name)",
                            o.perf));
    t.push_back({.name = "--tpm",
                 .value = "KIND",
                 .help = "the board's TPM: none, tpm12, tpm20 or tcm (default tpm20)",
                 .take = [&o](const std::string &v) {
                     auto tpm = parse_tpm(v);
                     // An empty result means the word is not one of the four kinds; o.tpm keeps
                     // its earlier value then, as it is assigned only past this check.
                     if (!tpm) {
                         return runner::Status::failure("is not none, tpm12, tpm20 or tcm");
                     }
                     o.tpm = *tpm;
                     return runner::Status();
                 }});
    t.push_back({.name = "--volume",
                 .value = "DIR",
                 .help = "a removable file-system volume with DIR's files (label: DIR's name)",
                 .take = [&o](const std::string &v) {
                     std::string dir;
                     runner::Status taken = runner::take_path(v, dir);
                     o.volumes.push_back(dir);
                     return taken;
                 }});
    t.push_back({.name = "--sel-time",
                 .value = "S",
                 .help = "the BMC's SEL clock in seconds since 1970 (default 0)",
                 .take = [&o](const std::string &v) {
                     unsigned long n = 0;
                     runner::Status taken = runner::take_unsigned(v, 0, 0xFFFFFFFFUL, n);
                     // The range check above stops at 0xFFFFFFFF, the most 32 bits hold, so the
                     // cast keeps the number whole. The field is optional, so a clock given as 0
                     // can still be told from one not given.
                     o.sel_time = static_cast<std::uint32_t>(n);
                     return taken;
                 }});
    t.push_back(
        runner::path_option("--setup", "SCRIPT",
                            "browser steps run in setup before ReadyToBoot, each boot; prints the forms'\n"
                            "rows and the dialogs (commands: formset, select, choose, key)",
                            o.setup_script));
    t.push_back({.name = "--setup-change",
                 .value = "Q=V",
                 .help = "in setup, each boot, the socket pages' question Q (0x7000, 0x700D, 0x7010 or\n"
                         "0x7017) changes to V (decimal or 0x hex); then save",
                 .take = [&o](const std::string &v) {
                     // Borrows the register and value pair for a question and its new value, so V
                     // is limited to 0-0xFF here as well.
                     CpldSetting change{};
                     runner::Status taken = take_setting(v, change);
                     // The question is looked up only after the text has parsed, so a malformed
                     // pair keeps take_setting's message and a well-formed pair with an unknown
                     // question gets the one below.
                     if (taken.ok() && !uefi_host::SocketSetup::has_question(change.reg)) {
                         taken = runner::Status::failure(
                             "names no question of the socket pages (0x7000, 0x700D, 0x7010 or 0x7017)");
                     }
                     o.setup_changes.push_back(change);
                     return taken;
                 }});
    return r;
}

// Looks at --load-nv, --boots and --event together, so it gives a true answer only once the whole
// command line has been taken. One boot passes without --event because there is no later boot to
// compare in.
runner::Status check_options(const Options &o) {
    // A loaded image is compared in the OS of a later boot, which only --event reaches.
    if (!o.load_nv.empty() && o.boots > 1 && !o.event_given) {
        return runner::Status::failure("--load-nv with --boots " + std::to_string(o.boots) +
                                       " needs --event: the later boots compare the NV memory in the OS");
    }
    return {};
}

}  // namespace x86_server
