/*
 * Turns a command line into settings through a table of options, each holding a name, a value
 * placeholder, help text and a function that stores the value. parse_or_exit drives it: parse
 * looks each argument up in the table, fetches a value if the option has one and hands it to the
 * option's take function, which either writes the caller's variable or returns the reason it
 * refused. The same table produces the usage line and the help, so an option added to it appears
 * in both. Parsing stops at the first error, and whatever earlier options stored stays stored.
 */
#include "runner/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host_io/quoted.h"
#include "runner/addresses.h"

namespace runner {
namespace {

const Option *find(const Runner &runner, const std::string &name) {
    for (const Option &o : runner.options) {
        if (o.name == name) {
            return &o;
        }
    }
    return nullptr;
}

// The usage line's options, wrapped under the runner's name.
std::string options_text(const Runner &runner) {
    constexpr std::size_t kWidth = 100;
    const std::string indent(std::string("usage: ").size() + std::string(runner.name).size(), ' ');
    std::string text;
    // The first line starts after " [--help]", which print_help writes itself, so its width is
    // counted here though it is not in the text returned.
    std::size_t line = indent.size() + std::string(" [--help]").size();
    for (const Option &o : runner.options) {
        std::string item = " [" + o.name + (o.value.empty() ? "" : " " + o.value) + "]";
        // Breaks fall only between options: one wider than the limit still goes out whole on a
        // line of its own.
        if (line + item.size() > kWidth) {
            text += "\n" + indent;
            line = indent.size();
        }
        text += item;
        line += item.size();
    }
    return text;
}

// A bound of a number option: decimal, or 0x hex (0 as 0) for an option that takes hex.
std::string bound_text(unsigned long n, int base) {
    if (base != 0 || n == 0) {
        return std::to_string(n);
    }
    char text[24];
    std::snprintf(text, sizeof(text), "0x%lx", n);
    return text;
}

}  // namespace

// Makes an argument fit for an error message: printable ASCII of moderate length stays as it is,
// while an empty, long or control-character one is quoted so that it can be seen and cannot upset
// the terminal.
std::string shown(const std::string &argument) {
    const bool plain =
        !argument.empty() && argument.size() <= host_io::kQuotedMost &&
        std::all_of(argument.begin(), argument.end(), [](char c) { return c >= ' ' && c <= '~'; });
    return plain ? argument : host_io::quoted(argument);
}

void print_help(const Runner &runner, std::FILE *out) {
    std::fprintf(out, "usage: %s [--help]%s\n%s", runner.name, options_text(runner).c_str(), runner.summary);
    constexpr std::size_t kColumn = 20;
    for (const Option &o : runner.options) {
        std::string head = "  " + o.name + (o.value.empty() ? "" : " " + o.value);
        std::string help = o.help;
        std::size_t cut = help.find('\n');
        std::string first = help.substr(0, cut);
        // At least two spaces must separate head and help: a head of 18 characters is padded to
        // 20, one of 19 gets a line of its own.
        if (head.size() + 1 >= kColumn) {
            std::fprintf(out, "%s\n%*s%s\n", head.c_str(), static_cast<int>(kColumn), "", first.c_str());
        } else {
            std::fprintf(out, "%-*s%s\n", static_cast<int>(kColumn), head.c_str(), first.c_str());
        }
        while (cut != std::string::npos) {
            std::size_t next = help.find('\n', cut + 1);
            std::fprintf(
                out, "%*s%s\n", static_cast<int>(kColumn), "",
                help.substr(cut + 1, next == std::string::npos ? std::string::npos : next - cut - 1).c_str());
            cut = next;
        }
    }
}

int usage_error(const Runner &runner, const std::string &text) {
    std::fprintf(stderr, "%s: %s\n", runner.name, text.c_str());
    return 2;
}

Parsed parse(const Runner &runner, int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Help wins only when reached: a bad option before it ends the parse first, and a "--help"
        // that follows an option needing a value is taken as that value.
        if (a == "--help" || a == "-h") {
            print_help(runner, stdout);
            return Parsed::Help;
        }
        const Option *o = find(runner, a);
        if (o == nullptr) {
            usage_error(runner, "unknown option " + shown(a));
            return Parsed::Bad;
        }
        std::string value;
        // An empty placeholder marks a flag, which consumes no further argument and gets an empty
        // value.
        if (!o->value.empty()) {
            if (i + 1 >= argc) {
                usage_error(runner, a + " needs a value " + o->value);
                return Parsed::Bad;
            }
            value = argv[++i];
        }
        if (Status taken = o->take(value); !taken.ok()) {
            usage_error(runner, a + ": " + shown(value) + " " + taken.why());
            return Parsed::Bad;
        }
    }
    return Parsed::Run;
}

// An empty result means go on and run; otherwise it holds the exit status, 0 after help and 2
// after a usage error.
std::optional<int> parse_or_exit(const Runner &runner, int argc, char **argv) {
    fix_host_addresses(argv);
    switch (parse(runner, argc, argv)) {
        case Parsed::Help:
            return 0;
        case Parsed::Bad:
            return 2;
        case Parsed::Run:
            break;
    }
    return std::nullopt;
}

Status take_unsigned(const std::string &value, unsigned long lo, unsigned long hi, unsigned long &out,
                     int base) {
    // Decimal, or hex after 0x when the option takes it; never octal: 010 is ten, as users read it.
    const bool hex = base == 0 && value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    // With base 0, "0x1f" becomes "1f" and gives 31; a bare "0x" is too short to count as hex and
    // fails the digit check on its x.
    const std::string digits = hex ? value.substr(2) : value;
    const char *text = digits.c_str();
    char *end = nullptr;
    // strtoul sets errno on overflow but never clears it, so a stale value would reject a good
    // number.
    errno = 0;
    const unsigned long n = std::strtoul(text, &end, hex ? 16 : 10);
    // strtoul takes a sign, spaces and (base 16) a second 0x; a number here is digits only.
    const bool all_digits =
        !digits.empty() &&
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos;
    if (!all_digits || *end != '\0' || errno != 0 || n < lo || n > hi) {
        // The bounds as the option's help gives them: hex for an option that takes hex.
        return Status::failure("is not " + bound_text(lo, base) + "-" + bound_text(hi, base));
    }
    out = n;
    return {};
}

Status take_path(const std::string &value, std::string &out) {
    if (value.empty()) {
        return Status::failure("is not a file name");
    }
    out = value;
    return {};
}

// Stores an absolute, normalized name, so a later change of working directory does not alter its
// meaning. Nothing checks that the directory exists, and symbolic links are not resolved.
Status take_dir(const std::string &value, std::string &out) {
    if (value.empty()) {
        return Status::failure("is not a file name");
    }
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::absolute(value, ec);
    if (ec) {
        dir = value;  // no working directory: the name as given
    }
    dir = dir.lexically_normal();
    // "/tmp/x/" has an empty last part and becomes "/tmp/x"; "/" has no relative part and stays
    // whole.
    if (!dir.has_filename() && dir.has_relative_path()) {
        dir = dir.parent_path();  // "dir/" names dir
    }
    out = dir.string();
    return {};
}

// Gives the position of the word in the list, so the caller's order of words sets the meaning of
// out.
Status take_word(const std::string &value, const std::vector<std::string> &words, std::size_t &out) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (value == words[i]) {
            out = i;
            return {};
        }
    }
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Three words a, b and c read "a, b or c"; two read "a or b".
        list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    }
    return Status::failure("is not " + list);
}

// The option keeps a reference to out, which must outlive every parse that uses the option;
// dir_option and flag_option do the same.
Option path_option(std::string name, std::string value, std::string help, std::string &out) {
    return {.name = std::move(name),
            .value = std::move(value),
            .help = std::move(help),
            .take = [&out](const std::string &v) { return take_path(v, out); }};
}

Option dir_option(std::string name, std::string value, std::string help, std::string &out) {
    return {.name = std::move(name),
            .value = std::move(value),
            .help = std::move(help),
            .take = [&out](const std::string &v) { return take_dir(v, out); }};
}

Option flag_option(std::string name, std::string help, bool &out) {
    return {
        .name = std::move(name), .value = "", .help = std::move(help), .take = [&out](const std::string &) {
            out = true;
            return Status();
        }};
}

}  // namespace runner
