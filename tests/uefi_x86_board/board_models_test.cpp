// The x86 board models through their bus face, observed through their test face.
#include <Library/BaseLib.h>
#include <Library/UsraCsrLib.h>
#include <uefi_host/platform.h>
#include <x86_board/board.h>

#include <gtest/gtest.h>

namespace {

using Bytes_t = std::vector<std::uint8_t>;

// Each test gets a fresh platform with a board model attached, so registers, queues and logs start
// from their initial state. Tests act as firmware would, through port I/O, MMIO, CSR or CPUID
// accesses, and then check the result through the board's accessors, or set an input there and
// read it back over the bus. The platform must be declared before the board, whose initializer
// takes it; members are built in that order and destroyed in reverse.
class BoardModelsTest : public ::testing::Test {
  protected:
    uefi_host::Platform platform;
    x86_board::X86Board board{platform};
    hwbus::Bus &io = platform.io();
};

TEST_F(BoardModelsTest, CpldIndexesSixteenBitRegistersAndKeepsInputsReadOnly) {
    // Port 0x216 takes the high index byte, 0x215 the low one and 0x214 the data, so this selects
    // 0xDF << 8 | 0xF2 = 0xDFF2.
    io.write(0x216, 1, 0xDF);
    io.write(0x215, 1, 0xF2);
    io.write(0x214, 1, 0x5A);
    EXPECT_EQ(board.cpld().reg(0xDFF2), 0x5A);
    EXPECT_EQ(io.read(0x214, 1), 0x5Au);
    EXPECT_EQ(io.read(0x216, 1), 0xDFu);

    // Register 0x7B is an input: the bus write of 0x00 is dropped and the 1 set here stays.
    board.cpld().set(0x7B, 1);
    io.write(0x216, 1, 0x00);
    io.write(0x215, 1, 0x7B);
    io.write(0x214, 1, 0x00);
    EXPECT_EQ(io.read(0x214, 1), 1u);
    // The data port answers single-byte accesses only; a two-byte read gets all ones at its own
    // width, not the data joined with the next port.
    EXPECT_EQ(io.read(0x214, 2), 0xFFFFu);

    board.cpld().fail_data_reads(true);
    EXPECT_EQ(io.read(0x214, 1), 0xFFu);
    // The log holds register accesses, not port accesses: its first entry is the data write to
    // 0xDFF2, although two index writes came before it.
    const auto &regs = board.cpld().reg_log();
    ASSERT_GE(regs.size(), 3u);
    EXPECT_TRUE(regs[0].is_write);
    EXPECT_EQ(regs[0].reg, 0xDFF2);
    EXPECT_EQ(regs[0].value, 0x5A);
}

TEST_F(BoardModelsTest, CmosBanksAndTheNmiLatch) {
    // Bit 7 masks NMI and the low seven bits are the index, so 0x8E selects 0x0E. The port reads
    // back the whole latch.
    io.write(0x70, 1, 0x80 | 0x0E);
    io.write(0x71, 1, 0x42);
    EXPECT_EQ(board.cmos().standard(0x0E), 0x42);
    EXPECT_EQ(io.read(0x70, 1), 0x8Eu);
    EXPECT_TRUE(board.cmos().nmi_masked());
    io.write(0x72, 1, 0x80 | 0x05);  // the extended index has seven bits
    io.write(0x73, 1, 0x99);
    EXPECT_EQ(board.cmos().extended(0x05), 0x99);
    // The banks are separate: the write to extended offset 5 leaves standard offset 5 at zero.
    EXPECT_EQ(board.cmos().standard(0x05), 0x00);
    board.cmos().lose_battery();
    EXPECT_EQ(board.cmos().extended(0x05), 0x00);
}

TEST_F(BoardModelsTest, GpioPadsReportTheirLevelWhileTheReceiverIsOn) {
    // Blocks are 0x400 bytes apart and pads 0x10, so block 6, pad 3 sits at kBase + 0x1830.
    const std::uint64_t pad = x86_board::GpioPads::kBase + 0x6 * 0x400 + 0x3 * 0x10;  // 0x01060003
    board.gpio().set_level(0x01060003, true);
    EXPECT_EQ(platform.mmio().read(pad, 4) & 0x2, 0x2u);
    // The level is still high here, yet bit 1 reads 0 because the receiver is off.
    platform.mmio().write(pad, 4, 0x200);  // receiver off
    EXPECT_EQ(platform.mmio().read(pad, 4) & 0x2, 0u);
    platform.mmio().write(pad, 4, 0x100 | 0x2);  // the RX state bit is read-only
    EXPECT_EQ(board.gpio().dw0(0x01060003), 0x102u);
    // The next block is not decoded and reads all ones, which is also how a failed pad reads
    // below.
    EXPECT_EQ(platform.mmio().read(x86_board::GpioPads::kBase + 0x7 * 0x400, 4), 0xFFFFFFFFu);
    board.gpio().fail_pad(0x01060003);
    EXPECT_EQ(platform.mmio().read(pad, 4), 0xFFFFFFFFu);
}

TEST_F(BoardModelsTest, ApmPortQueuesSoftwareSmis) {
    // A write to 0xB3 only stores a byte. A write to 0xB2 raises the SMI, so 0x11 shows up in
    // neither list below.
    io.write(0xB3, 1, 0x11);
    io.write(0xB2, 1, 0xEB);
    io.write(0xB2, 1, 0x01);
    EXPECT_EQ(board.smi_port().raised(), (Bytes_t{0xEB, 0x01}));
    EXPECT_EQ(platform.smm().pending_software(), (Bytes_t{0xEB, 0x01}));
    EXPECT_EQ(io.read(0xB3, 1), 0x11u);
}

TEST_F(BoardModelsTest, BmcAnswersFromStateAndScriptAndRecordsEveryRequest) {
    auto &bmc = board.bmc();
    Bytes_t response;
    // The reply is a completion code followed by the time, low byte first: 0x01020304 becomes 04
    // 03 02 01.
    bmc.set_sel_time(0x01020304);
    EXPECT_EQ(bmc.ipmi_request(0x0A, 0, 0x48, {}, response), EFI_SUCCESS);
    EXPECT_EQ(response, (Bytes_t{0x00, 0x04, 0x03, 0x02, 0x01}));

    // The returned status tells whether the transfer worked and the completion code whether the
    // BMC accepted it, so a rejected IANA still gives EFI_SUCCESS with 0xCC.
    EXPECT_EQ(bmc.ipmi_request(0x30, 0, 0x92, {0x01, 0x02, 0x03, 0x0F, 0x00}, response), EFI_SUCCESS);
    EXPECT_EQ(response, (Bytes_t{0xCC}));
    EXPECT_EQ(bmc.ipmi_request(0x06, 0, 0x01, {}, response), EFI_SUCCESS);
    EXPECT_EQ(response, (Bytes_t{0xC1}));

    // The third argument matches the request byte after the IANA. Queued failures are used up
    // before the scripted answer: two timeouts, one 0xD5, then the normal reply.
    bmc.fail_next(0x30, 0x92, 0x0F, 2, EFI_TIMEOUT);
    bmc.answer_with(0x30, 0x92, 0x0F, 0xD5, 1);
    Bytes_t line = {0xE1, 0xB4, 0x00, 0x0F, 0x01, 'B', 'I', 'O', 'S', 0x00, 'x'};
    EXPECT_EQ(bmc.ipmi_request(0x30, 0, 0x92, line, response), EFI_TIMEOUT);
    EXPECT_EQ(bmc.ipmi_request(0x30, 0, 0x92, line, response), EFI_TIMEOUT);
    EXPECT_EQ(bmc.ipmi_request(0x30, 0, 0x92, line, response), EFI_SUCCESS);
    EXPECT_EQ(response, (Bytes_t{0xD5}));
    // Neither the timeouts nor the scripted answer stored the line; only the accepted request
    // below does.
    EXPECT_TRUE(bmc.event_lines().empty());
    EXPECT_EQ(bmc.ipmi_request(0x30, 0, 0x92, line, response), EFI_SUCCESS);
    EXPECT_EQ(response, (Bytes_t{0x00, 0xE1, 0xB4, 0x00}));
    ASSERT_EQ(bmc.event_lines().size(), 1u);
    // The text starts after the five leading bytes and stops at the NUL, while raw keeps
    // everything to the end of the request.
    EXPECT_EQ(bmc.event_lines()[0].text, "BIOS");
    EXPECT_EQ(bmc.event_lines()[0].raw, (Bytes_t{'B', 'I', 'O', 'S', 0x00, 'x'}));
    EXPECT_EQ(bmc.requests_for(0x30, 0x92, 0x0F).size(), 5u);  // the bad-IANA one included
    // The five above plus the SEL time and 0x06/0x01 requests; those that timed out count too.
    EXPECT_EQ(bmc.requests().size(), 7u);

    bmc.set_working(false);
    EXPECT_EQ(bmc.ipmi_request(0x0A, 0, 0x48, {}, response), EFI_NO_RESPONSE);
}

TEST_F(BoardModelsTest, BoardWiringPublishesPcdsCpuidAndTheBmc) {
    EXPECT_EQ(platform.bmc(), &board.bmc());
    EXPECT_TRUE(platform.pcd().declared(x86_board::kZelPlatformTokenSpace, 0x10003005));
    EXPECT_EQ(platform.cpuid(1, 0).eax, 0x00050657u);
    EXPECT_EQ(platform.csr().read(0x132200BC, 4) & 0x20, 0x20u);
}

}  // namespace

namespace {

TEST_F(BoardModelsTest, ResetControlTakesTheResetOnTheCpuResetEdge) {
    io.write(0xCF9, 1, 0x02);
    EXPECT_TRUE(board.reset_control().resets().empty());
    // A reset needs bit 2 to go from 0 to 1, and bit 3 makes it cold. The reset clears bit 2
    // again, leaving 0x0A, so the next write of 0x06 is a new edge and a warm reset.
    io.write(0xCF9, 1, 0x0E);
    io.write(0xCF9, 1, 0x06);
    using Kind = x86_board::ResetControl::Kind;
    EXPECT_EQ(board.reset_control().resets(), (std::vector<Kind>{Kind::Cold, Kind::Warm}));
    EXPECT_EQ(platform.resets().requests(), (std::vector<EFI_RESET_TYPE>{EfiResetCold, EfiResetWarm}));
    EXPECT_EQ(io.read(0xCF9, 1), 0x02u);
}

TEST_F(BoardModelsTest, ClearedResetRecordsKeepTheRegisterAndRecordOnlyLaterResets) {
    io.write(0xCF9, 1, 0x02);
    io.write(0xCF9, 1, 0x0E);
    // The board and the platform keep separate records, so both have to be cleared.
    board.reset_control().clear_log();
    platform.resets().clear();
    using Kind = x86_board::ResetControl::Kind;
    EXPECT_EQ(board.reset_control().resets(), std::vector<Kind>{});
    EXPECT_EQ(board.reset_control().log(), std::vector<hwbus::Access>{});
    EXPECT_EQ(platform.resets().requests(), std::vector<EFI_RESET_TYPE>{});
    // This read is itself logged and is the first entry expected below; moving it changes that
    // list.
    EXPECT_EQ(io.read(0xCF9, 1), 0x0Au);
    io.write(0xCF9, 1, 0x06);
    EXPECT_EQ(board.reset_control().resets(), std::vector<Kind>{Kind::Warm});
    EXPECT_EQ(platform.resets().requests(), std::vector<EFI_RESET_TYPE>{EfiResetWarm});
    EXPECT_EQ(board.reset_control().log(),
              (std::vector<hwbus::Access>{{false, 0xCF9, 1, 0x0A}, {true, 0xCF9, 1, 0x06}}));
}

TEST_F(BoardModelsTest, TurboDisableInMiscEnableHidesTurboFromCpuidLeafSix) {
    UINT32 eax = 0;
    AsmCpuid(6, &eax, nullptr, nullptr, nullptr);
    EXPECT_EQ(eax & 0x2u, 0x2u);
    // The read-modify-write sets bit 38 alone and keeps the other bits of the MSR.
    AsmWriteMsr64(0x1A0, AsmReadMsr64(0x1A0) | (1ULL << 38));
    AsmCpuid(6, &eax, nullptr, nullptr, nullptr);
    EXPECT_EQ(eax & 0x2u, 0u);
    EXPECT_EQ(board.misc_enable().value() >> 38 & 1, 1u);
    // A processor without turbo reports none, whatever the MSR holds.
    board.misc_enable().set(0);
    EXPECT_FALSE(board.misc_enable().turbo_reported(false));
}

TEST_F(BoardModelsTest, MemoryThermalRegistersSitPerSocketAndChannel) {
    // Index 1 is the second dword of the window: (0x0B0224E4 - 0x0B0224E0) / 4 = 1.
    board.memory_thermal(2).set(5, 1, 0x11223344);
    EXPECT_EQ(UsraCsrReadChannel32(2, 5, 0x0B0224E4), 0x11223344u);
    UsraCsrWriteChannel32(3, 7, 0x0B0224E0, 0xCAFE0001);
    EXPECT_EQ(board.memory_thermal(3).value(7, 0), 0xCAFE0001u);
    EXPECT_EQ(board.memory_thermal(2).value(7, 0), 0u);
    EXPECT_EQ(UsraCsrReadChannel32(0, 0, 0x0B0224E8), 0xFFFFFFFFu);  // not a register of the window
    const auto &log = board.memory_thermal(3).log();
    ASSERT_EQ(log.size(), 1u);
    // The socket sits above bit 31 and channels are 0x8000 apart: 0x0B0224E0 + 0x38000 =
    // 0x0B05A4E0 on socket 3. The value() call above added no log entry.
    EXPECT_EQ(log[0].addr, (3ULL << 32) | (0x0B0224E0 + 7 * 0x8000));
}

TEST_F(BoardModelsTest, LastResetRecordAndFaultNodeAreBoardInputs) {
    for (std::uint16_t reg : {0x18, 0x28, 0x6A}) {
        board.cpld().set(reg, 0x0B);
        io.write(0x216, 1, reg >> 8);
        io.write(0x215, 1, reg & 0xFF);
        io.write(0x214, 1, 0x00);
        EXPECT_EQ(io.read(0x214, 1), 0x0Bu) << reg;
    }
    // The loop left the high index byte at 0, so it must be written again to reach 0xDFF2, which
    // takes bus writes, unlike the three inputs.
    io.write(0x216, 1, 0xDF);
    io.write(0x215, 1, 0xF2);
    io.write(0x214, 1, 0xFE);
    EXPECT_EQ(board.cpld().reg(0xDFF2), 0xFE);
}

}  // namespace
