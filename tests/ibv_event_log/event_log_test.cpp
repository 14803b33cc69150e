// BMC event lines from the event table: the exact line and level the BMC receives.
#include <Library/BmcEventLogLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Protocol/PasswordService.h>

#include <ibv_test/machine.h>

#include <set>
#include <string>

namespace {

// Checks how a log type becomes a BMC line: the event table by itself, then the two reporters run
// in DXE, with the text, level and request bytes read back from the BMC. The row's format takes
// its values from the reporter's arguments and, in the device manager reporter, from the current
// user's role. Tests that need another role install a password service that answers from static
// members of the fixture. The helper that reads the line expects exactly one on the BMC, so it
// follows a single report.
class EventLogTest : public ibv_test::MachineTest {
  protected:
    void SetUp() override { Enter(uefi_host::Phase::Dxe); }

    // The one line the BMC kept, as sent (the request carries no terminator).
    std::string OnlyLine(std::uint8_t *level = nullptr) {
        EXPECT_EQ(bmc().event_lines().size(), 1u);
        // The expectation above records a failure but does not stop, so this return keeps front()
        // from being called on an empty container.
        if (bmc().event_lines().empty()) {
            return {};
        }
        const auto &line = bmc().event_lines().front();
        if (level != nullptr) {
            *level = line.level;
        }
        return {line.raw.begin(), line.raw.end()};
    }

    // Static because the protocol holds a plain function pointer, which cannot carry the fixture
    // object; for the same reason the answers are static.
    static EFI_STATUS EFIAPI UserInfo(IN PASSWORD_SERVICE_PROTOCOL *, OUT PASSWORD_USER_INFO *Info) {
        Info->UserType = user_type;
        return user_status;
    }

    void InstallPasswordService(UINT32 type, EFI_STATUS status) {
        user_type = type;
        user_status = status;
        // The boot services keep the pointer to the interface, so it has to outlive this call.
        static PASSWORD_SERVICE_PROTOCOL service = {UserInfo};
        EFI_HANDLE handle = nullptr;
        ASSERT_EQ(gBS->InstallProtocolInterface(&handle, &gPasswordServiceProtocolGuid, EFI_NATIVE_INTERFACE,
                                                &service),
                  EFI_SUCCESS);
    }

    // Read at each call of the service, so a test can change the answer after installing it. The
    // values outlast a test, which is why installing sets both.
    static inline UINT32 user_type = 0;
    static inline EFI_STATUS user_status = EFI_SUCCESS;
};

TEST(EventTable, HoldsEveryLogTypeOnceWithTheArgumentsItsFormatNames) {
    std::set<UINT32> types;
    for (const auto &row : gBmcEventLogTable) {
        EXPECT_TRUE(types.insert(row.LogType).second) << row.LogType;
        EXPECT_LE(row.Level, 1u);
        std::string format = row.Format;
        int texts = 0;
        int numbers = 0;
        // Stops one short of the end because each percent sign is judged by the character after
        // it: an a counts as text, anything else as a number.
        for (std::size_t i = 0; i + 1 < format.size(); ++i) {
            if (format[i] == '%') {
                (format[i + 1] == 'a' ? texts : numbers)++;
            }
        }
        // Indexed by the row's Args: 3 stands for one text and one number, as in the certificate
        // expiry rows, while 4 and 5 both stand for three texts.
        int want_texts[] = {0, 1, 2, 1, 3, 3};
        int want_numbers[] = {0, 0, 0, 1, 0, 0};
        EXPECT_EQ(texts, want_texts[row.Args]) << format;
        EXPECT_EQ(numbers, want_numbers[row.Args]) << format;
    }
    // 0 to 66 are 67 values; without 2 and 7 that leaves 65, so the checks together prove there is
    // no other gap.
    EXPECT_EQ(types.size(), 65u);
    EXPECT_EQ(types.count(2), 0u);
    EXPECT_EQ(types.count(7), 0u);
    EXPECT_EQ(*types.begin(), 0u);
    EXPECT_EQ(*types.rbegin(), 66u);
    // A row's position is not its log type: row 0 holds type 3, and type 47 is followed by 49.
    EXPECT_EQ(gBmcEventLogTable[0].LogType, 3u);
    EXPECT_STREQ(gBmcEventLogTable[0].Format, "BIOS,User(%a),Set Time/Date success,EvtCode:21700BE0\n");
    EXPECT_EQ(gBmcEventLogTable[29].LogType, 31u);
    EXPECT_EQ(gBmcEventLogTable[45].LogType, 47u);
    EXPECT_EQ(gBmcEventLogTable[46].LogType, 49u);
    EXPECT_EQ(gBmcEventLogTable[57].Level, 1u);
    EXPECT_STREQ(gBmcEventLogTable[62].Format,
                 "BIOS,It is unsafe without setting password, setting password is highly recommended!\n");
    EXPECT_STREQ(gBmcEventLogTable[64].Format, "BIOS,User password has expired,EvtCode:21700BE1\n");
}

// The fixture already brings the GoogleTest base class, so the parameter comes from the interface
// alone; TestWithParam would add that base a second time.
class UnknownActionTest : public EventLogTest, public ::testing::WithParamInterface<UINT32> {};

TEST_P(UnknownActionTest, SendsTheFallbackLineAtLevelOne) {
    ZelReportDeviceManagerToBmc(GetParam(), "Import");
    ZelReportCertifacateExpiredToBmc(GetParam(), 3, "CA1");
    ASSERT_EQ(bmc().event_lines().size(), 2u);
    for (const auto &line : bmc().event_lines()) {
        EXPECT_EQ(std::string(line.raw.begin(), line.raw.end()), "BIOS, unknow action, EvtCode:21700BE1\n");
        EXPECT_EQ(line.level, 1);
    }
}

// The two gaps in the table and the first value past its end.
INSTANTIATE_TEST_SUITE_P(LogTypes, UnknownActionTest, ::testing::Values(2u, 7u, 67u));

TEST_F(EventLogTest, TlsImportByAnAdministrator) {
    ZelReportDeviceManagerToBmc(54, "Import");
    // Starts at a value no row uses, so the check for 0 cannot pass unless the level was really
    // filled in.
    std::uint8_t level = 0xFF;
    EXPECT_EQ(OnlyLine(&level),
              "BIOS,User(Administrator), Import TLS Certificate successfully,EvtCode:21700BE0\n");
    EXPECT_EQ(level, 0);
    // Five bytes precede the text in the request, and the line counts 79 characters with its
    // newline and without a terminator.
    EXPECT_EQ(bmc().requests()[0].data.size(), 5u + 79u);
}

TEST_F(EventLogTest, TlsDeleteByANormalUser) {
    InstallPasswordService(PASSWORD_USER_TYPE_NORMAL, EFI_SUCCESS);
    EXPECT_STREQ(GetCurrentUserRoleName(), "User");
    ZelReportDeviceManagerToBmc(54, "Delete");
    EXPECT_EQ(OnlyLine(), "BIOS,User(User), Delete TLS Certificate successfully,EvtCode:21700BE0\n");
}

TEST_F(EventLogTest, RoleIsAdministratorUnlessTheServiceSaysNormalUser) {
    EXPECT_STREQ(GetCurrentUserRoleName(), "Administrator");
    // The service names a normal user but returns an error, so its answer must not count.
    InstallPasswordService(PASSWORD_USER_TYPE_NORMAL, EFI_NOT_READY);
    EXPECT_STREQ(GetCurrentUserRoleName(), "Administrator");
    user_status = EFI_SUCCESS;
    user_type = 1;
    EXPECT_STREQ(GetCurrentUserRoleName(), "Administrator");
}

TEST_F(EventLogTest, CertificateExpiryLineAndMessageLog) {
    ZelReportCertifacateExpiredToBmc(31, 12, "CA1");
    std::uint8_t level = 0xFF;
    EXPECT_EQ(OnlyLine(&level), "BIOS, CA1 Certificate has expired 12 days,EvtCode:21700BE1\n");
    EXPECT_EQ(level, 0);
    // The line brings its own newline and the log format adds a space and another, hence the two
    // line ends.
    EXPECT_TRUE(Logged("Message: BIOS, CA1 Certificate has expired 12 days,EvtCode:21700BE1\n \n"));
}

// The flag picks the reporter: the certificate one passes the name CA1 and 9 days, the other
// passes the word Text.
struct ArgsCase {
    const char *name;
    bool certificate_reporter;
    UINT32 log_type;
    const char *line;
};

class RowArgumentsTest : public EventLogTest, public ::testing::WithParamInterface<ArgsCase> {};

// Each row is printed with the kinds of argument its format names; what the reporter does not
// have prints empty (text) or 0 (number).
TEST_P(RowArgumentsTest, NoRowReadsAnArgumentThatWasNotPassed) {
    const auto &c = GetParam();
    if (c.certificate_reporter) {
        ZelReportCertifacateExpiredToBmc(c.log_type, 9, "CA1");
    } else {
        ZelReportDeviceManagerToBmc(c.log_type, "Text");
    }
    EXPECT_EQ(OnlyLine(), c.line);
}

// On row 59 the role, the word Text and an empty string fill the three places; on row 32 the role
// fills the text and the missing day count prints 0. The certificate reporter on row 45 has one
// text for two places, so the second stays empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowArgumentsTest,
    ::testing::Values(
        ArgsCase{"UserReporterOnCertificateRow", false, 32,
                 "BIOS, Administrator Certificate will expire in 0 days,EvtCode:21700BE1\n"},
        ArgsCase{
            "UserReporterOnThreeTextRow", false, 59,
            "BIOS,User(Administrator),Change Simple Password from [Text] to [] success,EvtCode:21700BE0\n"},
        ArgsCase{"CertificateReporterOnSecureBootRow", true, 45,
                 "BIOS, Enroll Secure Boot CA1,  Cert , EvtCode:2C000079\n"},
        ArgsCase{"CertificateReporterOnRoleRow", true, 6,
                 "BIOS,User(CA1),Setup Utility login success,EvtCode:21700BE0\n"},
        ArgsCase{"NoConversion", false, 9, "BIOS, Setup check password error,EvtCode:21700BE1\n"}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(EventLogTest, LongCertificateNamesAreCutByTheBufferAndTheRequest) {
    std::string name50(50, 'N');
    ZelReportCertifacateExpiredToBmc(32, 30, name50.c_str());
    std::string want = "BIOS, " + name50 + " Certificate will expire in 30 days,EvtCode:21700BE1\n";
    ASSERT_LT(want.size(), 256u);
    EXPECT_EQ(OnlyLine(), want);

    // Drops the first report, so that request 0 below is the one with the long name.
    bmc().clear_requests();
    std::string name300(300, 'L');
    ZelReportCertifacateExpiredToBmc(32, 30, name300.c_str());
    ASSERT_EQ(bmc().requests().size(), 1u);
    // The 5 leading bytes plus 250 of text: "BIOS, " and 244 letters of the name, so the event
    // code and the newline are lost.
    EXPECT_EQ(bmc().requests()[0].data.size(), 255u);
    EXPECT_EQ(std::string(bmc().requests()[0].data.begin() + 5, bmc().requests()[0].data.end()),
              ("BIOS, " + name300).substr(0, 250));
    EXPECT_TRUE(Logged("FileLength exceed 250 byte.\n"));
}

TEST_F(EventLogTest, SendingFailuresAreLoggedWithTheLogType) {
    // Six timeouts cover two reports of three attempts each; with five, the last attempt would get
    // through and the second failure would not be logged.
    bmc().fail_next(0x30, 0x92, 0x0F, 6, EFI_TIMEOUT);
    ZelReportDeviceManagerToBmc(54, "Import");
    ZelReportCertifacateExpiredToBmc(31, 1, "CA1");
    EXPECT_EQ(bmc().requests().size(), 6u);
    EXPECT_TRUE(Logged("ReportLogToBmc LogType 54 Failed \n"));
    EXPECT_TRUE(Logged("ReportLogToBmc Certifacate Expired Type 31 Failed \n"));
}

}  // namespace
