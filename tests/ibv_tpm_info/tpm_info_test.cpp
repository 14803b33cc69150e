// ZelReportTPMInfoToBmc booted as an image over the TPM model: the parameter requests the BMC gets
// for each device profile and fault, and the commands the TPM saw.
#include <ibv_test/machine.h>
#include <x86_board/tpm.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using Bytes_t = std::vector<std::uint8_t>;
using x86_board::Tpm;

// The name is used to ask the platform whether the image was unloaded after its entry point ran.
constexpr char kImageName[] = "ZelReportTPMInfoToBmc";

struct Item {
    std::uint8_t index;
    Bytes_t data;
    // Comparing index and data together lets whole vectors be checked at once, so a missing, extra
    // or reordered item fails a test.
    bool operator==(const Item &) const = default;
};

// gtest finds this overload by argument-dependent lookup and uses it when a comparison fails. The
// casts to int matter: a uint8_t would be streamed as a character.
void PrintTo(const Item &item, std::ostream *os) {
    *os << "item " << int(item.index) << " [";
    for (std::uint8_t b : item.data) {
        *os << ' ' << int(b);
    }
    *os << " ]";
}

Item Text(std::uint8_t index, std::string_view text) {
    return {index, ibv_test::Bytes(text)};
}

class TpmInfoTest : public ibv_test::MachineTest {
  protected:
    // Call this before Boot, because the image looks for the device while it runs. With nullopt
    // nothing is mapped and tpm stays null, so such a test must not dereference it.
    void Attach(std::optional<Tpm::Profile> profile) {
        if (profile) {
            tpm = std::make_unique<Tpm>(*profile);
            platform.mmio().map(Tpm::kBase, Tpm::kSize, tpm.get(), "tpm");
        }
    }
    // The address map holds a raw pointer to the model. This body runs before the tpm member is
    // freed and while the base class's platform still exists, so the mapping goes first.
    ~TpmInfoTest() override {
        if (tpm) {
            platform.mmio().unmap(tpm.get());
        }
    }

    // Registers the image before DXE runs it and returns the last recorded image status, so the
    // image under test has to be the last one to finish.
    EFI_STATUS Boot() {
        platform.images().add(ZEL_REPORT_TPM_INFO_IMAGE, uefi_host::ImageType::DxeDriver);
        platform.power_on();
        platform.run_pei();
        platform.run_dxe();
        return platform.images().results().back().status;
    }

    std::vector<Bytes_t> Requests() {
        std::vector<Bytes_t> out;
        for (const auto &r : bmc().requests_for(0x30, 0x93, 0x35)) {
            out.push_back(r.data);
        }
        return out;
    }

    // Each request's item and its DataLength data bytes; every request is 67 bytes.
    std::vector<Item> Items() {
        std::vector<Item> out;
        for (const Bytes_t &r : Requests()) {
            // A request of the wrong size fails the test without stopping it and is left out of
            // the result.
            EXPECT_EQ(r.size(), 67u);
            if (r.size() == 67) {
                // Byte 15 is the item index, byte 18 the data length, and the data starts at byte
                // 19. In the first TPM 2.0 request these are 3, 3 and 54 50 4D, giving Text(3,
                // "TPM").
                out.push_back({r[15], Bytes_t(r.begin() + 19, r.begin() + 19 + r[18])});
            }
        }
        return out;
    }

    std::unique_ptr<Tpm> tpm;
};

TEST_F(TpmInfoTest, Tpm20ReportsItsFiveItemsInOrder) {
    Attach(Tpm::Tpm20Profile());
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(Items(), (std::vector<Item>{Text(3, "TPM"), Text(4, "IFX"), Text(5, "2.0"), Text(6, "7.85"),
                                          Item{2, {0x01}}}));
    Bytes_t item3 = {0xE1, 0xB4, 0x00, 0x35, 0x37, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF,
                     0xFF, 0xFF, 0x01, 0x00, 0x03, 0x00, 0xFF, 0x03, 0x54, 0x50, 0x4D};
    // The 22 bytes listed above are followed by 45 zeros, so the comparison also proves that the
    // unused tail is cleared.
    item3.resize(67, 0);
    ASSERT_FALSE(Requests().empty());
    EXPECT_EQ(Requests()[0], item3);
    // The TPM saw big-endian commands: three property reads and the self test with fullTest NO.
    const std::vector<Bytes_t> expected = {
        {0x80, 0x01, 0, 0, 0, 0x16, 0, 0, 0x01, 0x7A, 0, 0, 0, 6, 0, 0, 0x01, 0x05, 0, 0, 0, 1},
        {0x80, 0x01, 0, 0, 0, 0x16, 0, 0, 0x01, 0x7A, 0, 0, 0, 6, 0, 0, 0x01, 0x0B, 0, 0, 0, 1},
        {0x80, 0x01, 0, 0, 0, 0x16, 0, 0, 0x01, 0x7A, 0, 0, 0, 6, 0, 0, 0x01, 0x0C, 0, 0, 0, 1},
        {0x80, 0x01, 0, 0, 0, 0x0B, 0, 0, 0x01, 0x43, 0x00},
    };
    // An exact match, so an additional, repeated or reordered command fails too.
    EXPECT_EQ(tpm->commands(), expected);
    EXPECT_TRUE(Logged("TPM2.0 Device Detected!\n"));
    EXPECT_TRUE(Logged("ReportTPMInfoToBmcEntry exist ..\n"));
    EXPECT_FALSE(platform.images().unloaded(kImageName));
}

struct Tpm20Case {
    // Becomes the test's name suffix, so it must be unique and hold only characters gtest accepts
    // there.
    const char *name;
    std::array<std::uint8_t, 4> manufacturer;
    // The upper 16 bits are the major number and the lower 16 the minor, each printed in decimal:
    // 0x00070055 gives 7 and 0x55 = 85, hence "7.85".
    std::uint32_t firmware_version_1;
    bool self_test_passes;
    // Command code the fault applies to; the cases without a fault pass 0 with Fault::None.
    std::uint32_t faulty_command;
    Tpm::Fault fault;
    std::vector<Item> items;
};

class Tpm20CaseTest : public TpmInfoTest, public ::testing::WithParamInterface<Tpm20Case> {};

TEST_P(Tpm20CaseTest, ItemsFollowWhatTheTpmAnswers) {
    Tpm::Profile p = Tpm::Tpm20Profile();
    p.manufacturer = GetParam().manufacturer;
    p.firmware_version_1 = GetParam().firmware_version_1;
    p.self_test_passes = GetParam().self_test_passes;
    Attach(p);
    // Has to follow Attach, which creates the model, and precede Boot, which sends the commands.
    tpm->set_fault(GetParam().faulty_command, GetParam().fault);
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(Items(), GetParam().items);
}

// A fault on 0x17A loses manufacturer and version but leaves the self test at 1; a fault on 0x143
// does the reverse. All five items go out either way.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tpm20CaseTest,
    ::testing::Values(
        Tpm20Case{"UnknownManufacturer",
                  {0x41, 0x42, 0x43, 0x44},
                  0x00010002,
                  true,
                  0,
                  Tpm::Fault::None,
                  {Text(3, "TPM"), Text(4, "N/A"), Text(5, "2.0"), Text(6, "1.2"), Item{2, {1}}}},
        Tpm20Case{"Nationz",
                  {0x4E, 0x54, 0x5A, 0x00},
                  0x00070055,
                  false,
                  0,
                  Tpm::Fault::None,
                  {Text(3, "TPM"), Text(4, "NTZ"), Text(5, "2.0"), Text(6, "7.85"), Item{2, {0}}}},
        Tpm20Case{"CapabilityWrongTag",
                  {0x49, 0x46, 0x58, 0x00},
                  0x00070055,
                  true,
                  0x17A,
                  Tpm::Fault::WrongTag,
                  {Text(3, "TPM"), Text(4, "N/A"), Text(5, "2.0"), Text(6, "0.0"), Item{2, {1}}}},
        Tpm20Case{"CapabilityShort",
                  {0x49, 0x46, 0x58, 0x00},
                  0x00070055,
                  true,
                  0x17A,
                  Tpm::Fault::ShortResponse,
                  {Text(3, "TPM"), Text(4, "N/A"), Text(5, "2.0"), Text(6, "0.0"), Item{2, {1}}}},
        Tpm20Case{"SelfTestFails",
                  {0x49, 0x46, 0x58, 0x00},
                  0x00070055,
                  true,
                  0x143,
                  Tpm::Fault::Failure,
                  {Text(3, "TPM"), Text(4, "IFX"), Text(5, "2.0"), Text(6, "7.85"), Item{2, {0}}}}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(TpmInfoTest, ResponseShorterThanItsHeaderSaysIsRefused) {
    Attach(Tpm::Tpm20Profile());
    // Says 27 bytes (a whole property answer), sends 12.
    tpm->answer_every_command_with({0x80, 0x01, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x46});
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    // The self test gets the same short answer, so item 2 is 0 here, while CapabilityShort, which
    // spoils only 0x17A, still expects 1.
    EXPECT_EQ(Items(), (std::vector<Item>{Text(3, "TPM"), Text(4, "N/A"), Text(5, "2.0"), Text(6, "0.0"),
                                          Item{2, {0}}}));
}

TEST_F(TpmInfoTest, Tpm12SendsTypeAndVersionOnly) {
    Attach(Tpm::Tpm12Profile());
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(Items(), (std::vector<Item>{Text(3, "TPM"), Text(5, "1.2")}));
    // Type and version must therefore be found without sending the TPM a command.
    EXPECT_TRUE(tpm->commands().empty());
    EXPECT_TRUE(Logged("TPM1.2 Device Detected!\n"));
}

TEST_F(TpmInfoTest, TcmReportsItsVersionAndSelfTest) {
    Attach(Tpm::TcmProfile());
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    // Version item 5 comes before manufacturer item 4 here, the opposite of the TPM 2.0 order.
    EXPECT_EQ(Items(), (std::vector<Item>{Text(3, "TCM"), Text(5, "N/A"), Text(4, "NTZ"), Text(6, "1.2"),
                                          Item{2, {1}}}));
    const std::vector<Bytes_t> expected = {
        {0x00, 0xC1, 0, 0, 0, 0x16, 0, 0, 0, 0x65, 0, 0, 0, 6, 0, 0, 0, 4, 0, 0, 0, 6},
        {0x00, 0xC1, 0, 0, 0, 0x0A, 0, 0, 0, 0x53},
    };
    // A single 0x65 query supplies both manufacturer and firmware version, which is why its
    // failure loses both in the fault cases below.
    EXPECT_EQ(tpm->commands(), expected);
}

class TcmVersionFaultTest : public TpmInfoTest, public ::testing::WithParamInterface<Tpm::Fault> {};

TEST_P(TcmVersionFaultTest, FailedVersionQueryReportsNoManufacturerAndVersionZero) {
    Attach(Tpm::TcmProfile());
    tpm->set_fault(0x65, GetParam());
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(Items(), (std::vector<Item>{Text(3, "TCM"), Text(5, "N/A"), Text(4, "N/A"), Text(6, "0.0"),
                                          Item{2, {1}}}));
    // Each of the three faults must end in this same status, whatever was wrong with the answer.
    EXPECT_TRUE(Logged("GetTcm12Version TPM_RSP_COMMAND_HDR Status: EFI_DEVICE_ERROR\n"));
}

INSTANTIATE_TEST_SUITE_P(Faults, TcmVersionFaultTest,
                         ::testing::Values(Tpm::Fault::Failure, Tpm::Fault::WrongTag,
                                           Tpm::Fault::ShortResponse));

TEST_F(TpmInfoTest, NoTpmSendsNothingAndUnloads) {
    Attach(std::nullopt);
    EXPECT_EQ(Boot(), EFI_NOT_FOUND);
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(Logged("DetectTpmDevice: Dtpm not present\n"));
    EXPECT_TRUE(Logged("[ReportTPMToBMC] Detect Card Type = 0x0! \r\n"));
    // The error status makes the platform unload the driver, whereas a successful boot leaves it
    // loaded.
    EXPECT_TRUE(platform.images().unloaded(kImageName));
}

TEST_F(TpmInfoTest, FailedRequestAffectsOnlyItsItem) {
    Attach(Tpm::Tpm20Profile());
    bmc().fail_next(0x30, 0x93, 0x35, 1);
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    auto items = Items();
    // Stops before end() - 4 could step outside the vector. A minimum rather than an exact count
    // leaves room for the failed request to appear more than once.
    ASSERT_GE(items.size(), 5u);
    // The last four items still went out after the first one failed.
    EXPECT_EQ(std::vector<Item>(items.end() - 4, items.end()),
              (std::vector<Item>{Text(4, "IFX"), Text(5, "2.0"), Text(6, "7.85"), Item{2, {1}}}));
    // The expected text ends before the status value, so no particular error code is required.
    EXPECT_TRUE(Logged("[ReportTpm2Info] SendTpmInfoToBmc Status:"));
}

}  // namespace
