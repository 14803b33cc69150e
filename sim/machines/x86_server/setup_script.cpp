#include "setup_script.h"

#include "variable_files.h"

#include <uefi_host/text.h>

#include <cstdio>
#include <sstream>

#include "runner/host.h"
#include "runner/options.h"

namespace x86_server {
namespace {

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

std::u16string ucs2(const std::string &ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// {GUID} as the variable files name it, without the braces.
bool parse_braced_guid(const std::string &text, EFI_GUID &guid) {
    return text.size() == 38 && text.front() == '{' && text.back() == '}' &&
           parse_guid(text.substr(1, 36), guid);
}

void print_form(uefi_host::HiiHost &hii, const uefi_host::FormBrowser &browser) {
    std::printf("form 0x%X\n", browser.form());
    for (const auto &row : browser.rows()) {
        std::printf("row 0x%X %s | %s\n", row.question,
                    utf8(hii.string(browser.handle(), row.prompt)).c_str(),
                    utf8(hii.string(browser.handle(), row.help)).c_str());
    }
}

void print_dialogs(uefi_host::HiiHost &hii, std::size_t &seen) {
    for (; seen < hii.dialogs().size(); ++seen) {
        const auto &d = hii.dialogs()[seen];
        const std::string key = d.key == u'\r'  ? "enter"
                                : d.key == 0x1B ? "esc"
                                                : std::string(1, static_cast<char>(d.key));
        std::printf("dialog %u %s -> %s\n", d.operation, utf8(d.text).c_str(), key.c_str());
    }
}

}  // namespace

bool run_setup_script(uefi_host::HiiHost &hii, const std::string &path, std::string &error) {
    std::string script;
    if (std::string problem = runner::read_input_file(path, script); !problem.empty()) {
        error = path + " " + problem;
        return false;
    }
    std::istringstream in(script);
    uefi_host::FormBrowser browser(hii);
    bool open = false;
    std::size_t dialogs_seen = hii.dialogs().size();
    unsigned number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string rest;
        std::getline(words >> std::ws, rest);
        if (command.empty() || command[0] == '#') {
            continue;
        }
        if (command == "formset") {
            EFI_GUID guid{};
            if (!parse_braced_guid(rest, guid) || !browser.open(guid)) {
                error = where + "no form set " + rest;
                return false;
            }
            open = true;
        } else if (command == "key") {
            hii.script_keys(rest == "enter" ? u"\r" : rest == "esc" ? u"\x1b" : ucs2(rest.substr(0, 1)));
            continue;
        } else if (!open) {
            error = where + "no form set open";
            return false;
        } else if (command == "select" || command == "choose") {
            EFI_QUESTION_ID question = 0;
            bool found = false;
            unsigned long wanted = 0;
            const bool numbered = runner::take_unsigned(rest, 0, 0xFFFF, wanted, 0).empty();
            for (const auto &row : browser.rows()) {
                if (command == "select" ? numbered && row.question == wanted
                                        : hii.string(browser.handle(), row.prompt) == ucs2(rest)) {
                    question = row.question;
                    found = true;
                    break;
                }
            }
            if (!found) {
                error = where + "no row " + rest + " on form " + std::to_string(browser.form());
                return false;
            }
            EFI_STATUS status = browser.select(question);
            print_dialogs(hii, dialogs_seen);
            if (EFI_ERROR(status)) {
                std::printf("select 0x%X: status 0x%llX\n", question,
                            static_cast<unsigned long long>(status));
            }
        } else {
            error = where + "unknown command " + command;
            return false;
        }
        print_form(hii, browser);
    }
    return true;
}

}  // namespace x86_server
