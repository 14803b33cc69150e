// The validity check: dates against the BMC's SEL clock, expiry events, grading, and the walk over
// the stored lists, on certificates made by the openssl tool.
#include "check_fixture.h"

#include "CertificateCheck.h"

#include <Guid/ImageAuthentication.h>

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using tls_test::CertSpec;
using tls_test::DayText;
using tls_test::KeyKind;

// Any 16 bytes serve as the owner, as no expectation below reads them back.
constexpr std::uint8_t kOwner[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// One row of the table. As the rows show, flags combines 0x01 for report, 0x02 for dates out of
// range, 0x04 for a weak key, 0x08 for a weak digest and 0x10 for an old version. The expired PCD
// is wider than bit 0x02: an early warning sets the PCD and leaves the bit clear. Weakness sets
// its own PCD and sends no event.
struct CheckCase {
    const char *name;
    CertSpec spec;
    std::uint8_t warning_days;
    std::uint8_t flags;  // after the call, report bit included
    std::vector<std::string> events;
    bool expired_pcd;
    bool weak_pcd;
};

// Both texts need the full "YYYYMMDDHHMMSSZ" form, since they go to openssl as they are. This
// helper and the ones below take or build their own copy and return it, so calls can be nested and
// kValid stays unchanged.
CertSpec Spec(std::string start, std::string end) {
    CertSpec s;
    s.start = std::move(start);
    s.end = std::move(end);
    return s;
}

CertSpec With(CertSpec s, KeyKind key) {
    s.key = key;
    return s;
}

CertSpec Digest(CertSpec s, const char *digest) {
    s.digest = digest;
    return s;
}

CertSpec V1(CertSpec s) {
    s.v3 = false;
    return s;
}

CertSpec Named(CertSpec s, std::string name, bool printable) {
    s.common_name = std::move(name);
    s.printable_string = printable;
    return s;
}

const CertSpec kValid = Spec("20200101000000Z", "20301231000000Z");

class CertificateCheckTest : public tls_test::CertMachineTest,
                             public ::testing::WithParamInterface<CheckCase> {};

// The certificate goes through the real list format, and the one call is judged by all of its
// outputs: status, flags, BMC events and both PCDs. The status is EFI_SUCCESS even for expired or
// weak certificates, so a verdict has to be read from the other outputs.
TEST_P(CertificateCheckTest, StoredListGivesFlagsEventsAndPcds) {
    const CheckCase &c = GetParam();
    SetWarningDays(c.warning_days);
    auto list = tls_test::X509List(Make(c.spec).der, kOwner);
    Enter(uefi_host::Phase::Dxe);
    // The flags byte is both input and output: the report bit asks for BMC events, and the verdict
    // bits are added to it.
    UINT8 flags = ZEL_CERT_FLAG_REPORT;
    EXPECT_EQ(ZelCheckCertificateWhetherValid(list.data(), list.size(), &flags), EFI_SUCCESS);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(EventTexts(), c.events);
    EXPECT_EQ(PcdSet(tls_test::kPcdTlsCertExpired), c.expired_pcd);
    EXPECT_EQ(PcdSet(tls_test::kPcdTlsCertWeak), c.weak_pcd);
}

// The leading "0 " is the event level put in front by EventTexts; the newline at the end belongs
// to the BMC line itself.
const std::string kExpire30 = "0 BIOS, Test CA Certificate will expire in 30 days,EvtCode:21700BE1\n";

// The BMC line carries at most 50 characters of the name.
const std::string kFiftyChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
std::string Expire30(const std::string &name) {
    return "0 BIOS, " + name + " Certificate will expire in 30 days,EvtCode:21700BE1\n";
}

// Day counts are measured from the fixture's clock, 2030-12-01. kValid ends on 2030-12-31, 30 days
// later, so a window of 30 warns and one of 29 does not: the limit itself is inside the window.
// Rows about strength use a window of 0 to keep date events out. For a certificate that has not
// started, the day count is the distance to its start, hence 10 for a start on 2030-12-11.
INSTANTIATE_TEST_SUITE_P(
    Table, CertificateCheckTest,
    ::testing::Values(
        CheckCase{"EarlyWarningAtThirtyDays", kValid, 30, 0x01, {kExpire30}, true, false},
        CheckCase{"NoWarningOutsideWindow", kValid, 29, 0x01, {}, false, false},
        CheckCase{"EndedYesterday",
                  Spec("20200101000000Z", DayText(2030, 12, 1, -1)),
                  30,
                  0x03,
                  {"0 BIOS, Test CA Certificate has expired 1 days,EvtCode:21700BE1\n"},
                  true,
                  false},
        CheckCase{"StartsInTenDays",
                  Spec(DayText(2030, 12, 1, 10), "20321231000000Z"),
                  30,
                  0x03,
                  {"0 BIOS, Test CA Certificate has expired 10 days,EvtCode:21700BE1\n"},
                  true,
                  false},
        // Start and end in this year: only the end counts, so a later start passes.
        CheckCase{"StartLaterThisYearEndsThisYear",
                  Spec(DayText(2030, 12, 1, 10), "20301231000000Z"),
                  0,
                  0x01,
                  {},
                  false,
                  false},
        CheckCase{"Sha1IsWeakAlgorithm", Digest(kValid, "sha1"), 0, 0x09, {}, false, true},
        CheckCase{"Rsa1024IsWeakKey", With(kValid, KeyKind::Rsa1024), 0, 0x05, {}, false, true},
        CheckCase{"VersionOneIsTooOld", V1(kValid), 0, 0x11, {}, false, true},
        CheckCase{"EcP256Sha256IsStrong", With(kValid, KeyKind::EcP256), 0, 0x01, {}, false, false},
        // A 1999 root: UTCTime 99 is 1999, so it is valid, not "not yet valid".
        CheckCase{"Root1999IsValid", Spec("19990101000000Z", "20351231000000Z"), 30, 0x01, {}, false, false},
        CheckCase{"GeneralizedTimeEndIsRead",
                  Spec("20200101000000Z", "20551231000000Z"),
                  30,
                  0x01,
                  {},
                  false,
                  false},
        // notBefore as GeneralizedTime is not found: zero dates, which count as expired.
        CheckCase{"GeneralizedTimeStartGivesZeroDates",
                  Spec("20500101000000Z", "20551231000000Z"),
                  30,
                  0x03,
                  {"0 BIOS, Test CA Certificate has expired 65535 days,EvtCode:21700BE1\n"},
                  true,
                  false},
        CheckCase{"PrintableStringName",
                  Named(kValid, "Print CA", true),
                  30,
                  0x01,
                  {"0 BIOS, Print CA Certificate will expire in 30 days,EvtCode:21700BE1\n"},
                  true,
                  false},
        CheckCase{"Utf8NameGoesOutAsAscii",
                  Named(kValid, "T\xC3\xABst \xE4\xB8\xAD CA", false),
                  30,
                  0x01,
                  {"0 BIOS, T?st ? CA Certificate will expire in 30 days,EvtCode:21700BE1\n"},
                  true,
                  false},
        CheckCase{"FiftyCharacterNameGoesOutWhole",
                  Named(kValid, kFiftyChars, false),
                  30,
                  0x01,
                  {Expire30(kFiftyChars)},
                  true,
                  false},
        CheckCase{"LongerNameIsCutAtFifty",
                  Named(kValid, kFiftyChars + "y", false),
                  30,
                  0x01,
                  {Expire30(kFiftyChars)},
                  true,
                  false},
        // The cut counts characters, not UTF-8 bytes: the 50th is a three-byte character.
        CheckCase{"CutCountsCharacters",
                  Named(kValid, kFiftyChars.substr(0, 49) + "\xE4\xB8\xADZ", false),
                  30,
                  0x01,
                  {Expire30(kFiftyChars.substr(0, 49) + "?")},
                  true,
                  false}),
    [](const ::testing::TestParamInfo<CheckCase> &p) { return std::string(p.param.name); });

class CertificateCheckEdgeTest : public tls_test::CertMachineTest {};

// Two lists back to back make one content, and each must yield its own event. If dates were
// carried over from the first certificate, the second would also report 30 days left instead of
// 65535 days expired.
TEST_F(CertificateCheckEdgeTest, EachCertificateOfARunIsJudgedOnItsOwnDates) {
    SetWarningDays(30);
    auto first = tls_test::X509List(Make(kValid).der, kOwner);
    // The second one's dates cannot be found; it must not inherit the first one's.
    auto second = tls_test::X509List(
        Make(Named(Spec("20500101000000Z", "20551231000000Z"), "Late CA", false)).der, kOwner);
    auto content = ibv_test::Cat(first, second);
    Enter(uefi_host::Phase::Dxe);
    UINT8 flags = ZEL_CERT_FLAG_REPORT;
    ASSERT_EQ(ZelCheckCertificateWhetherValid(content.data(), content.size(), &flags), EFI_SUCCESS);
    EXPECT_THAT(
        EventTexts(),
        ElementsAre(kExpire30, "0 BIOS, Late CA Certificate has expired 65535 days,EvtCode:21700BE1\n"));
    EXPECT_TRUE(Logged("ZelCheckCertificateWhetherValid_Certificate Name = Late CA \n"));
}

// Dates are found by scanning bytes, while name, key and digest need a certificate that decodes. A
// damaged one can therefore still raise a date event, but gets no weak bits.
TEST_F(CertificateCheckEdgeTest, TruncatedCertificateIsDatedButNotGraded) {
    SetWarningDays(30);
    auto der = Make(kValid).der;
    ASSERT_GT(der.size(), 40u);
    // The last 40 bytes lie within the signature, so the validity dates further forward stay
    // whole. The list is built after the cut, which keeps its size fields in step with the shorter
    // data and lets the walk reach the entry.
    der.erase(der.end() - 40, der.end());
    auto list = tls_test::X509List(der, kOwner);
    Enter(uefi_host::Phase::Dxe);
    UINT8 flags = ZEL_CERT_FLAG_REPORT;
    EXPECT_EQ(ZelCheckCertificateWhetherValid(list.data(), list.size(), &flags), EFI_SUCCESS);
    EXPECT_EQ(flags, 0x01);
    EXPECT_TRUE(Logged("ZelCheckCertificateWhetherValidThe Certificate is Invalid\n"));
    EXPECT_TRUE(Logged("ZelCheckCertificateWhetherValidGet the X509Cert fail!\n"));
    // The name comes from a decode too, so the line carries an empty one.
    EXPECT_THAT(EventTexts(), ElementsAre("0 BIOS,  Certificate will expire in 30 days,EvtCode:21700BE1\n"));

    // The same bytes are refused when they are offered for adding, whereas the check of stored
    // lists only logs the failure and succeeds.
    UINT8 add_flags = ZEL_CERT_FLAG_REPORT;
    EFI_GUID x509 = gEfiCertX509Guid;
    EXPECT_EQ(ZelCheckCertificateWhetherValidForAddCer(&x509, der.data(), der.size(), &add_flags),
              EFI_SECURITY_VIOLATION);
    EXPECT_TRUE(Logged("ZelCheckCertificateWhetherValidForAddCerGet the X509Cert fail!\n"));
}

// A SEL time of 0xFFFFFFFF means the BMC has no time to give. The RTC then supplies the date, and
// the report to the BMC must still go out.
TEST_F(CertificateCheckEdgeTest, NoBmcTimeFallsBackToRtcAndStillReports) {
    SetWarningDays(30);
    bmc().set_sel_time(0xFFFFFFFF);
    // RTC 2030-12-01 in BCD.
    board.cmos().set_standard(9, 0x30);
    // Registers 9, 8 and 7 hold year, month and day. In BCD 0x12 is December; read as plain binary
    // it would be month 18.
    board.cmos().set_standard(8, 0x12);
    board.cmos().set_standard(7, 0x01);
    auto list = tls_test::X509List(Make(kValid).der, kOwner);
    Enter(uefi_host::Phase::Dxe);
    UINT8 flags = ZEL_CERT_FLAG_REPORT;
    ASSERT_EQ(ZelCheckCertificateWhetherValid(list.data(), list.size(), &flags), EFI_SUCCESS);
    EXPECT_THAT(EventTexts(),
                ElementsAre("0 BIOS, Test CA Certificate will expire in 30 days,EvtCode:21700BE1\n"));
    EXPECT_TRUE(Logged("Current Time = [2030] [12] [ 1] \n"));
}

// The two clocks disagree on purpose. By the SEL clock of 2030-12-01 the certificate is still
// valid, by the RTC it ended the day before, so a set expired PCD proves that the RTC was used.
// Without the report bit, the expiry shows in the PCD and the log but not in flags.
TEST_F(CertificateCheckEdgeTest, WithoutReportFlagRtcDateAndNoEvents) {
    SetWarningDays(30);
    board.cmos().set_standard(9, 0x31);  // 2031-01-01: expired
    board.cmos().set_standard(8, 0x01);
    board.cmos().set_standard(7, 0x01);
    auto der = Make(kValid).der;
    Enter(uefi_host::Phase::Dxe);
    UINT8 flags = 0;
    EFI_GUID x509 = gEfiCertX509Guid;
    EXPECT_EQ(ZelCheckCertificateWhetherValidForAddCer(&x509, der.data(), der.size(), &flags), EFI_SUCCESS);
    EXPECT_EQ(flags, 0);
    EXPECT_THAT(EventTexts(), IsEmpty());
    EXPECT_TRUE(PcdSet(tls_test::kPcdTlsCertExpired));
    EXPECT_TRUE(Logged("ZelCheckCertificateWhetherValidForAddCer_CertificateExpired = 1\n"));
    // 0x0A, 0x48 is the IPMI Get SEL Time request; none may be sent when no report is wanted.
    EXPECT_TRUE(bmc().requests_for(0x0A, 0x48).empty());
}

// SetWarningDays is left out here, so there is no Setup variable. The certificate ended in 2021
// and would count as expired, yet neither the expired bit nor an event may appear.
TEST_F(CertificateCheckEdgeTest, NoSetupVariableDecidesNothing) {
    auto list = tls_test::X509List(Make(Spec("20200101000000Z", "20210101000000Z")).der, kOwner);
    Enter(uefi_host::Phase::Dxe);
    UINT8 flags = ZEL_CERT_FLAG_REPORT;
    ASSERT_EQ(ZelCheckCertificateWhetherValid(list.data(), list.size(), &flags), EFI_SUCCESS);
    EXPECT_EQ(flags, 0x01);
    EXPECT_THAT(EventTexts(), IsEmpty());
    EXPECT_TRUE(Logged("SystemConfiguration is NULL\n"));
}

// Null data with a nonzero size and real data with size zero are tried separately, so that each
// condition has to be refused without help from the other.
TEST_F(CertificateCheckEdgeTest, MissingArgumentsAreRefused) {
    Enter(uefi_host::Phase::Dxe);
    UINT8 flags = 1;
    UINT8 byte = 0;
    EXPECT_EQ(ZelCheckCertificateWhetherValid(nullptr, 10, &flags), EFI_INVALID_PARAMETER);
    EXPECT_EQ(ZelCheckCertificateWhetherValid(&byte, 0, &flags), EFI_INVALID_PARAMETER);
    EXPECT_EQ(ZelCheckCertificateWhetherValidForAddCer(nullptr, nullptr, 10, &flags), EFI_INVALID_PARAMETER);
    EXPECT_EQ(ZelCheckCertificateWhetherValidForAddCer(nullptr, &byte, 0, &flags), EFI_INVALID_PARAMETER);
}

// List shapes the walk must survive: each row's content, and how many certificates get named.
struct WalkCase {
    const char *name;
    // With 1, the list claims one byte more than the content holds.
    std::uint32_t list_size_delta;  // added to the true SignatureListSize
    std::uint32_t header_size;
    // Being wider than the 32-bit field, this can hold -1 as a marker and still express every
    // value the field can take.
    std::int64_t signature_size;  // -1: the true size
    int names;
};

class CertificateWalkTest : public tls_test::CertMachineTest,
                            public ::testing::WithParamInterface<WalkCase> {};

// Only the header fields are altered; the buffer and the size passed in stay true, so the walk has
// to notice the mismatch itself. The call must return EFI_SUCCESS for each shape, which leaves the
// number of named certificates to show how far the walk went.
TEST_P(CertificateWalkTest, WalkStopsInsideTheContent) {
    const WalkCase &c = GetParam();
    SetWarningDays(0);
    auto der = Make(kValid).der;
    auto list = tls_test::X509List(der, kOwner);
    auto put32 = [&list](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            list[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    // Offsets 16, 20 and 24 are the list size, header size and signature size, right after the
    // 16-byte type GUID. Unlike the helper in X509List, this one overwrites in place and so keeps
    // the buffer length.
    put32(16, static_cast<std::uint32_t>(list.size()) + c.list_size_delta);
    put32(20, c.header_size);
    if (c.signature_size >= 0) {
        put32(24, static_cast<std::uint32_t>(c.signature_size));
    }
    Enter(uefi_host::Phase::Dxe);
    UINT8 flags = ZEL_CERT_FLAG_REPORT;
    EXPECT_EQ(ZelCheckCertificateWhetherValid(list.data(), list.size(), &flags), EFI_SUCCESS);
    int names = 0;
    // A name line is logged for an entry even when its bytes do not decode, so this counts entries
    // visited, not good certificates.
    for (const auto &line : platform.debug().log()) {
        names += line.text.starts_with("ZelCheckCertificateWhetherValid_Certificate Name") ? 1 : 0;
    }
    EXPECT_EQ(names, c.names);
}

// A signature size of 16 covers the owner and leaves no certificate bytes, and a size of 0 would
// give the walk no step forward; both must name nothing. With 300, two entries fit, each a 16-byte
// owner and 284 bytes of data, and both are named although neither holds the whole certificate.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CertificateWalkTest,
    ::testing::Values(WalkCase{"Whole", 0, 0, -1, 1}, WalkCase{"ListPastTheEnd", 1, 0, -1, 0},
                      WalkCase{"HeaderLeavesNoRoom", 0, 0x7FFFFFF0, -1, 0},
                      WalkCase{"SignatureOnlyAnOwner", 0, 0, 16, 0},
                      WalkCase{"SignatureSizeZero", 0, 0, 0, 0}, WalkCase{"TwoSmallerEntries", 0, 0, 300, 2}),
    [](const ::testing::TestParamInfo<WalkCase> &p) { return std::string(p.param.name); });

TEST(CertificateDateTest, SelSecondsBecomeTheCalendarDate) {
    struct Row {
        std::uint32_t seconds;
        std::vector<int> date;  // year, month, day, hour, minute, second
    };
    // The rows sit on the edges of the leap year rule: 2000 has a February 29, while in 2100 one
    // second leads from February 28 to March 1. The 2100 values are also above 2147483647, so a
    // signed 32-bit count would turn negative.
    const Row rows[] = {
        {1735646400, {2024, 12, 31, 12, 0, 0}},   {0, {1970, 1, 1, 0, 0, 0}},
        {951782400, {2000, 2, 29, 0, 0, 0}},       // 400-year leap day
        {4107542399u, {2100, 2, 28, 23, 59, 59}},  // 2100 is no leap year
        {4107542400u, {2100, 3, 1, 0, 0, 0}},
    };
    for (const auto &row : rows) {
        ZEL_CERT_DATE date{};
        ASSERT_TRUE(ZelSecondsToDate(row.seconds, &date)) << row.seconds;
        EXPECT_EQ(std::vector<int>({date.Year, date.Month, date.Day, date.Hour, date.Minute, date.Second}),
                  row.date)
            << row.seconds;
    }
}

// One call must send exactly one Get SEL Time request. An unset clock gives EFI_NOT_FOUND, and a
// failed request must come back as an error too, so that the caller can turn to the RTC.
TEST_F(CertificateCheckEdgeTest, BmcTimeComesFromGetSelTime) {
    bmc().set_sel_time(1735646400);
    Enter(uefi_host::Phase::Dxe);
    ZEL_CERT_DATE date{};
    ASSERT_EQ(GetBmcTime(&date), EFI_SUCCESS);
    EXPECT_EQ(std::vector<int>({date.Year, date.Month, date.Day}), (std::vector<int>{2024, 12, 31}));
    ASSERT_EQ(bmc().requests_for(0x0A, 0x48).size(), 1u);
    bmc().set_sel_time(0xFFFFFFFF);
    EXPECT_EQ(GetBmcTime(&date), EFI_NOT_FOUND);
    bmc().fail_next(0x0A, 0x48, -1, 1);
    EXPECT_TRUE(EFI_ERROR(GetBmcTime(&date)));
}

// The scan gets bare validity bytes instead of a certificate, which allows dates that openssl
// would not issue. A date that is not accepted stays at the zeros that v starts with.
TEST(CertificateDateTest, ScanReadsOnlyDigitDatesInsideTheCertificate) {
    auto scan = [](std::vector<std::uint8_t> bytes) {
        ZEL_CERT_VALIDITY v{};
        ZelScanValidityDates(bytes.data(), bytes.size(), &v);
        return std::vector<int>({v.StartYear, v.StartMonth, v.StartDay, v.EndYear, v.EndMonth, v.EndDay});
    };
    auto validity = [](std::string before, std::uint8_t end_tag, std::string after) {
        // 0x30 opens the SEQUENCE, and 0x1E is 30, the length of two UTCTime fields of 2 + 13
        // bytes. 0x17 0x0D then announces the 13 characters of the start date; the end date may be
        // UTCTime (0x17) or GeneralizedTime (0x18), whose year has four digits.
        std::vector<std::uint8_t> out = {0x30, 0x1E, 0x17, 0x0D};
        out.insert(out.end(), before.begin(), before.end());
        out.push_back(end_tag);
        out.push_back(static_cast<std::uint8_t>(after.size()));
        out.insert(out.end(), after.begin(), after.end());
        return out;
    };
    EXPECT_EQ(scan(validity("200101000000Z", 0x17, "301231000000Z")),
              std::vector<int>({2020, 1, 1, 2030, 12, 31}));
    EXPECT_EQ(scan(validity("990101000000Z", 0x18, "20551231000000Z")),
              std::vector<int>({1999, 1, 1, 2055, 12, 31}));
    // Month 13 and the letters AB spoil one date each; the next line does the same with day 0 and
    // day 32.
    EXPECT_EQ(scan(validity("201301000000Z", 0x17, "30AB31000000Z")), std::vector<int>({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(scan(validity("200100000000Z", 0x17, "301232000000Z")), std::vector<int>({0, 0, 0, 0, 0, 0}));
    // The notAfter digits cut off by the end of the certificate are not read.
    auto cut = validity("200101000000Z", 0x17, "301231000000Z");
    // The end date's digits begin at offset 19, after 4 + 13 + 2 bytes, so 22 bytes leave only
    // "301" of them. The start date was complete and is kept.
    cut.resize(22);
    EXPECT_EQ(scan(cut), std::vector<int>({2020, 1, 1, 0, 0, 0}));
}

// Each byte takes two hex digits with a space between bytes, so n bytes need 3n - 1 characters.
// The buffer size is passed in bytes: 200 for 100 characters, one of them the NUL.
TEST(CertificateNameTest, HexFormOfOtherData) {
    CHAR16 name[100];
    std::vector<std::uint8_t> data(40);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i);
    }
    ZelCertHexName(data.data(), 2, name, sizeof(name));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(name)), u"00 01");
    // 33 bytes are the most that fit whole: 98 characters and the NUL. A 34th would need 101
    // characters.
    ZelCertHexName(data.data(), 33, name, sizeof(name));
    std::u16string full(reinterpret_cast<const char16_t *>(name));
    EXPECT_EQ(full.size(), 98u);
    EXPECT_EQ(full.substr(90), u"1e 1f 20");
    // 40 bytes would need 119 characters, so the text stops after 32 bytes, which take 95, and
    // three dots bring it to 98 again.
    ZelCertHexName(data.data(), 40, name, sizeof(name));
    std::u16string cut(reinterpret_cast<const char16_t *>(name));
    EXPECT_EQ(cut.size(), 98u);
    EXPECT_EQ(cut.substr(87), u"1d 1e 1f...");
}

}  // namespace
