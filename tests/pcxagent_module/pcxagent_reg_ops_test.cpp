// Register operations of pcxagent on the AArch64 server's root port 0000:00:00.0 (PCI Express,
// power management, AER and DPC capabilities): what each writes to configuration space, what it
// answers and which line it logs, on good reads, all-ones reads and failed accesses.
#include <regex>

#include "pcxagent_record_fixture.h"

// Last: the kernel headers define macros (current) that host headers must not see.
#include "pciemgt_reg_ops.h"

namespace {

using namespace pcxagent_test;  // record fixture, its registers and captured lines

// Drives the register operations against a simulated root port: registers are poked, an operation
// is called with the fixture's record, and the answer, the register contents and the captured log
// lines are compared. Injected faults make a configuration read or write fail, and read-only masks
// make bits refuse to change. Captured lines pile up within a test until they are cleared, so
// expected lists follow the order of the calls. The answers have no common meaning: accessors and
// setters give 0 for success, while the status questions give 0 both for "no" and for "could not
// tell", which only the log separates.
class PcxagentRegOps : public pcxagent_test::RootPortRecord {};

// The four accessors log this same line for offset 0x1000, so the text does not tell which of them
// refused.
const std::string kRange = "[Device (0:0.0) reg address 0x1000 is error,range is [0-4000]]";

TEST_F(PcxagentRegOps, AccessorsRefuseOffsetsBeyondConfigSpaceAndReadUpToIt) {
    // Offset 0xFFC holds the last dword of the 4096-byte space. The word at 0xFFE is its upper
    // half, so it must read 0xA5A5, the half that differs from 0x5A5A.
    port.poke(0xFFC, 0xA5A55A5A);
    u16 w = 0;
    u32 d = 0;
    EXPECT_EQ(PCIEMGT_KNL_ReadCSRWord(&rec, 0xFFE, &w), 0u);
    EXPECT_EQ(w, 0xA5A5);
    EXPECT_EQ(PCIEMGT_KNL_ReadCSRDWord(&rec, 0xFFC, &d), 0u);
    EXPECT_EQ(d, 0xA5A55A5Au);
    EXPECT_TRUE(lines().empty());

    // 0x1000 is the first offset past the end. Reads and writes of both widths answer 1 and log
    // one line per call, which gives four equal lines.
    EXPECT_EQ(PCIEMGT_KNL_ReadCSRWord(&rec, 0x1000, &w), 1u);
    EXPECT_EQ(PCIEMGT_KNL_ReadCSRDWord(&rec, 0x1000, &d), 1u);
    EXPECT_EQ(PCIEMGT_KNL_WriteCSRWord(&rec, 0x1000, 1), 1u);
    EXPECT_EQ(PCIEMGT_KNL_WriteCSRDWord(&rec, 0x1000, 1), 1u);
    EXPECT_EQ(lines(), (std::vector<CapturedLine>(4, {1, kRange})));
}

TEST_F(PcxagentRegOps, AccessorsRefuseARecordWithoutFunction) {
    rec.pciDev = nullptr;
    // A preset value shows that a refused read leaves the caller's variable alone, so a caller has
    // to look at the answer before using it.
    u16 w = 0x1234;
    EXPECT_EQ(PCIEMGT_KNL_ReadCSRWord(&rec, 0, &w), 1u);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(PCIEMGT_KNL_WriteCSRDWord(&rec, 0, 0), 1u);
    EXPECT_EQ(lines(), (std::vector<CapturedLine>(2, {1, "[pciDev or pciDev->bus is NULL.]"})));
    rec.pciDev = pci_get_domain_bus_and_slot(0, 0, 0);
}

TEST(PcxagentRegOpsCap, ValidOffsetsLieFrom0x35To0xFFF) {
    struct Row {
        u32 offset, valid;
    };
    // Both ends are tested from each side: 0x34 fails and 0x35 passes, 0xFFF passes and 0x1000
    // fails. 0 stands for a capability that was not found, and all ones must not pass as a large
    // offset.
    for (const Row &r : {Row{0, 0}, Row{0x34, 0}, Row{0x35, 1}, Row{0x70, 1}, Row{0xFFF, 1}, Row{0x1000, 0},
                         Row{0xFFFFFFFF, 0}}) {
        EXPECT_EQ(PCIEMGT_IsValidCap(r.offset), r.valid) << std::hex << r.offset;
    }
}

TEST_F(PcxagentRegOps, SlotStatusReportsPresenceAndButtonSeparatelyAndLeavesBitsSet) {
    struct Row {
        u16 status;
        u32 presence, button;
        bool stored;
        const char *line;  // one per test, or null
    };
    // Bit 3 is presence detect changed and bit 0 is attention button pressed, so 0x0009 answers
    // yes to both questions. 0x0040 is the presence state, not a change, and counts for neither.
    // All ones is what a read from an absent device gives, so it is refused although both bits are
    // set.
    const Row rows[] = {
        {0x0008, 1, 0, true, nullptr},
        {0x0009, 1, 1, true, nullptr},
        {0x0001, 0, 1, true, nullptr},
        {0x0040, 0, 0, true, nullptr},
        {0xFFFF, 0, 0, false, "slot status invalid to judge "},
    };
    for (const Row &r : rows) {
        pcxagent_test::clear_captured_lines();
        port.poke(kSlotCtrl, static_cast<std::uint32_t>(r.status) << 16);
        // 0x5555 matches no row, so finding it afterwards proves that the status was not stored.
        u16 p = 0x5555, b = 0x5555;
        EXPECT_EQ(PCIEMGT_SlotOpStdIsPresentChanged(&rec, &p), r.presence) << r.status;
        EXPECT_EQ(PCIEMGT_SlotOpsStdIsButtonPressed(&rec, &b), r.button) << r.status;
        EXPECT_EQ(p, r.stored ? r.status : 0x5555);
        EXPECT_EQ(b, r.stored ? r.status : 0x5555);
        // Slot Status events are acknowledged by writing ones to them. Asking must not do that, or
        // the second question would miss an event that the first had wiped.
        EXPECT_EQ(hi(kSlotCtrl), r.status);
        // Only null or non-null counts here. The two full messages are spelled out below, one for
        // each question.
        if (r.line == nullptr) {
            EXPECT_TRUE(lines().empty());
        } else {
            EXPECT_EQ(lines(), (std::vector<CapturedLine>{
                                   {1, "[Read device 0:0.0 slot status invalid to judge present change.]"},
                                   {1, "[Read device 0:0.0 slot status invalid to judge button pressed.]"}}));
        }
    }
}

TEST_F(PcxagentRegOps, SlotStatusWithoutExpressCapabilityOrOnAFailedRead) {
    u16 s = 0;
    // With no capability offset, a status question answers 0 and an enable answers 1: nothing is
    // reported as pending, but a request that was not carried out is a failure.
    rec.pcieCapOffset = 0;
    EXPECT_EQ(PCIEMGT_SlotOpStdIsPresentChanged(&rec, &s), 0u);
    EXPECT_EQ(PCIEMGT_SlotOpsStdEnableButtonPressInt(&rec, 1), 1u);
    rec.pcieCapOffset = sim::kRootPortExp;
    port.poke(kSlotCtrl, 0x00080000);
    hk::ScopedFault fault(hk::FaultSite::PciReadConfig);
    // A failed read answers 0 just like a button that was not pressed, and only the log line tells
    // them apart. Its address 0x8a is Slot Control at 0x88 plus 2.
    EXPECT_EQ(PCIEMGT_SlotOpsStdIsButtonPressed(&rec, &s), 0u);
    EXPECT_EQ(lines(),
              (std::vector<CapturedLine>{
                  {2, "[Device 0:0.0 PCIE capability addr 0x0 is invalid to judge present change.]"},
                  {2, "[Device 0:0.0 PCIE capability addr 0x0 is invalid to enable button present int.]"},
                  {1, "[Read device 0:0.0 slot status reg 0x8a failed to judge button pressed.]"}}));
}

TEST_F(PcxagentRegOps, SlotInterruptEnablesChangeOnlyTheirBit) {
    port.poke(kSlotCtrl, 0x000003C0);  // indicator and power control bits, status 0
    // 7 enables as 1 would and is not stored as given: only bit 3 is added, 0x03C0 to 0x03C8. The
    // button enable is bit 0, and each call must keep the other's bit.
    EXPECT_EQ(PCIEMGT_SlotOpsStdEnablePresentChangeInt(&rec, 7), 0u);
    EXPECT_EQ(lo(kSlotCtrl), 0x03C8);
    EXPECT_EQ(PCIEMGT_SlotOpsStdEnableButtonPressInt(&rec, 1), 0u);
    EXPECT_EQ(lo(kSlotCtrl), 0x03C9);
    EXPECT_EQ(PCIEMGT_SlotOpsStdEnablePresentChangeInt(&rec, 0), 0u);
    EXPECT_EQ(lo(kSlotCtrl), 0x03C1);
    EXPECT_EQ(PCIEMGT_SlotOpsStdEnableButtonPressInt(&rec, 0), 0u);
    EXPECT_EQ(lo(kSlotCtrl), 0x03C0);
    EXPECT_TRUE(lines().empty());

    // With the write dropped, the answer is 1 and the register keeps its old value.
    hk::ScopedFault fault(hk::FaultSite::PciWriteConfig);
    EXPECT_EQ(PCIEMGT_SlotOpsStdEnablePresentChangeInt(&rec, 1), 1u);
    EXPECT_EQ(lo(kSlotCtrl), 0x03C0);
    EXPECT_EQ(lines(),
              (std::vector<CapturedLine>{
                  {1, "[Write device 0:0.0 slot strl reg 0x88 failed to enable present change int.]"}}));
}

TEST_F(PcxagentRegOps, RootErrorStatusCountsOnlyErrCorAndErrFatalReceived) {
    struct Row {
        u32 status, triggered;
    };
    // Bit 0 is a correctable error received and bit 2 a fatal or non-fatal one. 0x2 only marks
    // repeated correctable errors, so alone it does not count, while 0x7F has both counted bits.
    for (const Row &r :
         {Row{0, 0}, Row{0x2, 0}, Row{0x1, 1}, Row{0x4, 1}, Row{0x7F, 1}, Row{0xFFFFFFFF, 0}}) {
        port.poke(kRootErrStatus, r.status);
        EXPECT_EQ(PCIEMGT_IsAerTriger(&rec), r.triggered) << std::hex << r.status;
    }
    // Lines are not cleared inside the loop, so this also proves that the rows before all ones
    // logged nothing.
    EXPECT_EQ(lines(), (std::vector<CapturedLine>{{1, "[Read root port 0:0.0 status invalid.]"}}));

    pcxagent_test::clear_captured_lines();
    // A pending error is set first, so the two zeros that follow come from the refusals and not
    // from an idle register.
    port.poke(kRootErrStatus, 0x1);
    rec.pcieType = PCIEMGT_PORT_TYPE_DOWNSTREAM;
    EXPECT_EQ(PCIEMGT_IsAerTriger(&rec), 0u);
    rec.pcieType = PCIEMGT_PORT_TYPE_ROOT;
    rec.aerCapOffset = 0x34;
    EXPECT_EQ(PCIEMGT_IsAerTriger(&rec), 0u);
    EXPECT_EQ(lines(),
              (std::vector<CapturedLine>{{1, "[Device(0:0.0) isn't root port.]"},
                                         {1, "[Device (0:0.0) PCIE aer cap addr 0x34 is invalid.]"}}));
}

TEST_F(PcxagentRegOps, DpcTriggerStatus) {
    struct Row {
        u16 status;
        u32 triggered;
        const char *line;
    };
    // Bit 0 alone decides, and the other bits of 0x001F change nothing. The status is judged as 16
    // bits: 0xFFFF counts as all ones although the upper half of the dword is 0.
    const Row rows[] = {{0x0000, 0, nullptr},
                        {0x0001, 1, nullptr},
                        {0x001F, 1, nullptr},
                        {0xFFFF, 0, "[Port(0:0.0) read dpc status invalid.]"}};
    for (const Row &r : rows) {
        pcxagent_test::clear_captured_lines();
        port.poke(kDpcStatus, r.status);
        EXPECT_EQ(PCIEMGT_IsDpcTriggered(&rec), r.triggered) << r.status;
        std::vector<CapturedLine> want;
        if (r.line != nullptr) {
            want.emplace_back(1, r.line);
        }
        EXPECT_EQ(lines(), want);
    }
    pcxagent_test::clear_captured_lines();
    port.poke(kDpcStatus, 1);
    // A set trigger status is not enough for a yes: if the DPC Control read fails, the answer
    // falls back to 0.
    hk::ScopedFault fault(hk::FaultSite::PciReadConfig,
                          2);  // the DPC Control read after a set trigger status
    EXPECT_EQ(PCIEMGT_IsDpcTriggered(&rec), 0u);
    rec.dpcCapOffset = 0;
    EXPECT_EQ(PCIEMGT_IsDpcTriggered(&rec), 0u);
    EXPECT_EQ(lines(), (std::vector<CapturedLine>{{1, "[Port(0:0.0) read dpc ctrol failed.]"},
                                                  {1, "[Port(0:0.0) don't support dpc.]"}}));
}

TEST_F(PcxagentRegOps, DisablingDpcClearsTriggerAndInterruptEnablesOnly) {
    // Clearing bits 1:0 (trigger enable) and bit 3 (interrupt enable) takes 0x00FB to 0x00F0. Bits
    // 7:4 must survive.
    port.poke(kDpcCtrlDword, 0x00FB0000u);
    EXPECT_EQ(PCIEMGT_DisablePortDpc(&rec), 0u);
    EXPECT_EQ(hi(kDpcCtrlDword), 0x00F0);
    EXPECT_TRUE(lines().empty());
}

TEST_F(PcxagentRegOps, DisablingDpcFavoursTheCallerWhereItCannotAct) {
    // All ones: left alone, success.
    port.poke(kDpcCtrlDword, 0xFFFF0000u);
    EXPECT_EQ(PCIEMGT_DisablePortDpc(&rec), 0u);
    EXPECT_EQ(hi(kDpcCtrlDword), 0xFFFF);
    EXPECT_TRUE(lines().empty());

    // Bits that do not clear are only reported.
    port.poke(kDpcCtrlDword, 0x000B0000u);
    // The two trigger enable bits are held, so 0x000B can only drop to 0x0003. The interrupt bit
    // does clear, and only the trigger line is logged.
    port.set_read_only(kDpcCtrlDword, 0x00030000u);
    EXPECT_EQ(PCIEMGT_DisablePortDpc(&rec), 0u);
    port.set_read_only(kDpcCtrlDword, 0x0000FFFFu);
    port.poke(kDpcCtrlDword, 0x00080000u);
    // Now control bit 3 is held while the trigger enables are already 0, so only the interrupt
    // line follows.
    port.set_read_only(kDpcCtrlDword, 0x0008FFFFu);
    EXPECT_EQ(PCIEMGT_DisablePortDpc(&rec), 0u);

    // No capability: nothing to disable.
    rec.dpcCapOffset = 0;
    EXPECT_EQ(PCIEMGT_DisablePortDpc(&rec), 0u);
    // Every call above answered 0, so these lines are the only sign that DPC may still be on.
    EXPECT_EQ(lines(), (std::vector<CapturedLine>{{1, "[Port(0:0.0) disable port dpc trigger failed.]"},
                                                  {1, "[Port(0:0.0) disable port dpc interrupt failed.]"},
                                                  {1, "[Port(0:0.0) don't support dpc.]"}}));
}

TEST_F(PcxagentRegOps, DisablingDpcFailsOnAFailedAccess) {
    port.poke(kDpcCtrlDword, 0x000B0000u);
    hk::ScopedFault failed_read(hk::FaultSite::PciReadConfig);
    EXPECT_EQ(PCIEMGT_DisablePortDpc(&rec), 1u);
    // The read fault has been used up by the first call although its object is still in scope. The
    // second call therefore reads normally and fails at its write, leaving 0x000B in place.
    hk::ScopedFault failed_write(hk::FaultSite::PciWriteConfig);
    EXPECT_EQ(PCIEMGT_DisablePortDpc(&rec), 1u);
    EXPECT_EQ(hi(kDpcCtrlDword), 0x000B);
    EXPECT_EQ(lines(), (std::vector<CapturedLine>{{1, "[Port(0:0.0) read reg add:14e failed.]"},
                                                  {1, "[Ddevice(0:0.0) write reg(0x14e) failed.]"}}));
}

TEST_F(PcxagentRegOps, RootPortInterruptsOff) {
    port.poke(kRootErrCmd, 0x7);
    EXPECT_EQ(PCIEMGT_DisableRootPortInt(&rec), 0u);
    EXPECT_EQ(port.peek(kRootErrCmd), 0u);
    EXPECT_EQ(lines(),
              (std::vector<CapturedLine>{{4, "[Device 0:0.0 write reg addr 0x12c ,value:0 sucess.]"}}));

    // A read-back that still shows enables only logs.
    pcxagent_test::clear_captured_lines();
    port.poke(kRootErrCmd, 0x5);
    // The write goes through but changes nothing, so only the read-back can reveal the enables
    // that remain.
    port.set_read_only(kRootErrCmd, 0xFFFFFFFF);
    EXPECT_EQ(PCIEMGT_DisableRootPortInt(&rec), 0u);
    EXPECT_EQ(lines().back(), (CapturedLine{1, "[Device 0:0.0 disable root port int failed.]"}));

    pcxagent_test::clear_captured_lines();
    rec.aerCapOffset = 0;
    EXPECT_EQ(PCIEMGT_DisableRootPortInt(&rec), 1u);
    // The capability offset is still 0, yet only the port type is reported: the type is checked
    // first, and a device that is not a root port counts as success.
    rec.pcieType = PCIEMGT_PORT_TYPE_ENDPOINT;
    EXPECT_EQ(PCIEMGT_DisableRootPortInt(&rec), 0u);
    EXPECT_EQ(lines(), (std::vector<CapturedLine>{{1, "[Device 0:0.0 PCIE aer cap addr 0x0 is invalid.]"},
                                                  {1, "[Device(0:0.0) isn't root port.]"}}));
}

TEST_F(PcxagentRegOps, ErrorReportingOnABridgeTouchesCommandBridgeControlAndDeviceControl) {
    port.poke(0x04, 0x0547);
    port.poke(kBridgeCtrlDword, 0x00030000u);
    port.poke(kDevCtrl, 0x0000002Fu);
    // Command loses bit 8 (SERR# enable), 0x0547 to 0x0447. Device Control loses its four error
    // reporting enables in bits 3:0, 0x2F to 0x20. The remaining bits are set beforehand to show
    // that they are kept.
    EXPECT_EQ(PCIEMGT_SetDevErrReport(&rec, 0), 0u);
    EXPECT_EQ(lo(0x04), 0x0447);
    EXPECT_EQ(hi(kBridgeCtrlDword), 0x0001);  // parity response kept, SERR# off
    EXPECT_EQ(lo(kDevCtrl), 0x0020);

    EXPECT_EQ(PCIEMGT_SetDevErrReport(&rec, 1), 0u);
    EXPECT_EQ(lo(0x04), 0x0547);
    EXPECT_EQ(hi(kBridgeCtrlDword), 0x0003);
    EXPECT_EQ(lo(kDevCtrl), 0x002F);

    // Anything but 1 disables.
    EXPECT_EQ(PCIEMGT_SetDevErrReport(&rec, 2), 0u);
    EXPECT_EQ(lo(0x04), 0x0447);
}

TEST_F(PcxagentRegOps, ErrorReportingActsOnPortsAndOtherBridgeEndpointsOnly) {
    struct Row {
        u32 type, classCode;
        bool acts;
    };
    // The simulated port stays the same, so the type and class code in the record decide. An
    // endpoint qualifies with class 0x0680 (other bridge) but not as a storage device, and that
    // class does not help type 1.
    const Row rows[] = {{PCIEMGT_PORT_TYPE_ROOT, 0x060400, true},
                        {PCIEMGT_PORT_TYPE_UPSTREAM, 0x060400, true},
                        {PCIEMGT_PORT_TYPE_DOWNSTREAM, 0x060400, true},
                        {PCIEMGT_PORT_TYPE_ENDPOINT, 0x068000, true},
                        {PCIEMGT_PORT_TYPE_ENDPOINT, 0x010802, false},
                        {1, 0x068000, false},
                        {7, 0x060400, false}};
    for (const Row &r : rows) {
        port.poke(0x04, 0x0547);
        port.poke(kDevCtrl, 0x000F);
        rec.pcieType = r.type;
        rec.classCode = r.classCode;
        // Skipped devices also answer 0, so only the registers show whether anything was done.
        EXPECT_EQ(PCIEMGT_SetDevErrReport(&rec, 0), 0u);
        EXPECT_EQ(lo(0x04), r.acts ? 0x0447 : 0x0547) << r.type << " " << r.classCode;
        EXPECT_EQ(lo(kDevCtrl), r.acts ? 0 : 0xF) << r.type << " " << r.classCode;
    }
}

TEST_F(PcxagentRegOps, ErrorReportingStopsAtTheFirstFailure) {
    port.poke(0x04, 0x0547);
    port.poke(kBridgeCtrlDword, 0x00030000u);
    port.poke(kDevCtrl, 0x000F);
    hk::ScopedFault fault(hk::FaultSite::PciWriteConfig, 2);  // Command goes, Bridge Control is dropped
    EXPECT_EQ(PCIEMGT_SetDevErrReport(&rec, 0), 1u);
    // The Command change is not rolled back, and Device Control is never reached. A failure can
    // thus leave reporting half switched.
    EXPECT_EQ(lo(0x04), 0x0447);
    EXPECT_EQ(hi(kBridgeCtrlDword), 0x0003);
    EXPECT_EQ(lo(kDevCtrl), 0x000F);
    std::vector<CapturedLine> got = lines();
    ASSERT_EQ(got.size(), 4u);
    // 0x3e is the upper half of dword 0x3C. Value 1 is what was to be written, 0x0003 without bit
    // 1, and value 2 in the next line is the mask of bits to clear.
    EXPECT_EQ(got[1], (CapturedLine{1, "[Device 0:0.0 write reg addr 0x3e ,value:1 failed.]"}));
    EXPECT_EQ(got[2], (CapturedLine{1, "[Device 0:0.0 clear reg addr 0x3e ,value:2 failed.]"}));
    EXPECT_EQ(got[3], (CapturedLine{1, "[Device 0:0.0 enable or disable eror report failed.]"}));

    pcxagent_test::clear_captured_lines();
    rec.pcieCapOffset = 0;
    EXPECT_EQ(PCIEMGT_EnableErrReport(&rec), 1u);
    EXPECT_EQ(lines().back(), (CapturedLine{1, "[Device 0:0.0 PCIE  cap addr 0x0 is invalid.]"}));
}

TEST_F(PcxagentRegOps, DisablingRootPortAerTurnsReportingAndInterruptsOff) {
    port.poke(0x04, 0x0547);
    port.poke(kDevCtrl, 0x000F);
    port.poke(kRootErrCmd, 0x7);
    PCIEMGT_DisableRootPortAer(&rec);
    EXPECT_EQ(lo(0x04), 0x0447);
    EXPECT_EQ(lo(kDevCtrl), 0u);
    EXPECT_EQ(port.peek(kRootErrCmd), 0u);
    EXPECT_EQ(lines().back(), (CapturedLine{4, "[Device  0:0.0 disable aer sucess.]"}));

    // Reporting that cannot be turned off leaves the interrupt enables alone.
    pcxagent_test::clear_captured_lines();
    port.poke(kRootErrCmd, 0x7);
    // The first read fails, so reporting cannot be turned off and the sequence ends before Root
    // Error Command, which keeps 0x7.
    hk::ScopedFault fault(hk::FaultSite::PciReadConfig);
    PCIEMGT_DisableRootPortAer(&rec);
    EXPECT_EQ(port.peek(kRootErrCmd), 0x7u);
    EXPECT_EQ(lines().back(), (CapturedLine{1, "[Device 0:0.0 disable err report failed.]"}));
}

// A missing record or result pointer: the accessor answers its refusal without touching the port,
// and the kernel log holds the failed assertion with its place, then a call trace.
TEST_F(PcxagentRegOps, MissingPointersAreAssertionReportsAndRefusals) {
    struct Row {
        // func is the function whose assertion fires, which need not be the one called: the slot
        // presence question fails inside PCIEMGT_SlotStatusTest.
        const char *func, *cond;
        u32 (*call)(PCIEMGT_DEV_INFO_S *dev);
        u32 answer;
    };
    // Static, because lambdas that convert to a plain function pointer cannot capture a local
    // variable.
    static u16 w;
    const Row rows[] = {
        {"PCIEMGT_KNL_ReadCSRWord", "dev != NULL",
         [](PCIEMGT_DEV_INFO_S *) { return PCIEMGT_KNL_ReadCSRWord(NULL, 0, &w); }, 1},
        {"PCIEMGT_KNL_ReadCSRDWord", "value != NULL",
         [](PCIEMGT_DEV_INFO_S *r) { return PCIEMGT_KNL_ReadCSRDWord(r, 0, NULL); }, 1},
        {"PCIEMGT_KNL_WriteCSRWord", "dev != NULL",
         [](PCIEMGT_DEV_INFO_S *) { return PCIEMGT_KNL_WriteCSRWord(NULL, 0, 1); }, 1},
        {"PCIEMGT_IsDpcTriggered", "dev != NULL",
         [](PCIEMGT_DEV_INFO_S *) { return PCIEMGT_IsDpcTriggered(NULL); }, 0},
        {"PCIEMGT_SlotStatusTest", "slotStatus != NULL",
         [](PCIEMGT_DEV_INFO_S *r) { return PCIEMGT_SlotOpStdIsPresentChanged(r, NULL); }, 0},
        {"PCIEMGT_DisableRootPortAer", "dev != NULL",
         [](PCIEMGT_DEV_INFO_S *) {
             PCIEMGT_DisableRootPortAer(NULL);
             // The lambda supplies its own answer, reached only if the call returns after
             // reporting the assertion.
             return 7u;
         },
         7},
        {"PCIEMGT_SetDevErrReport", "dev != NULL",
         [](PCIEMGT_DEV_INFO_S *) { return PCIEMGT_SetDevErrReport(NULL, 1); }, 1},
    };
    for (const Row &r : rows) {
        // The kernel log, the captured module lines and the port's access log are separate, and
        // all three must start empty for each row.
        hk::clear_log();
        pcxagent_test::clear_captured_lines();
        port.clear_log();
        EXPECT_EQ(r.call(&rec), r.answer) << r.func;
        const std::vector<hk::LogLine> log = hk::log_lines();
        ASSERT_EQ(log.size(), 2u) << r.func;
        EXPECT_EQ(log[0].level, 0) << r.func;
        // The whole line must match, with only the path, line number and caller address left open.
        // func and cond enter the pattern unescaped, so a new row must not contain characters
        // special to regular expressions.
        EXPECT_TRUE(std::regex_match(
            log[0].text, std::regex(std::string("BUG! \\(.*pciemgt_reg_ops\\.cpp,") + r.func + ",[0-9]+\\)" +
                                    r.cond + " \\(called from 0x[0-9a-f]+\\)")))
            << log[0].text;
        EXPECT_EQ(log[1].text, "Call trace: (host kernel)");
        EXPECT_TRUE(lines().empty()) << r.func;
        // An empty access log proves that the pointer check comes before any configuration access.
        EXPECT_TRUE(port.log().empty()) << r.func;
    }
}

}  // namespace
