// A runner's options as one table: each row names an option, the value it takes, its help and what
// it does with the value. The table prints --help and turns every bad command line into one line on
// standard error ("x86-server: --boots: abc is not 1-1000") and exit status 2.
#ifndef RUNNER_OPTIONS_H
#define RUNNER_OPTIONS_H

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/status.h"

namespace runner {

struct Option {
    std::string name;   // "--chips"
    std::string value;  // what the value is called in the help ("N"); empty for a flag
    std::string help;   // the help text; '\n' starts a further line
    // Takes the value (empty for a flag); a failure says what is wrong with it, printed after the
    // value ("is not 1-4").
    std::function<Status(const std::string &value)> take;
};

enum class Parsed { Run, Help, Bad };

struct Runner {
    const char *name;     // "arm-server"
    const char *summary;  // what the runner does, printed under the usage line
    std::vector<Option> options;
};

// Walks argv through the table. --help and -h print the help on standard output (Help); an unknown
// option, a missing value or a refused value prints one line on standard error (Bad).
Parsed parse(const Runner &runner, int argc, char **argv);
// parse() as a runner's main uses it, in a process whose host addresses are fixed
// (fix_host_addresses): nothing when the run goes on, else its exit status (0 after the help, 2
// after a usage error).
std::optional<int> parse_or_exit(const Runner &runner, int argc, char **argv);
void print_help(const Runner &runner, std::FILE *out);
// One usage error line on standard error, "NAME: TEXT"; returns the usage exit status, 2.
int usage_error(const Runner &runner, const std::string &text);
// An argument, or a piece of one, as a usage line shows it: as given when it is plain printable
// text, quoted printably and cut short (host_io::quoted) when it is empty, long or holds any other
// byte.
std::string shown(const std::string &argument);

// Value checks for the take functions: a failure says what is wrong.
// An unsigned number from lo to hi: decimal, or with base 0 also hex after 0x. Never octal: a
// leading 0 is still decimal (010 is ten). A refusal names the bounds in decimal ("is not 1-4"), or
// with base 0 in hex, as such an option's help gives them ("is not 0-0xff").
Status take_unsigned(const std::string &value, unsigned long lo, unsigned long hi, unsigned long &out,
                     int base = 10);
// A value that is not empty (a file or directory name).
Status take_path(const std::string &value, std::string &out);
// A directory name, normalised as dir_option says.
Status take_dir(const std::string &value, std::string &out);
// One of the words; its index in out.
Status take_word(const std::string &value, const std::vector<std::string> &words, std::size_t &out);
// The words of a table of an option's values (rows with a word each), in the table's order, as
// take_word() takes them.
template <typename Row, std::size_t N>
std::vector<std::string> words_of(const Row (&rows)[N]) {
    std::vector<std::string> words;
    for (const Row &row : rows) {
        words.emplace_back(row.word);
    }
    return words;
}

// Rows of the usual kinds.
// A number from lo to hi (base 0 also takes 0x hex; 010 is ten), stored in out.
template <typename T>
Option number_option(std::string name, std::string value, std::string help, unsigned long lo,
                     unsigned long hi, T &out, int base = 10) {
    return {.name = std::move(name),
            .value = std::move(value),
            .help = std::move(help),
            .take = [lo, hi, base, &out](const std::string &v) {
                unsigned long n = 0;
                Status taken = take_unsigned(v, lo, hi, n, base);
                out = static_cast<T>(n);
                return taken;
            }};
}
// One of the words of a table of the option's values (rows with a word each, as words_of() takes
// them); its row goes to take_row.
template <typename Row, std::size_t N, typename TakeRow>
Option word_option(std::string name, std::string value, std::string help, const Row (&rows)[N],
                   TakeRow take_row) {
    return {.name = std::move(name),
            .value = std::move(value),
            .help = std::move(help),
            .take = [&rows, take_row](const std::string &v) {
                std::size_t i = 0;
                Status taken = take_word(v, words_of(rows), i);
                take_row(rows[i]);
                return taken;
            }};
}
// A file or directory name, stored in out.
Option path_option(std::string name, std::string value, std::string help, std::string &out);
// A directory whose sibling directories the runner reads (DIR/../firmware): stored in out as an
// absolute path without ".", ".." or a trailing slash, so DIR, DIR/ and ./DIR name one directory
// and DIR/.. is its parent by name (a symbolic link's own parent, not its target's).
Option dir_option(std::string name, std::string value, std::string help, std::string &out);
// A flag that sets out.
Option flag_option(std::string name, std::string help, bool &out);

}  // namespace runner

#endif
