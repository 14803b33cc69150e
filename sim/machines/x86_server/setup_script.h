// The setup road of x86-server: a script of browser steps run between SMM and ReadyToBoot, each
// form shown and each dialog answered printed as one line.
//
// Script lines ('#' starts a comment):
//   formset GUID          open a form set, e.g. formset {B0EAE4F8-9A04-4C6D-A748-793DAA0F65DF}
//   select 0xQUESTION     select the row of a question on the current form
//   choose TEXT           select the row whose prompt is TEXT
//   key enter|esc|C       the next dialog is answered with this key (otherwise Enter answers)
// Output: "form 0xID" and one "row 0xQUESTION PROMPT | HELP" per row after each step that shows a
// form; "dialog N TEXT -> KEY" per dialog answered.
#ifndef X86_SERVER_SETUP_SCRIPT_H
#define X86_SERVER_SETUP_SCRIPT_H

#include <uefi_host/hii.h>

#include <string>

namespace x86_server {

// Reads the script; false with error set for a line it does not understand.
bool run_setup_script(uefi_host::HiiHost &hii, const std::string &path, std::string &error);

}  // namespace x86_server

#endif
