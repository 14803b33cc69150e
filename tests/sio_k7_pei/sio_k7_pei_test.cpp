// SioK7Pei booted as an image on the board: COM base, LPC decode, SIO set-up through the found
// configuration port, watchdog, boot-mode rules and the signal PPI.
#include <Library/PeiServicesLib.h>
#include <Ppi/IpmiBmcFeature.h>

#include <ibv_test/machine.h>

#include <optional>

namespace {

using Pair = std::pair<std::uint8_t, std::uint8_t>;
using Pairs = std::vector<Pair>;

// SignalInstalled looks this PPI up after a boot. It is expected after a complete set-up and must
// be missing when no super-I/O is found, so it tells a full run from an early return.
EFI_GUID kSignalPpi = {0x6F3BDEE2, 0x6FCF, 0x492E, {0x80, 0xAC, 0x7C, 0x78, 0x6D, 0x9F, 0xC3, 0x97}};
// ComBaseTest seeds this HOB with two data bytes, of which the second varies: 1 resets the COM
// base, and 2 is ignored.
const EFI_GUID kDefaultSettingsHob = {
    0x56EE1230, 0x93B6, 0x444D, {0xA6, 0xD4, 0xB9, 0x1B, 0xCA, 0x04, 0x5A, 0x91}};

// (index, value) pairs in the order the chip must take them. Index 0x07 selects logical device 5,
// 0x60 and 0x61 hold the high and low base bytes (0x03 and 0xF8 give 0x3F8), and 0x30 activates
// the device last, once its base is set.
const Pairs kUartPairs = {{0x07, 0x05}, {0x60, 0x03}, {0x61, 0xF8}, {0x70, 0x03}, {0x30, 0x01}};
// Same layout for logical device 0x0D: 0x0C and 0xA2 give base 0x0CA2. The closing write of 0 to
// index 0 is part of the expected sequence, since the test compares the pairs exactly.
const Pairs kKcsPairs = {{0x07, 0x0D}, {0x60, 0x0C}, {0x61, 0xA2}, {0x30, 0x01}, {0x00, 0x00}};
// The watchdog row as built: base 0, then deactivated.
const Pairs kWatchdogPairs = {{0x07, 0x03}, {0x60, 0x00}, {0x61, 0x00}, {0x07, 0x03}, {0x30, 0x00}};

// Global because the PPI callback is a plain function with no pointer to the fixture. SioTest's
// constructor sets it back to 0, so counts do not leak between tests.
int g_recovery_status_calls = 0;
// Stands in for the BMC feature call: it ignores its arguments, answers 0 with success, and counts
// the call so that a test can check how often the PEIM asked.
EFI_STATUS EFIAPI RecordRecoveryStatus(IN IPMI_BMC_FEATURE_PPI *, IN UINT8, IN UINT8, OUT UINT8 *Result) {
    ++g_recovery_status_calls;
    *Result = 0;
    return EFI_SUCCESS;
}
IPMI_BMC_FEATURE_PPI g_feature = {RecordRecoveryStatus};
// The terminate flag makes this one descriptor a complete list. PEI services keep installed
// descriptors by address, so it and the PPI it points to have static storage.
EFI_PEI_PPI_DESCRIPTOR g_feature_desc = {EFI_PEI_PPI_DESCRIPTOR_PPI | EFI_PEI_PPI_DESCRIPTOR_TERMINATE_LIST,
                                         &gIpmiBmcFeaturePpiGuid, &g_feature};

// Boots the PEIM on a modelled board. A test first sets up CMOS, BMC and HOB state, then calls
// Boot, then reads the chip's registers and the recorded port writes.
class SioTest : public ibv_test::MachineTest {
  protected:
    explicit SioTest(x86_board::BoardConfig config = {}) : MachineTest(config) {
        g_recovery_status_calls = 0;
        // The constructor runs before Boot starts the platform, so the PPI is installed from a
        // phase hook, on entry to PEI. Entries to other phases leave it alone.
        platform.on_phase_entry([](uefi_host::Phase phase) {
            if (phase == uefi_host::Phase::Pei) {
                PeiServicesInstallPpi(&g_feature_desc);
            }
        });
        // Watches the I/O bus itself instead of the super-I/O's log, so writes to 0x2E and 0x2F
        // are recorded even when the chip is configured at another port.
        io_probe_ = platform.io().add_interceptor(
            [this](bool is_write, std::uint64_t addr, unsigned, std::uint64_t *value) {
                if (is_write && (addr == 0x2E || addr == 0x2F)) {
                    port_2e_writes.push_back(
                        {static_cast<std::uint8_t>(addr), static_cast<std::uint8_t>(*value)});
                }
                // False leaves the access unclaimed, so it still reaches the board and recording
                // does not change the boot.
                return false;
            });
    }
    // The interceptor captures this fixture, so it has to be removed while the fixture's own
    // members still exist. The platform belongs to the base class and outlives this destructor
    // body.
    ~SioTest() override { platform.io().remove_interceptor(io_probe_); }

    // Stores the base low byte first: 0x2F8 puts 0xF8 at extended CMOS 0x60 and 0x02 at 0x61. Call
    // it before Boot, because the PEIM reads the stored value during the run.
    void SetComBase(std::uint16_t base) {
        board.cmos().set_extended(0x60, static_cast<std::uint8_t>(base));
        board.cmos().set_extended(0x61, static_cast<std::uint8_t>(base >> 8));
    }
    std::uint16_t ComBase() {
        return static_cast<std::uint16_t>(board.cmos().extended(0x60) | (board.cmos().extended(0x61) << 8));
    }

    // Registers the PEIM, powers on, runs PEI and returns the image's status. Call it once per
    // test, since each call adds the image again.
    EFI_STATUS Boot() {
        platform.images().add(SIO_K7_PEI_IMAGE, uefi_host::ImageType::Peim);
        platform.power_on();
        // Both records are cleared after power-on and before PEI, so what the tests compare comes
        // from the PEI run alone.
        board.super_io().clear_log();
        port_2e_writes.clear();
        platform.run_pei();
        EXPECT_EQ(platform.images().results().size(), 1u);
        // EXPECT_EQ does not leave the function, so an empty result list still gets here.
        // Returning EFI_NOT_STARTED avoids calling back() on an empty vector and fails the
        // caller's status check too.
        return platform.images().results().empty() ? EFI_NOT_STARTED
                                                   : platform.images().results().back().status;
    }

    // Register writes the SIO took: (index, value) for each data-port write.
    Pairs SioWrites() {
        Pairs out;
        std::uint8_t index = 0;
        const std::uint16_t port = board.super_io().config_port();
        for (const auto &a : board.super_io().log()) {
            if (!a.is_write) {
                continue;
            }
            // A write to the configuration port only remembers the index, and any other logged
            // write pairs its value with that index. An index written just to read a register
            // therefore leaves no pair.
            if (a.addr == port) {
                index = static_cast<std::uint8_t>(a.value);
            } else {
                out.push_back({index, static_cast<std::uint8_t>(a.value)});
            }
        }
        return out;
    }

    // Asks for the first instance only. The located pointer is dropped, as just its presence
    // matters.
    bool SignalInstalled() {
        VOID *ppi = nullptr;
        return PeiServicesLocatePpi(&kSignalPpi, 0, nullptr, &ppi) == EFI_SUCCESS;
    }

    // (port, value) for each write to 0x2E or 0x2F in bus order, emptied by Boot just before PEI
    // runs.
    std::vector<Pair> port_2e_writes;

  private:
    int io_probe_ = 0;
};

// Takes the first list by value, so the shared constants can be joined without being changed.
static Pairs Cat(Pairs a, const Pairs &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Puts the chip at 0x4E, so the search has to miss at 0x2E before it finds it.
class SioAt4eTest : public SioTest {
  protected:
    SioAt4eTest() : SioTest(x86_board::BoardConfig{.sio_config_port = 0x4E}) {}
};

// The starting values are chosen to differ from the expected results, so that each check proves a
// write took place.
TEST_F(SioAt4eTest, EverySetUpWriteGoesToTheFoundPortAndTheBoardIsReady) {
    // 0xFFFF is neither 0x2F8 nor 0x3F8, so the PEIM must replace it with 0x3F8, checked below as
    // bytes 0xF8 and 0x03.
    SetComBase(0xFFFF);
    // With all bits set beforehand, the later 0xFE shows that bit 0 was cleared and the other
    // seven were kept.
    board.cmos().set_standard(0x48, 0xFF);
    // Bit 7 of a 16550 line control register opens the divisor latch. The later 0x03 shows it was
    // closed again with the 8-bit word length kept.
    board.super_io().set_uart_line_control(0x83);
    EXPECT_EQ(Boot(), EFI_SUCCESS);

    EXPECT_EQ(board.post_codes().codes(), std::vector<std::uint8_t>{0x70});
    EXPECT_EQ(board.cmos().extended(0x60), 0xF8);
    EXPECT_EQ(board.cmos().extended(0x61), 0x03);
    // The low byte follows the COM base: 0x10 for 0x3F8 here, 0x01 for 0x2F8 in the cases below.
    // The DMI register must hold the same value as the bridge.
    EXPECT_EQ(board.lpc().bridge_register(), 0x3C030010u);
    EXPECT_EQ(board.lpc().dmi_register(), 0x3C030010u);
    // The last PCI configuration address left in the port: enable bit 31, bus 0, device 31 (31 <<
    // 11 is 0xF800), function 0, register 0x80.
    EXPECT_EQ(board.pci_config_address(), 0x8000F880u);

    EXPECT_EQ(SioWrites(), Cat(Cat(kUartPairs, kKcsPairs), kWatchdogPairs));
    // 0x2E only saw the two probes of each search (the table row's port, then the first listed one).
    const std::vector<Pair> probe = {{0x2E, 0x55}, {0x2E, 0x00}, {0x2E, 0x20}};
    std::vector<Pair> expected_2e;
    // Four rounds of three writes give 12 entries. The exact comparison also proves that no data
    // write went to 0x2F.
    for (int i = 0; i < 4; ++i) {
        expected_2e.insert(expected_2e.end(), probe.begin(), probe.end());
    }
    EXPECT_EQ(port_2e_writes, expected_2e);
    EXPECT_FALSE(board.super_io().in_config_mode());

    EXPECT_EQ(board.super_io().ldn_base(5), 0x03F8);
    EXPECT_TRUE(board.super_io().ldn_active(5));
    EXPECT_EQ(board.super_io().ldn_base(0x0D), 0x0CA2);
    EXPECT_TRUE(board.super_io().ldn_active(0x0D));
    EXPECT_FALSE(board.super_io().ldn_active(3));
    EXPECT_FALSE(board.super_io().watchdog_running());
    EXPECT_EQ(board.cmos().standard(0x48), 0xFE);
    EXPECT_EQ(board.super_io().uart_line_control(), 0x03);
    EXPECT_TRUE(board.super_io().uart_fifo_enabled());
    EXPECT_TRUE(SignalInstalled());
}

// One row of inputs and expected results. Rows use designated initializers, which must follow the
// declaration order, so a new field needs a matching place in each row that sets it.
struct ComBaseCase {
    const char *name;
    std::uint16_t stored;
    bool jumper = false;
    // nullopt seeds no HOB at all, which is different from a HOB whose second byte is ignored.
    std::optional<std::uint8_t> hob_byte1 = std::nullopt;
    bool cmos_recovery = false;
    bool bmc_recovery = false;
    std::uint16_t expected;
    std::uint32_t lpc;
    // Number of BMC requests with the pair 0x3E, 0xC0. It shows which rule decided: 0 when the HOB
    // or CMOS recovery settles it first, 1 normally, 2 under BMC recovery.
    std::size_t boot_option_queries;
    int recovery_status_calls = 0;
};

class ComBaseTest : public SioTest, public ::testing::WithParamInterface<ComBaseCase> {
  protected:
    // The jumper is part of the board's configuration, so it is taken from the parameter here,
    // before the board is built. GoogleTest sets the parameter before it constructs the fixture.
    ComBaseTest() : SioTest(x86_board::BoardConfig{.default_settings_jumper = GetParam().jumper}) {}
};

TEST_P(ComBaseTest, StoredBaseBootModeRulesAndDecode) {
    const ComBaseCase &c = GetParam();
    SetComBase(c.stored);
    if (c.hob_byte1) {
        platform.pei().seed_guid_hob(kDefaultSettingsHob, {0x00, *c.hob_byte1});
    }
    // Written in both cases, so the recovery mark is explicitly absent unless the row asks for
    // 0xCC.
    board.cmos().set_extended(0x58, c.cmos_recovery ? 0xCC : 0x00);
    bmc().set_recovery_requested(c.bmc_recovery);
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(ComBase(), c.expected);
    EXPECT_EQ(board.lpc().bridge_register(), c.lpc);
    EXPECT_EQ(board.super_io().ldn_base(5), c.expected);
    EXPECT_EQ(bmc().requests_for(0x3E, 0xC0).size(), c.boot_option_queries);
    EXPECT_EQ(g_recovery_status_calls, c.recovery_status_calls);
}

// The jumper turns a stored 0x2F8 into 0x3F8, but either kind of recovery keeps 0x2F8 despite the
// jumper. The row names become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ComBaseTest,
                         ::testing::Values(ComBaseCase{.name = "Stored2F8Stays",
                                                       .stored = 0x2F8,
                                                       .expected = 0x2F8,
                                                       .lpc = 0x3C030001,
                                                       .boot_option_queries = 1},
                                           ComBaseCase{.name = "Stored3F8Stays",
                                                       .stored = 0x3F8,
                                                       .expected = 0x3F8,
                                                       .lpc = 0x3C030010,
                                                       .boot_option_queries = 1},
                                           ComBaseCase{.name = "ZeroAfterCmosLoss",
                                                       .stored = 0x0000,
                                                       .expected = 0x3F8,
                                                       .lpc = 0x3C030010,
                                                       .boot_option_queries = 1},
                                           ComBaseCase{.name = "JumperResets2F8",
                                                       .stored = 0x2F8,
                                                       .jumper = true,
                                                       .expected = 0x3F8,
                                                       .lpc = 0x3C030010,
                                                       .boot_option_queries = 1},
                                           ComBaseCase{.name = "HobResets2F8WithoutAskingTheBmc",
                                                       .stored = 0x2F8,
                                                       .hob_byte1 = 1,
                                                       .expected = 0x3F8,
                                                       .lpc = 0x3C030010,
                                                       .boot_option_queries = 0},
                                           ComBaseCase{.name = "HobByteOtherThanOneIsIgnored",
                                                       .stored = 0x2F8,
                                                       .hob_byte1 = 2,
                                                       .expected = 0x2F8,
                                                       .lpc = 0x3C030001,
                                                       .boot_option_queries = 1},
                                           ComBaseCase{.name = "CmosRecoveryIsNoDefaultBoot",
                                                       .stored = 0x2F8,
                                                       .jumper = true,
                                                       .cmos_recovery = true,
                                                       .expected = 0x2F8,
                                                       .lpc = 0x3C030001,
                                                       .boot_option_queries = 0},
                                           ComBaseCase{.name = "BmcRecoveryAsksTwiceAndKeepsTheBase",
                                                       .stored = 0x2F8,
                                                       .jumper = true,
                                                       .bmc_recovery = true,
                                                       .expected = 0x2F8,
                                                       .lpc = 0x3C030001,
                                                       .boot_option_queries = 2,
                                                       .recovery_status_calls = 1}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

// Checks the debug line alone; the base and the number of BMC requests on this path are covered by
// the parameterized cases.
TEST_F(SioTest, BmcRecoveryIsLogged) {
    bmc().set_recovery_requested(true);
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_TRUE(Logged("Ipmi Recovery Init \n"));
}

class RtcPowerFailureTest : public SioTest {
  protected:
    RtcPowerFailureTest() : SioTest(x86_board::BoardConfig{.rtc_power_failure = true}) {}
};

// CMOS register 9 is the clock's year. It starts at 0x26 so the change to 0xFF is visible, while
// bit 2 of PMC register 0xA4 must still be set after the boot.
TEST_F(RtcPowerFailureTest, YearBecomes0xFFAndTheStatusStays) {
    board.cmos().set_standard(9, 0x26);
    EXPECT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_EQ(board.cmos().standard(9), 0xFF);
    EXPECT_EQ(board.pmc().peek(0xA4) & 0x4, 0x4u);
}

// The chip answers at 0x0370, which the PEIM's search does not find, so the run ends with
// EFI_UNSUPPORTED.
class NoSioTest : public SioTest {
  protected:
    NoSioTest() : SioTest(x86_board::BoardConfig{.sio_config_port = 0x0370}) {}
};

// Fixes the order of the work: 0x1234 is already replaced by 0x3F8 and the decode programmed when
// the search fails, but no register write, FIFO set-up or signal PPI follows.
TEST_F(NoSioTest, UnsupportedAfterComBaseAndDecodeNothingElse) {
    SetComBase(0x1234);
    EXPECT_EQ(Boot(), EFI_UNSUPPORTED);
    EXPECT_EQ(ComBase(), 0x3F8);
    EXPECT_EQ(board.lpc().bridge_register(), 0x3C030010u);
    EXPECT_TRUE(SioWrites().empty());
    EXPECT_FALSE(SignalInstalled());
    EXPECT_FALSE(board.super_io().uart_fifo_enabled());
}

}  // namespace
