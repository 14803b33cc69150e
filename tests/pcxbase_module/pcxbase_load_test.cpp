// pcxbase load and unload: the version lines, the chip-count check, the windows and UIO device it
// sets up, unwinding of every failed step, and zorvlog's line format.
#include <fcntl.h>

#include <cstdarg>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>

#include "pcxbase_register_description.h"
#include "pcxbase_fixture.h"
#include "pcxbase_reg_names.h"
#include "vclock/clock.h"

namespace {

class PcxbaseLoad : public PcxbaseTest, public ::testing::WithParamInterface<unsigned> {
  protected:
    PcxbaseLoad() : PcxbaseTest(4) {}
};

TEST_P(PcxbaseLoad, LoadsAndUnloadsWithEachChipCount) {
    unsigned n = GetParam();
    ASSERT_EQ(kernel.insmod("pcxbase", "env_chips=" + std::to_string(n)), 0) << hk::log_text();
    std::vector<std::string> t = texts();
    ASSERT_GE(t.size(), 6u);
    EXPECT_NE(find_line("PCX Base: [INFO]: reg_main_init: ", ": insmod success"), "");
    EXPECT_NE(find_line("PCX Base: [INFO]: reg_main_init: ",
                        ": PLUVEN version,22.12.1 chips: " + std::to_string(n)),
              "");
    EXPECT_NE(find_line("PCX Base: [INFO]: reg_main_init: ", ": CS:"), "");
    EXPECT_NE(find_line("PCX Base: [INFO]: main_init_stage1: ", ": uio init success!"), "");
    EXPECT_NE(find_line("PCX Base: [INFO]: reg_main_init: ", ": netlink_init success!"), "");
    EXPECT_NE(find_line("PCX Base: [INFO]: pcie_resource_ioremap: ",
                        ": pcie_probe apb = 0x" + std::string(n > 1 ? "200148200000" : "148200000")),
              "");
    EXPECT_EQ(kernel.live_mappings(), 5u * n);
    EXPECT_EQ(kernel.live_allocations(), 1u);  // the shared memory
    auto uio = kernel.node("/dev/uio0");
    ASSERT_TRUE(uio.has_value());
    EXPECT_EQ(uio->mode, 0600u);

    hk::clear_log();
    ASSERT_EQ(kernel.rmmod("pcxbase"), 0);
    EXPECT_NE(find_line("PCX Base: [INFO]: reg_main_exit: ", ": rmmod success"), "");
    expect_nothing_left();
}

INSTANTIATE_TEST_SUITE_P(Chips, PcxbaseLoad, ::testing::Values(1u, 2u, 3u, 4u));

TEST_F(PcxbaseTest, ParametersAreReadOnlyWithTheirDescriptions) {
    ASSERT_EQ(kernel.insmod("pcxbase"), 0);
    std::optional<hk::ModuleParam> chips = kernel.param("pcxbase", "env_chips");
    std::optional<hk::ModuleParam> ras = kernel.param("pcxbase", "ras_int_usr");
    ASSERT_TRUE(chips.has_value() && ras.has_value());
    EXPECT_EQ(chips->value, "1");
    EXPECT_EQ(chips->mode, 0444u);
    EXPECT_EQ(chips->description, "max chips number, default: 1");
    EXPECT_EQ(ras->value, "0");
    EXPECT_EQ(ras->mode, 0444u);
    EXPECT_EQ(ras->description, "ras_int_usr=0 ras int to kernel, ras_int_usr=1 ras int to user, default: 0");
    EXPECT_EQ(*sym<unsigned>("env_chips"), 1u);
    EXPECT_NE(kernel.symbol("ras_int_usr"), nullptr);
}

TEST_F(PcxbaseTest, ChipCountOutsideOneToFourFailsWithEinvalAndMapsNothing) {
    for (const char *v : {"0", "5"}) {
        hk::clear_log();
        EXPECT_EQ(kernel.insmod("pcxbase", std::string("env_chips=") + v), -22) << v;
        std::string line = find_line("PCX Base: [ERROR]: reg_main_init: ",
                                     std::string(": env_chips val: ") + v + " > MAX_CHIPS:4");
        EXPECT_NE(line, "") << hk::log_text();
        expect_nothing_left();
    }
}

// Each allocation, mapping and registration of the load, failed in turn: the load fails with its
// result and leaves nothing behind; the next load works.
struct LoadFault {
    hk::FaultSite site;
    int nth;
    int result;
    const char *line;  // the stage's message for it
};
// The case's name in test names: the site and which of its calls fails.
void PrintTo(const LoadFault &f, std::ostream *os) {
    *os << f.site << '_' << f.nth;
}

class PcxbaseLoadFault : public PcxbaseTest, public ::testing::WithParamInterface<LoadFault> {};

TEST_P(PcxbaseLoadFault, UnwindsFully) {
    const LoadFault &f = GetParam();
    {
        hk::ScopedFault fault(f.site, f.nth);
        EXPECT_EQ(kernel.insmod("pcxbase", "env_chips=2"), f.result);
        EXPECT_NE(find_line("PCX Base: [ERROR]: ", f.line), "") << hk::log_text();
        EXPECT_NE(find_line("PCX Base: [ERROR]: reg_main_init: ",
                            ": main_init_stage1 failed! ret = " + std::to_string(f.result)),
                  "");
        expect_nothing_left();
    }
    ASSERT_EQ(kernel.insmod("pcxbase", "env_chips=2"), 0) << hk::log_text();
    EXPECT_TRUE(kernel.node("/dev/uio0").has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Sites, PcxbaseLoadFault,
    ::testing::Values(
        LoadFault{hk::FaultSite::Ioremap, 1, -14, ": chip[0] apb init fail"},
        LoadFault{hk::FaultSite::Ioremap, 3, -14, ": chip[0] apb init fail"},
        LoadFault{hk::FaultSite::Ioremap, 5, -14, ": chip[0] apb init fail"},
        LoadFault{hk::FaultSite::Ioremap, 6, -14, ": chip[1] apb init fail"},
        LoadFault{hk::FaultSite::Ioremap, 10, -14, ": chip[1] apb init fail"},
        LoadFault{hk::FaultSite::PlatformDeviceRegister, 1, -1, ": g_uio_dummy_device register failed !!"},
        LoadFault{hk::FaultSite::PlatformDriverRegister, 1, -1, ": g_uio_dummy_driver register failed !!"},
        LoadFault{hk::FaultSite::GetFreePages, 1, -1, ": __get_free_pages failed !!"},
        LoadFault{hk::FaultSite::UioRegisterDevice, 1, -1, ": uio_register_device failed !!"}));

TEST_F(PcxbaseTest, NetlinkFailureOnlyLogsAndSendReportsIt) {
    hk::ScopedFault fault(hk::FaultSite::NetlinkKernelCreate);
    ASSERT_EQ(kernel.insmod("pcxbase"), 0);
    EXPECT_NE(find_line("PCX Base netlink_kernel_create error !"), "");
    EXPECT_NE(find_line("PCX Base: [ERROR]: reg_main_init: ", ": netlink_init failed! ret = -1"), "");
    hk::clear_log();
    char text[] = "hi";
    EXPECT_EQ(sym<int(char *, u32)>("send_usrmsg")(text, 3), -1);
    EXPECT_EQ(texts(), std::vector<std::string>{"PCX Base netlink init failed channel 29"});
}

// zorvlog's own behaviour, reached through its export.
void call_zorvlog(void *fn, int level, const char *fmt, ...) {
    using Zorvlog = void(int, const char *, const char *, int, const char *, ...);
    va_list ap;
    va_start(ap, fmt);
    const char *arg = va_arg(ap, const char *);
    va_end(ap);
    reinterpret_cast<Zorvlog *>(fn)(level, "PCX Base", "fn", 12, fmt, arg);
}

TEST_F(PcxbaseTest, ZorvlogLevelsAndLineLimit) {
    ASSERT_EQ(kernel.insmod("pcxbase"), 0);
    void *fn = kernel.symbol("zorvlog");
    ASSERT_NE(fn, nullptr);
    hk::clear_log();
    call_zorvlog(fn, 0, "%s", "never");
    call_zorvlog(fn, 1, "%s", "d");
    call_zorvlog(fn, 3, "%s\n", "w");
    call_zorvlog(fn, 7, "%s", "odd");
    std::string long_text(400, 'x');
    call_zorvlog(fn, 4, "%s", long_text.c_str());
    std::string prefix = "PCX Base: [ERROR]: fn: 12: ";
    std::vector<hk::LogLine> want = {{4, "PCX Base: [DEBUG]: fn: 12: d"},
                                     {4, "PCX Base: [WARN]: fn: 12: w"},
                                     {4, ""},
                                     {4, "PCX Base: [????]: fn: 12: odd"},
                                     {4, prefix + std::string(254 - prefix.size(), 'x')}};
    EXPECT_EQ(hk::log_lines(), want);
}

}  // namespace

// The RAS thread runs from the end of the load (a pass reads each chip's AP MG 0x10 and the cores'
// NFE masks, once a second) and is stopped before the windows go: no pass reaches the controller after
// unload.
TEST_F(PcxbaseTest, RasThreadPassesUntilUnloadStopsItBeforeTheWindows) {
    soc.pcie(0).clear_log();  // the load itself never reads AP MG 0x10
    ASSERT_EQ(kernel.insmod("pcxbase", "env_chips=1"), 0) << hk::log_text();
    const std::uint64_t ap_nfe = sim::kPcieCtrlBase + sim::kPcieApMg + pcxbase_reg::kApMgNfeEna;
    auto reads_of_ap_nfe = [&] {
        std::size_t n = 0;
        for (const hwbus::Access &a : soc.pcie(0).log()) {
            n += (!a.is_write && a.addr == ap_nfe) ? 1 : 0;
        }
        return n;
    };
    vclock::Clock::instance().sleep_for(2500 * vclock::kMs);
    // Passes at 0, 1000 and 2000 ms; the third finds the enables still off and sets them again,
    // reading the register once more under the chip lock.
    EXPECT_EQ(reads_of_ap_nfe(), 4u);
    EXPECT_EQ(soc.pcie(0).peek(sim::kPcieApMg + pcxbase_reg::kApMgNfeEna), 0x300000u);
    ASSERT_EQ(kernel.rmmod("pcxbase"), 0);
    soc.pcie(0).clear_log();
    vclock::Clock::instance().sleep_for(3 * vclock::kSec);
    EXPECT_TRUE(soc.pcie(0).log().empty());
    expect_nothing_left();
}

// What other modules link against: the capture, the bring-up and the two port operations, and the
// status the capture leaves, as a stand-in module calling them sees it.
TEST_F(PcxbaseTest, CaptureBringUpAndPortOperationsAreExported) {
    ASSERT_EQ(load_pcxbase("env_chips=1"), 0) << hk::log_text();
    for (const char *name : {"pcie_get_bios_config", "rc_cfg_def_config", "rc_tl_init",
                             "pcie_rc_establish_link", "pcie_port_reset", "pcie_port_reset_poweroff"}) {
        EXPECT_NE(kernel.symbol(name), nullptr) << name;
    }
    auto reset = sym<int(u32)>("pcie_port_reset");
    auto poweroff = sym<int(u32)>("pcie_port_reset_poweroff");
    auto record = sym<std::uint64_t *(u32)>("get_rc_ltssm");
    EXPECT_EQ(*record(8), 0x2222222222222222u);  // captured at load
    EXPECT_EQ(reset(8), 0) << hk::log_text();
    EXPECT_EQ(*record(8), 0x2222222222222222u);
    EXPECT_EQ(poweroff(8), 0);
    EXPECT_EQ(*record(8), 0x5555555555555555u);
    EXPECT_EQ(reset(20), 0x10000002);
}

// The field accessors other modules may link against are those the register description marks, and
// no other; of the accessors with their own shape only the AP error-counter configuration read.
TEST_F(PcxbaseTest, FieldAccessorsExportedAreTheDescribedOnes) {
    ASSERT_EQ(load_pcxbase("env_chips=1"), 0) << hk::log_text();
    for (const pcxbase_described::Field &f : pcxbase_described::kFields) {
        EXPECT_EQ(kernel.symbol(f.name) != nullptr, f.exported) << f.name;
    }
    EXPECT_NE(kernel.symbol("zorv_pcie_get_pcie_ce_cnt_cfg"), nullptr);
    for (const char *name : {"zorv_pcie_set_pcs_port_link_mode", "zorv_pcie_get_iob_tx_slv_port_status",
                             "zorv_pcie_get_cfg_dfx_odr_port_idle_status",
                             "zorv_pcie_set_iob_tx_cfg_reset_en", "zorv_pcie_set_iob_tx_cfg_reset_dis",
                             "zorv_pcie_set_iob_tx_force_idle", "zorv_pcie_set_global_port_en"}) {
        EXPECT_EQ(kernel.symbol(name), nullptr) << name;
    }
}
