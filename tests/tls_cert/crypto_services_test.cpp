// The crypto-services protocol on openssl-made certificates: PEM to DER, DER subject, the subject
// and issuer texts, and the digest steps.
#include "check_fixture.h"

#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/CryptoServices.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class CryptoServicesTest : public tls_test::CertMachineTest {
  protected:
    // Boot services are used only after DXE is entered. A function that returns a value cannot use
    // ASSERT, so a failure here is only recorded and callers must test the pointer before using
    // it.
    CRYPTO_SERVICES_PROTOCOL *Locate() {
        Enter(uefi_host::Phase::Dxe);
        CRYPTO_SERVICES_PROTOCOL *crypto = nullptr;
        EXPECT_EQ(
            gBS->LocateProtocol(&gCryptoServicesProtocolGuid, nullptr, reinterpret_cast<VOID **>(&crypto)),
            EFI_SUCCESS);
        return crypto;
    }
};

// size counts bytes, NUL included. Keeping the NUL in the result lets the comparison check that it
// was counted.
std::u16string Text(const CHAR16 *text, UINTN size) {
    return std::u16string(reinterpret_cast<const char16_t *>(text), size / 2);
}

TEST_F(CryptoServicesTest, PemConvertsToTheSameDerAndDerDoesNot) {
    auto cert = Make({});
    auto *crypto = Locate();
    ASSERT_NE(crypto, nullptr);
    UINT8 *der = nullptr;
    UINTN der_size = 0;
    ASSERT_TRUE(
        crypto->PemToDer(reinterpret_cast<const UINT8 *>(cert.pem.data()), cert.pem.size(), &der, &der_size));
    EXPECT_EQ(std::vector<std::uint8_t>(der, der + der_size), cert.der);
    // The converted buffer is pool memory that the caller must free. The failing calls below are
    // not followed by a free.
    gBS->FreePool(der);
    EXPECT_FALSE(crypto->PemToDer(cert.der.data(), cert.der.size(), &der, &der_size));
    EXPECT_FALSE(crypto->PemToDer(nullptr, 10, &der, &der_size));
}

TEST_F(CryptoServicesTest, NameTextsAreRfc2253LinesWithTheNulCounted) {
    tls_test::CertSpec spec;
    // The slash makes O a second field after CN. RFC 2253 text lists the last field first, so O
    // leads in the expected line.
    spec.common_name = "T\xC3\xABst CA/O=Zel Lab";
    auto cert = Make(spec);
    auto *crypto = Locate();
    ASSERT_NE(crypto, nullptr);
    CHAR16 *text = nullptr;
    UINTN size = 0;
    ASSERT_TRUE(crypto->X509GetSubjectNameText(cert.der.data(), cert.der.size(), &text, &size));
    // The NUL is added separately because a string built from a literal stops at the first one.
    EXPECT_EQ(Text(text, size), std::u16string(u"O=Zel Lab,CN=T\u00ebst CA") + u'\0');
    gBS->FreePool(text);
    ASSERT_TRUE(crypto->X509GetIssuerNameText(cert.der.data(), cert.der.size(), &text, &size));
    EXPECT_EQ(Text(text, size), std::u16string(u"O=Zel Lab,CN=T\u00ebst CA") + u'\0');
    gBS->FreePool(text);
    auto cut = cert.der;
    cut.resize(100);
    EXPECT_FALSE(crypto->X509GetSubjectNameText(cut.data(), cut.size(), &text, &size));
}

TEST_F(CryptoServicesTest, DerSubjectAfterASizeQuery) {
    auto cert = Make({});
    auto *crypto = Locate();
    ASSERT_NE(crypto, nullptr);
    UINTN size = 0;
    // The query returns FALSE although it works: its result is the size, here 20 bytes, made of a
    // 2-byte header and 0x12 = 18 bytes of content. The tag 0x0C relies on the default
    // description, which asks for UTF8String.
    EXPECT_FALSE(crypto->X509GetSubjectName(cert.der.data(), cert.der.size(), nullptr, &size));
    // SEQUENCE { SET { SEQUENCE { OID 2.5.4.3, UTF8String "Test CA" } } }
    const std::vector<std::uint8_t> expected = {0x30, 0x12, 0x31, 0x10, 0x30, 0x0E, 0x06, 0x03, 0x55, 0x04,
                                                0x03, 0x0C, 0x07, 'T',  'e',  's',  't',  ' ',  'C',  'A'};
    ASSERT_EQ(size, expected.size());
    std::vector<std::uint8_t> subject(size);
    ASSERT_TRUE(crypto->X509GetSubjectName(cert.der.data(), cert.der.size(), subject.data(), &size));
    EXPECT_EQ(subject, expected);
}

// Builds its own platform, since the fixture already attaches the full services. The protocol is
// still found; only the one member is null, so callers must test it before calling.
TEST(CryptoServicesOptionTest, WithoutDerSubjectTheOperationIsAbsent) {
    uefi_host::Platform platform;
    uefi_host::AttachCryptoServices(platform, {.der_subject = false});
    platform.enter_phase(uefi_host::Phase::Dxe);
    CRYPTO_SERVICES_PROTOCOL *crypto = nullptr;
    ASSERT_EQ(gBS->LocateProtocol(&gCryptoServicesProtocolGuid, nullptr, reinterpret_cast<VOID **>(&crypto)),
              EFI_SUCCESS);
    EXPECT_EQ(crypto->X509GetSubjectName, nullptr);
    EXPECT_NE(crypto->X509GetSubjectNameText, nullptr);
}

}  // namespace
