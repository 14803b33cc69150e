// Services of the code base the board's PEIMs call: PCI segment access, kernel configuration and
// the firmware version table.
#include <Library/FirmwareVersionLib.h>
#include <Library/KernelConfigLib.h>
#include <Library/PciSegmentLib.h>
#include <Library/PeiServicesLib.h>
#include <Library/PeiServicesTablePointerLib.h>
#include <Ppi/TextOutput.h>
#include <sim/register_file.h>
#include <uefi_host/platform.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Checks PCI segment access, the kernel configuration read, firmware version strings and the PEI
// text output against a simulated platform. GoogleTest builds a new fixture for each test, so what
// one test maps, stores or prints is not carried into the next. Tests prepare the platform first,
// then call the service as a PEIM would and compare its result with the simulated state.
class PeiCodeBaseServicesTest : public ::testing::Test {
  protected:
    uefi_host::Platform platform;
};

TEST_F(PeiCodeBaseServicesTest, SegmentZeroReachesTheBusOtherSegmentsFloat) {
    sim::RegisterFile config("config", 0x1000);
    platform.pci().map(PCI_LIB_ADDRESS(0xC2, 2, 0, 0), 0x1000, &config);
    // Or and And return the value they wrote: 0x0011 | 0x0400 gives 0x0411, and masking with
    // 0xFBFE clears bits 10 and 0, leaving 0x0010.
    PciSegmentWrite16(PCI_SEGMENT_LIB_ADDRESS(0, 0xC2, 2, 0, 0x58), 0x0011);
    EXPECT_EQ(PciSegmentOr16(PCI_SEGMENT_LIB_ADDRESS(0, 0xC2, 2, 0, 0x58), 0x0400), 0x0411);
    EXPECT_EQ(PciSegmentAnd16(PCI_SEGMENT_LIB_ADDRESS(0, 0xC2, 2, 0, 0x58), 0xFBFE), 0x0010);
    EXPECT_EQ(config.peek(0x58) & 0xFFFF, 0x0010u);

    // The same bus, device and function in segment 1 must not alias segment 0: the register keeps
    // 0x0010 and the read returns all ones.
    PciSegmentWrite16(PCI_SEGMENT_LIB_ADDRESS(1, 0xC2, 2, 0, 0x58), 0x1234);
    EXPECT_EQ(config.peek(0x58) & 0xFFFF, 0x0010u);
    EXPECT_EQ(PciSegmentRead16(PCI_SEGMENT_LIB_ADDRESS(1, 0xC2, 2, 0, 0x58)), 0xFFFF);
    EXPECT_EQ(PciSegmentRead32(PCI_SEGMENT_LIB_ADDRESS(0, 0x10, 0, 0, 0)), 0xFFFFFFFFu);
    // config is a local and dies before the fixture's platform, so its mapping has to go first.
    platform.pci().unmap(&config);
}

struct KernelConfigCase {
    const char *name;
    std::size_t setup_size;  // 0: no Setup variable
    EFI_STATUS status;
};

class KernelConfigTest : public PeiCodeBaseServicesTest,
                         public ::testing::WithParamInterface<KernelConfigCase> {};

TEST_P(KernelConfigTest, FirstBytesOfSetup) {
    const KernelConfigCase &c = GetParam();
    std::vector<std::uint8_t> setup(c.setup_size);
    for (std::size_t i = 0; i < setup.size(); ++i) {
        // As 7 is odd, values repeat only after 256 bytes, so a copy taken from a wrong offset
        // would not match.
        setup[i] = static_cast<std::uint8_t>(i * 7);
    }
    if (c.setup_size != 0) {
        platform.variables().put(u"Setup", gSetupVariableGuid, 7, setup);
    }
    platform.enter_phase(uefi_host::Phase::Pei);
    // The extra last byte is a guard: it must still hold 0xEE after success and failure alike,
    // which shows the call wrote no further than KERNEL_CONFIGURATION_SIZE.
    std::array<std::uint8_t, KERNEL_CONFIGURATION_SIZE + 1> out{};
    out.back() = 0xEE;
    EXPECT_EQ(GetKernelConfigurationData(GetPeiServicesTablePointer(), out.data()), c.status);
    if (c.status == EFI_SUCCESS) {
        EXPECT_TRUE(std::equal(out.begin(), out.end() - 1, setup.begin()));
    }
    EXPECT_EQ(out.back(), 0xEE);
}

// 230 and 229 straddle the limit: a variable one byte short is reported as not found, just like a
// missing one.
INSTANTIATE_TEST_SUITE_P(Sizes, KernelConfigTest,
                         ::testing::Values(KernelConfigCase{"BoardSetup", 1141, EFI_SUCCESS},
                                           KernelConfigCase{"Exactly230", 230, EFI_SUCCESS},
                                           KernelConfigCase{"Short", 229, EFI_NOT_FOUND},
                                           KernelConfigCase{"Missing", 0, EFI_NOT_FOUND}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

TEST_F(PeiCodeBaseServicesTest, VersionTextCopiedWithItsTerminatorWhenItFits) {
    platform.firmware_versions().set(FIRMWARE_VERSION_ITEM_BIOS, u"ABC");
    std::array<CHAR16, 8> buffer{};
    buffer.fill(u'x');
    // The size counts CHAR16s including the terminator: "ABC" needs 4, so 3 is too small, and
    // element 4 must keep its fill.
    EXPECT_EQ(GetFirmwareVersionString(FIRMWARE_VERSION_ITEM_BIOS, buffer.data(), 4), EFI_SUCCESS);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(buffer.data())), u"ABC");
    EXPECT_EQ(buffer[4], u'x');
    EXPECT_EQ(GetFirmwareVersionString(FIRMWARE_VERSION_ITEM_BIOS, buffer.data(), 3), EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(GetFirmwareVersionString(1, buffer.data(), 8), EFI_NOT_FOUND);
}

TEST_F(PeiCodeBaseServicesTest, TextOutputWritesAtItsColumnAndRowAndCanBeAbsent) {
    platform.enter_phase(uefi_host::Phase::Pei);
    PEI_TEXT_OUTPUT_PPI *screen = nullptr;
    ASSERT_EQ(PeiServicesLocatePpi(&gPeiTextOutputPpiGuid, 0, nullptr, reinterpret_cast<VOID **>(&screen)),
              EFI_SUCCESS);
    EXPECT_EQ(screen->WriteStringAt(screen, GetPeiServicesTablePointer(), 43, 1, 0xFFFF0000, 0, "Verify!"),
              EFI_SUCCESS);
    // The row is 80 columns: 43 blanks, 7 characters of text and 30 blanks.
    EXPECT_EQ(platform.console().row(1), std::u16string(43, u' ') + u"Verify!" + std::u16string(30, u' '));
    EXPECT_EQ(platform.console().row(0), std::u16string(80, u' '));
    // Columns and rows count from 0, so column 80 is the first one past the row's end.
    EXPECT_EQ(screen->WriteStringAt(screen, GetPeiServicesTablePointer(), 80, 1, 0, 0, "x"), EFI_UNSUPPORTED);
    EXPECT_EQ(screen->WriteStringAt(screen, GetPeiServicesTablePointer(), 0, 25, 0, 0, "x"), EFI_UNSUPPORTED);

    // The screen is turned off before a power cycle, and the PPI lookup is then repeated in the
    // new boot, where it must fail.
    platform.console().set_screen_in_pei(false);
    platform.enter_phase(uefi_host::Phase::Off);
    platform.power_on();
    EXPECT_EQ(PeiServicesLocatePpi(&gPeiTextOutputPpiGuid, 0, nullptr, reinterpret_cast<VOID **>(&screen)),
              EFI_NOT_FOUND);
}

}  // namespace
