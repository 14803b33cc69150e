// The PEI text-output PPI on the machine's screen (CodeBase/text_output_ppi.cpp). Private to
// platform/uefi.
#ifndef UEFI_HOST_CODEBASE_TEXT_OUTPUT_PPI_H
#define UEFI_HOST_CODEBASE_TEXT_OUTPUT_PPI_H

namespace uefi_host {

class Consoles;
struct PeiCore;

// Installed when PEI begins, if the machine shows its screen in PEI.
void InstallTextOutputPpi(PeiCore &pei, const Consoles &console);

}  // namespace uefi_host

#endif
