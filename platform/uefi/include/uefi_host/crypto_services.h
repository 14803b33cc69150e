// Harness face of the code base's crypto-services protocol (over OpenSSL): installed in DXE at
// every boot of the platform it is attached to.
#ifndef UEFI_HOST_CRYPTO_SERVICES_H
#define UEFI_HOST_CRYPTO_SERVICES_H

#include <uefi_host/platform.h>

namespace uefi_host {

struct CryptoServicesOptions {
    // Off: the protocol has no DER subject operation (its X509GetSubjectName is NULL).
    bool der_subject = true;
};

// Installs the protocol at the start of every DXE phase of platform.
void AttachCryptoServices(Platform &platform, CryptoServicesOptions options = {});

}  // namespace uefi_host

#endif
