// The setup road of x86-server: a script of browser steps run between SMM and ReadyToBoot, each
// form shown and each dialog answered printed as one line.
//
// Script lines ('#' starts a comment):
//   formset {GUID}        open a form set, e.g. formset {B0EAE4F8-9A04-4C6D-A748-793DAA0F65DF}
//   select 0xQUESTION     select the row of a question on the current form
//   choose TEXT           select the row whose prompt is TEXT
//   key enter|esc|C       the next dialog is answered with this key (otherwise Enter answers)
// Output: "form 0xID" and one "row 0xQUESTION PROMPT | HELP" per row after each step that shows a
// form; "dialog N TEXT -> KEY" per dialog answered.
#ifndef X86_SERVER_SETUP_SCRIPT_H
#define X86_SERVER_SETUP_SCRIPT_H

#include <uefi_host/hii.h>

#include <cstddef>
#include <string>
#include <vector>

#include "runner/status.h"

namespace x86_server {

struct SetupStep {
    enum class Kind { FormSet, Select, Choose, Key };
    Kind kind;
    unsigned line;        // in the script, from 1
    std::string text;     // as written after the command
    EFI_GUID formset{};   // FormSet
    unsigned question{};  // Select
    char16_t key{};       // Key
};

struct SetupScript {
    std::string path;
    std::vector<SetupStep> steps;
};

// The most bytes a script may hold: far more than anyone writes, far less than memory (a disk image
// given by mistake is refused by its size, none of it read).
constexpr std::size_t kSetupScriptMost = 1 << 20;

// Reads the script once, through one open, before the first boot, so a line it does not understand
// stops the run before anything is written: a failure says "PATH PROBLEM" (the file's kind, its size
// past kSetupScriptMost, a read error) or "PATH:LINE: why", quoting the script's text printably.
runner::Status read_setup_script(const std::string &path, SetupScript &script);

// Runs the steps on this boot's forms; a failure ("PATH:LINE: why") when a form set or a row is not
// there.
runner::Status run_setup_script(uefi_host::HiiHost &hii, const SetupScript &script);

}  // namespace x86_server

#endif
