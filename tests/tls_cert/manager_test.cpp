// The certificate manager form on a firmware boot: the import page's volumes and listings, the
// import with its checks and dialogs, duplicates, the delete page, and the start-up check; volume
// files of other kinds and a huge one.
#include "manager_fixture.h"

#include <ibv_test/file_kinds.h>

#include <Library/PcdLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/DevicePath.h>
#include <Protocol/HiiConfigAccess.h>

#include <openssl/sha.h>

#include <array>
#include <cstdio>
#include <cstring>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using tls_test::CertSpec;

// Plays a user at the certificate form and checks each outcome from several sides: the rows shown,
// the dialogs raised, the stored variable, the events sent and the log. Most tests write
// certificates to the volume, boot, open the import page and choose files; the expected variable
// is rebuilt independently by Owner and ListOf. Dialogs and events pile up over a test, so the
// expected lists hold everything since its start, in order. Later tests swap in odd file kinds and
// call the form's configuration access directly.
const std::u16string kCaConfirm = u"SubjectName:CN=Test CA\nIssuerName:CN=Test CA";
const std::string kImported =
    "0 BIOS,User(Administrator), Import TLS Certificate successfully,EvtCode:21700BE0\n";
const std::string kDeleted =
    "0 BIOS,User(Administrator), Delete TLS Certificate successfully,EvtCode:21700BE0\n";

// The owner GUID: the first 16 bytes of SHA-256 over the subject and issuer texts, NULs counted.
std::array<std::uint8_t, 16> Owner(const std::u16string &subject, const std::u16string &issuer) {
    // The hash runs over UTF-16 text, low byte first. For the subject and issuer "CN=Test CA",
    // each text is 10 characters and a NUL, 22 bytes, so 44 bytes are hashed.
    std::vector<std::uint8_t> bytes;
    for (const auto *text : {&subject, &issuer}) {
        // The NUL marks where the subject ends; without it, moving characters from one text to the
        // other would give the same hash.
        for (char16_t c : *text + u'\0') {
            bytes.push_back(static_cast<std::uint8_t>(c));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
    }
    std::uint8_t digest[32];
    SHA256(bytes.data(), bytes.size(), digest);
    std::array<std::uint8_t, 16> out{};
    std::copy(digest, digest + 16, out.begin());
    return out;
}

std::vector<std::uint8_t> ListOf(const std::vector<std::uint8_t> &der, const std::u16string &cn) {
    // Subject and issuer are the same text because the certificates compared here are self-issued.
    // A certificate from another issuer would need its own call to Owner.
    auto owner = Owner(u"CN=" + cn, u"CN=" + cn);
    std::uint8_t raw[16];
    std::copy(owner.begin(), owner.end(), raw);
    return tls_test::X509List(der, raw);
}

class TlsCertManagerTest : public tls_test::ManagerTest {};

TEST_F(TlsCertManagerTest, ImportListsVolumesThenQualifiedFilesAndEnrollsOne) {
    auto ca = Make({});
    // Of these names the DER file must stay out of the listing, while ca.PEM.bak must be in it
    // although .PEM is not its last extension. The file under sub makes a directory row appear and
    // is not listed itself at the top level.
    WriteFile("ca.pem", ca.pem);
    WriteFile("ca.PEM.bak", ca.pem);
    WriteFile("ca.der", Text(ca.der));
    WriteFile("sub/other.crt", ca.pem);
    AttachVolume();
    Boot();
    EXPECT_THAT(Prompts(), ElementsAre(u"Import Certificate", u"Delete Certificate"));
    ASSERT_EQ(browser.select(0x500), EFI_SUCCESS);
    ASSERT_EQ(browser.form(), 0x100);
    auto volumes = Prompts();
    ASSERT_EQ(volumes.size(), 1u);
    // Only the first 15 characters are compared: the label, then the start of the device path
    // text.
    EXPECT_EQ(volumes[0].substr(0, 15), u"CERTS, [VenHw(6");
    EXPECT_EQ(volume->block_reads, 1u);  // the removable medium was read once before the listing
    ASSERT_EQ(browser.select(0x5000), EFI_SUCCESS);
    // The directory comes first. The two files follow in character order, where P (0x50) is before
    // p (0x70).
    EXPECT_THAT(Prompts(), ElementsAre(u"<sub>", u"ca.PEM.bak", u"ca.pem"));

    ASSERT_EQ(Choose(u"ca.pem"), EFI_SUCCESS);
    // No key was scripted, and the dialog then counts as confirmed; tests that want a refusal
    // script a key first.
    EXPECT_THAT(DialogTexts(), ElementsAre(kCaConfirm));
    auto stored = Store();
    ASSERT_TRUE(stored.has_value());
    // 3 is non-volatile plus boot service access, so the list outlives a reboot but is not visible
    // to the running system.
    EXPECT_EQ(stored->attributes, 3u);
    EXPECT_EQ(stored->data, ListOf(ca.der, u"Test CA"));
    EXPECT_THAT(EventTexts(), ElementsAre(kImported));
    EXPECT_EQ(browser.form(), 0x100);  // the listing stays
    EXPECT_EQ(Prompts().size(), 3u);
}

TEST_F(TlsCertManagerTest, FormSetGuidGoesToThePcdAndRowsHaveTheirHelp) {
    AttachVolume();
    Boot();
    EFI_GUID space = tls_test::kFormSetPcdSpace;
    const VOID *pcd = LibPcdGetExPtr(&space, 2);
    ASSERT_NE(pcd, nullptr);
    // The driver publishes its form set GUID through the PCD during boot, replacing the zeros the
    // fixture declared. All 16 bytes are compared.
    EXPECT_EQ(std::memcmp(pcd, &tls_test::kFormSet, 16), 0);
    EXPECT_EQ(hii.string(browser.handle(), 3), u"Maintain certificate files for TLS processing.");
    EXPECT_EQ(hii.string(browser.handle(), 1, "zh-CN"), u"简体中文");
    EXPECT_EQ(hii.string(browser.handle(), 12, "ja-JP"),
              u"証明書のバージョンが古すぎます。インストールに失敗しました。");
    EXPECT_EQ(hii.string(browser.handle(), 5, "zh-CN"), u"导入证书。");
    EXPECT_EQ(hii.string(browser.handle(), 9, "en-US"), u"");
    // The form's handle carries the manager's vendor device path.
    EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
    ASSERT_EQ(gBS->HandleProtocol(hii.list(browser.handle())->device, &gEfiDevicePathProtocolGuid,
                                  reinterpret_cast<VOID **>(&path)),
              EFI_SUCCESS);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(path);
    // Comparing raw bytes pins the whole path, its lengths and the byte order of its GUID
    // included.
    EXPECT_EQ(
        std::vector<std::uint8_t>(bytes, bytes + 24),
        (std::vector<std::uint8_t>{0x01, 0x04, 0x14, 0x00, 0xC0, 0xB0, 0xCE, 0x3A, 0x72, 0x3C, 0xE4, 0x11,
                                   0x9A, 0x56, 0x74, 0xD4, 0x35, 0x05, 0x26, 0x46, 0x7F, 0xFF, 0x04, 0x00}));
}

TEST_F(TlsCertManagerTest, ParentDirectoryAndCancelledConfirmation) {
    auto ca = Make({});
    // The one file sits two levels down, so both directories hold nothing but the next step. The
    // parent row is missing at the volume's root and present in each directory below it.
    WriteFile("sub/deeper/x.cer", ca.pem);
    AttachVolume();
    Boot();
    OpenVolume();
    ASSERT_EQ(Choose(u"<sub>"), EFI_SUCCESS);
    EXPECT_THAT(Prompts(), ElementsAre(u"<..>", u"<deeper>"));
    ASSERT_EQ(Choose(u"<deeper>"), EFI_SUCCESS);
    EXPECT_THAT(Prompts(), ElementsAre(u"<..>", u"x.cer"));
    // Going up from deeper must land in sub, not at the root: the listing again shows both the
    // parent row and deeper.
    ASSERT_EQ(Choose(u"<..>"), EFI_SUCCESS);
    EXPECT_THAT(Prompts(), ElementsAre(u"<..>", u"<deeper>"));
    ASSERT_EQ(Choose(u"<deeper>"), EFI_SUCCESS);
    // The key is queued before the choice, because the dialog opens and reads it inside that call.
    // Escape leaves the store and the events untouched, yet the selection itself still returns
    // success.
    hii.script_keys(u"\x1b");
    ASSERT_EQ(Choose(u"x.cer"), EFI_SUCCESS);
    EXPECT_THAT(DialogTexts(), ElementsAre(kCaConfirm));
    EXPECT_FALSE(Store().has_value());
    EXPECT_THAT(EventTexts(), IsEmpty());
}

TEST_F(TlsCertManagerTest, SameSubjectAndIssuerIsADuplicateEvenWithOtherContent) {
    auto first = Make({});
    auto second = Make({});  // same names, another key
    WriteFile("a.pem", first.pem);
    WriteFile("b.pem", second.pem);
    AttachVolume();
    Boot();
    OpenVolume();
    ASSERT_EQ(Choose(u"a.pem"), EFI_SUCCESS);
    // The second certificate has different bytes but the same two names. Owner hashes just the
    // names, so both get the same owner GUID and the second is taken for a duplicate.
    ASSERT_EQ(Choose(u"b.pem"), EFI_SUCCESS);
    // The duplicate is found after the user confirms, which is why a second confirmation comes
    // before the message.
    EXPECT_THAT(DialogTexts(), ElementsAre(kCaConfirm, kCaConfirm, u"The same CertGuid is existed.\n"));
    EXPECT_EQ(Store()->data, ListOf(first.der, u"Test CA"));
    EXPECT_TRUE(Logged("The same CertGuid is existed.\n"));
    EXPECT_THAT(EventTexts(), ElementsAre(kImported));
}

TEST_F(TlsCertManagerTest, ExpiredIsRefusedAfterItsEventWeakIsAppendedWithAWarning) {
    CertSpec expired;
    // The name stays the default Test CA, so this certificate's confirmation is kCaConfirm while
    // the other two show their own names.
    expired.end = "20301130000000Z";  // yesterday
    CertSpec weak;
    weak.common_name = "Weak CA";
    weak.digest = "sha1";
    CertSpec strong;
    strong.common_name = "Strong CA";
    auto expired_cert = Make(expired);
    auto weak_cert = Make(weak);
    auto strong_cert = Make(strong);
    WriteFile("1.pem", strong_cert.pem);
    WriteFile("2.pem", expired_cert.pem);
    WriteFile("3.pem", weak_cert.pem);
    AttachVolume();
    Boot();
    OpenVolume();
    // The strong certificate goes first so that the store is not empty when the next two arrive:
    // the refusal must leave it alone and the weak one must be added behind it.
    ASSERT_EQ(Choose(u"1.pem"), EFI_SUCCESS);
    ASSERT_EQ(Choose(u"2.pem"), EFI_SUCCESS);
    ASSERT_EQ(Choose(u"3.pem"), EFI_SUCCESS);
    // Five dialogs for three files: the strong one only asks, the expired one asks and is refused,
    // the weak one asks and warns but is still stored.
    EXPECT_THAT(DialogTexts(),
                ElementsAre(u"SubjectName:CN=Strong CA\nIssuerName:CN=Strong CA", kCaConfirm,
                            u"The certificate is Expired, install fail!.",
                            u"SubjectName:CN=Weak CA\nIssuerName:CN=Weak CA",
                            u"Risk Warning!!!Level of Publickey or Algorithm security is too low!."));
    // Appending keeps the older list in front, so the order of the two lists matters here.
    EXPECT_EQ(Store()->data,
              ibv_test::Cat(ListOf(strong_cert.der, u"Strong CA"), ListOf(weak_cert.der, u"Weak CA")));
    EXPECT_EQ(Store()->attributes, 3u);
    // The refused file leaves an expiry event and no import event; the weak file's import counts
    // as a success.
    EXPECT_THAT(EventTexts(),
                ElementsAre(kImported, "0 BIOS, Test CA Certificate has expired 1 days,EvtCode:21700BE1\n",
                            kImported));

    // The next boot's check reports what is stored.
    bmc().clear_requests();
    // The variable survives the reboot, so the start-up check now has certificates to look at. Its
    // findings go to the log and to a PCD, with no user action.
    Reboot();
    EXPECT_TRUE(Logged("Check TLS Certificate - START\n"));
    EXPECT_TRUE(Logged("ZelCheckCertificateWhetherValid_Certificate Name = Weak CA \n"));
    EXPECT_TRUE(Logged("ZelCheckCertificateWhetherValidAlgorithm's level of security is too low!\n"));
    EXPECT_TRUE(PcdSet(tls_test::kPcdTlsCertWeak));
}

TEST_F(TlsCertManagerTest, OldVersionAndFilesThatAreNoCertificate) {
    CertSpec v1;
    v1.v3 = false;
    WriteFile("v1.pem", Make(v1).pem);
    // The PEM markers are there but the body is not Base64, so the file is offered in the listing
    // and fails only when it is read.
    WriteFile("junk.pem", "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n");
    AttachVolume();
    Boot();
    OpenVolume();
    ASSERT_EQ(Choose(u"junk.pem"), EFI_SUCCESS);
    ASSERT_EQ(Choose(u"v1.pem"), EFI_SUCCESS);
    // The two refusals come at different stages. The junk file never yields names to show, so it
    // has no confirmation; the version 1 certificate is parsed and confirmed before its version is
    // rejected.
    EXPECT_THAT(DialogTexts(), ElementsAre(u"Certificate file is incorrect.", kCaConfirm,
                                           u"The certificate version is too old, install fail!."));
    EXPECT_FALSE(Store().has_value());
}

TEST_F(TlsCertManagerTest, DeletePageRowsDeleteAndTheLastDeletesTheVariable) {
    CertSpec other;
    other.common_name = "Other CA";
    auto ca = Make({});
    auto other_cert = Make(other);
    // The variable is put in place before the boot, so the start-up check finds it, and the delete
    // page can be tested without going through an import.
    platform.variables().put(u"TlsCaCertificate", tls_test::kTlsCaCertificateGuid, 3,
                             ibv_test::Cat(ListOf(ca.der, u"Test CA"), ListOf(other_cert.der, u"Other CA")));
    AttachVolume();
    Boot();
    EXPECT_TRUE(Logged("Check TLS Certificate - START\n"));
    ASSERT_EQ(browser.select(0x600), EFI_SUCCESS);
    ASSERT_EQ(browser.form(), 0x101);
    EXPECT_THAT(Prompts(), ElementsAre(u"CN=Test CA", u"CN=Other CA"));
    // Delete rows are numbered from 0x9000 by position: row 0 is 0x9000, row 1 is 0x9001.
    EXPECT_EQ(browser.rows()[1].question, 0x9001);
    EXPECT_EQ(hii.string(browser.handle(), browser.rows()[1].help),
              u"SubjectName:CN=Other CA\nIssuerName:CN=Other CA");

    // A refusal keeps it; Enter removes it.
    hii.script_keys(u"n");
    ASSERT_EQ(Choose(u"CN=Test CA"), EFI_SUCCESS);
    EXPECT_TRUE(Logged("User canceled.\n"));
    EXPECT_EQ(Prompts().size(), 2u);
    ASSERT_EQ(Choose(u"CN=Test CA"), EFI_SUCCESS);
    EXPECT_THAT(DialogTexts(),
                ElementsAre(u"Confirm to delete certificate?", u"Confirm to delete certificate?"));
    EXPECT_THAT(Prompts(), ElementsAre(u"CN=Other CA"));
    // Removing the first list must leave the second one byte for byte, with nothing left over from
    // the first.
    EXPECT_EQ(Store()->data, ListOf(other_cert.der, u"Other CA"));
    EXPECT_THAT(EventTexts(), ElementsAre(kDeleted));

    // A failed write reports no deletion and keeps the certificate.
    {
        // The braces bound the fault: it has to be gone before the next deletion of the same row,
        // which must succeed.
        uefi_host::ScopedFault broken(platform, uefi_host::Fault::SetVariableFails(EFI_DEVICE_ERROR));
        ASSERT_EQ(Choose(u"CN=Other CA"), EFI_SUCCESS);
    }
    EXPECT_THAT(EventTexts(), ElementsAre(kDeleted));
    EXPECT_THAT(Prompts(), ElementsAre(u"CN=Other CA"));
    ASSERT_EQ(Choose(u"CN=Other CA"), EFI_SUCCESS);
    // Removing the last certificate deletes the variable itself instead of storing an empty value,
    // so the next boot has nothing to check.
    EXPECT_FALSE(Store().has_value());
    EXPECT_THAT(Prompts(), IsEmpty());
    EXPECT_THAT(EventTexts(), ElementsAre(kDeleted, kDeleted));
}

TEST_F(TlsCertManagerTest, WithoutStoredCertificatesNoCheckAndAnEmptyDeletePage) {
    AttachVolume();
    Boot();
    // The start message is logged when the variable exists, as the delete test shows; its absence
    // here means that the check was not entered.
    EXPECT_FALSE(Logged("Check TLS Certificate - START\n"));
    ASSERT_EQ(browser.select(0x600), EFI_SUCCESS);
    EXPECT_THAT(Prompts(), IsEmpty());
}

TEST_F(TlsCertManagerTest, VolumeWithoutInformationAndAFailedDirectoryFallsBack) {
    // Both faults last until the end of the test, so they cover the boot as well as the browsing.
    // The volume has the label CERTS, but with its information unreadable the row falls back to a
    // fixed text.
    uefi_host::ScopedFault no_info(platform, uefi_host::Fault::HostVolumeInfoFails());
    uefi_host::ScopedFault unopenable(platform, uefi_host::Fault::HostFileOpenFails("sub"));
    WriteFile("sub/x.pem", "");
    AttachVolume();
    Boot();
    ASSERT_EQ(browser.select(0x500), EFI_SUCCESS);
    ASSERT_EQ(Prompts().size(), 1u);
    EXPECT_EQ(Prompts()[0].substr(0, 22), u"NO FILE SYSTEM INFO, [");
    ASSERT_EQ(browser.select(0x5000), EFI_SUCCESS);
    // The row for sub can be listed although sub cannot be opened. Choosing it still returns
    // success; the failure shows only in the page that follows.
    ASSERT_EQ(Choose(u"<sub>"), EFI_SUCCESS);
    // The listing failed: back to the volumes.
    ASSERT_EQ(Prompts().size(), 1u);
    EXPECT_EQ(Prompts()[0].substr(0, 22), u"NO FILE SYSTEM INFO, [");
}

// A volume file the import cannot take: a FIFO, a device, a socket or a link to nothing is not on
// the volume; a file larger than a pool holds is listed, and choosing it imports nothing, at once,
// without reading it. Either way the explorer goes on with the next file.
struct VolumeFileCase {
    // Also becomes the test's name in the suite, so it must be letters and digits only, and
    // different in each row.
    const char *name;
    ibv_test::FileKind kind;
    // Whether the row appears in the explorer at all; a file that is listed is also chosen.
    bool listed;
};

class TlsCertVolumeFileTest : public TlsCertManagerTest,
                              public ::testing::WithParamInterface<VolumeFileCase> {};

TEST_P(TlsCertVolumeFileTest, ImportsNothingAndTheNextFileImports) {
    const VolumeFileCase &c = GetParam();
    // A host may be unable to create some kinds of file. The helper then returns the reason, and
    // the case is skipped, not failed.
    if (std::string why = ibv_test::MakeFileOfKind(c.kind, volume_dir + "/ca.pem"); !why.empty()) {
        GTEST_SKIP() << why;
    }
    WriteFile("ok.pem", Make({}).pem);
    AttachVolume();
    Boot();
    OpenVolume();
    const std::vector<std::u16string> listing =
        c.listed ? std::vector<std::u16string>{u"ca.pem", u"ok.pem"} : std::vector<std::u16string>{u"ok.pem"};
    EXPECT_EQ(Prompts(), listing);
    if (c.listed) {
        ASSERT_EQ(Choose(u"ca.pem"), EFI_SUCCESS);
        // No dialog at all means that the import stopped before it had certificate names to
        // confirm. This also keeps the list empty for the count after ok.pem.
        EXPECT_THAT(DialogTexts(), IsEmpty());
        EXPECT_FALSE(Store().has_value());
        // The same rows must still be there, since the next step chooses ok.pem from this page.
        EXPECT_EQ(Prompts(), listing);
    }
    ASSERT_EQ(Choose(u"ok.pem"), EFI_SUCCESS);
    EXPECT_THAT(DialogTexts(), ElementsAre(kCaConfirm));
    ASSERT_TRUE(Store().has_value());
    EXPECT_THAT(EventTexts(), ElementsAre(kImported));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TlsCertVolumeFileTest,
    ::testing::Values(VolumeFileCase{"Fifo", ibv_test::FileKind::Fifo, false},
                      VolumeFileCase{"CharacterDevice", ibv_test::FileKind::CharacterDevice, false},
                      VolumeFileCase{"Socket", ibv_test::FileKind::Socket, false},
                      VolumeFileCase{"DanglingLink", ibv_test::FileKind::DanglingLink, false},
                      VolumeFileCase{"SparseTiB", ibv_test::FileKind::SparseTiB, true}),
    [](const ::testing::TestParamInfo<VolumeFileCase> &i) { return std::string(i.param.name); });

// A FIFO made in place of a listed file after the listing: choosing it imports nothing and does not
// wait for a writer.
TEST_F(TlsCertManagerTest, FifoInPlaceOfAListedFileIsNotWaitedOn) {
    WriteFile("ca.pem", Make({}).pem);
    AttachVolume();
    Boot();
    OpenVolume();
    EXPECT_THAT(Prompts(), ElementsAre(u"ca.pem"));
    // The listing was taken while this was a regular file. Replacing it under the same name leaves
    // the row pointing at something else, so the check made while listing cannot help.
    std::filesystem::remove(volume_dir + "/ca.pem");
    ASSERT_EQ(ibv_test::MakeFileOfKind(ibv_test::FileKind::Fifo, volume_dir + "/ca.pem"), "");
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here; a
    // plain open would hang the test.
    ASSERT_EQ(Choose(u"ca.pem"), EFI_SUCCESS);
    EXPECT_THAT(DialogTexts(), IsEmpty());
    EXPECT_FALSE(Store().has_value());
    EXPECT_THAT(EventTexts(), IsEmpty());
}

TEST_F(TlsCertManagerTest, ConfigAccessRefusesWhatItDoesNotServe) {
    AttachVolume();
    Boot();
    EFI_HII_CONFIG_ACCESS_PROTOCOL *access = nullptr;
    ASSERT_EQ(gBS->HandleProtocol(hii.list(browser.handle())->device, &gEfiHiiConfigAccessProtocolGuid,
                                  reinterpret_cast<VOID **>(&access)),
              EFI_SUCCESS);
    // The pointer is good only while its string lives. A temporary such as header plus a path
    // lasts until the end of the full expression, which covers the call.
    auto text = [](const std::u16string &s) {
        return const_cast<CHAR16 *>(reinterpret_cast<const CHAR16 *>(s.c_str()));
    };
    const std::u16string request = u"GUID=00";
    EFI_STRING progress = nullptr;
    EFI_STRING results = nullptr;
    EXPECT_EQ(access->ExtractConfig(access, text(request), nullptr, &results), EFI_INVALID_PARAMETER);
    // Nothing is served for extraction: the result is not found, and progress points back at the
    // very start of the request.
    EXPECT_EQ(access->ExtractConfig(access, text(request), &progress, &results), EFI_NOT_FOUND);
    EXPECT_EQ(progress, text(request));

    // The header of this form set: its GUID's bytes and the store name, each as hex.
    std::u16string header = u"GUID=f8e4eab0049a6d4ca748793daa0f65df&NAME=";
    // Each character becomes four hex digits, so T (0x54) is written as 0054. The buffer's fifth
    // byte takes the NUL and is not appended.
    for (char16_t c : std::u16string(u"TLS_AUTH_CERT_MANAGE_IFR_NVDATA")) {
        char hex[5];
        std::snprintf(hex, sizeof(hex), "%04x", static_cast<unsigned>(c));
        header.append(hex, hex + 4);
    }
    EXPECT_EQ(access->RouteConfig(access, text(header), &progress), EFI_SUCCESS);
    EXPECT_EQ(access->RouteConfig(access, text(header + u"&PATH=00"), &progress), EFI_SUCCESS);
    std::u16string upper = header;
    upper[5] = u'F';  // hex digits in either case
    EXPECT_EQ(access->RouteConfig(access, text(upper), &progress), EFI_SUCCESS);
    std::u16string other = header;
    // Index 5 is the first digit after "GUID=". Changing it from f to 0 turns the first byte from
    // F8 into 08, which is another form set.
    other[5] = u'0';
    EXPECT_EQ(access->RouteConfig(access, text(other), &progress), EFI_NOT_FOUND);
    // "GUID=" and 32 digits make 37 characters, so 40 cuts inside "&NAME=": a right GUID without
    // the store name is not enough.
    EXPECT_EQ(access->RouteConfig(access, text(header.substr(0, 40)), &progress), EFI_NOT_FOUND);
    EXPECT_EQ(access->RouteConfig(access, nullptr, &progress), EFI_INVALID_PARAMETER);
    EXPECT_EQ(progress, nullptr);
    EXPECT_EQ(access->RouteConfig(nullptr, text(header), &progress), EFI_INVALID_PARAMETER);
    EXPECT_EQ(access->RouteConfig(access, text(header), nullptr), EFI_INVALID_PARAMETER);

    EFI_IFR_TYPE_VALUE value{};
    EFI_BROWSER_ACTION_REQUEST action = 0;
    EXPECT_EQ(access->Callback(access, EFI_BROWSER_ACTION_CHANGED, 0x500, EFI_IFR_TYPE_REF, &value, &action),
              EFI_UNSUPPORTED);
    EXPECT_EQ(
        access->Callback(access, EFI_BROWSER_ACTION_CHANGING, 0x500, EFI_IFR_TYPE_REF, nullptr, &action),
        EFI_INVALID_PARAMETER);
    EXPECT_EQ(
        access->Callback(nullptr, EFI_BROWSER_ACTION_CHANGING, 0x500, EFI_IFR_TYPE_REF, &value, &action),
        EFI_INVALID_PARAMETER);
    // A question the form does not know is no error: it is logged and answered with success. The
    // action prints as 0, the value of CHANGING.
    EXPECT_EQ(
        access->Callback(access, EFI_BROWSER_ACTION_CHANGING, 0x1234, EFI_IFR_TYPE_ACTION, &value, &action),
        EFI_SUCCESS);
    EXPECT_TRUE(Logged("Callback Action: 0 QuestionId: 00001234 DEFAULT\n"));
}

}  // namespace
