// The field accessors against the controller model's access log: every accessor the register
// description names reads and writes exactly its register, and only its field; the shapes of their
// own; the chip lock of the registers the ports of a chip share.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "pcie_reg_fields.h"
#include "pcxbase_register_description.h"
#include "pcxbase_regs_fixture.h"
#include "sim/pcie_ctrl.h"
#include "vclock/clock.h"

namespace {

using pcxbase_described::Field;
using pcxbase_described::kFields;

// The driver's accessors by name, from its own table: only the symbol and its shape are taken from
// there; where each one reaches is what the register description says.
struct Accessor {
    pcxbase_described::Kind kind;
    const char *name;
    void *fn;
};

#define PCIE_ROW_KIND_GET pcxbase_described::Get
#define PCIE_ROW_KIND_SET pcxbase_described::Set
#define PCIE_ROW_KIND_LSET pcxbase_described::LaneSet
const Accessor kAccessors[] = {
#define PCIE_FIELD(kind, name, block, offset, hi, lo, exported) \
    {PCIE_ROW_KIND_##kind, #name, reinterpret_cast<void *>(&name)},
#include "pcie_reg_field_table.h"
#undef PCIE_FIELD
};

using Getter = int(u32, u32 *);
using Setter = int(u32, u32);
using LaneSetter = int(u32, u32, u32);

const Accessor *accessor(const char *name) {
    for (const Accessor &a : kAccessors) {
        if (std::strcmp(a.name, name) == 0) {
            return &a;
        }
    }
    return nullptr;
}

TEST(PcxbaseFieldTable, TheDriverHasEveryDescribedAccessorOnceAndNoOther) {
    for (const Field &f : kFields) {
        std::size_t named = 0;
        for (const Accessor &a : kAccessors) {
            if (std::strcmp(a.name, f.name) == 0) {
                ++named;
                EXPECT_EQ(a.kind, f.kind) << f.name;
            }
        }
        EXPECT_EQ(named, 1u) << f.name;
        std::size_t described = 0;
        for (const Field &g : kFields) {
            described += std::strcmp(g.name, f.name) == 0 ? 1 : 0;
        }
        EXPECT_EQ(described, 1u) << f.name;
    }
    EXPECT_EQ(std::size(kAccessors), std::size(kFields));
}

// Port 33: chip 1, position 5 of core 1; lane 5 of the core for the per-lane PCS fields.
constexpr u32 kPort = 33;
constexpr unsigned kCore = 1;
constexpr u32 kLane = 5;

std::uint64_t field_address(const Field &f) {
    using namespace pcxbase_described;
    std::uint64_t base = sim::pcie_chip_base(1);
    std::uint64_t port = base + sim::pcie_port_window(kPort % 20);
    switch (f.block) {
        case TL:
            return port + sim::kPcieTl + f.offset;
        case RP:
            return port + sim::kPcieRp + f.offset;
        case DL:
            return port + sim::kPcieDl + f.offset;
        case MAC:
            return port + sim::kPcieMac + f.offset;
        case PCS:
            return base + sim::pcie_pcs(kCore) + f.offset + (f.kind == LaneSet ? kLane * 0x80 : 0);
        case CORE_GLOBAL:
            return base + sim::pcie_core_global(kCore) + f.offset;
        case PCIE_GLOBAL:
            return base + sim::kPcieGlobal + f.offset;
        case AP_MG:
            return base + sim::kPcieApMg + f.offset;
    }
    return 0;
}

class PcxbaseFields : public PcxbaseRegs {};

// Each accessor over register values that tell every bit position and field width apart: a getter
// reads once and returns its bits; a setter given the complement reads once and writes its field
// (the value cut to the field's width) over the rest, or writes the whole register without reading.
TEST_F(PcxbaseFields, EveryAccessorTouchesOnlyItsRegisterAndField) {
    const std::uint32_t kPatterns[] = {0xFFFFFFFF, 0x00000000, 0x55555555, 0x33333333,
                                       0x0F0F0F0F, 0x00FF00FF, 0x0000FFFF};
    for (const Field &f : kFields) {
        const Accessor *a = accessor(f.name);
        ASSERT_NE(a, nullptr) << f.name;
        const std::uint64_t addr = field_address(f);
        const std::uint32_t mask = f.hi - f.lo == 31 ? 0xFFFFFFFFu : ((1u << (f.hi - f.lo + 1)) - 1) << f.lo;
        const u32 id = f.block == pcxbase_described::AP_MG ? 1 : kPort;
        for (std::uint32_t old : kPatterns) {
            soc.pcie(1).poke(addr - sim::pcie_chip_base(1), old);
            soc.pcie(1).clear_log();
            std::ostringstream what;
            what << f.name << " (" << f.reg << ") over 0x" << std::hex << old;
            if (f.kind == pcxbase_described::Get) {
                u32 out = 0xBAD;
                EXPECT_EQ(reinterpret_cast<Getter *>(a->fn)(id, &out), 0) << what.str();
                EXPECT_EQ(out, (old & mask) >> f.lo) << what.str();
                EXPECT_EQ(log(1), (std::vector<hwbus::Access>{{false, addr, 4, old}})) << what.str();
                continue;
            }
            const std::uint32_t value = ~old;
            int ret = f.kind == pcxbase_described::LaneSet
                          ? reinterpret_cast<LaneSetter *>(a->fn)(id, kLane, value)
                          : reinterpret_cast<Setter *>(a->fn)(id, value);
            EXPECT_EQ(ret, 0) << what.str();
            std::vector<hwbus::Access> want;
            if (mask == 0xFFFFFFFFu) {
                want.push_back({true, addr, 4, value});
            } else {
                want.push_back({false, addr, 4, old});
                want.push_back({true, addr, 4, ((value << f.lo) & mask) | (old & ~mask)});
            }
            EXPECT_EQ(log(1), want) << what.str();
        }
    }
    EXPECT_TRUE(log(0).empty());
    EXPECT_TRUE(texts().empty());
}

TEST_F(PcxbaseFields, CreditSetterCutsTheValueAndKeepsTheRest) {
    std::uint64_t addr = 0x148284B1C;
    soc.pcie(0).poke(addr - 0x148000000, 0x0400007F);
    soc.pcie(0).clear_log();
    EXPECT_EQ(zorv_pcie_set_tl_ph_vc0_cdt(0, 0x1FFF), 0);
    EXPECT_EQ(log(0),
              (std::vector<hwbus::Access>{{false, addr, 4, 0x0400007F}, {true, addr, 4, 0x04000FFF}}));
    soc.pcie(0).clear_log();
    EXPECT_EQ(zorv_pcie_set_tl_pd_vc0_cdt(0, 0x12345), 0);
    EXPECT_EQ(log(0),
              (std::vector<hwbus::Access>{{false, addr, 4, 0x04000FFF}, {true, addr, 4, 0x23450FFF}}));
}

TEST_F(PcxbaseFields, PortWindowsOfEachCore) {
    struct Case {
        u32 port;
        std::uint64_t window;
    } cases[] = {
        {0, 0x148284000}, {7, 0x1482BC000}, {8, 0x148304000}, {19, 0x14839C000}, {39, 0x20014839C000}};
    for (const Case &c : cases) {
        unsigned chip = c.port / 20;
        soc.pcie(chip).clear_log();
        u32 up = 9;
        ASSERT_EQ(zorv_pcie_get_mac_link_up(c.port, &up), 0);
        EXPECT_EQ(log(chip), (std::vector<hwbus::Access>{
                                 {false, c.window + 0x3060, 4,
                                  soc.pcie(chip).peek(c.window - sim::pcie_chip_base(chip) + 0x3060)}}))
            << c.port;
    }
}

TEST_F(PcxbaseFields, PortOfAnUnconfiguredChipFailsWithoutAnyAccess) {
    u32 out = 0x5a5a;
    EXPECT_EQ(zorv_pcie_get_tl_ph_vc0_cdt(40, &out), -1);
    EXPECT_EQ(out, 0x5a5au);
    EXPECT_EQ(zorv_pcie_set_tl_ph_vc0_cdt(40, 1), -1);
    EXPECT_EQ(zorv_pcie_rp_set_rcb(40, 1), -1);
    EXPECT_EQ(zorv_pcie_set_iob_tx_force_idle(45, 1), -1);
    EXPECT_EQ(zorv_pcie_set_global_port_en(79, 1), -1);
    EXPECT_EQ(zorv_pcie_get_pcie_ce_cnt_cfg(2, 0, &out), -1);
    EXPECT_EQ(zorv_pcie_get_iob_tx_slv_port_status(60), -1);
    EXPECT_EQ(pcie_apb_read(4, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(log(0).empty());
    EXPECT_TRUE(log(1).empty());
    // Each message ends in a line end, so an empty line follows it; the root-port path is silent.
    std::vector<std::string> t;
    for (const std::string &line : texts()) {
        if (!line.empty()) {
            t.push_back(line);
        }
    }
    ASSERT_EQ(t.size(), 7u) << hk::log_text();
    EXPECT_NE(t[0].find("zorv_pcie_core_port_reg_rd: "), std::string::npos);
    EXPECT_EQ(t[0].substr(t[0].size() - 27), ": get_pcie_by_portid failed");
    EXPECT_NE(t[2].find("iob_tx get_pcie_by_portid failed"), std::string::npos);
    EXPECT_NE(t[3].find("pcie_global get_pcie_by_portid failed"), std::string::npos);
    EXPECT_NE(t[6].find("pcie_apb_read: "), std::string::npos);
    EXPECT_EQ(t[6].substr(t[6].size() - 10), "param fail");
}

TEST_F(PcxbaseFields, ShapesOfTheirOwn) {
    std::uint64_t b1 = sim::pcie_chip_base(1);
    // The port-valid bitmap is the chip's, through any of its ports.
    for (u32 p = 20; p < 40; ++p) {
        u32 valid = 0;
        ASSERT_EQ(zorv_pcie_get_port_valid(p, &valid), 0);
        EXPECT_EQ(valid, soc.pcie(1).valid_ports()) << p;
    }
    soc.pcie(1).clear_log();
    soc.pcie(1).poke(sim::kPcieApIobTx + 0x8F4, 0x80001);
    EXPECT_EQ(zorv_pcie_set_iob_tx_force_idle(25, 1), 0);
    EXPECT_EQ(zorv_pcie_set_iob_tx_force_idle(39, 0), 0);
    EXPECT_EQ(zorv_pcie_set_pcs_port_link_mode(33, 0xF), 0);  // position 5 of core 1
    EXPECT_EQ(log(1), (std::vector<hwbus::Access>{
                          {false, b1 + 0x2008F4, 4, 0x80001},
                          {true, b1 + 0x2008F4, 4, 0x80021},
                          {false, b1 + 0x2008F4, 4, 0x80021},
                          {true, b1 + 0x2008F4, 4, 0x21},
                          {false, b1 + 0x3D0394, 4, 0},
                          {true, b1 + 0x3D0394, 4, 7u << 20},
                      }));
    soc.pcie(0).poke(sim::pcie_port_window(3) + sim::kPcieDl + 0x50, 0x1234);
    u32 lcrc = 0;
    EXPECT_EQ(zorv_pcie_get_dl_lcrc_err_num(3, &lcrc), 0);
    EXPECT_EQ(lcrc, 0x34u);
    soc.pcie(0).poke(sim::kPcieApIobRxOdr + 0x5A0, 0x7u << 12);
    EXPECT_EQ(zorv_pcie_get_cfg_dfx_odr_port_idle_status(11), 7);
    EXPECT_EQ(zorv_pcie_get_cfg_dfx_odr_port_idle_status(10), 0);
    soc.pcie(0).poke(sim::kPcieApIobTx + 0x220C, 1u << 19);
    EXPECT_EQ(zorv_pcie_get_iob_tx_slv_port_status(19), 1);
    EXPECT_EQ(zorv_pcie_get_iob_tx_slv_port_status(18), 0);
    soc.pcie(0).poke(sim::kPcieApMg + 0x40 + 8 * 300, 0x77);
    u32 cfg = 0;
    EXPECT_EQ(zorv_pcie_get_pcie_ce_cnt_cfg(0, 300, &cfg), 0);  // the index is not checked
    EXPECT_EQ(cfg, 0x77u);
}

// A setter of a register the 20 ports of chip 1 share (port 25's bit 5) is held between its read
// and its write while port 38's setter runs: under the chip lock port 38 waits for the write and
// both bits hold; without it port 38's change would be written over. The hold ends as soon as the
// other setter is done, or after 50 us when it is waiting for the lock.
struct SharedBitCase {
    const char *what;
    int (*held)();   // port 25
    int (*other)();  // port 38
    std::uint64_t reg;
    std::uint32_t before;
    std::uint32_t after;
};
// The case's name in test names and messages.
void PrintTo(const SharedBitCase &c, std::ostream *os) {
    *os << c.what;
}

class PcxbaseSharedBits : public PcxbaseRegs, public ::testing::WithParamInterface<SharedBitCase> {};

TEST_P(PcxbaseSharedBits, SetterHeldBetweenReadAndWriteKeepsTheOtherPortsChange) {
    const SharedBitCase &c = GetParam();
    const std::uint64_t addr = sim::pcie_chip_base(1) + c.reg;
    soc.pcie(1).poke(c.reg, c.before);
    soc.pcie(1).clear_log();
    vclock::Clock &clk = vclock::Clock::instance();
    bool held = false;  // these three under the clock's lock
    bool in_window = false;
    bool other_done = false;
    int hook = soc.bus().add_interceptor([&](bool is_write, std::uint64_t a, unsigned, std::uint64_t *) {
        if (!is_write || a != addr) {
            return false;
        }
        {
            std::lock_guard<std::mutex> g(clk.lock());
            if (held) {
                return false;
            }
            held = in_window = true;
        }
        clk.notify();
        (void)clk.wait_until([&] { return other_done; }, clk.now() + 50 * vclock::kUs,
                             [] { return std::string("port 38's setter"); });
        return false;
    });
    int r_held = -1;
    int r_other = -1;
    {
        vclock::Thread t25("port25", [&] { r_held = c.held(); });
        vclock::Thread t38("port38", [&] {
            clk.wait([&] { return in_window; });
            r_other = c.other();
            {
                std::lock_guard<std::mutex> g(clk.lock());
                other_done = true;
            }
            clk.notify();
        });
        t25.join();
        t38.join();
    }
    soc.bus().remove_interceptor(hook);
    EXPECT_EQ(r_held, 0);
    EXPECT_EQ(r_other, 0);
    const std::uint32_t mid = (c.before & ~(1u << 5)) | (c.after & (1u << 5));
    EXPECT_EQ(log(1), (std::vector<hwbus::Access>{{false, addr, 4, c.before},
                                                  {true, addr, 4, mid},
                                                  {false, addr, 4, mid},
                                                  {true, addr, 4, c.after}}));
    EXPECT_EQ(soc.pcie(1).peek(c.reg), c.after);
}

// Port 25 (bit 5) sets its bit and port 38 (bit 18) clears its, or the reverse; ports 0, 10 and 19
// keep theirs.
INSTANTIATE_TEST_SUITE_P(
    ChipRegisters, PcxbaseSharedBits,
    ::testing::Values(SharedBitCase{"IobTxForceIdle", [] { return zorv_pcie_set_iob_tx_force_idle(25, 1); },
                                    [] { return zorv_pcie_set_iob_tx_force_idle(38, 0); },
                                    sim::kPcieApIobTx + 0x8F4, 0x000C0401, 0x00080421},
                      SharedBitCase{"IobTxCfgResetEn", [] { return zorv_pcie_set_iob_tx_cfg_reset_en(25); },
                                    [] { return zorv_pcie_set_iob_tx_cfg_reset_dis(38); },
                                    sim::kPcieApIobTx + 0x904, 0x000C0401, 0x00080421},
                      SharedBitCase{"IobTxCfgResetDis", [] { return zorv_pcie_set_iob_tx_cfg_reset_dis(25); },
                                    [] { return zorv_pcie_set_iob_tx_cfg_reset_en(38); },
                                    sim::kPcieApIobTx + 0x904, 0x00080421, 0x000C0401},
                      SharedBitCase{"GlobalPortEn", [] { return zorv_pcie_set_global_port_en(25, 1); },
                                    [] { return zorv_pcie_set_global_port_en(38, 0); },
                                    sim::kPcieGlobal + 0x48, 0x000C0401, 0x00080421}),
    [](const ::testing::TestParamInfo<SharedBitCase> &p) { return std::string(p.param.what); });

}  // namespace
