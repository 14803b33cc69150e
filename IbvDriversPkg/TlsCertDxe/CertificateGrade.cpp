// Grading of a decoded certificate: public key, signature algorithm and X.509 version.
#include "CertificateCheck.h"

#include <Library/BaseMemoryLib.h>
#include <Library/DebugLib.h>
#include <Library/PcdLib.h>
#include <ZelPlatformPcd.h>

#include <openssl/x509.h>

// Decodes one DER certificate with OpenSSL and grades its public key, signature algorithm and
// version. ZelGradeCertificate owns the decoded object and lends it to KeyStrength and
// AlgorithmStrength, which answer 1 for strong, 0 for weak and -1 for unreadable. Each failed
// grade adds its own flag and sets PcdTlsCertWeak, and the remaining grades still run. A weak
// certificate therefore returns EFI_SUCCESS with flags set; only one that does not decode returns
// an error.
STATIC CONST UINT8 mRsaEncryption[] = { 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01 };
STATIC CONST UINT8 mEcPublicKey[] = { 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01 };
STATIC CONST UINT8 mPkcs1Prefix[] = { 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01 };
STATIC CONST UINT8 mEcdsaPrefix[] = { 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03 };

// RSA-2048's subjectPublicKey and an uncompressed P-256 point.
#define RSA_STRONG_KEY_BYTES 270
#define EC_STRONG_KEY_BYTES  65

STATIC BOOLEAN
OidIs (CONST ASN1_OBJECT *Oid, CONST UINT8 *Bytes, UINTN Length)
{
  return (Oid != NULL && (UINTN)OBJ_length (Oid) == Length && CompareMem (OBJ_get0_data (Oid), Bytes, Length) == 0)
           ? TRUE
           : FALSE;
}

// -1 when the key cannot be read, else 1 strong or 0 weak.
STATIC INTN
KeyStrength (X509 *Cert)
{
  ASN1_OBJECT         *Algorithm = NULL;
  CONST unsigned char *Key = NULL;
  int                  KeyLength = 0;
  // The pointers obtained here and below point into Cert, so they must not be freed and are valid
  // only until X509_free.
  X509_PUBKEY         *PublicKey = X509_get_X509_PUBKEY (Cert);
  if (PublicKey == NULL || X509_PUBKEY_get0_param (&Algorithm, &Key, &KeyLength, NULL, PublicKey) != 1) {
    return -1;
  }
  if (OidIs (Algorithm, mRsaEncryption, sizeof (mRsaEncryption))) {
    return KeyLength >= RSA_STRONG_KEY_BYTES ? 1 : 0;
  }
  if (OidIs (Algorithm, mEcPublicKey, sizeof (mEcPublicKey))) {
    return KeyLength >= EC_STRONG_KEY_BYTES ? 1 : 0;
  }
  // An algorithm that is neither RSA nor EC counts as weak, so support for a further key type
  // needs its own branch above.
  return 0;
}

STATIC INTN
AlgorithmStrength (X509 *Cert)
{
  CONST X509_ALGOR *Signature = NULL;
  X509_get0_signature (NULL, &Signature, Cert);
  if (Signature == NULL) {
    return -1;
  }
  CONST ASN1_OBJECT *Oid = NULL;
  X509_ALGOR_get0 (&Oid, NULL, NULL, Signature);
  if (Oid == NULL) {
    return -1;
  }
  UINTN        Length = (UINTN)OBJ_length (Oid);
  CONST UINT8 *Bytes = OBJ_get0_data (Oid);
  // The exact length of 9 makes the prefix comparison and the read of Bytes[8] stay inside the
  // OID. With that prefix, a last byte of 0x0B grades 1 and 0x05 grades 0.
  if (Length == 9 && CompareMem (Bytes, mPkcs1Prefix, sizeof (mPkcs1Prefix)) == 0) {
    return (Bytes[8] >= 0x0B && Bytes[8] <= 0x0E) ? 1 : 0;
  }
  if (Length == 8 && CompareMem (Bytes, mEcdsaPrefix, sizeof (mEcdsaPrefix)) == 0) {
    return (Bytes[7] >= 1 && Bytes[7] <= 4) ? 1 : 0;
  }
  return 0;
}

EFI_STATUS EFIAPI
ZelGradeCertificate (IN CONST CHAR8 *Prefix, IN CONST UINT8 *Certificate, IN UINTN Size, IN OUT UINT8 *Flags)
{
  CONST unsigned char *Der = Certificate;
  // d2i_X509 advances the pointer it is given, so it works on Der and not on Certificate. The size
  // limit keeps the cast to long positive where long has 32 bits.
  X509 *Cert = (Certificate == NULL || Size == 0 || Size > 0x7FFFFFFF) ? NULL : d2i_X509 (NULL, &Der, (long)Size);
  if (Cert == NULL) {
    DEBUG ((DEBUG_INFO, "%aGet the X509Cert fail!\n", Prefix));
    return EFI_SECURITY_VIOLATION;
  }
  INTN Key = KeyStrength (Cert);
  if (Key < 0) {
    DEBUG ((DEBUG_INFO, "%aGet the PublicKey failed!\n", Prefix));
  }
  // Unreadable (-1) is flagged just like weak (0), so a failure to inspect the key cannot pass as
  // strong.
  if (Key <= 0) {
    *Flags |= ZEL_CERT_FLAG_WEAK_KEY;
    PcdSetBoolS (PcdTlsCertWeak, TRUE);
    DEBUG ((DEBUG_INFO, "%aLevel of Publickey security is too low!\n", Prefix));
  }
  INTN Algorithm = AlgorithmStrength (Cert);
  if (Algorithm < 0) {
    DEBUG ((DEBUG_INFO, "%aGet the Algorithm failed!\n", Prefix));
  }
  if (Algorithm <= 0) {
    *Flags |= ZEL_CERT_FLAG_WEAK_ALGORITHM;
    PcdSetBoolS (PcdTlsCertWeak, TRUE);
    DEBUG ((DEBUG_INFO, "%aAlgorithm's level of security is too low!\n", Prefix));
  }
  // The stored version is zero-based, so 2 means X.509 v3, and v1 or v2 is flagged as old.
  long Version = X509_get_version (Cert);
  if (Version != 2) {
    if (Version != 0 && Version != 1) {
      DEBUG ((DEBUG_INFO, "%aGet the Security Version!\n", Prefix));
    }
    *Flags |= ZEL_CERT_FLAG_OLD_VERSION;
    PcdSetBoolS (PcdTlsCertWeak, TRUE);
    DEBUG ((DEBUG_INFO, "%aX509 Version is too old!\n", Prefix));
  }
  X509_free (Cert);
  return EFI_SUCCESS;
}
