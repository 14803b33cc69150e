// Board and chip queries of SocAcpiFixup: the global NVS area, core counts, core failures, the
// CPLD records, the debug UART and the bounded move.
#include <Library/DebugLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/ZelCommonLib.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "soc_acpi_test.h"

namespace {

using namespace soc_acpi_test;

// Calls the driver's board and chip queries one at a time on a simulated machine and checks what
// they return, what they leave in registers and memory, and what they print. A typical test fills
// in options, builds the machine with Make, seeds device registers through dev(), enters DXE and
// then calls the driver. Some driver state lives in globals, such as the NVS area pointer and the
// cached SMMU bypass, so the order of calls within a test matters. Table-driven tests rebuild the
// machine for each row. The bounded move is tested on plain buffers without a machine.
class GnvsTest : public SocAcpiTest {};

TEST_F(GnvsTest, AreaHoldsBoardBytesAndIsPublished) {
    sim::ArmFirmwareOptions o;
    o.devices.board_id = 0x10;
    o.oem_overrides = {{OEM_CONFIG_ENABLE_SMMU, 1}, {OEM_CONFIG_SOCKET_NUMA, 1}};
    Make(o);
    dev().sysctrl().poke(0x308, 0x44);
    dev().sysctrl().poke(0x310, 0xDDCC00AA);  // bytes 0x310 = AA, 0x312 = CC, 0x313 = DD
    dev().sysctrl().poke(0x314, 0x77);
    dev().cpld().set_reg(0x91, 1);
    EnterDxe();
    InitGlobalNvsArea();
    ASSERT_NE(g_mGlobalDataArea.Area, nullptr);
    // The whole area has to end below 4 GiB because the DSDT's region stores its address in 32
    // bits; a higher address would be cut off.
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(g_mGlobalDataArea.Area) + GNVS_AREA_SIZE, 0x100000000ULL);
    // Comparing the full area, not just the bytes set below, also proves that the remaining bytes
    // are zero.
    Bytes area(g_mGlobalDataArea.Area, g_mGlobalDataArea.Area + GNVS_AREA_SIZE);
    Bytes expected(GNVS_AREA_SIZE, 0);
    expected[1] = 0xAA;
    expected[2] = 0xCC;
    expected[3] = 0xDD;
    expected[4] = 1;  // EnableSmmu
    expected[5] = 1;  // socket NUMA mode
    expected[6] = 1;  // TPM from the CPLD
    expected[7] = 0x77;
    expected[11] = 1;
    expected[12] = 1;     // socket 1 present
    expected[17] = 3;     // board id 0x10 wins over the system-controller byte
    expected[31] = 0x28;  // chip type, unaligned u32
    EXPECT_EQ(area, expected);
    VOID *iface = nullptr;
    EFI_GUID guid = GNVS_PROTOCOL_GUID;
    ASSERT_EQ(gBS->LocateProtocol(&guid, nullptr, &iface), EFI_SUCCESS);
    // The published interface is the driver's global structure itself, so whoever locates the
    // protocol sees the current Area pointer.
    EXPECT_EQ(iface, &g_mGlobalDataArea);
}

TEST_F(GnvsTest, MissingOemConfigTakesDefaultsAndSingleSocketLeavesByte12) {
    sim::ArmFirmwareOptions o = SingleSocket();
    o.oem_config = false;
    o.devices.board_id = 0x0D;
    Make(o);
    dev().sysctrl().poke(0x308, 0x05);
    EnterDxe();
    InitGlobalNvsArea();
    ASSERT_NE(g_mGlobalDataArea.Area, nullptr);
    const UINT8 *a = g_mGlobalDataArea.Area;
    EXPECT_EQ(a[4], 0);  // SMMU off by default
    EXPECT_EQ(a[5], 0);
    EXPECT_EQ(a[11], 1);
    EXPECT_EQ(a[12], 0);
    // Board id 0x0D does not decide this byte, so the 0x05 at system-controller offset 0x308 comes
    // through. In the test above, board id 0x10 gave 3 despite the 0x44 there.
    EXPECT_EQ(a[17], 5);
    EXPECT_EQ(AcpiRead32(a + 31), 0x20u);
    EXPECT_EQ(Uart(), "Get OemConfig variable (Not Found).\nGet TPM presence from CPLD\nTpmPresent:0\n");
}

// Has the exact signature of the boot service it replaces, so its address fits the service table's
// slot.
EFI_STATUS EFIAPI FailInstall(IN OUT EFI_HANDLE *, IN EFI_GUID *, IN EFI_INTERFACE_TYPE, IN VOID *) {
    return EFI_OUT_OF_RESOURCES;
}

EFI_STATUS EFIAPI FailAllocatePool(IN EFI_MEMORY_TYPE, IN UINTN, OUT VOID **) {
    return EFI_OUT_OF_RESOURCES;
}

// Swaps one boot service for the scope of a test.
template <typename Fn>
class BootServiceOverride {
  public:
    // The initializers save the old pointer before the body overwrites the slot. Fn is deduced
    // from both arguments, so the replacement must have the slot's exact function type.
    BootServiceOverride(Fn *slot, Fn replacement) : slot_(slot), saved_(*slot) { *slot_ = replacement; }
    // Restoring in the destructor also covers an early return from a failed ASSERT; otherwise
    // later users of the service table would still get the failing function.
    ~BootServiceOverride() { *slot_ = saved_; }

  private:
    Fn *slot_;
    Fn saved_;
};

TEST_F(GnvsTest, FailedProtocolInstallKeepsTheAreaForTheDsdt) {
    Make();
    EnterDxe();
    {
        // The braces confine the failure to InitGlobalNvsArea; the calls after them see the real
        // service again.
        BootServiceOverride guard(&gBS->InstallProtocolInterface, FailInstall);
        InitGlobalNvsArea();
    }
    // Allocation and publishing fail independently: a failed install is only logged, and the
    // filled area stays in place so that UpdateDsdt can still point the region at it.
    ASSERT_NE(g_mGlobalDataArea.Area, nullptr);
    EXPECT_EQ(g_mGlobalDataArea.Area[11], 1);
    EXPECT_NE(Uart().find("Install GNVS Protocol (Out of Resources).\n"), std::string::npos) << Uart();
    Bytes dsdt = Template("Dsdt");
    ASSERT_EQ(UpdateDsdt(dsdt.data()), EFI_SUCCESS);
    auto at =
        std::search(dsdt.begin(), dsdt.end(), kRegionName.begin(), kRegionName.end()) - dsdt.begin() + 1;
    // The search finds the start of the pattern, the 1 added above skips its first byte, and the
    // 32-bit address begins 6 bytes further on, 7 from the match.
    EXPECT_EQ(U32(dsdt, at + 6),
              static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(g_mGlobalDataArea.Area)));
}

TEST_F(GnvsTest, NoAreaLeavesTheRegionAndByte5Alone) {
    sim::ArmFirmwareOptions o;
    // NUMA off sends OemSetupIsNumaOn down the path that clears byte 5 of the area, which here has
    // to cope with a null Area.
    o.oem_overrides = {{OEM_CONFIG_NUMA, 0}};
    Make(o);
    EnterDxe();
    {
        BootServiceOverride guard(&gBS->AllocatePool, FailAllocatePool);
        InitGlobalNvsArea();
    }
    EXPECT_EQ(g_mGlobalDataArea.Area, nullptr);
    // An exact match: after the failed allocation none of the OemConfig or TPM messages of a
    // normal run are printed.
    EXPECT_EQ(Uart(), "Allocate Global data Fail(Out of Resources)\n");
    EXPECT_FALSE(OemSetupIsNumaOn());
    Bytes dsdt = Template("Dsdt");
    Bytes before = dsdt;
    // Without an area the patch is skipped but still reports success, so the DSDT can be installed
    // with its region as the template has it.
    ASSERT_EQ(UpdateDsdt(dsdt.data()), EFI_SUCCESS);
    EXPECT_EQ(dsdt, before);
    VOID *iface = nullptr;
    EFI_GUID guid = GNVS_PROTOCOL_GUID;
    EXPECT_EQ(gBS->LocateProtocol(&guid, nullptr, &iface), EFI_NOT_FOUND);
}

TEST_F(GnvsTest, TpmPresenceFollowsPcdsBeforeCpld) {
    struct Case {
        bool pcd25, pcd27, pcd24;  // the TPM PCDs
        std::uint8_t cpld;         // CPLD register 0x91
        UINT8 expected;
        const char *uart;
    };
    // The first source that is set decides: PCD 25 gives 2, then PCD 27 gives 0, then PCD 24 gives
    // 3, and only then is the CPLD read. The second row returns 0 although PCD 24 and the CPLD
    // would both say otherwise. The last row shows that a non-zero register is not enough: 0xFE
    // has bit 0 clear and counts as absent.
    const Case cases[] = {
        {.pcd25 = true, .pcd27 = true, .pcd24 = true, .cpld = 1, .expected = 2, .uart = ""},
        {.pcd25 = false, .pcd27 = true, .pcd24 = true, .cpld = 1, .expected = 0, .uart = ""},
        {.pcd25 = false, .pcd27 = false, .pcd24 = true, .cpld = 0, .expected = 3, .uart = ""},
        {.pcd25 = false,
         .pcd27 = false,
         .pcd24 = false,
         .cpld = 1,
         .expected = 1,
         .uart = "Get TPM presence from CPLD\nTpmPresent:1\n"},
        {.pcd25 = false,
         .pcd27 = false,
         .pcd24 = false,
         .cpld = 0xFE,
         .expected = 0,
         .uart = "Get TPM presence from CPLD\nTpmPresent:0\n"},
    };
    for (const Case &c : cases) {
        sim::ArmFirmwareOptions o;
        o.pcds = {{25, c.pcd25}, {27, c.pcd27}, {24, c.pcd24}};
        // Drops the previous row's machine first, so its registers and UART text do not reach this
        // row.
        machine.reset();
        Make(o);
        dev().cpld().set_reg(0x91, c.cpld);
        EnterDxe();
        EXPECT_EQ(GetTpmPresence(), c.expected) << c.pcd25 << c.pcd27 << c.pcd24 << int(c.cpld);
        // The message is printed on the CPLD path alone, so an empty string shows that a PCD
        // settled the answer.
        EXPECT_EQ(Uart(), c.uart);
    }
}

class CoreCountTest : public SocAcpiTest {};

// The count is settled in layers. Two eFuse words must agree on 48 or 64, with one retry, or else
// the board's default is used: 64 for 0x0D and 0x2C, 48 for 0x11. CPLD register 0x2FF can replace
// that with 0x30 (48) or 0x40 (64), a non-zero system-controller word replaces either, and the
// capability words cap the result at 48 last of all.
TEST_F(CoreCountTest, EfuseCpldAndCapDecideTheCount) {
    struct Case {
        const char *name;
        std::uint8_t board;
        std::vector<std::uint32_t> c033, c035;  // the eFuse words' reads in turn
        std::uint8_t cpld_2ff = 0;
        std::uint32_t cap0 = 0, cap1 = 0;  // the sockets' capability words
        bool never_ready = false;          // DJTAG
        std::uint32_t sysctrl_override = 0;
        UINTN expected;
    };
    // Where a row tests a source other than the default, its board usually has the opposite
    // default, so the expected number cannot come from the fallback. In "disagree once, then
    // agree" the first pair 64/48 is rejected and the second pair 64/64 accepted; board 0x11 would
    // have fallen back to 48.
    const Case cases[] = {
        {.name = "efuse 64 agrees", .board = 0x11, .c033 = {64}, .c035 = {64}, .expected = 64},
        {.name = "efuse 48 agrees", .board = 0x0D, .c033 = {48}, .c035 = {48}, .expected = 48},
        {.name = "64 and 48 disagree twice: board default 64",
         .board = 0x0D,
         .c033 = {64},
         .c035 = {48},
         .expected = 64},
        {.name = "64 and 48 disagree twice: board default 48",
         .board = 0x11,
         .c033 = {64},
         .c035 = {48},
         .expected = 48},
        {.name = "disagree once, then agree",
         .board = 0x11,
         .c033 = {64, 64},
         .c035 = {48, 64},
         .expected = 64},
        {.name = "efuse value neither 48 nor 64", .board = 0x2C, .c033 = {32}, .c035 = {32}, .expected = 64},
        {.name = "CPLD 0x2FF = 0x30 gives 48",
         .board = 0x0D,
         .c033 = {64},
         .c035 = {64},
         .cpld_2ff = 0x30,
         .expected = 48},
        {.name = "CPLD 0x2FF = 0x40 gives 64",
         .board = 0x11,
         .c033 = {48},
         .c035 = {48},
         .cpld_2ff = 0x40,
         .expected = 64},
        {.name = "capability byte of socket 0 caps at 48",
         .board = 0x0D,
         .c033 = {64},
         .c035 = {64},
         .cap0 = 0x01,
         .expected = 48},
        {.name = "capability byte of socket 1 caps at 48",
         .board = 0x0D,
         .c033 = {64},
         .c035 = {64},
         .cap1 = 0x100 | 0x02,
         .expected = 48},
        {.name = "capability word above the low byte is no cap",
         .board = 0x0D,
         .c033 = {64},
         .c035 = {64},
         .cap0 = 0x100,
         .expected = 64},
        {.name = "DJTAG never ready gives the default",
         .board = 0x11,
         .c033 = {64},
         .c035 = {64},
         .never_ready = true,
         .expected = 48},
        {.name = "system-controller override wins",
         .board = 0x11,
         .c033 = {48},
         .c035 = {48},
         .cpld_2ff = 0x30,
         .sysctrl_override = 60,
         .expected = 60},
        {.name = "override is capped too",
         .board = 0x0D,
         .c033 = {64},
         .c035 = {64},
         .cap0 = 1,
         .sysctrl_override = 60,
         .expected = 48},
    };
    for (const Case &c : cases) {
        sim::ArmFirmwareOptions o;
        o.devices.board_id = c.board;
        machine.reset();
        Make(o);
        dev().djtag().set_efuse_sequence(0xC033, c.c033);
        dev().djtag().set_efuse_sequence(0xC035, c.c035);
        // A read that times out returns 0xFFFFFFFF, which is neither 48 nor 64, so the board
        // default applies.
        dev().djtag().set_never_ready(c.never_ready);
        dev().cpld().set_reg(0x2FF, c.cpld_2ff);
        // Either socket can impose the cap, and only the low byte of its word counts: 0x102 caps
        // at 48, while 0x100 does not.
        dev().efuse_cap(0).poke(0, c.cap0);
        dev().efuse_cap(1).poke(0, c.cap1);
        dev().sysctrl().poke(0x791FC, c.sysctrl_override);
        EnterDxe();
        EXPECT_EQ(PlatformGetCoreCount(), c.expected) << c.name;
    }
}

TEST_F(CoreCountTest, DisagreementReadsTwiceAndLogsBothBytes) {
    Make();
    dev().djtag().set_efuse_sequence(0xC033, {64});
    dev().djtag().set_efuse_sequence(0xC035, {48});
    EnterDxe();
    EXPECT_EQ(MarlowGetCoreCountFromEfuse(), 64u);
    // The retry reads both words again, not just one, so the comparison is between two fresh
    // values.
    EXPECT_EQ(dev().djtag().reads(), (std::vector<std::uint32_t>{0xC033, 0xC035, 0xC033, 0xC035}));
    // The log prints in hex without a prefix: 40 is 64 cores and 30 is 48.
    EXPECT_NE(Uart().find("ERROR get core count form efuse fail CpldInfo_1(40) CpldInfo_2(30)\n"),
              std::string::npos)
        << Uart();
    EXPECT_NE(Uart().find("[MarlowGetCoreCountFromEfuse] set core count to 40 from cpldreg(0x2ff = 0) \n"),
              std::string::npos);
}

TEST_F(CoreCountTest, DjtagReadSequenceAndTimeout) {
    Make();
    EnterDxe();
    dev().djtag().set_efuse(0x1234, 0xA5A5A5A5);
    EXPECT_EQ(DJTAG_READ(0x1234), 0xA5A5A5A5u);
    // Enable, the mask, the register, then start (offsets from the DJTAG block at 0x9401D000).
    EXPECT_EQ(dev().djtag().writes(), (std::vector<std::pair<std::uint64_t, std::uint32_t>>{
                                          {0x800, 1}, {0x818, 0x40FFFF}, {0x810, 0x1234}, {0x81C, 1}}));
    dev().djtag().set_never_ready(true);
    // The wait for the transfer is bounded, so a dead DJTAG block cannot hang the boot. The caller
    // gets all ones and cannot tell that from a word that really holds them.
    EXPECT_EQ(DJTAG_READ(0x1234), 0xFFFFFFFFu);
}

class CoreFailureTest : public SocAcpiTest {};

TEST_F(CoreFailureTest, MbistBitsByClusterAndCore) {
    Make();
    EnterDxe();
    // Socket 0, die 3 (MBIST 0xD501): cluster 2 failed as a whole; die 1 (0xD506): cluster 3 core 1.
    dev().cpld().set_indirect(0xD501, 1u << 2);
    // The byte at a die's base has one bit per cluster for a cluster that failed as a whole. The
    // bytes after it hold two clusters each, four core bits apiece, with the odd cluster in the
    // high half. Cluster 3 core 1 is therefore byte 0xD506 + 1 + 1 = 0xD508, bit 1 + 4 = 5, value
    // 0x20.
    dev().cpld().set_indirect(0xD506 + 1 + 3 / 2, 1u << (1 + 4));
    // Socket 1, die 5 (0xD506 + 0x16): cluster 0 core 2.
    dev().cpld().set_indirect(0xD506 + 0x16 + 1, 1u << 2);
    // Socket 1 repeats the layout 0x16 bytes higher, so die 5 cluster 0 sits at 0xD51D. Running
    // over all four cores tells a whole-cluster bit, which fails each of them, from a core bit,
    // which fails one. The other dies and clusters check that no bit leaks into a neighbour.
    for (UINTN k = 0; k < 4; ++k) {
        EXPECT_TRUE(IsCoreFailed(3, 2, k));
        EXPECT_FALSE(IsCoreFailed(1, 2, k));
        EXPECT_EQ(IsCoreFailed(1, 3, k), k == 1) << k;
        EXPECT_FALSE(IsCoreFailed(1, 2, k));
        EXPECT_EQ(IsCoreFailed(5, 0, k), k == 2) << k;
        EXPECT_FALSE(IsCoreFailed(7, 0, k));
    }
}

TEST_F(CoreFailureTest, CoreReduceModeKeepsCoreZeroOfClusterZeroOnSocketOne) {
    Make();
    EnterDxe();
    dev().cpld().set_reg(0x56, 0x10);
    for (UINTN die : {1u, 3u, 5u, 7u}) {
        for (UINTN c = 0; c < 8; ++c) {
            for (UINTN k = 0; k < 4; ++k) {
                // Clusters 1 to 7 are reported failed on every die tried. Cluster 0 keeps all four
                // cores on dies 1 and 3 but only core 0 on dies 5 and 7: die 3 core 3 is kept, die
                // 5 core 3 is not.
                bool kept = c == 0 && (die < 4 || k == 0);
                EXPECT_EQ(IsCoreFailed(die, c, k), !kept) << die << " " << c << " " << k;
            }
        }
    }
}

TEST_F(CoreFailureTest, CoresOffBySetup) {
    // Setting n turns off the n highest cores of a cluster, so 2 removes cores 2 and 3. Core 0
    // stays on in all four settings.
    const std::uint8_t expected_off[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}};
    for (std::uint8_t setting = 0; setting < 4; ++setting) {
        sim::ArmFirmwareOptions o;
        o.oem_overrides = {{OEM_CONFIG_CORES_OFF, setting}};
        machine.reset();
        Make(o);
        EnterDxe();
        for (UINTN k = 0; k < 4; ++k) {
            EXPECT_EQ(IsCoreOffBySetup(k), expected_off[setting][k] != 0);
            // No MBIST bit is set here, so the failure comes from setup alone: callers of
            // IsCoreFailed see a core switched off in setup just as they see a broken one.
            EXPECT_EQ(IsCoreFailed(1, 0, k), expected_off[setting][k] != 0);
        }
    }
}

TEST_F(CoreFailureTest, StatusWordIsWrittenOnlyWhileAllOnes) {
    Make();
    EnterDxe();
    SetCoreStatusMark(3, 1, 2, 0x5C5C5C5C);
    // The first mark wins. The word no longer holds its all-ones reset value, so the second call
    // leaves it alone and the original reason for the mark is kept.
    SetCoreStatusMark(3, 1, 2, 0x5B5B5B5B);
    EXPECT_EQ(dev().core_status_word(3, 1, 2), 0x5C5C5C5Cu);
    // Words are laid out by die, cluster and core: 32 * 3 + 4 * 1 + 2 = word 102, at byte offset
    // 408.
    EXPECT_EQ(dev().core_status().peek(4 * (32 * 3 + 4 * 1 + 2)), 0x5C5C5C5Cu);
    EXPECT_EQ(dev().core_status_word(3, 1, 3), 0xFFFFFFFFu);
}

class CpldRecordTest : public SocAcpiTest {};

TEST_F(CpldRecordTest, ReportWritesTotalAndClearsRecordsOncePerRun) {
    Make();
    EnterDxe();
    for (std::uint32_t a = 0xCFFB; a <= 0xCFFE; ++a) {
        dev().cpld().set_indirect(a, 9);
    }
    // These 64 bytes are a bitmap with one bit per processor UID, enough for 512 UIDs.
    for (std::uint32_t a = 0xD7B2; a <= 0xD7F1; ++a) {
        dev().cpld().set_indirect(a, 0xFF);
    }
    // Both bytes of the count are written: a high byte an earlier boot left is not kept.
    dev().cpld().set_indirect(0xD7B0, 0x40);
    dev().cpld().set_indirect(0xD7B1, 0x01);
    // The stale bytes 0x40 and 0x01 read as 0x140. Two sockets of 64 cores give 128, or 0x80 with
    // a zero high byte; if only the low byte were written, the record would read 0x180, which is
    // 384.
    ReportCoreCountToCpld();
    EXPECT_EQ(dev().cpld().indirect(0xD7B0), 128);
    EXPECT_EQ(dev().cpld().indirect(0xD7B1), 0);
    for (std::uint32_t a = 0xCFFB; a <= 0xCFFE; ++a) {
        EXPECT_EQ(dev().cpld().indirect(a), 0);
    }
    for (std::uint32_t a = 0xD7B2; a <= 0xD7F1; ++a) {
        EXPECT_EQ(dev().cpld().indirect(a), 0);
    }
    RecordCoreIsolationInfo(5, 70);
    RecordCoreIsolationInfo(7, 71);
    ReportCoreCountToCpld();  // the second pass of the run keeps the records
    // Dies 5 and 7 are both on socket 1, whose counter is the second one, at 0xCFFC. The MADT and
    // SRAT passes each report the count in one boot, so clearing on the second report would erase
    // what the first pass recorded.
    EXPECT_EQ(dev().cpld().indirect(0xCFFC), 2);
    // UIDs 70 and 71 share byte 70 / 8 = 8 of the bitmap, at bits 6 and 7. The second record must
    // keep the first one's bit, giving 0xC0.
    EXPECT_EQ(dev().cpld().indirect(0xD7B2 + 70 / 8), (1u << 6) | (1u << 7));
    // Every indirect access leaves the address registers closed.
    EXPECT_EQ(dev().cpld().reg(0xBA), 0);
    EXPECT_EQ(dev().cpld().reg(0xBB), 0);
}

TEST_F(CpldRecordTest, IndirectAccessSequence) {
    Make();
    EnterDxe();
    dev().cpld().set_indirect(0x1234, 0x5A);
    // Clearing here leaves just the accesses of the two calls below in the log.
    dev().cpld().clear_log();
    EXPECT_EQ(CpldReadIndirect(0x1234), 0x5A);
    CpldWriteIndirect(0x4321, 0x77);
    auto log = dev().cpld().log();
    // The read takes five accesses: low address byte, high address byte, data, then a zero to each
    // address register. The write takes three, as it does not zero the registers afterwards.
    ASSERT_EQ(log.size(), 8u);
    EXPECT_TRUE(log[0].is_write && log[0].address == 0xBA && log[0].value == 0x34);
    EXPECT_TRUE(log[1].is_write && log[1].address == 0xBB && log[1].value == 0x12);
    // A data access is logged under the indirect address it reached, not under the offset of the
    // data window.
    EXPECT_TRUE(!log[2].is_write && log[2].indirect && log[2].address == 0x1234 && log[2].value == 0x5A);
    EXPECT_TRUE(log[3].is_write && log[3].address == 0xBA && log[3].value == 0);
    EXPECT_TRUE(log[4].is_write && log[4].address == 0xBB && log[4].value == 0);
    EXPECT_TRUE(log[7].is_write && log[7].indirect && log[7].address == 0x4321 && log[7].value == 0x77);
    EXPECT_EQ(dev().cpld().reg(0xBB), 0x43);  // left open
}

class OemConfigTest : public SocAcpiTest {};

TEST_F(OemConfigTest, MissingVariableFallBacks) {
    sim::ArmFirmwareOptions o;
    o.oem_config = false;
    o.oem_config1 = false;
    Make(o);
    EnterDxe();
    // The fallbacks do not all point the same way: without its variable NUMA counts as on, while
    // the settings below count as off or zero.
    EXPECT_TRUE(OemSetupIsNumaOn());
    EXPECT_EQ(GetNumWay(), 0);
    EXPECT_FALSE(IsCoreOffBySetup(3));
    EXPECT_FALSE(GetSmmuWorkaroundBypass());
    // The answer is a status the table loop can act on: the entry leaves an SPCR out when its
    // switch cannot be read. The null argument shows that this path does not need the table.
    EXPECT_EQ(IsSpcrEnabled(nullptr), EFI_ABORTED);
}

TEST_F(OemConfigTest, NumaOffClearsGnvsByte5) {
    // Only the value 1 switches NUMA on.
    for (std::uint8_t numa : {0, 2}) {
        sim::ArmFirmwareOptions o;
        // Socket NUMA is switched on so that byte 5 starts as 1; otherwise the clearing below
        // would not show.
        o.oem_overrides = {{OEM_CONFIG_NUMA, numa}, {OEM_CONFIG_SOCKET_NUMA, 1}};
        machine.reset();
        Make(o);
        EnterDxe();
        EXPECT_FALSE(OemSetupIsNumaOn()) << +numa;  // no area yet: nothing to clear
        InitGlobalNvsArea();
        ASSERT_EQ(g_mGlobalDataArea.Area[5], 1) << +numa;
        // This query has a side effect: when it finds NUMA off, it also clears the socket NUMA
        // byte in the published area. It can do so only once InitGlobalNvsArea has run, so the
        // result depends on that order.
        EXPECT_FALSE(OemSetupIsNumaOn()) << +numa;
        EXPECT_EQ(g_mGlobalDataArea.Area[5], 0) << +numa;
    }
}

TEST_F(OemConfigTest, SmmuBypassIsReadOnceAndNegativeCountsAsZero) {
    sim::ArmFirmwareOptions o;
    o.oem1_overrides = {{OEM_CONFIG1_SMMU_WORKAROUND_BYPASS, 1}};
    Make(o);
    EnterDxe();
    EXPECT_TRUE(GetSmmuWorkaroundBypass());
    EXPECT_EQ(mSmmuWorkaroundBypass, 1);
    // 0xFF marks the cached setting as not yet read. Without this reset the query would go on
    // answering from the cached 1 and never look at the new variable.
    mSmmuWorkaroundBypass = 0xFF;
    std::vector<std::uint8_t> c1(OEM_CONFIG1_SIZE, 0);
    // As a signed byte 0x80 is -128, which the query turns into 0 instead of treating any non-zero
    // value as true.
    c1[OEM_CONFIG1_SMMU_WORKAROUND_BYPASS] = 0x80;
    EFI_GUID g = OEM_CONFIG1_VARIABLE_GUID;
    machine->platform().variables().put(u"OemConfig1", g, 7, c1);
    EXPECT_FALSE(GetSmmuWorkaroundBypass());
    EXPECT_EQ(mSmmuWorkaroundBypass, 0);
}

class DebugUartTest : public SocAcpiTest {};

TEST_F(DebugUartTest, InitProgramsTheUartUnlessAlreadySet) {
    Make();
    EnterDxe();
    EXPECT_EQ(DebugUartInit(), RETURN_SUCCESS);
    auto w = dev().uart().writes();
    // Order matters on a PL011: it is disabled first, the two divisor registers are written before
    // line control at 0x2C because that write makes them take effect, and the enable comes last.
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> expected = {
        {0x30, 0}, {0x24, 108}, {0x28, 32}, {0x2C, 0x70}, {0x04, 0}, {0x30, 0x301}};
    EXPECT_EQ(w, expected);
    EXPECT_EQ(DebugUartInit(), RETURN_SUCCESS);
    // The second call finds the UART already set up and writes nothing. Programming it again would
    // disable it for a moment and disturb output in progress.
    EXPECT_EQ(dev().uart().writes().size(), expected.size());
}

TEST_F(DebugUartTest, OnlyErrorAndLoadLevelsReachTheUartWhenEnabled) {
    Make();
    EnterDxe();
    DEBUG((DEBUG_ERROR, "error %d\n", 1));
    DEBUG((DEBUG_INFO, "info\n"));
    DEBUG((DEBUG_LOAD, "load %a\n", "x"));
    DEBUG((DEBUG_WARN, "warn\n"));
    EXPECT_EQ(Uart(), "error 1\nload x\n");
    // The switch is looked up for each message, not once at init: clearing it silences even errors
    // from here on, and text already sent stays.
    dev().sysctrl().poke(0x388, 0);
    DEBUG((DEBUG_ERROR, "silent\n"));
    EXPECT_EQ(Uart(), "error 1\nload x\n");
}

TEST_F(DebugUartTest, FullFifoDropsBytesInsteadOfHanging) {
    Make();
    EnterDxe();
    dev().uart().set_tx_full(true);
    // The wait for room is bounded, and the return value counts the bytes taken, not those sent:
    // it is 2 although neither byte gets out. A caller cannot detect the loss from it.
    EXPECT_EQ(DebugUartWrite(reinterpret_cast<const UINT8 *>("ab"), 2), 2u);
    dev().uart().set_tx_full(false);
    EXPECT_EQ(DebugUartWrite(reinterpret_cast<const UINT8 *>("cd"), 2), 2u);
    // The earlier "ab" is gone for good; it is not held back and sent once there is room.
    EXPECT_EQ(Uart(), "cd");
}

TEST(MemMoveSTest, OverlapsAndErrors) {
    std::uint8_t b[10];
    std::iota(b, b + 10, 0);
    // The destination starts inside the source, two bytes up. A plain ascending copy would read
    // bytes it had already overwritten and give 0, 1, 0, 1, 0, 1 in place of 0 to 5.
    EXPECT_EQ(MemMoveS(b + 2, 8, b, 6), EFI_SUCCESS);
    EXPECT_EQ(Bytes(b, b + 10), (Bytes{0, 1, 0, 1, 2, 3, 4, 5, 8, 9}));
    std::iota(b, b + 10, 0);
    EXPECT_EQ(MemMoveS(b, 10, b + 3, 7), EFI_SUCCESS);
    EXPECT_EQ(Bytes(b, b + 10), (Bytes{3, 4, 5, 6, 7, 8, 9, 7, 8, 9}));
    std::iota(b, b + 10, 1);
    // Five bytes do not fit in four. Nothing is copied, the whole destination is zeroed, and the
    // byte after it keeps its 5.
    EXPECT_EQ(MemMoveS(b, 4, b + 5, 5), EFI_BUFFER_TOO_SMALL);
    EXPECT_EQ(Bytes(b, b + 10), (Bytes{0, 0, 0, 0, 5, 6, 7, 8, 9, 10}));
    std::iota(b, b + 10, 1);
    // A null source also zeroes the destination, over its full size of 3 and not just the 1 byte
    // asked for, so a caller that ignores the error does not go on with stale data.
    EXPECT_EQ(MemMoveS(b, 3, nullptr, 1), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Bytes(b, b + 4), (Bytes{0, 0, 0, 4}));
    EXPECT_EQ(MemMoveS(nullptr, 3, b, 1), EFI_INVALID_PARAMETER);
    // The destination size is checked even when there is nothing to copy: zero is refused.
    EXPECT_EQ(MemMoveS(b, 0, b + 1, 0), EFI_BAD_BUFFER_SIZE);
    // A size of 0x80000000 is refused as implausible before anything is zeroed; clearing that much
    // would run far past this ten-byte buffer.
    EXPECT_EQ(MemMoveS(b, 0x80000000u, b + 1, 1), EFI_BAD_BUFFER_SIZE);
}

}  // namespace
