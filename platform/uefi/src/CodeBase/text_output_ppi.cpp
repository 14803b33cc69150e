// The PEI text-output PPI on the machine's 80 x 25 screen.
#include "CodeBase/text_output_ppi.h"
#include "Core/Pei/pei_core.h"
#include "Universal/Console/console.h"

#include <Ppi/TextOutput.h>

// Lets PEI code write a string at a chosen column and row of the machine's console. The PPI is
// installed only if the console shows its screen in PEI; each call then checks the position,
// widens the text and passes it to the current Consoles object.
EFI_GUID gPeiTextOutputPpiGuid = {
    0xE71E6750, 0x9C6C, 0x4BAB, {0x89, 0x45, 0x55, 0xB7, 0xFC, 0xB1, 0xCA, 0x60}};

namespace uefi_host {
namespace {

EFI_STATUS EFIAPI WriteStringAt(IN PEI_TEXT_OUTPUT_PPI *, IN CONST EFI_PEI_SERVICES **, IN UINTN Column,
                                IN UINTN Row, IN UINT32, IN UINT32, IN CONST CHAR8 *Text) {
    if (Text == nullptr) {
        return EFI_INVALID_PARAMETER;
    }
    // Compared as UINTN before the casts to int below, so a huge value cannot wrap into a valid
    // position.
    if (Column >= static_cast<UINTN>(ConsoleView::kColumns) ||
        Row >= static_cast<UINTN>(ConsoleView::kRows)) {
        return EFI_UNSUPPORTED;
    }
    std::u16string text;
    for (const CHAR8 *c = Text; *c != '\0'; ++c) {
        // Through unsigned char, byte 0xC4 becomes 0x00C4; a signed char would extend to 0xFFC4.
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    }
    Consoles &console = CurrentConsoles();
    console.move(static_cast<int>(Column), static_cast<int>(Row));
    console.put(text);
    return EFI_SUCCESS;
}

PEI_TEXT_OUTPUT_PPI g_text_output = {WriteStringAt};
EFI_PEI_PPI_DESCRIPTOR g_text_output_desc = {
    EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST, &gPeiTextOutputPpiGuid,
    &g_text_output};

}  // namespace

void InstallTextOutputPpi(PeiCore &pei, const Consoles &console) {
    if (console.screen_in_pei()) {
        pei.ps.InstallPpi(&pei.ps_ptr, &g_text_output_desc);
    }
}

}  // namespace uefi_host
