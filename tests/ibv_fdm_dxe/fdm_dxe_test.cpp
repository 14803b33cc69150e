// ZelFdmInitDxe booted as an image: the type 5 records (start, one per PCI function, end) as the
// BMC receives them.
#include <ibv_test/machine.h>
#include <x86_board/pci_slots.h>

namespace {

using Bytes_t = std::vector<std::uint8_t>;

constexpr std::uint32_t kPciExpressBase = 0x80000000;
// Byte 4 is the record type and byte 5 counts the bytes after it, so a 7-byte message carries 1.
// Byte 6 tells the kinds apart: 1 for start, 2 for one function, 3 for end.
const Bytes_t kStart = {0xE1, 0xB4, 0x00, 0x17, 0x05, 0x01, 0x01};
const Bytes_t kEnd = {0xE1, 0xB4, 0x00, 0x17, 0x05, 0x01, 0x03};

// Stores the low width bytes of v at offset at, least significant first, so 0x15B3 with width 2
// becomes B3 15. The vector must already reach at + width, and width may not exceed 8.
void PutLe(Bytes_t &b, std::size_t at, std::uint64_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) {
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Both ends are inclusive: a 0x1000-byte BAR at 0xA000'0000 has the limit 0xA000'0FFF. An unused
// range is {0, 0}.
struct Range {
    std::uint64_t base, limit;
};

// The tests fill this positionally, so the field order matters. The bus numbers behind a bridge
// come last and default to 0, which lets endpoint cases leave them out.
struct Identity {
    std::uint8_t socket, bus, device, function, component, slot;
    std::uint16_t vendor, device_id;
    std::uint8_t sec_bus = 0, sub_bus = 0;
};

// The whole request of one record, laid out byte by byte.
Bytes_t Record(const Identity &id, const std::vector<Range> &ranges) {
    // The number of ranges picks the layout: 2 means a bridge and 6 an endpoint, so callers pad an
    // endpoint's list with {0, 0}. The sizes follow from 7 head bytes, 48 fixed bytes and 16 per
    // range: 7 + 48 + 32 = 87 and 7 + 48 + 96 = 151.
    const bool bridge = ranges.size() == 2;
    Bytes_t b(bridge ? 87 : 151, 0);
    // The length byte leaves out the first six bytes: 87 - 6 = 0x51 and 151 - 6 = 0x91.
    const Bytes_t head = {0xE1, 0xB4, 0x00, 0x17, 0x05, static_cast<std::uint8_t>(bridge ? 0x51 : 0x91),
                          0x02};
    std::copy(head.begin(), head.end(), b.begin());
    // Offsets below count from the end of the 7-byte head, so bus, device and function land at
    // request bytes 9, 10 and 11, where RecordsAt looks for them. Bytes not set here are expected
    // to be zero.
    const std::size_t r = 7;
    b[r + 1] = id.socket;
    b[r + 2] = id.bus;
    b[r + 3] = id.device;
    b[r + 4] = id.function;
    b[r + 5] = 1;
    b[r + 6] = id.component;
    b[r + 7] = id.slot;
    PutLe(b, r + 8, id.vendor, 2);
    PutLe(b, r + 10, id.device_id, 2);
    b[r + 12] = id.sec_bus;
    b[r + 13] = id.sub_bus;
    PutLe(b, r + 16, kPciExpressBase, 4);
    // An inclusive limit again: 256 MiB from 0x8000'0000 end at 0x8FFF'FFFF.
    PutLe(b, r + 20, kPciExpressBase + 0x0FFFFFFF, 4);
    b[r + 47] = static_cast<std::uint8_t>(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        PutLe(b, r + 48 + 16 * i, ranges[i].base, 8);
        PutLe(b, r + 56 + 16 * i, ranges[i].limit, 8);
    }
    return b;
}

// Boots the driver image on a simulated board. A test first places PCI functions through slots,
// then calls Boot, and last compares what the BMC received with the bytes Record builds. Functions
// added after Boot would miss the walk, which happens while the image runs.
class FdmDxeTest : public ibv_test::MachineTest {
  protected:
    explicit FdmDxeTest(x86_board::BoardConfig config = {}) : MachineTest(config), slots(platform.pci()) {}

    // Returns the status of the driver's entry point. PEI has to run before DXE, and one image
    // result is expected; if there is none, EFI_LOAD_ERROR stands in so that back() isn't called
    // on an empty list.
    EFI_STATUS Boot() {
        platform.images().add(ZEL_FDM_INIT_DXE_IMAGE, uefi_host::ImageType::DxeDriver);
        platform.power_on();
        platform.run_pei();
        platform.run_dxe();
        EXPECT_EQ(platform.images().results().size(), 1u);
        return platform.images().results().empty() ? EFI_LOAD_ERROR
                                                   : platform.images().results().back().status;
    }

    std::vector<Bytes_t> Records() {
        std::vector<Bytes_t> out;
        for (const auto &r : bmc().requests_for(0x30, 0x92, 0x17)) {
            out.push_back(r.data);
        }
        return out;
    }

    // The records between start and end that name bus/device/function.
    std::vector<Bytes_t> RecordsAt(unsigned bus, unsigned device, unsigned function) {
        std::vector<Bytes_t> out;
        for (const Bytes_t &r : Records()) {
            // The size test comes first because start and end messages are 7 bytes long and have
            // no byte 9 to 11.
            if (r.size() > 12 && r[6] == 2 && r[9] == bus && r[10] == device && r[11] == function) {
                out.push_back(r);
            }
        }
        return out;
    }

    x86_board::PciSlots slots;
};

// Socket 0, stack 1 of the two-socket board sits on bus 0x15.
constexpr unsigned kStackBus = 0x15;

TEST_F(FdmDxeTest, EndpointWith64And32BitBarsSendsBothRangesInOrder) {
    sim::PciFunction &ep = slots.add(kStackBus, 2, 0, 0x15B3, 0x1017, 0x020000);
    // A 64-bit BAR takes registers 0 and 1, so the next one is index 2. The record packs its
    // ranges by BAR found, not by register, which puts the 32-bit BAR in the second range. 1 MiB
    // at 0x3800'0010'0000 ends at 0x3800'001F'FFFF.
    ep.set_memory_bar64(0, 1u << 20, 0x3800'0010'0000ull);
    ep.set_memory_bar(2, 0x1000, 0xA000'0000);
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    auto records = Records();
    // Start, this endpoint and end make three at least; the board's own functions may add more.
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records.front(), kStart);
    EXPECT_EQ(records.back(), kEnd);
    auto mine = RecordsAt(kStackBus, 2, 0);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0], Record({0, kStackBus, 2, 0, 0xFF, 0xFF, 0x15B3, 0x1017},
                              {{0x3800'0010'0000ull, 0x3800'001F'FFFFull},
                               {0xA000'0000, 0xA000'0FFF},
                               {0, 0},
                               {0, 0},
                               {0, 0},
                               {0, 0}}));
    // Sizing left the BARs as they were.
    EXPECT_EQ(ep.peek(0x10), 0x0010'0004u);
    // The upper half of the 64-bit address. Sizing overwrites both registers for a moment, so each
    // half is checked for being put back.
    EXPECT_EQ(ep.peek(0x14), 0x3800u);
    EXPECT_TRUE(Logged(" ===== FDM PCIe End-Point Device MMIO Resource Report ======\n"));
    EXPECT_TRUE(Logged("Mem64 BAR found.\n"));
    EXPECT_TRUE(Logged("[ZelFdmInitDxeEntry] - End\n"));
    // After a successful run the image stays loaded; the case without host data checks the
    // opposite.
    EXPECT_FALSE(platform.images().unloaded("ZelFdmInitDxe"));
}

TEST_F(FdmDxeTest, BridgeWithClosedMemoryWindowSendsItAsZero) {
    sim::PciFunction &port = slots.add(kStackBus, 3, 0, 0x8086, 0x347B, 0x060400);
    sim::PciFunction::BridgeWindows w;
    w.secondary = 0x16;
    w.subordinate = 0x18;
    w.memory_base = 0xC010'0000;
    w.memory_limit = 0xC000'0000;  // below its base: closed
    w.prefetch_base = 0x20'0000'0000ull;
    // Bridge windows have 1 MiB granularity and the low 20 bits of a limit count as ones, so
    // 0x20'0030'0000 is reported as 0x20'003F'FFFF.
    w.prefetch_limit = 0x20'0030'0000ull;
    port.make_bridge(w);
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    auto mine = RecordsAt(kStackBus, 3, 0);
    ASSERT_EQ(mine.size(), 1u);
    Identity id{0, kStackBus, 3, 0, 0xFF, 0xFF, 0x8086, 0x347B, 0x16, 0x18};
    // The closed window still occupies the first range, as zeros, so the prefetchable window keeps
    // its place as the second.
    EXPECT_EQ(mine[0], Record(id, {{0, 0}, {0x20'0000'0000ull, 0x20'003F'FFFFull}}));
    EXPECT_TRUE(Logged(" ----- FDM PCIe Root Bridge MMIO Resource Report -----\n"));
}

TEST_F(FdmDxeTest, UpperHalfThatReadsZeroSizesFromTheLowRegister) {
    sim::PciFunction &ep = slots.add(kStackBus, 4, 0, 0x1234, 0x5678, 0x010802);
    // The upper register gives zero when sized, so a size taken from all 64 bits would be wrong.
    // The low register alone yields 0x4000, hence the limit 0xB000'3FFF.
    ep.set_memory_bar64(0, 0x4000, 0xB000'0000, true, false);
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    auto mine = RecordsAt(kStackBus, 4, 0);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0], Record({0, kStackBus, 4, 0, 0xFF, 0xFF, 0x1234, 0x5678},
                              {{0xB000'0000, 0xB000'3FFF}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    EXPECT_TRUE(Logged("Prefetchable Mem64 BAR found.\n"));
}

// I/O BARs are recognised and logged but yield no memory range. The function is still reported,
// with a range count of 6 and six zero ranges.
TEST_F(FdmDxeTest, EndpointWithOnlyIoBarsStillSendsAnEmptyRecord) {
    sim::PciFunction &ep = slots.add(kStackBus, 5, 0, 0x1AF4, 0x1000, 0x020000);
    ep.set_io_bar(0, 0x20, 0x3000);
    ep.set_io_bar(1, 0x100, 0x12340000, false);
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    auto mine = RecordsAt(kStackBus, 5, 0);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0], Record({0, kStackBus, 5, 0, 0xFF, 0xFF, 0x1AF4, 0x1000},
                              {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    EXPECT_TRUE(Logged("IO16 Bar found.\n"));
    EXPECT_TRUE(Logged("IO32 Bar found.\n"));
}

TEST_F(FdmDxeTest, PchPortsSixteenToNineteenAreReadAtDevice1B) {
    for (unsigned f = 0; f < 4; ++f) {
        // Port 16 + f sits at function f of device 0x1B. The distinct device IDs show that each
        // record was read from its own function.
        slots.add(0, 0x1B, f, 0x8086, static_cast<std::uint16_t>(0xA340 + f), 0x060400).make_bridge({});
    }
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    for (unsigned f = 0; f < 4; ++f) {
        auto mine = RecordsAt(0, 0x1B, f);
        ASSERT_EQ(mine.size(), 1u) << f;
        // PCH ports carry 0xFE where IIO ports carry their socket number.
        Identity id{0xFE, 0,    0x1B,   static_cast<std::uint8_t>(f),
                    0xFF, 0xFF, 0x8086, static_cast<std::uint16_t>(0xA340 + f)};
        // A window of base 0 and limit 0 decodes as the first megabyte.
        EXPECT_EQ(mine[0], Record(id, {{0, 0xFFFFF}, {0, 0xFFFFF}})) << f;
    }
    EXPECT_TRUE(Logged("Report Pch Pcie Mmio PortID:16, Device:0x1b, Function:0x0.\n"));
    EXPECT_TRUE(Logged("Report Pch Pcie Mmio PortID:19, Device:0x1b, Function:0x3.\n"));
}

TEST_F(FdmDxeTest, OnboardFunctionsCarryTheirSlotAndComponentType) {
    // 0:16.4 is row 10 of the onboard table.
    slots.add(0, 0x16, 4, 0x8086, 0xA1BE, 0x078000).set_memory_bar(0, 0x1000, 0xFE00'0000);
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    auto mine = RecordsAt(0, 0x16, 4);
    ASSERT_EQ(mine.size(), 1u);
    // Component 0x27 and slot 10 come from the matching table row; functions in the port tests
    // have 0xFF in both places.
    EXPECT_EQ(mine[0], Record({0xFE, 0, 0x16, 4, 0x27, 10, 0x8086, 0xA1BE},
                              {{0xFE00'0000, 0xFE00'0FFF}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
}

TEST_F(FdmDxeTest, RecordsGoOutInWalkOrderBetweenStartAndEnd) {
    // The functions are added in a different order from the walk, so the expected order can't come
    // from insertion. Socket 1's buses start at 0x80, which puts its stack 1 on 0x95.
    slots.add(0x80 + 0x15, 2, 0, 0x8086, 0x0001, 0x020000);  // socket 1, stack 1
    slots.add(kStackBus, 2, 0, 0x8086, 0x0002, 0x020000);    // socket 0, stack 1
    slots.add(0, 0x1C, 0, 0x8086, 0x0003, 0x020000);         // PCH port 0
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    std::vector<std::uint16_t> order;
    auto records = Records();
    for (const Bytes_t &r : records) {
        if (r.size() > 18 && r[6] == 2) {
            // The device ID starts at record offset 10, so it is request bytes 17 and 18, low byte
            // first; hence the size check above.
            order.push_back(static_cast<std::uint16_t>(r[17] | r[18] << 8));  // DeviceID
        }
    }
    // The board's own onboard functions (LPC and PMC) follow the PCH port.
    ASSERT_GE(order.size(), 3u);
    // Stack 1 of socket 0 precedes stack 1 of socket 1, and the PCH port comes after both.
    EXPECT_EQ(order[0], 0x0002);
    EXPECT_EQ(order[1], 0x0001);
    EXPECT_EQ(order[2], 0x0003);
    EXPECT_EQ(records.front(), kStart);
    EXPECT_EQ(records.back(), kEnd);
    // Start and end each come with the library's stall and the driver's.
    EXPECT_TRUE(Logged("[ReportPcieMmioToBmc] - FDM PCIe MMIO Trans Statrt\n"));
    EXPECT_TRUE(Logged("[ReportPcieMmioToBmc] - End\n"));
}

class FdmDxeAbsentStackTest : public FdmDxeTest {
  protected:
    // Static because it runs while the base class is still being constructed, before any member of
    // this class could be used.
    static x86_board::BoardConfig Config() {
        x86_board::BoardConfig c;
        // 0x3D is binary 111101: bit 1 is clear, bits 0 and 2 to 5 are set.
        c.stacks_present = 0x3D;  // stack 1 absent
        return c;
    }
    FdmDxeAbsentStackTest() : FdmDxeTest(Config()) {}
};

TEST_F(FdmDxeAbsentStackTest, NoPortOfAnAbsentStackIsReported) {
    // The function does exist on the bus, so a missing record shows that the stack was skipped,
    // not that the slot was empty.
    slots.add(kStackBus, 2, 0, 0x8086, 0x0002, 0x020000);
    ASSERT_EQ(Boot(), EFI_SUCCESS);
    EXPECT_TRUE(RecordsAt(kStackBus, 2, 0).empty());
    EXPECT_FALSE(Logged("Bus = 0x15,"));
}

class FdmDxeNoIioDataTest : public FdmDxeTest {
  protected:
    static x86_board::BoardConfig Config() {
        x86_board::BoardConfig c;
        c.with_host_data = false;
        return c;
    }
    FdmDxeNoIioDataTest() : FdmDxeTest(Config()) {}
};

TEST_F(FdmDxeNoIioDataTest, NothingIsSentAndTheDriverFails) {
    // With a PCH port present there would be something to report, yet not even the start message
    // may go out. The failing status also makes the image unload.
    slots.add(0, 0x1C, 0, 0x8086, 0x0003, 0x020000);
    EXPECT_EQ(Boot(), EFI_NOT_FOUND);
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(Logged("[ReportPcieMmioToBmc] - Locate gEfiIioUdsProtocolGuid Protocol Failed.\n"));
    EXPECT_TRUE(platform.images().unloaded("ZelFdmInitDxe"));
}

}  // namespace
