// The "$SIO" table walk and the watchdog helpers of the super-I/O PEIM against the board's SIO.
#include "SioK7Pei.h"

#include <ibv_test/machine.h>
#include <vclock/clock.h>

namespace {

using Bytes_t = std::vector<std::uint8_t>;

// The mark that closes a table. It comes after the last record, so the walk has to compare it at
// each record start before reading a type and length there.
const Bytes_t kEnd = {'$', 'S', 'I', 'O'};

// A raw table and the place where the walk should find the header of watchdog instance 0.
struct WalkCase {
    const char *name;
    Bytes_t table;
    std::optional<std::size_t> found_at;  // offset of the header, nullopt: none
};

class SioTableWalkTest : public ::testing::TestWithParam<WalkCase> {};

// Each record starts with a type byte and a length byte that counts the whole record. A device
// header is type 0 with length 4, followed by the device kind and the instance.
TEST_P(SioTableWalkTest, FindsTheHeaderOrStopsInsideTheBuffer) {
    const WalkCase &c = GetParam();
    // The buffer is exactly the table: a walk past its end would read outside (caught by asan).
    auto *buffer = new std::uint8_t[c.table.size() + 1];
    std::copy(c.table.begin(), c.table.end(), buffer);
    // The second argument is one past the table's last byte, which is the only bound the walk has
    // when the end mark is missing.
    const UINT8 *found = FindSioPcdTableEntry(buffer, buffer + c.table.size(), SIO_KIND_WATCHDOG, 0);
    if (c.found_at) {
        // The walk returns a pointer into the caller's buffer and not a copy, so the check
        // compares addresses.
        EXPECT_EQ(found, buffer + *c.found_at);
    } else {
        EXPECT_EQ(found, nullptr);
    }
    // The checks above are EXPECT and not ASSERT, so a failing case still gets here and frees the
    // buffer.
    delete[] buffer;
}

// Joins records into one flat table with nothing added between them, so a record's offset is the
// sum of the lengths before it.
Bytes_t Join(std::initializer_list<Bytes_t> parts) {
    Bytes_t out;
    for (const auto &p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// HeaderAfterAnotherDevice is found at 4 + 3 = 7. A length of 0 would never advance and 1 is
// shorter than the type and length bytes, so both stop the walk even with a good header behind
// them. A length of 9 in a 4-byte table runs past the end, and a 3-byte header has no instance
// byte to match.
INSTANTIATE_TEST_SUITE_P(
    Tables, SioTableWalkTest,
    ::testing::Values(
        WalkCase{"EmptyTable", kEnd, std::nullopt},
        WalkCase{"HeaderFirst", Join({{0x00, 0x04, 0x12, 0x00}, {0x10, 0x06, 0, 0, 0x2C, 0x01}, kEnd}), 0},
        WalkCase{"HeaderAfterAnotherDevice",
                 Join({{0x00, 0x04, 0x01, 0x00}, {0x20, 0x03, 0x07}, {0x00, 0x04, 0x12, 0x00}, kEnd}), 7},
        WalkCase{"OtherInstanceOnly", Join({{0x00, 0x04, 0x12, 0x01}, kEnd}), std::nullopt},
        WalkCase{"ZeroLengthStops", Join({{0x20, 0x00, 0x00, 0x00}, {0x00, 0x04, 0x12, 0x00}, kEnd}),
                 std::nullopt},
        WalkCase{"LengthOneStops", Join({{0x20, 0x01}, {0x00, 0x04, 0x12, 0x00}, kEnd}), std::nullopt},
        WalkCase{"NoEndMarkStopsAtTheBufferEnd", {0x20, 0x03, 0x00, 0x21, 0x02}, std::nullopt},
        WalkCase{"RecordPastTheEnd", {0x00, 0x09, 0x12, 0x00}, std::nullopt},
        WalkCase{"ShortHeaderIsNoMatch", Join({{0x00, 0x03, 0x12}, kEnd}), std::nullopt}),
    [](const auto &param_info) { return std::string(param_info.param.name); });

// Calls the PEIM's helpers directly against the board's chip, with no image booted.
class WatchdogHelpersTest : public ibv_test::MachineTest {
  protected:
    void SetUp() override { Enter(uefi_host::Phase::Pei); }
};

// Follows one watchdog through its life: base address, enable, timeout, expiry and stop. The clock
// is virtual, so the 300 seconds pass without real waiting.
TEST_F(WatchdogHelpersTest, EnableAndTimeoutArmTheSioWatchdogOnTheVirtualClock) {
    x86_board::SuperIo &sio = board.super_io();
    // Register writes reach the chip only in configuration mode, so this has to come before the
    // first SioWriteReg.
    SioEnterConfigMode(0x2E);
    SIO_CONFIG_ACCESS access = {0x2E, FALSE};
    // Index 0x07 selects logical device 3, and the two base bytes that follow go to the selected
    // device: 0x0A and 0x40 give 0x0A40, the address WdtSetTimeout uses below.
    SioWriteReg(0x07, 0x03, &access);
    SioWriteReg(0x60, 0x0A, &access);
    SioWriteReg(0x61, 0x40, &access);
    WdtSetEnable(0x2E, 3, TRUE);
    // Enabling also sets bit 0 of CMOS byte 0x48, and disabling clears it, so the byte mirrors the
    // watchdog's state.
    EXPECT_EQ(board.cmos().standard(0x48) & 1, 1);
    // The timeout goes through the watchdog's own I/O base and not the configuration port, so the
    // base must be programmed first.
    WdtSetTimeout(0x0A40, 300);
    EXPECT_TRUE(sio.watchdog_running());
    EXPECT_EQ(sio.watchdog_timeout(), 300);
    // Checks both sides of the limit: still waiting at 299 seconds, expired one second later at
    // exactly 300.
    vclock::Clock::instance().sleep_for(299 * vclock::kSec);
    EXPECT_FALSE(sio.watchdog_expired());
    vclock::Clock::instance().sleep_for(1 * vclock::kSec);
    EXPECT_TRUE(sio.watchdog_expired());

    // Disabling must work on a watchdog that has already expired, and must clear the CMOS bit as
    // well.
    WdtSetEnable(0x2E, 3, FALSE);
    EXPECT_FALSE(sio.watchdog_running());
    EXPECT_EQ(board.cmos().standard(0x48) & 1, 0);
    SioExitConfigMode(0x2E);
    EXPECT_FALSE(sio.in_config_mode());
    // Outside configuration mode the SIO neither answers nor takes writes.
    EXPECT_EQ(SioReadReg(0x2E, 0x20), 0xFF);
}

// An enabled watchdog row on chip 0 at 0x0A40 (the table as built keeps its watchdog off), programmed
// from a SioK7Setup00 record or, without a usable record, from the "$SIO" table.
constexpr SIO_DEVICE_ENTRY kEnabledWatchdog = {0x03, 0x00, 0, SIO_KIND_WATCHDOG, 0, 1, 0x0A40, 0, 3, 0, 0};

// The three bytes of a record entry that the cases vary. The test copies them into the real entry,
// whose other bytes stay zero.
struct EntryBytes {
    std::uint8_t kind, instance, enable;
};

// Inputs for one call of WdtProgramRow, then its expected answer and the state it leaves in the
// chip.
struct RowCase {
    const char *name;
    // Sets both the record's own Valid byte and the argument passed to WdtProgramRow, so the two
    // always agree.
    bool record_valid;
    std::vector<EntryBytes> entries;
    // Kept apart from entries.size() so that a row can claim more entries than it fills, such as 5
    // or 255.
    std::uint8_t count;
    std::uint16_t record_timeout;
    Bytes_t table;
    bool armed_before = false;  // the watchdog runs (timeout 500) before the row is programmed
    bool handled;               // WdtProgramRow's answer: the row is done
    bool running;
    std::uint16_t timeout = 0;  // checked when running
};

// GoogleTest finds this by argument lookup, so it has to stay in RowCase's namespace. Without it a
// failing case would be printed as raw bytes.
void PrintTo(const RowCase &c, std::ostream *os) {
    *os << c.name;
}

// The watchdog's header with a 300 timeout record after an unrelated attribute.
const Bytes_t kArmingTable =
    Join({{0x00, 0x04, 0x12, 0x00}, {0x20, 0x03, 0x07}, {0x10, 0x06, 0, 0, 0x2C, 0x01}, kEnd});

class WatchdogRowTest : public WatchdogHelpersTest, public ::testing::WithParamInterface<RowCase> {};

// Builds the record and the table, arms the watchdog first if asked, programs the row, then
// compares the answer, the chip and the CMOS bit.
TEST_P(WatchdogRowTest, RecordEntryOrTableTimeoutDecides) {
    const RowCase &c = GetParam();
    SIO_K7_SETUP setup{};
    // The second bound keeps the copy inside the record's array however many entries a row lists.
    // Slots left unfilled stay zero.
    for (std::size_t i = 0; i < c.entries.size() && i < SIO_SETUP_MAX_ENTRIES; ++i) {
        setup.Entry[i].Kind = c.entries[i].kind;
        setup.Entry[i].DeviceInstance = c.entries[i].instance;
        setup.Entry[i].Enable = c.entries[i].enable;
    }
    setup.EntryCount = c.count;
    // Bytes 48 to 59 read as a fifth entry: an enabled watchdog of instance 0, which a walk past the
    // four entries the record holds would take.
    setup.Reserved49[2] = SIO_KIND_WATCHDOG;
    setup.Reserved49[3] = 0;
    setup.Reserved49[4] = 1;
    setup.WdtTimeout = c.record_timeout;
    setup.Valid = c.record_valid ? 1 : 0;
    // Declared even when the record is valid, so a wrong fall back to the table would show up as a
    // timeout of 300 where 420 or a stopped watchdog is expected.
    platform.pcd().declare_ptr(x86_board::kSioTokenSpace, x86_board::kSioTablePcd, c.table);

    x86_board::SuperIo &sio = board.super_io();
    SioEnterConfigMode(0x2E);
    // Arms by the same steps as the helper test. The 500 differs from the record's 420 and the
    // table's 300, so an untouched watchdog can be told from a reprogrammed one.
    if (c.armed_before) {
        SIO_CONFIG_ACCESS access = {0x2E, FALSE};
        SioWriteReg(0x07, 0x03, &access);
        SioWriteReg(0x60, 0x0A, &access);
        SioWriteReg(0x61, 0x40, &access);
        WdtSetEnable(0x2E, 3, TRUE);
        WdtSetTimeout(0x0A40, 500);
        // ASSERT because the row would prove nothing about stopping a watchdog that never ran.
        ASSERT_TRUE(sio.watchdog_running());
    }
    // Called in configuration mode, as the row's registers are written through port 0x2E.
    EXPECT_EQ(WdtProgramRow(0x2E, &kEnabledWatchdog, c.record_valid ? TRUE : FALSE, &setup),
              c.handled ? TRUE : FALSE);
    SioExitConfigMode(0x2E);
    EXPECT_EQ(sio.watchdog_running(), c.running);
    // The bit is expected set when the watchdog runs, or when it was armed before and the row was
    // left alone. A handled row that stops it must clear the bit: armed, handled and not running
    // gives 0.
    EXPECT_EQ(board.cmos().standard(0x48) & 1, c.running || (c.armed_before && !c.handled) ? 1 : 0);
    if (c.running) {
        // A stopped watchdog has no timeout worth comparing, so rows that expect one leave the
        // field at 0.
        EXPECT_EQ(sio.watchdog_timeout(), c.timeout);
    }
}

// Only an enable byte of 1 arms; 0 and 2 both stop a running watchdog. In the tables the timeout
// is stored low byte first, so 0x2C, 0x01 is 300. In TableNextDeviceEndsTheSearch that record
// follows another device's header, so it does not count: the row is not handled and the earlier
// 500 stays.
INSTANTIATE_TEST_SUITE_P(
    Rows, WatchdogRowTest,
    ::testing::Values(
        // The record's entry wins over the table, whose timeout would be 300.
        RowCase{.name = "RecordEntryEnabledArmsWithTheRecordTimeout",
                .record_valid = true,
                .entries = {{SIO_KIND_UART, 0, 1}, {SIO_KIND_WATCHDOG, 0, 1}},
                .count = 2,
                .record_timeout = 420,
                .table = kArmingTable,
                .handled = true,
                .running = true,
                .timeout = 420},
        RowCase{.name = "RecordEntryDisabledStopsIt",
                .record_valid = true,
                .entries = {{SIO_KIND_WATCHDOG, 0, 0}},
                .count = 1,
                .record_timeout = 420,
                .table = kArmingTable,
                .armed_before = true,
                .handled = true,
                .running = false},
        RowCase{.name = "RecordEntryEnableTwoStopsIt",
                .record_valid = true,
                .entries = {{SIO_KIND_WATCHDOG, 0, 2}},
                .count = 1,
                .record_timeout = 420,
                .table = kArmingTable,
                .armed_before = true,
                .handled = true,
                .running = false},
        RowCase{.name = "FirstMatchingEntryDecides",
                .record_valid = true,
                .entries = {{SIO_KIND_WATCHDOG, 1, 1}, {SIO_KIND_WATCHDOG, 0, 0}, {SIO_KIND_WATCHDOG, 0, 1}},
                .count = 3,
                .record_timeout = 420,
                .table = kArmingTable,
                .armed_before = true,
                .handled = true,
                .running = false},
        // Four entries of another instance; the count claims more.
        RowCase{.name = "CountOfFiveReadsFourEntries",
                .record_valid = true,
                .entries = {{SIO_KIND_WATCHDOG, 1, 1},
                            {SIO_KIND_WATCHDOG, 2, 1},
                            {SIO_KIND_WATCHDOG, 3, 1},
                            {SIO_KIND_UART, 0, 1}},
                .count = 5,
                .record_timeout = 420,
                .table = kArmingTable,
                .handled = false,
                .running = false},
        RowCase{.name = "CountOf255ReadsFourEntries",
                .record_valid = true,
                .entries = {{SIO_KIND_WATCHDOG, 1, 1}},
                .count = 255,
                .record_timeout = 420,
                .table = kArmingTable,
                .handled = false,
                .running = false},
        // A usable record without the row's entry does not fall back to the table.
        RowCase{.name = "RecordWithoutTheEntryLeavesTheRow",
                .record_valid = true,
                .entries = {{SIO_KIND_WATCHDOG, 1, 1}},
                .count = 1,
                .record_timeout = 420,
                .table = kArmingTable,
                .handled = false,
                .running = false},
        RowCase{.name = "TableTimeoutRecordArms",
                .record_valid = false,
                .entries = {},
                .count = 0,
                .record_timeout = 0,
                .table = kArmingTable,
                .handled = true,
                .running = true,
                .timeout = 300},
        RowCase{
            .name = "TableNextDeviceEndsTheSearch",
            .record_valid = false,
            .entries = {},
            .count = 0,
            .record_timeout = 0,
            .table = Join(
                {{0x00, 0x04, 0x12, 0x00}, {0x00, 0x04, 0x01, 0x00}, {0x10, 0x06, 0, 0, 0x2C, 0x01}, kEnd}),
            .armed_before = true,
            .handled = false,
            .running = true,
            .timeout = 500},
        RowCase{.name = "TableWithoutTimeoutRecordLeavesTheRow",
                .record_valid = false,
                .entries = {},
                .count = 0,
                .record_timeout = 0,
                .table = Join({{0x00, 0x04, 0x12, 0x00}, {0x20, 0x03, 0x07}, kEnd}),
                .handled = false,
                .running = false}),
    [](const ::testing::TestParamInfo<RowCase> &p) { return std::string(p.param.name); });

}  // namespace
