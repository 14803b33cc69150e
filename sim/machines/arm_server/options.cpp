/*
 * Ties the command-line options to the fields of one Options object. option_table fills a Runner
 * whose entries put what they parse into o, some through lambdas that capture o by reference, so o
 * must stay alive and in place for as long as the returned Runner is used. A field keeps its
 * default from Options until its option is taken.
 */
#include "options.h"

#include "arm_server.h"

namespace arm_server {
namespace {

// The values --chip-version takes.
const struct {
    const char *word;
    sim::ChipVersion version;
} kChipVersions[] = {{.word = "es", .version = sim::ChipVersion::Es},
                     {.word = "cs", .version = sim::ChipVersion::Cs},
                     {.word = "cs-lite", .version = sim::ChipVersion::CsLite}};

const char kSummary[] =
    "  boots the simulated AArch64 server, runs its ACPI firmware step, loads its kernel modules and prints\n"
    "  the kernel log, then runs the roads; exits non-zero, after a line naming the failed step, when the\n"
    "  firmware step, a load, a road step or a tool command fails; numbers are decimal, a leading 0\n"
    "  included (010 is ten), or hex after 0x where the option says so\n";

}  // namespace

runner::Runner option_table(Options &o) {
    runner::Runner r{.name = kArmServer, .summary = kSummary, .options = {}};
    auto &t = r.options;
    // The accepted range ends at sim::kChips while the help text spells out 4, so the two have to
    // be changed together.
    t.push_back(runner::number_option("--chips", "N", "sockets of the board, 1 to 4 (default 1)", 1,
                                      sim::kChips, o.chips));
    // The row type of kChipVersions has no name, hence the auto parameter; the lambda gets a row
    // of that table and copies its version into o.
    t.push_back(runner::word_option("--chip-version", "V", "es, cs or cs-lite (default cs)", kChipVersions,
                                    [&o](const auto &row) { o.version = row.version; }));
    t.push_back(
        runner::dir_option("--module-dir", "DIR",
                           "where the kernel modules are (default <prefix>/lib/modules); the firmware\n"
                           "images are in DIR/../firmware",
                           o.module_dir));
    t.push_back(
        {.name = "--tool",
         .value = "\"IOTYPE field=value ...\"",
         .help = "a SerDes tool command (repeatable), run on the fresh boot instead of the roads: the\n"
                 "iotype without IOCTL_TYPE_ (POWER, FW, MAININFO, ...), then fields of the command record\n"
                 "(decimal, negative decimal or 0x hex)",
         .take = [&o](const std::string &v) {
             ToolCommand c;
             runner::Status parsed = parse_tool_command(v, c);
             // The record is appended before the status is returned, so with a refused command
             // o.tool still grows by one; the status alone tells the caller that parsing failed.
             o.tool.push_back(c);
             return parsed;
         }});
    t.push_back({.name = "--road",
                 .value = "pcie-reset",
                 .help = "runs the PCIe port reset road alone, on chip 0 as firmware left it (root\n"
                         "ports 0 and 4 trained, their SerDes lanes on macros 5 and 6 in PCIe use mode)",
                 .take = [&o](const std::string &v) {
                     std::size_t i = 0;
                     runner::Status taken = runner::take_word(v, {"pcie-reset"}, i);
                     // The flag follows the result, so a refused word leaves it false. With one
                     // word in the list the index i has nothing to tell apart.
                     o.pcie_reset_road = taken.ok();
                     return taken;
                 }});
    add_acpi_options(t, o.acpi);
    return r;
}

}  // namespace arm_server
