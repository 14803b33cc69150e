// Hashes of the code base's crypto library (one-shot forms). Each returns TRUE with the digest in
// HashValue (20, 32, 48, 64 and 32 bytes), FALSE when an argument is missing or the hash failed.
#ifndef UEFI_HOST_BASE_CRYPT_LIB_H
#define UEFI_HOST_BASE_CRYPT_LIB_H

#include <Uefi/UefiBaseType.h>

#define SHA1_DIGEST_SIZE 20
#define SHA256_DIGEST_SIZE 32
#define SHA384_DIGEST_SIZE 48
#define SHA512_DIGEST_SIZE 64
#define SM3_256_DIGEST_SIZE 32

BOOLEAN EFIAPI Sha1HashAll(IN CONST VOID *Data, IN UINTN DataSize, OUT UINT8 *HashValue);
BOOLEAN EFIAPI Sha256HashAll(IN CONST VOID *Data, IN UINTN DataSize, OUT UINT8 *HashValue);
BOOLEAN EFIAPI Sha384HashAll(IN CONST VOID *Data, IN UINTN DataSize, OUT UINT8 *HashValue);
BOOLEAN EFIAPI Sha512HashAll(IN CONST VOID *Data, IN UINTN DataSize, OUT UINT8 *HashValue);
BOOLEAN EFIAPI Sm3HashAll(IN CONST VOID *Data, IN UINTN DataSize, OUT UINT8 *HashValue);

// SHA-256 in steps: a context of Sha256GetContextSize() bytes, Init, Update (any number), Final.
// Final releases what Init took; a context is used again only after a new Init.
UINTN EFIAPI Sha256GetContextSize(VOID);
BOOLEAN EFIAPI Sha256Init(OUT VOID *Sha256Context);
BOOLEAN EFIAPI Sha256Update(IN OUT VOID *Sha256Context, IN CONST VOID *Data, IN UINTN DataSize);
BOOLEAN EFIAPI Sha256Final(IN OUT VOID *Sha256Context, OUT UINT8 *HashValue);

// The DER subject Name of a DER certificate. With CertSubject NULL or *SubjectSize too small:
// FALSE and *SubjectSize set to the size needed.
BOOLEAN EFIAPI X509GetSubjectName(IN CONST UINT8 *Cert, IN UINTN CertSize, OUT UINT8 *CertSubject,
                                  IN OUT UINTN *SubjectSize);

#endif
