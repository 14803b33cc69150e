/*
 * Runs the openssl tool in a scratch directory to turn a description into a real certificate,
 * wraps DER bytes as a signature list, and computes date texts for the descriptions. MakeCert
 * writes the config, the empty database and the serial file first, because the later commands read
 * them. Key, request, self-signed certificate and DER copy then follow in that order, each needing
 * the one before. File names are fixed, so two certificates that must both be kept need two
 * directories.
 */
#include "cert_factory.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tls_test {
namespace {

// MakeCert fills in MASK before writing this out. CA_default names no extensions section, so the
// -extensions option alone decides whether the v3 section applies. A subject field reaches the
// certificate only if policy_any lists it.
constexpr const char *kConfig = R"([ ca ]
default_ca = CA_default
[ CA_default ]
dir = .
database = index.txt
new_certs_dir = .
serial = serial
policy = policy_any
email_in_dn = no
unique_subject = no
copy_extensions = none
string_mask = MASK
utf8 = yes
[ policy_any ]
commonName = supplied
organizationName = optional
[ v3 ]
basicConstraints = critical,CA:TRUE
[ req ]
distinguished_name = dn
string_mask = MASK
[ dn ]
)";

void Run(const std::string &dir, const std::string &command) {
    std::string full = "cd '" + dir + "' && " + command + " >>openssl.log 2>&1";
    if (std::system(full.c_str()) != 0) {
        std::fprintf(stderr, "openssl failed: %s (see %s/openssl.log)\n", command.c_str(), dir.c_str());
        std::abort();
    }
}

std::string ReadText(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

Cert MakeCert(const std::string &dir, const CertSpec &spec) {
    std::filesystem::create_directories(dir);
    std::string config = kConfig;
    const std::string mask = spec.printable_string ? "default" : "utf8only";
    // Each search starts again at the front and still ends, because neither replacement contains
    // MASK.
    for (std::size_t at; (at = config.find("MASK")) != std::string::npos;) {
        config.replace(at, 4, mask);
    }
    std::ofstream(std::filesystem::path(dir) / "ca.cnf") << config;
    std::ofstream(std::filesystem::path(dir) / "index.txt").flush();
    std::ofstream(std::filesystem::path(dir) / "serial") << "01\n";
    switch (spec.key) {
        case KeyKind::Rsa2048:
            Run(dir, "openssl genrsa -out key.pem 2048");
            break;
        case KeyKind::Rsa1024:
            Run(dir, "openssl genrsa -out key.pem 1024");
            break;
        case KeyKind::EcP256:
            Run(dir, "openssl ecparam -name prime256v1 -genkey -noout -out key.pem");
            break;
    }
    // A slash in common_name starts a further field: "A/O=B" gives CN=A and O=B.
    Run(dir, "openssl req -new -utf8 -key key.pem -config ca.cnf -subj '/CN=" + spec.common_name +
                 "' -out req.csr");
    Run(dir, "openssl ca -selfsign -batch -notext -config ca.cnf -keyfile key.pem -in req.csr -startdate " +
                 spec.start + " -enddate " + spec.end + " -md " + spec.digest +
                 (spec.v3 ? " -extensions v3" : "") + " -out cert.pem");
    Run(dir, "openssl x509 -in cert.pem -outform der -out cert.der");
    Cert cert;
    cert.pem = ReadText(std::filesystem::path(dir) / "cert.pem");
    std::string der = ReadText(std::filesystem::path(dir) / "cert.der");
    cert.der.assign(der.begin(), der.end());
    return cert;
}

std::vector<std::uint8_t> X509List(const std::vector<std::uint8_t> &der, const std::uint8_t (&owner)[16]) {
    static const std::uint8_t kX509[16] = {0xA1, 0x59, 0xC0, 0xA5, 0xE4, 0x94, 0xA7, 0x4A,
                                           0x87, 0xB5, 0xAB, 0x15, 0x5C, 0x2B, 0xF0, 0x72};
    std::vector<std::uint8_t> out(kX509, kX509 + 16);
    auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    };
    // A 28-byte header and the 16-byte owner come before the certificate: 800 bytes of DER give a
    // list size of 844 and a signature size of 816.
    put32(static_cast<std::uint32_t>(der.size() + 44));
    put32(0);
    put32(static_cast<std::uint32_t>(der.size() + 16));
    out.insert(out.end(), owner, owner + 16);
    out.insert(out.end(), der.begin(), der.end());
    return out;
}

std::string DayText(int year, int month, int day, int offset) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    // timegm carries a day outside the month over: 2030-12-01 with offset -1 is day 0 and comes
    // out as 20301130000000Z.
    tm.tm_mday = day + offset;
    tm.tm_hour = 12;
    std::time_t t = timegm(&tm);
    std::tm out{};
    gmtime_r(&t, &out);
    char text[32];
    std::snprintf(text, sizeof(text), "%04d%02d%02d000000Z", out.tm_year + 1900, out.tm_mon + 1, out.tm_mday);
    return text;
}

}  // namespace tls_test
