// OEM IPMI library, DXE build: request bytes as the BMC receives them, retries and failures.
#include <Library/OemIpmiLib.h>
#include <Library/TimerLib.h>
#include <vclock/clock.h>

#include <ibv_test/machine.h>
#include <own_process/own_process.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using ibv_test::Bytes;
using ibv_test::Cat;
using Bytes_t = std::vector<std::uint8_t>;

const Bytes_t kEventHeader = {0xE1, 0xB4, 0x00, 0x0F};

// Calls the library functions directly, with no image booted, and compares the request the
// simulated BMC recorded.
class OemIpmiDxeTest : public ibv_test::MachineTest {
  protected:
    void SetUp() override { Enter(uefi_host::Phase::Dxe); }

    // For tests that expect a single request. The reference points into the BMC's list, so read it
    // before clear_requests.
    const x86_board::Bmc::Request &OnlyRequest() {
        EXPECT_EQ(bmc().requests().size(), 1u);
        return bmc().requests().front();
    }
};

TEST_F(OemIpmiDxeTest, SetupChangeCarriesLevelAndAtMost250TextBytes) {
    // One byte over the limit, with distinct characters on both sides of it: 'y' at index 249 is
    // the last byte sent and 'z' the first one dropped. Header, level and 250 bytes of text make
    // 255.
    std::string text(251, 'a');
    text[249] = 'y';
    text[250] = 'z';
    EXPECT_EQ(IpmiLibReportSetupChange(text.c_str(), 251, 1), EFI_SUCCESS);
    const auto &r = OnlyRequest();
    EXPECT_EQ(r.netfn, 0x30);
    EXPECT_EQ(r.cmd, 0x92);
    EXPECT_EQ(r.lun, 0);
    EXPECT_EQ(r.data, Cat(Cat(kEventHeader, {0x01}), Bytes(text.substr(0, 250))));
    EXPECT_EQ(r.data.size(), 255u);
    EXPECT_TRUE(Logged("Funname:[IpmiLibReportSetupChange] FileLength exceed 250 byte.\n"));
    ASSERT_EQ(bmc().event_lines().size(), 1u);
    EXPECT_EQ(bmc().event_lines()[0].level, 1);
}

TEST_F(OemIpmiDxeTest, SetupChangeTriesThreeTimesAndReturnsTheLastStatus) {
    // Three failures use up the three tries. Failed requests are recorded too, but they leave no
    // event line.
    bmc().fail_next(0x30, 0x92, 0x0F, 3, EFI_TIMEOUT);
    EXPECT_EQ(IpmiLibReportSetupChange("BIOS,x", 6, 0), EFI_TIMEOUT);
    EXPECT_EQ(bmc().requests().size(), 3u);
    EXPECT_TRUE(bmc().event_lines().empty());

    bmc().clear_requests();
    // Two failures leave the third try to succeed, so the earlier errors must not show in the
    // returned status.
    bmc().fail_next(0x30, 0x92, 0x0F, 2, EFI_DEVICE_ERROR);
    EXPECT_EQ(IpmiLibReportSetupChange("BIOS,y", 6, 0), EFI_SUCCESS);
    ASSERT_EQ(bmc().requests().size(), 3u);
    for (const auto &r : bmc().requests()) {
        // A retry has to send the same bytes again, not a request altered by the attempt before.
        EXPECT_EQ(r.data, Cat(Cat(kEventHeader, {0x00}), Bytes("BIOS,y")));
    }
    ASSERT_EQ(bmc().event_lines().size(), 1u);
    EXPECT_EQ(bmc().event_lines()[0].text, "BIOS,y");
}

TEST_F(OemIpmiDxeTest, SetupChangeRefusesNullText) {
    EXPECT_EQ(IpmiLibReportSetupChange(nullptr, 4, 0), EFI_INVALID_PARAMETER);
    EXPECT_TRUE(bmc().requests().empty());
    EXPECT_TRUE(Logged("Funname:[IpmiLibReportSetupChange] FileBuff is Null.\n"));
}

TEST_F(OemIpmiDxeTest, BbuLineIsPrefixedClosedAndCutAt238TextBytes) {
    std::string text(300, 'm');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A running alphabet instead of one repeated letter, so text taken from the wrong offset
        // would show.
        text[i] = static_cast<char>('A' + i % 26);
    }
    EXPECT_EQ(IpmiLibSendBbuOperationLog("%a", text.c_str()), EFI_SUCCESS);
    const auto &r = OnlyRequest();
    // The 255 bytes are 4 of header, 1 of level, 10 of prefix, 238 of text, a comma and a
    // terminating zero. The comma and zero survive the cut because the text gives way.
    Bytes_t want = Cat(Cat(Cat(kEventHeader, {0x01}), Bytes("BIOS,[BBU]")), Bytes(text.substr(0, 238)));
    want.push_back(',');
    want.push_back(0);
    EXPECT_EQ(r.data, want);
    EXPECT_EQ(r.data.size(), 255u);
}

TEST_F(OemIpmiDxeTest, BbuShortLineAndEmptyText) {
    EXPECT_EQ(IpmiLibSendBbuOperationLog("Backup %d of %d", 1, 2), EFI_SUCCESS);
    Bytes_t want = Cat(Cat(kEventHeader, {0x01}), Bytes("BIOS,[BBU]Backup 1 of 2,"));
    want.push_back(0);
    EXPECT_EQ(OnlyRequest().data, want);
    ASSERT_EQ(bmc().event_lines().size(), 1u);
    EXPECT_EQ(bmc().event_lines()[0].text, "BIOS,[BBU]Backup 1 of 2,");

    bmc().clear_requests();
    // The format itself is not empty; it is the formatted result that is, and that is refused like
    // a null format.
    EXPECT_EQ(IpmiLibSendBbuOperationLog("%a", ""), EFI_INVALID_PARAMETER);
    EXPECT_EQ(IpmiLibSendBbuOperationLog(nullptr), EFI_INVALID_PARAMETER);
    EXPECT_TRUE(bmc().requests().empty());
}

TEST_F(OemIpmiDxeTest, BbuLineIsSentOnceAndItsFailureLogged) {
    // A single failure is armed, so a second try would have succeeded. One request and EFI_TIMEOUT
    // show that this call doesn't retry, unlike the setup change report.
    bmc().fail_next(0x30, 0x92, 0x0F, 1, EFI_TIMEOUT);
    EXPECT_EQ(IpmiLibSendBbuOperationLog("x"), EFI_TIMEOUT);
    EXPECT_EQ(bmc().requests().size(), 1u);
    ASSERT_FALSE(platform.debug().log().empty());
    const auto &line = platform.debug().log().back();
    EXPECT_EQ(line.level, 0x40u);
    EXPECT_NE(line.text.find("[IpmiLibSendBbuOperationLog]["), std::string::npos);
    EXPECT_NE(line.text.find("]IpmiLibExecuteIpmiCmd failed:Time out"), std::string::npos);
}

// The value is repeated once for each set bit among the lowest four and packed from the front, not
// placed by bit number: 0x5 gives {7, 7, 0, 0} and 0x8 gives {2, 0, 0, 0}. Higher bits are sent in
// the bitmap but add no value, as 0x130 shows.
struct CurrentUnderCase {
    UINT8 value;
    UINT32 bitmap;
    Bytes_t bitmap_bytes;
    Bytes_t values;
};

class CurrentUnderTest : public OemIpmiDxeTest, public ::testing::WithParamInterface<CurrentUnderCase> {};

TEST_P(CurrentUnderTest, PacksTheValuePerSocketBit) {
    const auto &c = GetParam();
    EXPECT_EQ(IpmiLibSetCurrentUnderReportPara(c.value, c.bitmap), EFI_SUCCESS);
    // The request is 26 bytes: header, a byte of 1, the bitmap low byte first, 12 zeros, another 1
    // and four value bytes.
    Bytes_t want = {0xE1, 0xB4, 0x00, 0x2C, 0x01};
    want = Cat(want, c.bitmap_bytes);
    want = Cat(want, Bytes_t(12, 0));
    want.push_back(0x01);
    want = Cat(want, c.values);
    const auto &r = OnlyRequest();
    EXPECT_EQ(r.cmd, 0x92);
    EXPECT_EQ(r.data, want);
}

INSTANTIATE_TEST_SUITE_P(Bitmaps, CurrentUnderTest,
                         ::testing::Values(CurrentUnderCase{7, 0x5, {0x05, 0, 0, 0}, {7, 7, 0, 0}},
                                           CurrentUnderCase{3, 0xF, {0x0F, 0, 0, 0}, {3, 3, 3, 3}},
                                           CurrentUnderCase{9, 0x130, {0x30, 0x01, 0, 0}, {0, 0, 0, 0}},
                                           CurrentUnderCase{2, 0x8, {0x08, 0, 0, 0}, {2, 0, 0, 0}}));

TEST_F(OemIpmiDxeTest, CurrentUnderFailureIsLogged) {
    bmc().fail_next(0x30, 0x92, 0x2C, 1, EFI_DEVICE_ERROR);
    EXPECT_EQ(IpmiLibSetCurrentUnderReportPara(1, 1), EFI_DEVICE_ERROR);
    EXPECT_TRUE(
        Logged("Funname:[IpmiLibSetCurrentUnderReportPara] Set Current Under Report Para failed. Status = "
               "Device Erroraise.\n"));
}

TEST_F(OemIpmiDxeTest, FdmRecordGetsTheHeaderAndAWaitOfTenMilliseconds) {
    // The caller reserves the first four bytes for the header, so the 9s must be overwritten while
    // the rest goes out unchanged.
    std::uint8_t record[10] = {9, 9, 9, 9, 1, 2, 3, 4, 5, 6};
    vclock::Nanos before = vclock::Clock::instance().now();
    EXPECT_EQ(IpmiLibReportFDMInfoToBMC(record, sizeof(record)), EFI_SUCCESS);
    // The clock is virtual, so the wait can be compared exactly instead of within a tolerance.
    EXPECT_EQ(vclock::Clock::instance().now() - before, 10 * vclock::kMs);
    EXPECT_EQ(OnlyRequest().data, (Bytes_t{0xE1, 0xB4, 0x00, 0x17, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(Logged("--Funname:[IpmiLibReportFDMInfoToBMC] - Start\n"));
    EXPECT_TRUE(Logged("--Funname:[IpmiLibReportFDMInfoToBMC] - End\n"));

    bmc().fail_next(0x30, 0x92, 0x17, 1, EFI_TIMEOUT);
    before = vclock::Clock::instance().now();
    EXPECT_EQ(IpmiLibReportFDMInfoToBMC(record, sizeof(record)), EFI_TIMEOUT);
    // The wait applies after a failed send as well.
    EXPECT_EQ(vclock::Clock::instance().now() - before, 10 * vclock::kMs);
    EXPECT_TRUE(Logged("RecvBuf[0] = 0x0.\n"));
}

TEST_F(OemIpmiDxeTest, FdmRecordRefusesNullAndTooShortRecords) {
    EXPECT_EQ(IpmiLibReportFDMInfoToBMC(nullptr, 8), EFI_UNSUPPORTED);
    EXPECT_TRUE(Logged("--Funname:[IpmiLibReportFDMInfoToBMC] - End (NULL == FDMInfo)\n"));
    // Two bytes can't hold the four-byte header. The length is checked before anything is written,
    // so the buffer keeps its 7s.
    std::uint8_t tiny[2] = {7, 7};
    EXPECT_EQ(IpmiLibReportFDMInfoToBMC(tiny, sizeof(tiny)), EFI_INVALID_PARAMETER);
    EXPECT_EQ(tiny[0], 7);
    EXPECT_TRUE(bmc().requests().empty());
}

TEST_F(OemIpmiDxeTest, ShutdownAndTpmRequestsGoOutAsBuilt) {
    EXPECT_EQ(IpmiLibReportShutdownToBMC(), EFI_SUCCESS);
    EXPECT_EQ(OnlyRequest().cmd, 0x93);
    EXPECT_EQ(OnlyRequest().data, (Bytes_t{0xE1, 0xB4, 0x00, 0x56, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(bmc().shutdown_requests(), 1u);
    EXPECT_TRUE(Logged("[IpmiLibReportShutdownToBMC] "));
    EXPECT_TRUE(Logged(" ReportShutdownToBMC Status: Success."));

    bmc().clear_requests();
    OEM_PARAMETER_REQUEST tpm;
    // Filling with 0xFF first gives the fields not set below a known value, so the whole structure
    // can be compared byte for byte. The header has to be written after this, or it would be lost.
    std::memset(&tpm, 0xFF, sizeof(tpm));
    IpmiLibSetOemHeader(&tpm, 0x35);
    tpm.ParameterId = 0x0037;
    EXPECT_EQ(SendTpmInfoToBmc(&tpm, sizeof(tpm)), EFI_SUCCESS);
    EXPECT_EQ(OnlyRequest().cmd, 0x93);
    const auto *raw = reinterpret_cast<const std::uint8_t *>(&tpm);
    EXPECT_EQ(OnlyRequest().data, Bytes_t(raw, raw + sizeof(tpm)));
    EXPECT_EQ(bmc().tpm_info().size(), 67u);
}

TEST_F(OemIpmiDxeTest, SelTimeIsReadOnlyFromACompleteAnswer) {
    bmc().set_sel_time(0x5F5E1000);
    UINT8 response[5] = {};
    EXPECT_EQ(IpmiLibGetSelTime(response), EFI_SUCCESS);
    EXPECT_EQ(OnlyRequest().netfn, 0x0A);
    EXPECT_EQ(OnlyRequest().cmd, 0x48);
    // The completion code comes first, then the time with its low byte first: 0x5F5E1000 becomes
    // 00 10 5E 5F.
    EXPECT_EQ(Bytes_t(response, response + 5), (Bytes_t{0x00, 0x00, 0x10, 0x5E, 0x5F}));

    // An error completion code fails the call even though the transfer itself went through.
    bmc().answer_with(0x0A, 0x48, -1, 0xC0, 1);
    EXPECT_EQ(IpmiLibGetSelTime(response), EFI_DEVICE_ERROR);
    // Here the completion code is good but two of the four time bytes are missing, which must also
    // count as a failure.
    bmc().answer_with(0x0A, 0x48, -1, 0x00, 1, {0x01, 0x02});
    EXPECT_EQ(IpmiLibGetSelTime(response), EFI_DEVICE_ERROR);
}

class NoBmcDxeTest : public ibv_test::MachineTest {
  protected:
    NoBmcDxeTest() : MachineTest(x86_board::BoardConfig{.with_bmc = false}) {}
};

// The transport keeps the protocol it found for its module's life; this test binary is that module,
// so the lookup runs in a process of its own, as in a module loaded afresh.
TEST_F(NoBmcDxeTest, MissingProtocolFailsWithTheLookupStatus) {
    own_process::InOwnProcess([&] {
        // This class doesn't inherit OemIpmiDxeTest's SetUp, so the phase is entered here, inside
        // the separate process.
        Enter(uefi_host::Phase::Dxe);
        EXPECT_EQ(IpmiLibReportSetupChange("BIOS,x", 6, 0), EFI_NOT_FOUND);
        // A second call through another function fails the same way, so the first failed lookup
        // leaves nothing behind that passes for a protocol.
        EXPECT_EQ(IpmiLibSendBbuOperationLog("x"), EFI_NOT_FOUND);
        EXPECT_TRUE(board.bmc().requests().empty());
    });
}

}  // namespace
