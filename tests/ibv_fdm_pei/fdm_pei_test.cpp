// ZelFdmInitPei booted as an image: FDM records 1 to 3 as the BMC receives them.
#include <Library/KernelConfigLib.h>
#include <ibv_test/machine.h>

namespace {

using Bytes_t = std::vector<std::uint8_t>;

const Bytes_t kFdmHeader = {0xE1, 0xB4, 0x00, 0x17};

// Boots the PEI image and reads back the records it sent. Tests that need the setup variable store
// it with PutSetup before Boot; leaving it out is itself a case, since record 2 then isn't sent.
class FdmPeiTest : public ibv_test::MachineTest {
  protected:
    explicit FdmPeiTest(x86_board::BoardConfig config = {}) : MachineTest(config) {}

    // Builds a setup variable of the given size with marker values at the switch offsets. The size
    // must be above 427, as that byte is written unconditionally; the other offsets are skipped
    // when they lie past the end, which makes short variables possible.
    void PutSetup(std::size_t size, std::uint8_t system_error_en) {
        Bytes_t setup(size, 0);
        setup[427] = system_error_en;
        // Listed in the order record 2 sends them, not by offset: 0x11 from offset 959 comes first
        // and 0x66 from offset 442 sixth.
        const std::pair<std::size_t, std::uint8_t> switches[] = {{959, 0x11}, {438, 0x22}, {486, 0x33},
                                                                 {430, 0x44}, {429, 0x55}, {442, 0x66}};
        for (const auto &[at, value] : switches) {
            if (at < size) {
                setup[at] = value;
            }
        }
        platform.variables().put(u"Setup", gSetupVariableGuid, 7, setup);
    }

    void Boot() {
        platform.images().add(ZEL_FDM_INIT_PEI_IMAGE, uefi_host::ImageType::Peim);
        platform.power_on();
        platform.run_pei();
        // A failed ASSERT leaves this function but not the calling test, and it needs a void
        // return type, so the status is checked here instead of being returned.
        ASSERT_EQ(platform.images().results().size(), 1u);
        EXPECT_EQ(platform.images().results().back().status, EFI_SUCCESS);
    }

    // FDM records by type (request byte 4), in the order sent.
    std::vector<Bytes_t> Records() {
        std::vector<Bytes_t> out;
        for (const auto &r : bmc().requests_for(0x30, 0x92, 0x17)) {
            out.push_back(r.data);
        }
        return out;
    }
};

TEST_F(FdmPeiTest, TwoSocketsSendAllThreeRecordsInOrder) {
    PutSetup(1141, 0);
    Boot();
    auto records = Records();
    ASSERT_EQ(records.size(), 3u);

    // Length 57 covers what follows byte 5 in the 63-byte request: the socket count, four groups
    // of seven bytes and 28 reserved bytes.
    Bytes_t cpu = ibv_test::Cat(kFdmHeader, {0x01, 57, 0x02});
    // One group per socket: a leading byte, then the buses of stacks 0 to 5 in steps of 0x15, so
    // stack 5 is on 5 * 0x15 = 0x69. The second socket's buses are 0x80 higher.
    cpu = ibv_test::Cat(cpu, {0x00, 0x00, 0x15, 0x2A, 0x3F, 0x54, 0x69});
    cpu = ibv_test::Cat(cpu, {0x00, 0x80, 0x95, 0xAA, 0xBF, 0xD4, 0xE9});
    cpu.resize(63, 0);  // sockets 2 and 3 absent, then the 28 reserved bytes
    EXPECT_EQ(records[0], cpu);
    // PutSetup stored nonzero switches, so the zeros here show that with offset 427 at 0 they are
    // not passed on. The closing 0xFF is sent either way.
    EXPECT_EQ(records[1], (Bytes_t{0xE1, 0xB4, 0x00, 0x17, 0x02, 0x08, 0, 0, 0, 0, 0, 0, 0, 0xFF}));
    EXPECT_EQ(records[2], (Bytes_t{0xE1, 0xB4, 0x00, 0x17, 0x03, 0x01, 0x05}));
    EXPECT_TRUE(Logged("[ZelFdmInitPeimEntry] - Start\n"));
    EXPECT_TRUE(Logged("[ZelFdmInitPeimEntry] - End\n"));
}

TEST_F(FdmPeiTest, SystemErrorEnOnSendsTheSwitches) {
    PutSetup(1141, 1);
    Boot();
    auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1],
              (Bytes_t{0xE1, 0xB4, 0x00, 0x17, 0x02, 0x08, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0xFF}));
}

struct MissingSetupCase {
    const char *name;
    std::size_t size;  // 0: no variable
};

class MissingSetupTest : public FdmPeiTest, public ::testing::WithParamInterface<MissingSetupCase> {};

TEST_P(MissingSetupTest, NoRecordTwoTheOthersStillGo) {
    if (GetParam().size != 0) {
        // The enable byte is 1, so a missing record 2 is due to the variable's size and not to the
        // switch being off.
        PutSetup(GetParam().size, 1);
    }
    Boot();
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][4], 0x01);
    EXPECT_EQ(records[1][4], 0x03);
    EXPECT_TRUE(Logged("[ZelFDMSetupInfoReport]: get SystemConfiguration fail\n"));
}

INSTANTIATE_TEST_SUITE_P(Setups, MissingSetupTest,
                         ::testing::Values(MissingSetupCase{"None", 0}, MissingSetupCase{"Short959", 959},
                                           MissingSetupCase{"Short500", 500}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

class AbsentStackTest : public FdmPeiTest {
  protected:
    AbsentStackTest() : FdmPeiTest(x86_board::BoardConfig{.sockets = 4, .stacks_present = 0x3D}) {}
};

TEST_F(AbsentStackTest, AbsentStackBusIs0xFFOnEverySocket) {
    PutSetup(1141, 0);
    Boot();
    auto records = Records();
    ASSERT_FALSE(records.empty());
    ASSERT_EQ(records[0].size(), 63u);
    for (int s = 0; s < 4; ++s) {
        // Byte 6 is the socket count and byte 7 the first group's leading byte, so stack k of
        // socket s is at 8 + 7 * s + k. For socket 1, stack 1 that is byte 16.
        EXPECT_EQ(records[0][6 + 2 + 7 * s + 1], 0xFF) << s;
        // Stacks after the absent one keep their position. The bus wraps to eight bits: socket 3
        // gives 0x180 + 0x2A, stored as 0xAA.
        EXPECT_EQ(records[0][6 + 2 + 7 * s + 2], static_cast<std::uint8_t>(s * 0x80 + 2 * 0x15)) << s;
    }
    EXPECT_EQ(records[0][6], 4);
}

class NoHostDataTest : public FdmPeiTest {
  protected:
    NoHostDataTest() : FdmPeiTest(x86_board::BoardConfig{.with_host_data = false}) {}
};

// Losing the host data costs record 1 alone: records 2 and 3 still go out, and Boot still expects
// the image to succeed.
TEST_F(NoHostDataTest, RecordOneIsNotSent) {
    PutSetup(1141, 0);
    Boot();
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][4], 0x02);
    EXPECT_EQ(records[1][4], 0x03);
}

struct CpuTypeCase {
    const char *name;
    std::uint32_t signature;
    std::uint8_t code;
    const char *line;  // nullptr: none of the type lines
};

class CpuTypeTest : public FdmPeiTest, public ::testing::WithParamInterface<CpuTypeCase> {};

TEST_P(CpuTypeTest, RecordThreeCarriesTheTypeCode) {
    // The signature must be set before Boot, since the image reads it while running. No setup
    // variable is stored, so record 2 is absent and record 3 is found as the last one.
    board.set_cpu_signature(GetParam().signature);
    Boot();
    auto records = Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back(), (Bytes_t{0xE1, 0xB4, 0x00, 0x17, 0x03, 0x01, GetParam().code}));
    if (GetParam().line != nullptr) {
        EXPECT_TRUE(Logged(GetParam().line));
    } else {
        EXPECT_FALSE(Logged("[FDM20] cpuType"));
    }
}

// CPX and unknown types both send code 0 and differ in their log line alone. Type 0 sends 5
// without logging any type line.
INSTANTIATE_TEST_SUITE_P(Signatures, CpuTypeTest,
                         ::testing::Values(CpuTypeCase{"Type0", 0x00050657, 5, nullptr},
                                           CpuTypeCase{"Type4", 0x000606A6, 6, "[FDM20] cpuType = ICXSP\n"},
                                           CpuTypeCase{"Type2", 0x0005065B, 0, "[FDM20] cpuType = CPX\n"},
                                           CpuTypeCase{"Other", 0x00090672, 0, "[FDM20] cpuType = Other\n"}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

}  // namespace
