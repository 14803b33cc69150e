// What the phase cores, the code base and the reference code provide when a boot enters a phase,
// before the phase's images run.
#include "Bus/Pci/pci_bus.h"
#include "Chipset/smm_chipset_services.h"
#include "CodeBase/text_output_ppi.h"
#include "Host/machine.h"
#include "Tcg/tpm_tis.h"
#include "Universal/DevicePath/device_path.h"

#include <Guid/HobList.h>
#include <Ppi/IpmiInterfacePpi.h>
#include <Protocol/VariableWrite.h>

namespace uefi_host {

// Publishes what a phase's images look up: PPIs for PEI, a configuration table and protocols for
// DXE, SMST data and protocols for SMM. power_on calls it for PEI and enter_phase for each later
// phase it steps through, after SetGlobals and before the phase hooks. The IPMI interfaces are
// installed only when the machine has a BMC.
void Platform::Impl::InstallPhaseServices(Phase phase) {
    bool has_bmc = platform.bmc() != nullptr;
    switch (phase) {
        case Phase::Pei:
            BuildHostDataHob(reference_code);
            pei.ps.InstallPpi(&pei.ps_ptr, &variable_store.read_only_variable_desc);
            InstallTextOutputPpi(pei, console);
            if (has_bmc) {
                pei.ps.InstallPpi(&pei.ps_ptr, code_base.ipmi_pei_desc);
            }
            break;
        case Phase::Dxe: {
            // DXE finds the HOBs through the address of the list PEI filled; pei is reset only at
            // the next power-on.
            dxe.bs.InstallConfigurationTable(&gEfiHobListGuid, pei.hob_list.data());
            InstallDevicePathToText(dxe);
            InstallBootOptionRecords(dxe);
            InstallSystemInformation(dxe, reference_code);
            InstallIioUds(dxe);
            InstallTpmServices(dxe);
            // A marker protocol with no interface: its presence alone tells drivers that variables
            // can be written.
            EFI_HANDLE variable_write = nullptr;
            dxe.db.Install(&variable_write, gEfiVariableWriteArchProtocolGuid, nullptr);
            if (has_bmc) {
                EFI_HANDLE handle = nullptr;
                dxe.db.Install(&handle, gIpmiInterfaceProtocolGuid, code_base.ipmi_dxe);
            }
            break;
        }
        case Phase::Smm: {
            // InitSmst got the count at construction; reading it again picks up a later change.
            smm.smst.NumberOfCpus = platform.cpu_count();
            EFI_HANDLE handle = nullptr;
            smm.db.Install(&handle, gEfiSmmVariableProtocolGuid, &variable_store.smm_variable);
            InstallSmmChipsetServices(smm);
            InstallSmmSmiSources(smm);
            if (has_bmc) {
                EFI_HANDLE ipmi = nullptr;
                smm.db.Install(&ipmi, gSmmIpmiInterfaceProtocolGuid, code_base.ipmi_smm);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace uefi_host
