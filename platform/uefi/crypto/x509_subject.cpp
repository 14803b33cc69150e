// BaseCryptLib: the DER subject Name of a certificate.
#include <Library/BaseCryptLib.h>

#include <openssl/x509.h>

#include <climits>

// Copies the encoded subject name of a certificate into the caller's buffer. A null or short
// buffer returns FALSE with the needed size in SubjectSize, so callers can ask first, allocate and
// call again. If the certificate does not parse, SubjectSize stays unchanged.
BOOLEAN EFIAPI X509GetSubjectName(IN CONST UINT8 *Cert, IN UINTN CertSize, OUT UINT8 *CertSubject,
                                  IN OUT UINTN *SubjectSize) {
    if (Cert == nullptr || SubjectSize == nullptr || CertSize == 0 || CertSize > LONG_MAX) {
        return FALSE;
    }
    const unsigned char *p = Cert;
    X509 *x509 = d2i_X509(nullptr, &p, static_cast<long>(CertSize));
    if (x509 == nullptr) {
        return FALSE;
    }
    BOOLEAN ok = FALSE;
    const unsigned char *der = nullptr;
    size_t der_size = 0;
    // der points into memory owned by x509, so the copy must finish before X509_free.
    if (X509_NAME_get0_der(X509_get_subject_name(x509), &der, &der_size) == 1) {
        if (CertSubject == nullptr || *SubjectSize < der_size) {
            *SubjectSize = der_size;
        } else {
            for (size_t i = 0; i < der_size; ++i) {
                CertSubject[i] = der[i];
            }
            *SubjectSize = der_size;
            ok = TRUE;
        }
    }
    X509_free(x509);
    return ok;
}
