// GUIDs of the certificate store and the code base's crypto services.
#include <Guid/ImageAuthentication.h>
#include <Protocol/CryptoServices.h>

EFI_GUID gEfiCertX509Guid = EFI_CERT_X509_GUID;
EFI_GUID gCryptoServicesProtocolGuid = CRYPTO_SERVICES_PROTOCOL_GUID;
