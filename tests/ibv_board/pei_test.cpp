// Board platform access library, PEI build.
#include <Library/GpioLib.h>
#include <Library/IoLib.h>
#include <Library/PcdLib.h>
#include <ZelPlatformPcd.h>
#include <vclock/clock.h>

#include "board_test.h"

namespace {

using ibv_board_test::Bytes_t;
using ibv_board_test::CardHobs;
using ibv_board_test::Raw;

// Every card slot in CMOS starts at 0xFF, which the lookup takes as a miss. A case that wants a
// cache hit seeds the slot itself; otherwise the id has to come from a HOB or the BMC.
class BoardPeiTest : public ibv_test::MachineTest {
  protected:
    // The configuration is fixed when the machine is built, so derived fixtures pass theirs
    // through here instead of changing the board in SetUp.
    explicit BoardPeiTest(x86_board::BoardConfig config = {}) : MachineTest(config) {}
    void SetUp() override {
        Enter(uefi_host::Phase::Pei);
        for (std::uint8_t slot = 0; slot < 16; ++slot) {
            board.cmos().set_extended(slot, 0xFF);
        }
    }
};

// A CPLD register is reached by index: the high address byte goes to port 0x216, the low byte to
// 0x215, and the data is then at 0x214. For 0x1234 that is 0x12, 0x34, then a one-byte read.
TEST_F(BoardPeiTest, CpldReadSelectsHighThenLowThenReadsData) {
    board.cpld().set(0x1234, 0x5C);
    board.cpld().clear_log();
    EXPECT_EQ(CpldRead(0x1234), 0x5C);
    const auto &log = board.cpld().log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].is_write);
    EXPECT_EQ(log[0].addr, 0x216u);
    EXPECT_EQ(log[0].value, 0x12u);
    EXPECT_TRUE(log[1].is_write);
    EXPECT_EQ(log[1].addr, 0x215u);
    EXPECT_EQ(log[1].value, 0x34u);
    EXPECT_FALSE(log[2].is_write);
    EXPECT_EQ(log[2].addr, 0x214u);
    EXPECT_EQ(log[2].width, 1u);
}

TEST_F(BoardPeiTest, CpldWriteAndWatchdogFeed) {
    CpldWrite(0xDFF2, 0xA5);
    EXPECT_EQ(board.cpld().reg(0xDFF2), 0xA5);
    board.cpld().set(0x21, 0x10);
    CpldFeedWatchdog();
    // A feed flips bit 0 and keeps the other bits: 0x10 becomes 0x11, and the next feed makes it
    // 0x10 again.
    EXPECT_EQ(board.cpld().reg(0x21), 0x11);
    CpldFeedWatchdog();
    EXPECT_EQ(board.cpld().reg(0x21), 0x10);
    EXPECT_EQ(board.cpld().watchdog_feeds(), 2u);
    // 0x0D is binary 1101 and the slot is 5, binary 101, so bit 3 is not part of the slot id.
    board.cpld().set(0x04, 0x0D);
    EXPECT_EQ(GetSlotIdFromCpld(), 5);
}

struct NodeCase {
    std::uint8_t type;
    std::uint8_t info;
    bool supported;
};

class NodeSupportTest : public BoardPeiTest, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(NodeSupportTest, NeedsNodeType1AndInfoBits76Equal01) {
    board.cpld().set(0x7B, GetParam().type);
    board.cpld().set(0x79, GetParam().info);
    // A BOOLEAN is an integer type, so it is compared with FALSE first to give a real bool for the
    // comparison.
    EXPECT_EQ(ZelNodeIsSupportRamBackup() != FALSE, GetParam().supported);
    EXPECT_TRUE(Logged("[ZelNodeIsSupportRamBackup]CPLD_NODE_TYPE(0x7B):0x"));
    EXPECT_TRUE(Logged("[ZelNodeIsSupportRamBackup]CPLD_NODE_INFO(0x79):0x"));
}

// Only the top two bits of the info byte count: 0x40 and 0x7F both have 01 there, while 0x80 has
// 10 and 0xC0 has 11. The last two rows keep a good info byte and change the node type.
INSTANTIATE_TEST_SUITE_P(Nodes, NodeSupportTest,
                         ::testing::Values(NodeCase{1, 0x40, true}, NodeCase{1, 0x7F, true},
                                           NodeCase{1, 0x80, false}, NodeCase{1, 0xC0, false},
                                           NodeCase{0, 0x40, false}, NodeCase{2, 0x40, false}));

TEST_F(BoardPeiTest, CmosRead16ReadsTheHighByteFirst) {
    board.cmos().set_extended(0x60, 0xF8);
    board.cmos().set_extended(0x61, 0x03);
    board.cmos().clear_log();
    // The low byte is at the index given and the high byte at the next one: 0xF8 at 0x60 and 0x03
    // at 0x61 make 0x3F8.
    EXPECT_EQ(CmosRead16(0x72, 0x73, 0x60), 0x3F8);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
    for (const auto &a : board.cmos().log()) {
        // A read is recorded as 0x100, which no byte written can equal, so the expected list tells
        // reads from writes.
        seen.emplace_back(a.addr, a.is_write ? a.value : 0x100);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{
                        {0x72, 0x61}, {0x73, 0x100}, {0x72, 0x60}, {0x73, 0x100}}));

    CmosWrite16(0x72, 0x73, 0x60, 0x02F8);
    EXPECT_EQ(board.cmos().extended(0x60), 0xF8);
    EXPECT_EQ(board.cmos().extended(0x61), 0x02);
}

TEST_F(BoardPeiTest, StdCmosWriteKeepsTheNmiMask) {
    IoWrite8(0x70, 0x80);
    // Port 0x70 takes the index in its low seven bits and the NMI mask in bit 7. Selecting 0x48
    // with a plain write of 0x48 would unmask NMIs, so the mask has to be carried along.
    StdCmosWrite8(0x48, 0x01);
    EXPECT_EQ(board.cmos().standard(0x48), 0x01);
    EXPECT_TRUE(board.cmos().nmi_masked());
    IoWrite8(0x70, 0x00);
    StdCmosWrite8(0x09, 0x22);
    EXPECT_FALSE(board.cmos().nmi_masked());
    EXPECT_EQ(board.cmos().standard(0x09), 0x22);
}

TEST_F(BoardPeiTest, CmosRunsWithInterruptsOffAndRestoresOnlyWhatWasOn) {
    {
        ibv_board_test::CmosInterruptProbe probe(platform.io());
        CmosWrite8(0x72, 0x73, 0x10, 0x77);
        EXPECT_EQ(CmosRead8(0x72, 0x73, 0x10), 0x77);
        // One write and one read make four port accesses, an index and a data access each, and
        // interrupts must be off at all four.
        EXPECT_EQ(probe.states(), std::vector<bool>(4, false));
    }
    EXPECT_TRUE(GetInterruptState());
    // With interrupts already off, the access must leave them off: turning them on without regard
    // to the earlier state would break a caller that had disabled them.
    DisableInterrupts();
    CmosRead8(0x70, 0x71, 0x00);
    EXPECT_FALSE(GetInterruptState());
    EnableInterrupts();
}

TEST_F(BoardPeiTest, CardIdComesFromTheBmcOnceThenFromTheHob) {
    const PCIE_CARD_DESCRIPTOR &row3 = gPcieCardDescriptors[3];
    bmc().set_card_board_id(Raw(row3), 0x42);
    EXPECT_EQ(GetPcieCardBoardId(&row3), 0x42);

    ASSERT_EQ(bmc().requests().size(), 1u);
    const auto &r = bmc().requests()[0];
    EXPECT_EQ(r.netfn, 0x30);
    EXPECT_EQ(r.cmd, 0x92);
    // The payload is four header bytes and the descriptor without its first byte, the slot index:
    // 4 + 17 = 21 bytes. The slot only picks the CMOS cell.
    EXPECT_EQ(r.data, (Bytes_t{0xE1, 0xB4, 0x00, 0x22, 0x03, 0x02, 0x42, 0x00, 0x00, 0x00, 0x01,
                               0x04, 0x02, 0xE6, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(board.cmos().extended(3), 0x42);
    auto hobs = CardHobs();
    ASSERT_EQ(hobs.size(), 1u);
    const auto raw3 = Raw(row3);
    // A HOB record is the 18 descriptor bytes followed by the id, 19 in all.
    Bytes_t want(raw3.begin(), raw3.end());
    want.push_back(0x42);
    EXPECT_EQ(hobs[0], want);

    // Found in the HOB: neither CMOS nor the BMC is touched.
    board.cmos().clear_log();
    EXPECT_EQ(GetPcieCardBoardId(&row3), 0x42);
    EXPECT_EQ(bmc().requests().size(), 1u);
    EXPECT_TRUE(board.cmos().log().empty());
    EXPECT_EQ(CardHobs().size(), 1u);
}

TEST_F(BoardPeiTest, TypeOneAndTypeZeroRequests) {
    EXPECT_EQ(GetPcieCardBoardId(&gPcieCardDescriptors[6]), 0xFF);
    // The BMC was given no id for row 6, so the lookup tries three times before it settles for
    // 0xFF.
    ASSERT_EQ(bmc().requests().size(), 3u);
    Bytes_t type1 = {0xE1, 0xB4, 0x00, 0x22, 0x01, 0x01, 0x00, 0x00, 0x14, 0x03, 0x01};
    // The request keeps its length of 21 bytes whatever the card type; what the type does not use
    // is zero.
    type1.resize(21, 0);
    EXPECT_EQ(bmc().requests()[0].data, type1);

    bmc().clear_requests();
    // Type 0 sends nothing of the descriptor's body: 0x11 and 0x22 do not appear in the request,
    // and only zeros follow the header.
    PCIE_CARD_DESCRIPTOR none = {4, 0, {0x11, 0x22}};
    GetPcieCardBoardId(&none);
    Bytes_t header = {0xE1, 0xB4, 0x00, 0x22};
    header.resize(21, 0);
    EXPECT_EQ(bmc().requests()[0].data, header);
}

TEST_F(BoardPeiTest, CmosCacheAnswersWhenThePlatformPreservesIt) {
    board.cmos().set_extended(5, 0x33);
    EXPECT_EQ(GetPcieCardBoardId(&gPcieCardDescriptors[5]), 0x33);
    EXPECT_TRUE(bmc().requests().empty());
    // A cache hit also leaves a HOB, so the id reaches DXE in the same way as one from the BMC.
    ASSERT_EQ(CardHobs().size(), 1u);
    EXPECT_EQ(CardHobs()[0].back(), 0x33);
}

TEST_F(BoardPeiTest, CachedFfIsAMissAndAFailedQueryIsNeverCached) {
    board.cmos().set_extended(9, 0xFF);
    // Three failures use up all the tries of one lookup, so no later try can succeed.
    bmc().fail_next(0x30, 0x92, 0x22, 3, EFI_TIMEOUT);
    EXPECT_EQ(GetPcieCardBoardId(&gPcieCardDescriptors[9]), 0xFF);
    EXPECT_EQ(bmc().requests().size(), 3u);
    EXPECT_EQ(board.cmos().extended(9), 0xFF);
    // The failed lookup still leaves a HOB with 0xFF, but CMOS stays at 0xFF, so the next boot
    // will ask again.
    ASSERT_EQ(CardHobs().size(), 1u);
    EXPECT_EQ(CardHobs()[0].back(), 0xFF);

    // A BMC that answers with an error completion code is no answer either.
    bmc().clear_requests();
    EXPECT_EQ(GetPcieCardBoardId(&gPcieCardDescriptors[10]), 0xFF);
    EXPECT_EQ(bmc().requests().size(), 3u);
    EXPECT_EQ(board.cmos().extended(10), 0xFF);
}

TEST_F(BoardPeiTest, SlotIndexesFromSixteenAreNeverCached) {
    PCIE_CARD_DESCRIPTOR far = gPcieCardDescriptors[3];
    // The cache has slots 0 to 15, so 16 is the first index outside it. The id still comes from
    // the BMC, and CMOS is neither read nor written.
    far.SlotIndex = 16;
    bmc().set_card_board_id(Raw(far), 0x24);
    board.cmos().clear_log();
    EXPECT_EQ(GetPcieCardBoardId(&far), 0x24);
    EXPECT_TRUE(board.cmos().log().empty());
}

TEST_F(BoardPeiTest, FirstOfTwoMatchingHobsWins) {
    const PCIE_CARD_DESCRIPTOR &row0 = gPcieCardDescriptors[0];
    // Setting an id appends a record and does not replace an earlier one. The search starts at the
    // front of the list, so 0x10 hides 0x20.
    ASSERT_EQ(SetPcieCardBoardIdToHob(&row0, 0x10), EFI_SUCCESS);
    ASSERT_EQ(SetPcieCardBoardIdToHob(&row0, 0x20), EFI_SUCCESS);
    UINT8 id = 0;
    EXPECT_EQ(GetPcieCardBoardIdFromHob(&row0, &id), EFI_SUCCESS);
    EXPECT_EQ(id, 0x10);
    EXPECT_EQ(GetPcieCardBoardIdFromHob(&gPcieCardDescriptors[1], &id), EFI_NOT_FOUND);
}

// A board without the reference code's host data HOBs, so the list holds only what the test builds.
class EmptyHobListTest : public BoardPeiTest {
  protected:
    EmptyHobListTest() : BoardPeiTest(x86_board::BoardConfig{.with_host_data = false}) {}
};

TEST_F(EmptyHobListTest, FullHobListIsReported) {
    // A record takes 48 bytes: 24 of header and GUID and 19 of data, rounded up to a multiple of
    // 8. With what the list already holds, 128 bytes have room for one record but not for two.
    platform.pei().set_hob_capacity(128);
    EXPECT_EQ(SetPcieCardBoardIdToHob(&gPcieCardDescriptors[0], 1), EFI_SUCCESS);
    EXPECT_EQ(SetPcieCardBoardIdToHob(&gPcieCardDescriptors[1], 2), EFI_OUT_OF_RESOURCES);
    EXPECT_TRUE(Logged("SetPcieCardBoardIdToHob (BuildGuidHob Fail!!)\n"));
}

// The parameters are the processor signature, whether the board preserves the cache, and whether
// the library should then use it.
class CacheSupportTest : public BoardPeiTest,
                         public ::testing::WithParamInterface<std::tuple<std::uint32_t, bool, bool>> {
  protected:
    CacheSupportTest()
        : BoardPeiTest(x86_board::BoardConfig{.cpu_signature = std::get<0>(GetParam()),
                                              .card_id_cache_preserved = std::get<1>(GetParam())}) {}
};

TEST_P(CacheSupportTest, NeedsAKnownProcessorAndTheSocketBit) {
    EXPECT_EQ(IsCardIdCmosCacheSupported() != FALSE, std::get<2>(GetParam()));
    // CMOS and the BMC hold different ids for the same card, so the id returned shows which was
    // believed: 0x33 is the cache, 0x44 the BMC.
    board.cmos().set_extended(5, 0x33);
    bmc().set_card_board_id(Raw(gPcieCardDescriptors[5]), 0x44);
    EXPECT_EQ(GetPcieCardBoardId(&gPcieCardDescriptors[5]), std::get<2>(GetParam()) ? 0x33 : 0x44);
}

// The last two rows each break one condition: a known processor without the preserved cache, then
// an unknown processor with it.
INSTANTIATE_TEST_SUITE_P(Processors, CacheSupportTest,
                         ::testing::Values(std::make_tuple(0x00050657u, true, true),
                                           std::make_tuple(0x000606A6u, true, true),
                                           std::make_tuple(0x00050657u, false, false),
                                           std::make_tuple(0x000806F8u, true, false)));

TEST_F(BoardPeiTest, BiosIdFromThePadsAndItsGroups) {
    board.set_bios_id(0x86);
    EXPECT_EQ(GetBiosId(), 0x86);
    EXPECT_EQ(GetBoardId(), 0x86u);
    EXPECT_EQ(GetBoardGroup(), 1);
    // 0xFF stands for no group. The two groupings are independent: 0x86 has a primary group but no
    // secondary one.
    EXPECT_EQ(GetBoardSecondaryGroup(), 0xFF);
    board.set_bios_id(0x00);
    EXPECT_EQ(GetBoardSecondaryGroup(), 0);
    board.set_bios_id(0x11);
    EXPECT_EQ(GetBoardGroup(), 0xFF);
    EXPECT_TRUE(Logged("Can't find Board Group matches BiosId:0x11\n"));
    // Asking for the BiosId asks for every card first, which leaves one HOB per card.
    EXPECT_EQ(CardHobs().size(), 16u);
}

TEST_F(BoardPeiTest, CardIdMarkOnRowEightForcesBiosIdTwo) {
    board.set_bios_id(0x20);
    // The lookup of all cards takes this id from the cache. It overrides the pads, which would
    // have given 0x20.
    board.cmos().set_extended(8, 0x8F);
    EXPECT_EQ(GetBiosId(), 2);
}

TEST_F(BoardPeiTest, PadFailuresGiveFf) {
    // One unreadable pad spoils the whole id: the result is 0xFF, not a value with a bit missing,
    // and the group lookup then finds no match.
    board.gpio().fail_pad(0x01020011);
    EXPECT_EQ(GetBiosId(), 0xFF);
    EXPECT_TRUE(Logged("Get BiosId low 5 bit Gpio error : Invalid Parameter Index : 2\n "));
    EXPECT_EQ(GetBoardGroup(), 0xFF);
    board.gpio().fail_pad(0x01060002);
    EXPECT_EQ(GetBiosIdExtendBits(), 0xFF);
    EXPECT_TRUE(Logged("Get BiosId Extend bit Gpio error : Invalid Parameter Index : 2\n "));
    board.gpio().fail_pad(0x01060000);
    // A boolean result has no room for an error, so a pad that cannot be read counts as the switch
    // being off.
    EXPECT_FALSE(GetBmcDebugMainSwitch());
    EXPECT_TRUE(Logged("Get DEBUG Gpio(GPP_G0) error:Invalid Parameter\n"));
}

class SwitchesTest : public BoardPeiTest {
  protected:
    SwitchesTest()
        : BoardPeiTest(x86_board::BoardConfig{.bios_id_extension = 0xA, .bmc_debug_switch = true}) {}
};

TEST_F(SwitchesTest, ExtensionBitsAndDebugSwitch) {
    EXPECT_EQ(GetBiosIdExtendBits(), 0x0A);
    EXPECT_TRUE(GetBmcDebugMainSwitch());
}

struct ResetCase {
    UINT32 type;
    std::uint32_t boot_mode;
    bool ready;
    bool smi;
};

class ResetReasonTest : public BoardPeiTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetReasonTest, WritesTheReasonAndRaisesTheBackupSmiOnlyWhenDue) {
    const auto &c = GetParam();
    board.set_memory_boot_mode(c.boot_mode);
    ASSERT_EQ(PcdSetBoolS(PcdRamBackupReady, c.ready), EFI_SUCCESS);
    ZelReportResetReason(c.type, 0x23);
    // The register holds the reason shifted left by one with bit 0 set: 0x23 becomes 0x46, then
    // 0x47. The logs print the same reason in decimal, as 35.
    EXPECT_EQ(board.cpld().reg(0x38), 0x47);
    EXPECT_EQ(board.smi_port().raised(),
              c.smi ? std::vector<std::uint8_t>{0xEB} : std::vector<std::uint8_t>{});
    EXPECT_EQ(platform.smm().pending_software(), board.smi_port().raised());
    EXPECT_TRUE(Logged("ResetType:" + std::to_string(c.type) + " ResetReason:35\n"));
    EXPECT_TRUE(Logged("[ZelReportResetReason] ResetReason 35.\n"));
    EXPECT_EQ(Logged("Trigger RAM Backup Sw SMI\n"), c.smi);
}

// The SMI needs reset type 0, 2 or 3, boot mode 9 or 10, and the ready flag. Each of the last four
// rows breaks just one of these: type 1, type 4, boot mode 8, then not ready.
INSTANTIATE_TEST_SUITE_P(Resets, ResetReasonTest,
                         ::testing::Values(ResetCase{0, 9, true, true}, ResetCase{2, 10, true, true},
                                           ResetCase{3, 9, true, true}, ResetCase{1, 9, true, false},
                                           ResetCase{4, 10, true, false}, ResetCase{0, 8, true, false},
                                           ResetCase{0, 9, false, false}));

TEST_F(BoardPeiTest, ResetReasonWithoutBackupLogsTheBootMode) {
    board.set_memory_boot_mode(9);
    // The ready flag is not set here, so the boot mode is logged although mode 9 alone would
    // qualify. Reason 1 is stored as 1 * 2 + 1 = 3.
    ZelReportResetReason(0, 1);
    EXPECT_TRUE(Logged("BootMode:9\n"));
    EXPECT_EQ(board.cpld().reg(0x38), 0x03);
    EXPECT_EQ(GetPlatformBootMode(), 9u);
}

TEST_F(BoardPeiTest, DefaultJumperConfiguresTheInputAndSetsDefaultSettings) {
    EFI_BOOT_MODE mode = BOOT_WITH_FULL_CONFIGURATION;
    vclock::Nanos before = vclock::Clock::instance().now();
    EXPECT_EQ(GetDefaultJumperBootMode(&mode), EFI_SUCCESS);
    EXPECT_EQ(mode, static_cast<EFI_BOOT_MODE>(BOOT_WITH_FULL_CONFIGURATION));
    // The clock is virtual, so the wait can be checked exactly: the call takes 5 microseconds.
    EXPECT_EQ(vclock::Clock::instance().now() - before, 5 * vclock::kUs);
    std::uint32_t dw0 = board.gpio().dw0(0x01060003);
    // The pad must end up as a plain input: transmitter off, receiver on, and pad mode 0, which is
    // GPIO.
    EXPECT_NE(dw0 & GPIO_PADCFG_DW0_TXDIS, 0u);
    EXPECT_EQ(dw0 & GPIO_PADCFG_DW0_RXDIS, 0u);
    EXPECT_EQ(dw0 & (0x7u << GPIO_PADCFG_DW0_PMODE_SHIFT), 0u);

    board.gpio().set_level(0x01060003, false);
    // A low level means the jumper is set. EFI_MEDIA_CHANGED is no failure here: it tells the
    // caller that the boot mode was replaced, where a high level left it alone.
    EXPECT_EQ(GetDefaultJumperBootMode(&mode), EFI_MEDIA_CHANGED);
    EXPECT_EQ(mode, static_cast<EFI_BOOT_MODE>(BOOT_WITH_DEFAULT_SETTINGS));

    board.gpio().fail_pad(0x01060003);
    EXPECT_EQ(GetDefaultJumperBootMode(&mode), EFI_INVALID_PARAMETER);
    EXPECT_TRUE(Logged("Set GPP_G3 fail, Statue: 0x2\n"));
}

TEST_F(BoardPeiTest, DebugSerialPortBaseFromCmos) {
    OEM_SERIAL_PORT_RECORD record = {};
    // The record is packed: read its base address by value.
    auto base = [&record] { return static_cast<std::uint64_t>(record.BaseAddress); };
    board.cmos().set_extended(0x60, 0xF8);
    board.cmos().set_extended(0x61, 0x02);
    // As with the jumper, EFI_MEDIA_CHANGED reports that the record was updated.
    EXPECT_EQ(GetDebugSerialPortBase(&record), EFI_MEDIA_CHANGED);
    EXPECT_EQ(base(), 0x2F8u);
    board.cmos().set_extended(0x61, 0x03);
    EXPECT_EQ(GetDebugSerialPortBase(&record), EFI_MEDIA_CHANGED);
    EXPECT_EQ(base(), 0x3F8u);
    board.cmos().set_extended(0x60, 0xE8);
    // 0x3E8 is not an accepted base. The field is cleared first, so that a record left untouched
    // can be told from one rewritten with the old value.
    record.BaseAddress = 0;
    EXPECT_EQ(GetDebugSerialPortBase(&record), EFI_UNSUPPORTED);
    EXPECT_EQ(base(), 0u);
    // CMOS holds the valid base 0x3F8 again, so the refusal below is due to the record being
    // memory mapped.
    record.MemoryMapped = TRUE;
    board.cmos().set_extended(0x60, 0xF8);
    EXPECT_EQ(GetDebugSerialPortBase(&record), EFI_UNSUPPORTED);
    EXPECT_EQ(GetDebugSerialPortBase(nullptr), EFI_INVALID_PARAMETER);
    EXPECT_EQ(GetDebugPortHook(&record), EFI_UNSUPPORTED);
}

TEST_F(BoardPeiTest, PlatformFlagsComeFromTheirPcds) {
    EXPECT_FALSE(GetRamBackupContinueNow());
    EXPECT_FALSE(IsRasDebugPrintEnabled());
    // The getters read the PCD at each call, so a value set after the first query shows in the
    // next one.
    ASSERT_EQ(PcdSetBoolS(PcdRamBackupContinueNow, TRUE), EFI_SUCCESS);
    ASSERT_EQ(PcdSetBoolS(PcdRasDebugPrintEnable, TRUE), EFI_SUCCESS);
    EXPECT_TRUE(GetRamBackupContinueNow());
    EXPECT_TRUE(IsRasDebugPrintEnabled());
}

}  // namespace
