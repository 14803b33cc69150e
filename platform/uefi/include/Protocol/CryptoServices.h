// The code base's crypto-services protocol: the operations its drivers call on X.509 certificates
// and the SHA-256 digest. Buffers handed back (Der, name texts) are pool memory the caller frees.
#ifndef UEFI_HOST_PROTOCOL_CRYPTO_SERVICES_H
#define UEFI_HOST_PROTOCOL_CRYPTO_SERVICES_H

#include <Uefi.h>

// {E1475E0C-1746-4802-862E-011C2C2D9D86}
#define CRYPTO_SERVICES_PROTOCOL_GUID                      \
    {                                                      \
        0xE1475E0C, 0x1746, 0x4802, {                      \
            0x86, 0x2E, 0x01, 0x1C, 0x2C, 0x2D, 0x9D, 0x86 \
        }                                                  \
    }

typedef UINTN(EFIAPI *CRYPTO_SERVICES_SHA256_GET_CONTEXT_SIZE)(VOID);
typedef BOOLEAN(EFIAPI *CRYPTO_SERVICES_SHA256_INIT)(OUT VOID *Sha256Context);
typedef BOOLEAN(EFIAPI *CRYPTO_SERVICES_SHA256_UPDATE)(IN OUT VOID *Sha256Context, IN CONST VOID *Data,
                                                       IN UINTN DataSize);
typedef BOOLEAN(EFIAPI *CRYPTO_SERVICES_SHA256_FINAL)(IN OUT VOID *Sha256Context, OUT UINT8 *HashValue);
// DER subject Name: with CertSubject NULL or *SubjectSize too small, FALSE and the size needed.
typedef BOOLEAN(EFIAPI *CRYPTO_SERVICES_X509_GET_SUBJECT_NAME)(IN CONST UINT8 *Cert, IN UINTN CertSize,
                                                               OUT UINT8 *CertSubject,
                                                               IN OUT UINTN *SubjectSize);
// Subject or issuer as one line of UCS-2 text (RFC 2253 order); TextSize counts the NUL, in bytes.
typedef BOOLEAN(EFIAPI *CRYPTO_SERVICES_X509_GET_NAME_TEXT)(IN CONST UINT8 *Cert, IN UINTN CertSize,
                                                            OUT CHAR16 **Text, OUT UINTN *TextSize);
// The first certificate of a PEM buffer as DER; FALSE when the input holds none.
typedef BOOLEAN(EFIAPI *CRYPTO_SERVICES_PEM_TO_DER)(IN CONST UINT8 *Pem, IN UINTN PemSize, OUT UINT8 **Der,
                                                    OUT UINTN *DerSize);

typedef struct {
    CRYPTO_SERVICES_SHA256_GET_CONTEXT_SIZE Sha256GetContextSize;
    CRYPTO_SERVICES_SHA256_INIT Sha256Init;
    CRYPTO_SERVICES_SHA256_UPDATE Sha256Update;
    CRYPTO_SERVICES_SHA256_FINAL Sha256Final;
    CRYPTO_SERVICES_X509_GET_SUBJECT_NAME X509GetSubjectName;  // NULL when the service has none
    CRYPTO_SERVICES_X509_GET_NAME_TEXT X509GetSubjectNameText;
    CRYPTO_SERVICES_X509_GET_NAME_TEXT X509GetIssuerNameText;
    CRYPTO_SERVICES_PEM_TO_DER PemToDer;
} CRYPTO_SERVICES_PROTOCOL;

extern EFI_GUID gCryptoServicesProtocolGuid;

#endif
