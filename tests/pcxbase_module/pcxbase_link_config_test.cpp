// Configuration capture at load and the link bring-up that writes it back, against the controller
// model and the fake serlane: what the record holds, which registers get what, and the rules that
// depend on the port's position and mode.
#include <cstdint>
#include <string>
#include <vector>

#include "pcie_ctrl_reset.h"
#include "pcie_link_config.h"
#include "pcxbase_regs_fixture.h"
#include "serlane_fake.h"

namespace {

// Bases inside one controller, as peek() and poke() take them, not bus addresses.
constexpr std::uint64_t kCore0 = sim::pcie_core_global(0);
constexpr std::uint64_t kPcs0 = sim::kPciePcs;

// Core 0 carries two x8 ports (0 and 4), core 2 an x8 at its first position and an x4 after it.
const sim::PcieBoard &link_board() {
    // Each entry gives the position, the strapped lane code, the speed, the width and the captured
    // credits. Port 4 is strapped with code 3 at speed 3 and x8, and its six credits run ph, pd,
    // nph, npd, cplh, cpld. It differs from port 0 in speed and credits, so a capture that reads
    // the neighbour by mistake shows up.
    static const sim::PcieBoard board{{
        {0, 3, 4, 8, {}},
        {4, 3, 3, 8, {0x68, 0x200, 0x68, 0x10, 0x68, 0x200}},
        {16, 3, 4, 8, {}},
        {18, 2, 4, 4, {}},
    }};
    return board;
}

std::uint64_t win(unsigned port) {
    return sim::pcie_port_window(port);
}
std::uint64_t mac(unsigned port, std::uint64_t off) {
    return win(port) + sim::kPcieMac + off;
}
std::uint64_t rp(unsigned port, std::uint64_t off) {
    return win(port) + sim::kPcieRp + off;
}
std::uint64_t tl(unsigned port, std::uint64_t off) {
    return win(port) + sim::kPcieTl + off;
}
std::uint64_t dl(unsigned port, std::uint64_t off) {
    return win(port) + sim::kPcieDl + off;
}

// Adds a fresh fake serlane to the register and record fixture, so call counts and scripted
// failures from one test don't reach the next. Tests play the firmware by poking registers, then
// call pcxbase and peek at the result.
class PcxbaseLinkConfig : public PcxbaseRecords {
  protected:
    PcxbaseLinkConfig() : PcxbaseRecords(1, link_board()) {}
    void SetUp() override {
        PcxbaseRecords::SetUp();
        serlane_fake_reset();
    }
    void TearDown() override { PcxbaseRecords::TearDown(); }
    sim::PcieController &ctrl() { return soc.pcie(0); }
    static rc_ltssm &rec(u32 port) { return *get_rc_ltssm(port); }
    // Scans chip 0's access log since it was last cleared. Reads are allowed, so a refusal may
    // still look at registers.
    bool wrote_any() {
        for (const hwbus::Access &a : log(0)) {
            if (a.is_write) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(PcxbaseLinkConfig, DefaultListsAndCreditTableAreTheFirmwareDefaults) {
    struct List {
        const fill_back_reg *regs;
        std::vector<u32> offsets;
    };
    const List lists[] = {
        {g_pcie_tl_reg_default, {0x574, 0x580, 0x590}},
        {g_pcie_dl_reg_default, {0x8C, 0x0C, 0x10, 0x148}},
        {g_pcie_mac_reg_default, {0x58, 0x3A8, 0x3E4}},
        {g_pcie_cfg_reg_default, {0x18, 0x1C, 0x30, 0x4C, 0x54, 0x5C, 0x64, 0x130, 0x684}},
    };
    // The lists carry no length: an entry with index -1 ends each one. Values are zero here
    // because only a capture fills them, in the port's own copy.
    for (const List &l : lists) {
        std::vector<u32> got;
        unsigned i = 0;
        for (; l.regs[i].index != -1; ++i) {
            got.push_back(l.regs[i].offset);
            EXPECT_EQ(l.regs[i].val, 0u);
        }
        EXPECT_EQ(got, l.offsets);
    }
    // Picks 11 of the row's fields, enough to tell the rows compared here apart.
    auto row = [](unsigned r) {
        const port_tl_cfg &c = g_pcie_tl_credit_data[r];
        return std::vector<u32>{c.ph_vc0_cdt,    c.pd_vc0_cdt,      c.nph_vc0_cdt,    c.npd_vc0_cdt,
                                c.cplh_vc0_cdt,  c.cpld_vc0_cdt,    c.ph_vc0_scale,   c.cpld_vc0_scale,
                                c.ph_vc0_cdt_df, c.cplh_vc0_cdt_df, c.cpld_vc0_cdt_df};
    };
    // Rows 0 and 4 hold the x16 credits of mode 0 and mode 1. They differ only in the completion
    // credits, 0x100 and 0x7FF against 0x7F and 0x400.
    EXPECT_EQ(row(0), (std::vector<u32>{0x7F, 0x400, 0x7F, 0x20, 0x100, 0x7FF, 3, 3, 0xD0, 0x100, 0x800}));
    EXPECT_EQ(row(3), (std::vector<u32>{0x18, 0x78, 0x18, 0x2, 0x8, 0x20, 1, 1, 0x18, 0x8, 0x20}));
    EXPECT_EQ(row(4), (std::vector<u32>{0x7F, 0x400, 0x7F, 0x20, 0x7F, 0x400, 3, 3, 0xD0, 0x7F, 0x400}));
    EXPECT_EQ(row(6), (std::vector<u32>{0x28, 0xC8, 0x28, 0x4, 0x28, 0xC8, 1, 1, 0x28, 0x28, 0xC8}));
}

TEST_F(PcxbaseLinkConfig, PortWidthFollowsThePosition) {
    // The widest link each position can carry, whatever the board straps there. Position 16 stops
    // at 8, where 0 and 8 reach 16.
    const u32 widths[20] = {16, 2, 4, 2, 8, 2, 4, 2, 16, 2, 4, 2, 8, 2, 4, 2, 8, 2, 4, 2};
    for (u32 p = 0; p < 20; ++p) {
        EXPECT_EQ(get_port_width(p), widths[p]) << p;
        // Port p + 40 is the same position two chips further on, so port 44 gives 8 just as port 4
        // does.
        EXPECT_EQ(get_port_width(p + 40), widths[p]) << p + 40;
    }
}

// The bitmap decides, not the board: ports 4, 16 and 18 are strapped too, yet stay PORT_UNUSED.
// Ports left out still get the register lists with their end entries, so code that walks a list
// stops properly on an unused port as well.
TEST_F(PcxbaseLinkConfig, BitmapOfPortZeroCapturesItAloneAndEveryPortGetsTheLists) {
    ASSERT_EQ(pcie_get_bios_config_each_chip(0, 0x00001), 0);
    EXPECT_EQ(rec(0).port_status, static_cast<u64>(SDK_READY));
    for (u32 p = 1; p < 20; ++p) {
        EXPECT_EQ(rec(p).port_status, static_cast<u64>(PORT_UNUSED)) << p;
        EXPECT_EQ(rec(p).ltssm_cfg.max_sup_width, 0u) << p;
        // Entry 3 is the last of the four data-link offsets and entry 4 its end mark; the nine
        // configuration offsets end at entry 9 in the same way.
        EXPECT_EQ(rec(p).port_cfg.dl_reg[3].offset, 0x148u) << p;
        EXPECT_EQ(rec(p).port_cfg.dl_reg[4].index, -1) << p;
        EXPECT_EQ(rec(p).port_cfg.cfg_reg[9].index, -1) << p;
        EXPECT_EQ(pcie_port_valid_captured(p), 0u);
        EXPECT_EQ(pcie_ras_check_info()->port_ras_check_en[p], 0u);
    }
    EXPECT_EQ(pcie_port_valid_captured(0), 1u);
    EXPECT_EQ(pcie_ras_check_info()->port_ras_check_en[0], 1u);
    EXPECT_EQ(ctrl().peek(mac(0, 0x50)) & 2, 2u);  // tracer capture mode
    EXPECT_EQ(ctrl().peek(mac(4, 0x50)) & 2, 0u);
    bool valid_line = false;
    for (const hk::LogLine &l : hk::log_lines()) {
        if (l.text.find(": PCIe port:0 valid") != std::string::npos) {
            valid_line = l.text.find("[INFO]") != std::string::npos;
        }
        // No line may mention port 4, which the board has but the bitmap leaves out.
        EXPECT_EQ(l.text.find("PCIe port:4"), std::string::npos) << l.text;
    }
    EXPECT_TRUE(valid_line) << hk::log_text();
}

// Pokes a distinct value into each field, captures port 4 alone and compares the record. A field
// taken from the wrong bits, register or port then gives a visibly different number.
TEST_F(PcxbaseLinkConfig, CaptureRecordsWhatFirmwareLeftFieldByField) {
    // A port's bit within its core is the number of its first lane. Port 4 starts at lane 8, so
    // its bit in the upper half is 16 + 8.
    ctrl().poke(kCore0 + pcxbase_reg::kCoreLinkdownRst,
                1u << (16 + 8));                                    // link-down reset enabled for port 4
    // Port 4 must read 0 for this enable, which shows that the neighbour's bit isn't mistaken for
    // its own.
    ctrl().poke(kCore0 + pcxbase_reg::kCoreLinkdownClr, 1u << 16);  // link-down clear for port 0 only
    // Bit 11 is the low-latency bit, and with it set the record's data_width_16 is 0. The 5 at bit
    // 3 comes back as disable_enter_disable, the low 2 as disable_enter_loopback.
    ctrl().poke(mac(4, 0x2EC), 1u << 11 | 1u << 9 | 5u << 3 | 2u);
    ctrl().poke(mac(4, 0xA0), 0x2A | 1u << 30);
    // One nibble per rate: 4 is the 8G preset and 7 the 16G one.
    ctrl().poke(mac(4, 0x9C), 0x74);
    // One byte per hold timer, from the low end: phase 2/3 gets 0x0C, receiver lock 0x0B and phase
    // 0 0x0A.
    ctrl().poke(mac(4, 0x2D4), 0x0A0B0C);
    ctrl().poke(mac(4, 0x2DC), 0x80u << 24 | 6u << 16 | 0x15);
    ctrl().poke(mac(4, 0x2E0), 0x11u << 16 | 0x123);
    ctrl().poke(rp(4, 0x704), 1u << 31);
    // Sixteen lanes at two per word make eight words. The first, 0x1000, is checked as lanes 0 and
    // 1, the last, 0x1007, as lanes 14 and 15.
    for (u32 i = 0; i < 8; ++i) {
        ctrl().poke(rp(4, 0x31C + 4 * i), 0x1000 + i);
    }
    ctrl().poke(rp(4, 0x8AC), 0xABCD);
    // From here each poked value equals its offset, and each register is the last of its default
    // list. A capture that stops one entry early, or stores a value under the wrong entry, fails
    // the checks at the end.
    ctrl().poke(tl(4, 0x590), 0x590);
    ctrl().poke(dl(4, 0x148), 0x148);
    ctrl().poke(mac(4, 0x3E4), 0x3E4);
    ctrl().poke(rp(4, 0x684), 0x684);
    // Bitmap 0x10 is bit 4, port 4 alone.
    ASSERT_EQ(pcie_get_bios_config_each_chip(0, 0x10), 0);

    const ltssm_cfg &c = rec(4).ltssm_cfg;
    EXPECT_EQ(rec(4).port_status, static_cast<u64>(SDK_READY));
    EXPECT_EQ(
        (std::vector<u32>{c.port_id, c.max_sup_width, c.max_lk_spd, c.target_speed, c.feature_exchange_en,
                          c.feature_exchange_en_vld, c.tgt_lk_width, c.tgt_lk_spd}),
        (std::vector<u32>{4, 8, 3, 3, 1, 1, 8, 3}));
    EXPECT_EQ((std::vector<u32>{c.glb_cfg.port_en, c.glb_cfg.port_mode, c.glb_cfg.lane_num,
                                c.glb_cfg.linkdown_clr_port_en, c.glb_cfg.linkdown_rst_en}),
              (std::vector<u32>{1, 1, 3, 0, 1}));
    EXPECT_EQ((std::vector<u32>{c.mac_cfg.auto_speed_change_en, c.mac_cfg.first_auto_speed_change_en,
                                c.mac_cfg.disable_enter_disable, c.mac_cfg.disable_enter_loopback,
                                c.mac_cfg.data_width_16}),
              (std::vector<u32>{1, 0, 5, 2, 0}));
    EXPECT_EQ((std::vector<u32>{c.equ_cfg.adj_en, c.equ_cfg.test_en, c.equ_cfg.reg_8g_tavix_mode_en,
                                c.equ_cfg.reg_16g_ds_use_rx_preset_en, c.equ_cfg.reg_8g_eq_fix_lp_tx_preset,
                                c.equ_cfg.reg_16g_eq_fix_lp_tx_preset, c.equ_cfg.link_control3_register01,
                                c.equ_cfg.link_control3_register1415, c.equ_cfg.gen4_phy_cap_reg2c,
                                c.equ_cfg.cfg_phase23_hold_timer, c.equ_cfg.cfg_rcv_lock_hold_timer,
                                c.equ_cfg.cfg_phase0_hold_timer}),
              (std::vector<u32>{1, 1, 0x2A, 1, 4, 7, 0x1000, 0x1007, 0xABCD, 0x0C, 0x0B, 0x0A}));
    EXPECT_EQ((std::vector<u32>{c.tl_cfg.ph_vc0_cdt, c.tl_cfg.pd_vc0_cdt, c.tl_cfg.cpld_vc0_cdt}),
              (std::vector<u32>{0x68, 0x200, 0x200}));
    EXPECT_EQ((std::vector<u32>{c.tracer_cfg.mode, c.tracer_cfg.rec_lane_no, c.tracer_cfg.signal_mask,
                                c.tracer_cfg.trig_state, c.tracer_cfg.trig_timer}),
              (std::vector<u32>{1, 6, 0x15, 0x11, 0x123}));
    EXPECT_NE(c.pfn_cfg_def_init, 0u);
    EXPECT_NE(c.pfn_tl_init, 0u);
    EXPECT_EQ(c.pfn_ap_init, 0u);
    EXPECT_EQ(rec(4).port_cfg.tl_reg[2].val, 0x590u);
    EXPECT_EQ(rec(4).port_cfg.dl_reg[3].val, 0x148u);
    EXPECT_EQ(rec(4).port_cfg.mac_reg[2].val, 0x3E4u);
    EXPECT_EQ(rec(4).port_cfg.cfg_reg[8].val, 0x684u);
}

// One PCS data width: the bit firmware left in the MAC, and what the bring-up must make of it in
// the PCS and the log.
struct PipeCase {
    u32 low_latency;  // as firmware left it
    bool bit20;       // in each of the port's PCS lanes after the bring-up
    const char *line;
};

// Runs the whole round trip: firmware state, capture, controller reset, then bring-up from the
// record. Both cases share one machine, so the second also shows that bit 20 is cleared again
// after the first has set it.
TEST_F(PcxbaseLinkConfig, EstablishLinkWritesTheCaptureBackAfterAReset) {
    const PipeCase cases[] = {{1, true, "mac set data width 8bit"}, {0, false, "mac set data width 16bit"}};
    for (const PipeCase &pc : cases) {
        ctrl().poke(mac(4, 0x2EC), pc.low_latency << 11);
        // Port 4's own link-down reset is captured as off, so the bring-up has to leave it clear
        // without disturbing port 0's bit.
        ctrl().poke(kCore0 + pcxbase_reg::kCoreLinkdownRst,
                    1u << 16);  // link-down reset on the neighbour (port 0) only
        // A marker in the second link-control word. It can only reappear after the reset if the
        // bring-up writes it from the record.
        ctrl().poke(rp(4, 0x320), 0x55AA);
        // Bitmap 0x11 captures ports 0 and 4, the two ports that share core 0.
        ASSERT_EQ(pcie_get_bios_config_each_chip(0, 0x11), 0);
        ASSERT_EQ(pcie_rp_port_controller_reset(4, PCIE_RESET_MODE_RESET), 0);
        // Without this check a reset that did nothing would let the marker test below pass.
        ASSERT_EQ(ctrl().peek(rp(4, 0x320)), 0u);  // the reset restored the port's registers
        hk::clear_log();
        // Drops earlier calls so the count further down covers the bring-up alone.
        serlane_fake_reset();
        ASSERT_EQ(pcie_rc_establish_link(4), 0) << hk::log_text();
        // Port 4 owns lanes 8 to 15 of the core. Each lane's PCS registers are 0x80 apart, so lane
        // 8's word is at 0x100C + 0x400 = 0x140C.
        for (u32 lane = 8; lane < 16; ++lane) {
            EXPECT_EQ((ctrl().peek(kPcs0 + 0x100C + lane * 0x80) >> 20 & 1) != 0, pc.bit20) << lane;
        }
        EXPECT_EQ(ctrl().peek(kPcs0 + 0x100C) >> 20 & 1, 0u);  // port 0's lanes are not this port's
        EXPECT_EQ(ctrl().peek(mac(4, 0x2EC)) >> 11 & 1, pc.low_latency);
        EXPECT_EQ(ctrl().peek(mac(4, 0x304)) & 0xFFFF, 0xFF00u);  // receive-error check on lanes 8-15
        EXPECT_EQ(ctrl().peek(rp(4, 0x320)), 0x55AAu);
        // The low four bits hold the speed and the next six the width: 8 << 4 | 3 = 0x83.
        EXPECT_EQ(ctrl().peek(rp(4, 0x4C)) & 0x3FF, 0x83u);  // x8, speed 3
        // Data credits sit above header credits: 0x200 << 16 | 0x68 = 0x2000068, the values port 4
        // was strapped with.
        EXPECT_EQ(ctrl().peek(tl(4, 0xB1C)), 0x2000068u);
        EXPECT_EQ(ctrl().peek(tl(4, 0x96C)) & 7, 7u);
        EXPECT_EQ(ctrl().peek(tl(4, 0xFFC)) & 2, 2u);
        EXPECT_EQ(ctrl().peek(kCore0 + pcxbase_reg::kCoreLinkdownRst) >> 16,
                  0x1u);  // the neighbour's bit kept, this port's clear
        EXPECT_EQ(ctrl().peek(kCore0 + pcxbase_reg::kCorePortEn) & 0x101, 0x101u);   // enabled again
        EXPECT_EQ(ctrl().peek(kCore0 + pcxbase_reg::kCoreModeSel) & 0x100, 0x100u);  // root-port mode
        // Two calls for each of the port's eight lanes.
        EXPECT_EQ(serlane_fake_call_count(), 16u);  // eight lanes looked up and re-initialised
        std::string all = hk::log_text();
        EXPECT_NE(all.find(pc.line), std::string::npos) << all;
        EXPECT_NE(all.find("RP port4 TL init"), std::string::npos);
        EXPECT_NE(all.find("[INFO]: pcie_establish_link: "), std::string::npos);
        EXPECT_NE(all.find(": establish link finish"), std::string::npos);
        // A standalone bring-up leaves the status as it found it.
        EXPECT_EQ(rec(4).port_status, static_cast<u64>(SDK_READY));
    }
}

// The refusal goes by the captured record, since only the record's port_mode is changed here. A
// port in another mode and a null record both give 0x10000002, while port 80, one past the last of
// four chips, gives 0x10000000.
TEST_F(PcxbaseLinkConfig, EstablishLinkRefusesWhatIsNotARootPortAndTouchesNothing) {
    ASSERT_EQ(pcie_get_bios_config_each_chip(0, 0x10), 0);
    rec(4).ltssm_cfg.glb_cfg.port_mode = 0;
    // The capture itself writes registers, so its accesses have to go before wrote_any() can say
    // anything about the bring-up.
    ctrl().clear_log();
    hk::clear_log();
    EXPECT_EQ(pcie_rc_establish_link(4), 0x10000002);
    EXPECT_FALSE(wrote_any());
    EXPECT_NE(hk::log_text().find(": port 4 is not RP mode\n"), std::string::npos) << hk::log_text();
    EXPECT_EQ(pcie_rc_establish_link(80), 0x10000000);
    EXPECT_EQ(pcie_establish_link(nullptr), 0x10000002);
    EXPECT_NE(hk::log_text().find(": port param fail\n"), std::string::npos);
    EXPECT_FALSE(wrote_any());
    EXPECT_EQ(serlane_fake_call_count(), 0u);
}

// The lane function's own result, 5, doesn't reach the caller; the bring-up turns it into
// 0x10000003.
TEST_F(PcxbaseLinkConfig, DeresetFailureIsItsOwnCode) {
    ASSERT_EQ(pcie_get_bios_config_each_chip(0, 0x10), 0);
    // Port 4 at x8 uses lanes 0 to 7 of macro 6, so lane 3 fails partway through, after other
    // lanes of the port. The returned 1 confirms that the script was accepted.
    ASSERT_EQ(serlane_fake_script(SERLANE_FAKE_REINIT, 0, SERLANE_FAKE_PHY(6, 3), 5), 1);
    EXPECT_EQ(pcie_rc_establish_link(4), 0x10000003);
}

// One credit round trip: what the registers hold at capture, and what rc_tl_init must write for
// that port and mode.
struct CreditCase {
    u32 port;
    u32 mode;
    std::uint32_t captured[3];  // the captured TL 0xB1C, 0xB20, 0xB24
    std::uint32_t written[3];
};

TEST_F(PcxbaseLinkConfig, ZeroCapturedCreditsTakeTheTableRowOfModeAndWidth) {
    // Each word is data credits << 16 | header credits, for posted, non-posted and completion in
    // turn. Port 0 in mode 0 takes 0x400 and 0x7F for 0x400007F, 0x20 and 0x7F for 0x20007F, and
    // 0x7FF and 0x100 for 0x7FF0100. Mode 1 changes only the last word, to 0x400007F.
    const CreditCase cases[] = {
        {4, 1, {0, 0, 0}, {0x2000068, 0x100068, 0x2000068}},               // x8 position, mode 1
        {0, 0, {0, 0, 0}, {0x400007F, 0x20007F, 0x7FF0100}},               // x16, mode 0
        {0, 1, {0, 0, 0}, {0x400007F, 0x20007F, 0x400007F}},               // x16, mode 1
        {16, 1, {0, 0, 0}, {0x2000068, 0x100068, 0x2000068}},              // core 2's first port is x8
        {18, 0, {0, 0, 0}, {0xC80028, 0x40028, 0xC80028}},                 // x4
        {4, 1, {0x30011, 0x40022, 0x50033}, {0x30011, 0x40022, 0x50033}},  // captured credits kept
    };
    for (const CreditCase &c : cases) {
        // Set in the record alone, which is where the row's mode is taken from.
        rec(c.port).ltssm_cfg.glb_cfg.port_mode = c.mode;
        for (u32 i = 0; i < 3; ++i) {
            ctrl().poke(tl(c.port, 0xB1C + 4 * i), c.captured[i]);
        }
        ASSERT_EQ(pcie_get_tl_credit_reg_config(c.port, &rec(c.port).ltssm_cfg.tl_cfg), 0);
        for (u32 i = 0; i < 3; ++i) {
            // Zeroed between capture and init, so the values found afterwards must have been
            // written by rc_tl_init and not left from the poke.
            ctrl().poke(tl(c.port, 0xB1C + 4 * i), 0);
        }
        ASSERT_EQ(rc_tl_init(c.port), 0);
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_EQ(ctrl().peek(tl(c.port, 0xB1C + 4 * i)), c.written[i])
                << c.port << " " << c.mode << " " << i;
        }
        // The table row goes to the registers only. A port captured with zeros still has zeros in
        // its record, so a later init chooses the row again.
        EXPECT_EQ(rec(c.port).ltssm_cfg.tl_cfg.ph_vc0_cdt, c.captured[0] & 0xFFF);  // the record stays
        EXPECT_EQ(ctrl().peek(tl(c.port, 0xB28)) & 1, 1u);
        EXPECT_EQ(ctrl().peek(tl(c.port, 0xB94)) & 1, 1u);
    }
    // An out-of-range port gives -1 here, unlike rc_cfg_def_config, which returns 0x10000002 for
    // it.
    EXPECT_EQ(rc_tl_init(80), -1);
}

// Every credit, scale and default-set credit goes to its own field and comes back from it: a value
// per field that no other field holds, in both directions.
TEST_F(PcxbaseLinkConfig, CreditRegistersHoldEachFieldOfTheRecord) {
    // The two scales that share a register always differ, so swapping them would change the word.
    const port_tl_cfg want{.ph_vc0_cdt = 0x101,
                           .pd_vc0_cdt = 0x202,
                           .nph_vc0_cdt = 0x303,
                           .npd_vc0_cdt = 0x404,
                           .cplh_vc0_cdt = 0x505,
                           .cpld_vc0_cdt = 0x606,
                           .ph_vc0_scale = 1,
                           .pd_vc0_scale = 2,
                           .nph_vc0_scale = 3,
                           .npd_vc0_scale = 1,
                           .cplh_vc0_scale = 2,
                           .cpld_vc0_scale = 3,
                           .ph_vc0_cdt_df = 0x711,
                           .pd_vc0_cdt_df = 0x822,
                           .nph_vc0_cdt_df = 0x933,
                           .npd_vc0_cdt_df = 0xA44,
                           .cplh_vc0_cdt_df = 0xB55,
                           .cpld_vc0_cdt_df = 0xC66};
    // In the last three words the scales sit above the header credits, the data scale in bits 12
    // and 13 and the header scale in bits 14 and 15. For 0xB88, ph scale 1 and pd scale 2 give 1
    // << 14 | 2 << 12 = 0x6000, which with 0x822 << 16 and 0x711 makes 0x08226711.
    const std::pair<std::uint64_t, std::uint32_t> words[] = {
        {0xB1C, 0x02020101}, {0xB20, 0x04040303}, {0xB24, 0x06060505},
        {0xB88, 0x08226711}, {0xB8C, 0x0A44D933}, {0xB90, 0x0C66BB55},
    };
    for (const auto &w : words) {
        ctrl().poke(tl(4, w.first), 0);
    }
    ASSERT_EQ(pcie_set_tl_credit_reg_config(4, &want), 0);
    for (const auto &w : words) {
        EXPECT_EQ(ctrl().peek(tl(4, w.first)), w.second) << std::hex << w.first;
    }
    // Starts zeroed, so a field the read leaves out shows up in the byte comparison.
    port_tl_cfg got{};
    ASSERT_EQ(pcie_get_tl_credit_reg_config(4, &got), 0);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof(got)), 0);
}

// Capability 0x630 is linked from 0x400 on port 0 but from 0x310 on port 1. The header each port
// must not touch holds 0x1 and has to keep it.
TEST_F(PcxbaseLinkConfig, NextCapability630FollowsThePortInChip) {
    ctrl().poke(rp(0, 0x400), 0x12345);
    ctrl().poke(rp(1, 0x310), 0x12345);
    ctrl().poke(rp(1, 0x400), 0x1);
    ctrl().poke(rp(0, 0x310), 0x1);
    ASSERT_EQ(rc_cfg_def_config(0), 0);
    ASSERT_EQ(rc_cfg_def_config(1), 0);
    // The next pointer is the top 12 bits: 0x630 << 20 | 0x12345. The low 20 bits, capability ID
    // and version, stay as they were.
    EXPECT_EQ(ctrl().peek(rp(0, 0x400)), 0x63012345u);  // VC capability header
    EXPECT_EQ(ctrl().peek(rp(0, 0x310)), 0x1u);
    EXPECT_EQ(ctrl().peek(rp(1, 0x310)), 0x63012345u);  // Secondary PCIe capability header
    EXPECT_EQ(ctrl().peek(rp(1, 0x400)), 0x1u);
    for (u32 p : {0u, 1u}) {
        EXPECT_EQ(ctrl().peek(rp(p, 0x100)) >> 20, 0x310u);   // AER next pointer
        // Two 2-bit fields, attention and power indicator, each set to 3.
        EXPECT_EQ(ctrl().peek(rp(p, 0x58)) & 0x3C0, 0x3C0u);  // both indicators off
        EXPECT_EQ(ctrl().peek(rp(p, 0x5C)) >> 16 & 1, 1u);    // CRS software visibility
        EXPECT_EQ(ctrl().peek(rp(p, 0x50)) >> 3 & 1, 1u);     // read completion boundary
    }
    EXPECT_EQ(rc_cfg_def_config(80), 0x10000002);
}

}  // namespace
