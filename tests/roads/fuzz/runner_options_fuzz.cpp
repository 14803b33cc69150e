// libFuzzer target: a command line through the option table of x86-flash-build, arm-server or
// x86-server (the input's first byte modulo 3: 0, 1 or 2; the seeds start with that digit), parsed
// as the program parses it; nothing is built or booted. The input's first line is argv[0], each
// further line (or NUL-ended word) one argument. A refused command line is one line on standard
// error naming the program and the option or argument it refuses, and an accepted one leaves every
// number within the bounds its option states.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <uefi_host/socket_setup.h>

#include "arm_server/options.h"
#include "flash_build_options.h"
#include "runner/options.h"
#include "x86_server/options.h"

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The bounds the tables state, for what each program's table accepted.
void check_flash_build(const x86_board::FlashImageOptions &o) {
    check(!o.fit_count || *o.fit_count <= 0xFFFFFF);
}

void check_arm_server(const arm_server::Options &o) {
    check(o.chips >= 1 && o.chips <= 4);
    check(o.acpi.firmware.oem_overrides.empty() || o.acpi.firmware.oem_overrides.rbegin()->first <= 1022);
    for (const FailedCore &c : o.acpi.failed_cores) {
        check(c.socket <= 1 && c.die <= 1 && c.cluster <= 7 && c.core <= 3);
    }
}

void check_x86_server(const x86_server::Options &o) {
    check(o.nv_size == 8ull << 30 || o.nv_size == 16ull << 30 || o.nv_size == 32ull << 30 ||
          o.nv_size == 64ull << 30);
    check(o.disks <= 2 && o.boots >= 1 && o.boots <= 1000 && o.cpus >= 1 && o.cpus <= 256 && o.slot_id <= 7);
    check(!o.link_up_after || *o.link_up_after <= 1000);
    for (const x86_server::CpldSetting &change : o.setup_changes) {
        check(uefi_host::SocketSetup::has_question(change.reg));
    }
}

// What a parse gave, and what its usage line may name.
struct Parse {
    runner::Parsed parsed;
    std::string name;                  // the program's, which starts its usage lines
    std::vector<std::string> options;  // the table's option names
};

// Parses argv through table; check_accepted checks what a command line the table takes left.
template <typename Check>
Parse parse_with(const runner::Runner &table, std::vector<char *> &argv, Check check_accepted) {
    const runner::Parsed parsed = runner::parse(table, static_cast<int>(argv.size()) - 1, argv.data());
    if (parsed == runner::Parsed::Run) {
        check_accepted();
    }
    Parse p{.parsed = parsed, .name = table.name, .options = {}};
    for (const runner::Option &o : table.options) {
        p.options.push_back(o.name);
    }
    return p;
}

// Parses argv (NULL-ended) through the table that pick chooses.
Parse parse(std::uint8_t pick, std::vector<char *> &argv) {
    switch (pick % 3) {
        case 0: {
            x86_board::FlashImageOptions o;
            std::string out;
            return parse_with(x86_board::FlashBuildOptionTable(o, out), argv, [&o] { check_flash_build(o); });
        }
        case 1: {
            arm_server::Options o;
            return parse_with(arm_server::option_table(o), argv, [&o] { check_arm_server(o); });
        }
        default: {
            x86_server::Options o;
            return parse_with(x86_server::option_table(o), argv, [&o] { check_x86_server(o); });
        }
    }
}

// A refusal names the program, then the unknown argument or the option whose value is missing or bad.
bool names_what_it_refuses(const std::string &text, const Parse &p) {
    const std::string head = p.name + ": ";
    if (text.compare(0, head.size(), head) != 0 || text.find('\n') != text.size() - 1) {
        return false;
    }
    const std::string line = text.substr(head.size());
    if (line.starts_with("unknown option ")) {
        return true;
    }
    for (const std::string &name : p.options) {
        if (line.starts_with(name + ": ") || line.starts_with(name + " needs a value ")) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The help is the table's, not what the target checks.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' || data[i] == '\0') {
            words.emplace_back();
        } else {
            words.back() += static_cast<char>(data[i]);
        }
    }
    if (words.size() > 1 && words.back().empty()) {
        words.pop_back();  // the last word's end, not an empty word
    }
    std::vector<char *> argv;
    for (std::string &w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);

    // The usage line goes to a buffer of this input's own, so it is checked and never floods the
    // fuzzer's log; the fuzzer and the sanitizers keep writing to the real standard error.
    char *text = nullptr;
    std::size_t length = 0;
    std::FILE *usage = open_memstream(&text, &length);
    check(usage != nullptr);
    std::FILE *const saved = stderr;
    stderr = usage;
    const Parse p = parse(data[0], argv);
    stderr = saved;
    std::fclose(usage);
    const std::string written(text, length);
    std::free(text);
    if (p.parsed == runner::Parsed::Bad) {
        check(names_what_it_refuses(written, p));
    } else {
        check(written.empty());
    }
    return 0;
}
