/*
 * Turns a text script into checked steps and later plays them on a boot's setup forms, printing
 * what a user would see. Reading does all the checks that need no firmware: syntax, number ranges,
 * and that a form set is opened before a row is picked. Running finds the rows on the live form,
 * so a missing form set or row shows up only there. Keys are queued ahead of the step whose dialog
 * they answer.
 */
#include "setup_script.h"

#include "variable_files.h"

#include <uefi_host/status_text.h>
#include <uefi_host/text.h>

#include <cstdio>
#include <sstream>

#include <host_io/files.h>
#include <host_io/quoted.h>

#include "runner/host.h"
#include "runner/options.h"

namespace x86_server {
namespace {

using host_io::quoted;

// One line of text: a newline shows as \n.
std::string utf8(const std::u16string &text) {
    std::string out;
    for (char c : uefi_host::Utf8FromUcs2(text)) {
        if (c == '\n') {
            out += "\\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Widens each byte to one 16-bit unit, which is exact for ASCII text.
std::u16string ucs2(const std::string &ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// {GUID} as the variable files name it, without the braces.
bool parse_braced_guid(const std::string &text, EFI_GUID &guid) {
    // 38 is the 36 characters of a GUID (32 hex digits and 4 hyphens) plus two braces. The size is
    // tested first, so front and back are not reached on an empty string.
    return text.size() == 38 && text.front() == '{' && text.back() == '}' &&
           parse_guid(text.substr(1, 36), guid);
}

// enter, esc or one printable character; 0 for anything else.
char16_t parse_key(const std::string &text) {
    if (text == "enter") {
        return u'\r';
    }
    if (text == "esc") {
        return 0x1B;
    }
    // A space is refused along with control characters. 0 can serve as the failure mark because no
    // accepted key has that value.
    return text.size() == 1 && text[0] > ' ' && text[0] <= '~' ? static_cast<char16_t>(text[0]) : 0;
}

// The step of one line; a failure says why the line is not one.
runner::Status parse_step(const std::string &command, const std::string &rest, bool open, SetupStep &step) {
    using Kind = SetupStep::Kind;
    // Kept for every command: choose matches prompts against it, and the run's failure messages
    // quote it.
    step.text = rest;
    if (command == "formset") {
        step.kind = Kind::FormSet;
        return parse_braced_guid(rest, step.formset)
                   ? runner::Status()
                   : runner::Status::failure("formset " + quoted(rest) + ": not a {GUID}");
    }
    if (command == "key") {
        step.kind = Kind::Key;
        step.key = parse_key(rest);
        return step.key != 0 ? runner::Status() : runner::Status::failure("unknown key " + quoted(rest));
    }
    if (command == "select") {
        step.kind = Kind::Select;
        unsigned long question = 0;
        if (!runner::take_unsigned(rest, 0, 0xFFFF, question, 0).ok()) {
            return runner::Status::failure("select " + quoted(rest) + ": not a question number (0-0xFFFF)");
        }
        step.question = static_cast<unsigned>(question);
    } else if (command == "choose") {
        step.kind = Kind::Choose;
        // No row has an empty prompt: the boot would fail on a line the check let through.
        if (rest.empty()) {
            return runner::Status::failure("choose " + quoted(rest) + ": no prompt");
        }
    } else {
        return runner::Status::failure("unknown command " + quoted(command));
    }
    // Only select and choose get this far. formset and key have returned above, so a key may be
    // queued before the first form set is opened.
    return open ? runner::Status() : runner::Status::failure("no form set open");
}

void print_form(uefi_host::HiiHost &hii, const uefi_host::FormBrowser &browser) {
    std::printf("form 0x%X\n", browser.form());
    for (const auto &row : browser.rows()) {
        std::printf("row 0x%X %s | %s\n", row.question,
                    utf8(hii.string(browser.handle(), row.prompt)).c_str(),
                    utf8(hii.string(browser.handle(), row.help)).c_str());
    }
}

// seen is the caller's position in the host's growing dialog list; moving it on here is what
// prints each dialog once across calls.
void print_dialogs(uefi_host::HiiHost &hii, std::size_t &seen) {
    for (; seen < hii.dialogs().size(); ++seen) {
        const auto &d = hii.dialogs()[seen];
        const std::string key = d.key == u'\r'  ? "enter"
                                : d.key == 0x1B ? "esc"
                                                : std::string(1, static_cast<char>(d.key));
        std::printf("dialog %u %s -> %s\n", d.operation, utf8(d.text).c_str(), key.c_str());
    }
}

// The question of the row a Select or Choose step names on the browser's form, if it shows one.
bool find_row(uefi_host::HiiHost &hii, const uefi_host::FormBrowser &browser, const SetupStep &step,
              EFI_QUESTION_ID &question) {
    // The first matching row wins, so when two rows share a prompt, choose takes the upper one in
    // the browser's order. question is left alone when nothing matches.
    for (const auto &row : browser.rows()) {
        if (step.kind == SetupStep::Kind::Select
                ? row.question == step.question
                : hii.string(browser.handle(), row.prompt) == ucs2(step.text)) {
            question = row.question;
            return true;
        }
    }
    return false;
}

}  // namespace

runner::Status read_setup_script(const std::string &path, SetupScript &script) {
    std::string text;
    if (host_io::FileProblem read = host_io::read_bounded_file(path, text, kSetupScriptMost); !read.ok()) {
        return runner::Status::failure(path + " " + read.text);
    }
    script.path = path;
    // Cleared only after the file was read; a bad line further down returns with the steps before
    // it still in script, so use the script only on success.
    script.steps.clear();
    std::istringstream in(text);
    bool open = false;
    unsigned number = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank and comment lines count too, so the number in a message is the one an editor
        // shows.
        ++number;
        // A script written with CRLF line ends reads as one written with LF.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string rest;
        // Leading blanks are skipped but trailing ones stay, so "key enter " with a space at the
        // end is refused as an unknown key. A command alone leaves rest empty for parse_step to
        // judge.
        std::getline(words >> std::ws, rest);
        // '#' marks a comment only as the first character of the command; in "key #" it is the
        // key.
        if (command.empty() || command[0] == '#') {
            continue;
        }
        SetupStep step{};
        step.line = number;
        if (runner::Status parsed = parse_step(command, rest, open, step); !parsed.ok()) {
            return runner::Status::failure(path + ":" + std::to_string(number) + ": " + parsed.why());
        }
        open = open || step.kind == SetupStep::Kind::FormSet;
        script.steps.push_back(step);
    }
    return {};
}

runner::Status run_setup_script(uefi_host::HiiHost &hii, const SetupScript &script) {
    uefi_host::FormBrowser browser(hii);
    // Starts at the present count, so dialogs recorded before this script are not printed as its
    // own.
    std::size_t dialogs_seen = hii.dialogs().size();
    for (const SetupStep &step : script.steps) {
        const std::string where = script.path + ":" + std::to_string(step.line) + ": ";
        if (step.kind == SetupStep::Kind::Key) {
            // Only queues the answer and prints no form, so a key line has to stand before the
            // step that raises the dialog.
            hii.script_keys(std::u16string(1, step.key));
            continue;
        }
        if (step.kind == SetupStep::Kind::FormSet) {
            if (!browser.open(step.formset)) {
                return runner::Status::failure(where + "no form set " + step.text);
            }
        } else {
            EFI_QUESTION_ID question = 0;
            if (!find_row(hii, browser, step, question)) {
                // 16 bytes are enough: "0x", at most 8 hex digits and the terminator take 11.
                char form[16];
                std::snprintf(form, sizeof form, "0x%X", browser.form());
                return runner::Status::failure(
                    where + "no row " +
                    (step.kind == SetupStep::Kind::Choose ? quoted(step.text) : step.text) + " on form " +
                    form);
            }
            const EFI_STATUS status = browser.select(question);
            print_dialogs(hii, dialogs_seen);
            // An error status is printed but does not end the script: the form is shown again and
            // the next step runs. Only a missing form set or row is a failure.
            if (EFI_ERROR(status)) {
                std::printf("select 0x%X: %s\n", question, uefi_host::status_name(status).c_str());
            }
        }
        print_form(hii, browser);
    }
    return {};
}

}  // namespace x86_server
