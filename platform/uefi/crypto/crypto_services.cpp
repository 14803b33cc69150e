// The code base's crypto-services protocol over OpenSSL and BaseCryptLib.
#include <uefi_host/crypto_services.h>
#include <uefi_host/text.h>

#include <Library/BaseCryptLib.h>
#include <Library/MemoryAllocationLib.h>
#include <Protocol/CryptoServices.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>
#include <string>

namespace uefi_host {
namespace {

// Builds a table of SHA-256 and certificate functions and installs it when the platform enters the
// Dxe phase. The certificate functions parse their input into OpenSSL objects held by owning
// pointers, so every early return releases them. Results are copied into pool memory that passes
// to the caller, and the output parameters are written only on success.
struct X509Deleter {
    void operator()(X509 *x) const { X509_free(x); }
};
struct BioDeleter {
    void operator()(BIO *b) const { BIO_free(b); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

X509Ptr Decode(const UINT8 *cert, UINTN size) {
    // d2i_X509 takes a signed long, so a larger size could not be passed on intact.
    if (cert == nullptr || size == 0 || size > LONG_MAX) {
        return nullptr;
    }
    // d2i_X509 advances the pointer it is given, hence the local copy.
    const unsigned char *p = cert;
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(size)));
}

BOOLEAN NameText(const UINT8 *cert, UINTN size, bool subject, CHAR16 **text, UINTN *text_size) {
    if (text == nullptr || text_size == nullptr) {
        return FALSE;
    }
    X509Ptr x509 = Decode(cert, size);
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!x509 || !bio) {
        return FALSE;
    }
    // The name belongs to the certificate: it must not be freed and is valid only while x509
    // lives.
    X509_NAME *name = subject ? X509_get_subject_name(x509.get()) : X509_get_issuer_name(x509.get());
    // RFC 2253 order with UTF-8 kept as characters rather than escaped.
    if (X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) {
        return FALSE;
    }
    char *data = nullptr;
    // data points into the BIO's own buffer and has no terminator, so the length has to go with
    // it.
    long length = BIO_get_mem_data(bio.get(), &data);
    std::u16string ucs2 = Ucs2FromUtf8(std::string_view(data, static_cast<std::size_t>(length)));
    // The size is in bytes and includes the terminator: "CN=A" gives (4 + 1) * 2 = 10.
    const UINTN bytes = (ucs2.size() + 1) * sizeof(CHAR16);
    auto *out = static_cast<CHAR16 *>(AllocatePool(bytes));
    if (out == nullptr) {
        return FALSE;
    }
    for (std::size_t i = 0; i < ucs2.size(); ++i) {
        out[i] = ucs2[i];
    }
    out[ucs2.size()] = 0;
    *text = out;
    *text_size = bytes;
    return TRUE;
}

BOOLEAN EFIAPI SubjectText(IN CONST UINT8 *Cert, IN UINTN CertSize, OUT CHAR16 **Text, OUT UINTN *TextSize) {
    return NameText(Cert, CertSize, true, Text, TextSize);
}

BOOLEAN EFIAPI IssuerText(IN CONST UINT8 *Cert, IN UINTN CertSize, OUT CHAR16 **Text, OUT UINTN *TextSize) {
    return NameText(Cert, CertSize, false, Text, TextSize);
}

BOOLEAN EFIAPI PemToDer(IN CONST UINT8 *Pem, IN UINTN PemSize, OUT UINT8 **Der, OUT UINTN *DerSize) {
    // BIO_new_mem_buf takes an int length and reads a negative one as a request to use strlen, so
    // the size must fit.
    if (Pem == nullptr || Der == nullptr || DerSize == nullptr || PemSize == 0 || PemSize > INT_MAX) {
        return FALSE;
    }
    BioPtr bio(BIO_new_mem_buf(Pem, static_cast<int>(PemSize)));
    if (!bio) {
        return FALSE;
    }
    X509Ptr x509(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    if (!x509) {
        return FALSE;
    }
    // With a null output i2d_X509 only returns the encoded length; the second call writes the
    // bytes.
    const int length = i2d_X509(x509.get(), nullptr);
    if (length <= 0) {
        return FALSE;
    }
    auto *out = static_cast<UINT8 *>(AllocatePool(static_cast<UINTN>(length)));
    if (out == nullptr) {
        return FALSE;
    }
    // i2d_X509 moves p past the bytes written, so out keeps the start of the block.
    unsigned char *p = out;
    i2d_X509(x509.get(), &p);
    *Der = out;
    *DerSize = static_cast<UINTN>(length);
    return TRUE;
}

CRYPTO_SERVICES_PROTOCOL MakeProtocol(const CryptoServicesOptions &options) {
    CRYPTO_SERVICES_PROTOCOL p{};
    p.Sha256GetContextSize = Sha256GetContextSize;
    p.Sha256Init = Sha256Init;
    p.Sha256Update = Sha256Update;
    p.Sha256Final = Sha256Final;
    // Without der_subject this entry is null, so users of the table must test it before calling.
    p.X509GetSubjectName = options.der_subject ? X509GetSubjectName : nullptr;
    p.X509GetSubjectNameText = SubjectText;
    p.X509GetIssuerNameText = IssuerText;
    p.PemToDer = PemToDer;
    return p;
}

}  // namespace

void AttachCryptoServices(Platform &platform, CryptoServicesOptions options) {
    // The callback shares ownership of the table, which keeps the installed address valid while
    // the callback exists. The platform is held by reference only.
    auto protocol = std::make_shared<CRYPTO_SERVICES_PROTOCOL>(MakeProtocol(options));
    platform.on_phase_entry([&platform, protocol](Phase phase) {
        if (phase == Phase::Dxe) {
            EFI_HANDLE handle = nullptr;
            platform.dxe().install_protocol(&handle, gCryptoServicesProtocolGuid, protocol.get());
        }
    });
}

}  // namespace uefi_host
