// The port status operations on the records: the power-off check that starts a reset, the checks
// between its later steps, and the ready mark that never revives a port powering off.
#include <cstdint>
#include <string>
#include <vector>

#include "pcie_port_record.h"
#include "pcxbase_regs_fixture.h"

namespace {

class PcxbasePortStatus : public PcxbaseRegs {
  protected:
    void SetUp() override {
        PcxbaseRegs::SetUp();
        records.assign(80 * PCIE_RC_LTSSM_SIZE, 0);
        pcie_rc_ltssm_addr_set(records.data());
        (void)pcie_port_lock_init();
    }
    void TearDown() override {
        pcie_rc_ltssm_addr_clear();
        PcxbaseRegs::TearDown();
    }
    u64 &status(u32 port) { return get_rc_ltssm(port)->port_status; }

    std::vector<std::uint8_t> records;
};

struct StatusCase {
    u64 before;
    u32 flag;         // what every check reports
    u64 after_entry;  // what the reset's entry check leaves
    u64 after_ready;  // after pcie_set_port_status_ready on that
};

TEST_F(PcxbasePortStatus, EntryCheckMarksLaterChecksOnlyReadReadyNeverRevives) {
    const StatusCase cases[] = {
        {BIOS_INITED, 0, RESETTING, SDK_READY},  {SDK_READY, 0, RESETTING, SDK_READY},
        {RESETTING, 0, RESETTING, SDK_READY},    {POWEROFFING, 1, POWEROFFING, POWEROFFING},
        {POWEROFFED, 1, POWEROFFED, POWEROFFED},
    };
    for (const StatusCase &c : cases) {
        status(7) = c.before;
        u32 flag = 9;
        pcie_poll_port_poweroff_status(7, &flag);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(status(7), c.before);  // a later check leaves the status as it is
        pcie_check_port_poweroff_status(7, &flag);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(status(7), c.after_entry);
        EXPECT_EQ(pcie_set_port_status_ready(7), 0);
        EXPECT_EQ(status(7), c.after_ready);
    }
}

TEST_F(PcxbasePortStatus, LookupsAndValidityAtTheTableEdges) {
    EXPECT_EQ(get_rc_ltssm(79), reinterpret_cast<rc_ltssm *>(records.data() + 79 * PCIE_RC_LTSSM_SIZE));
    EXPECT_EQ(get_rc_ltssm(80), nullptr);
    EXPECT_EQ(get_rc_port_lock(80), nullptr);
    EXPECT_EQ(pcie_get_port_status_valid(80), -22);
    EXPECT_EQ(pcie_set_port_status_ready(80), -22);
    EXPECT_EQ(pcie_get_port_status_valid(79), 0);
    status(79) = BIOS_INITED;
    EXPECT_EQ(pcie_get_port_status_valid(79), 1);
    u32 flag = 5;
    pcie_check_port_poweroff_status(80, &flag);
    pcie_check_port_poweroff_status(3, nullptr);
    EXPECT_EQ(flag, 5u);
    std::vector<std::string> t = texts();
    ASSERT_EQ(t.size(), 2u);  // no line end in the text, so no empty line after it
    EXPECT_EQ(t[0].substr(t[0].size() - 26), ": para or point wrong here");
    EXPECT_NE(t[0].find("PCX Base: [ERROR]: pcie_check_port_poweroff_status: "), std::string::npos);
}

}  // namespace
