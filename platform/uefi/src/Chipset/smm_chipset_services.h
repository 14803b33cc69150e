// The SMM services of the code base and the chipset (Chipset/smm_chipset_services.cpp). Private to
// platform/uefi.
#ifndef UEFI_HOST_CHIPSET_SMM_CHIPSET_SERVICES_H
#define UEFI_HOST_CHIPSET_SMM_CHIPSET_SERVICES_H

namespace uefi_host {

struct SmmCore;

// GPI dispatch, CPU service and chipset services, installed when SMM begins.
void InstallSmmChipsetServices(SmmCore &smm);

}  // namespace uefi_host

#endif
