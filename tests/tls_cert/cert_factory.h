// Certificates made at test time by the openssl command-line tool: one self-signed CA per description, kept
// as DER and PEM in a scratch directory.
#ifndef TLS_CERT_TEST_CERT_FACTORY_H
#define TLS_CERT_TEST_CERT_FACTORY_H

#include <cstdint>
#include <string>
#include <vector>

namespace tls_test {

enum class KeyKind { Rsa2048, Rsa1024, EcP256 };

struct CertSpec {
    std::string common_name = "Test CA";
    KeyKind key = KeyKind::Rsa2048;
    std::string digest = "sha256";
    bool v3 = true;
    bool printable_string = false;  // else UTF8String
    std::string start = "20200101000000Z";
    std::string end = "20301231000000Z";
};

struct Cert {
    std::vector<std::uint8_t> der;
    std::string pem;
};

// Makes the certificate in dir (created if missing); aborts the test binary when openssl fails.
Cert MakeCert(const std::string &dir, const CertSpec &spec);

// An EFI_SIGNATURE_LIST of one X.509 certificate as the manager writes it.
std::vector<std::uint8_t> X509List(const std::vector<std::uint8_t> &der, const std::uint8_t (&owner)[16]);

// "YYYYMMDD000000Z" of the day offset days from the given date.
std::string DayText(int year, int month, int day, int offset);

}  // namespace tls_test

#endif
