// Lane operations under the macro busy words, on virtual time: who waits for whom, the words after
// every return path, and what each operation does around its class slot.
#include <atomic>
#include <functional>
#include <ostream>
#include <thread>

#include "bringup_fixture.h"
#include "vclock/clock.h"

namespace serlane_bringup_test {
namespace {

using opsfake::Call;
using vclock::kMs;

// The tests run lane operations from several threads on a virtual clock and look at which macro
// words were held, and when, as each model slot was entered. Lane 36, which is lane 0 of macro 5,
// is the usual subject. The set-up lets receivers read as powered up, gives lane 36 a saved plan
// and empties the data-rate slot, so that rates come from the plan.
class BusyOpsTest : public OpsTest {
  protected:
    void SetUp() override {
        OpsTest::SetUp();
        // Receivers are up unless a test says otherwise; lane 36 runs plan 13.
        model->out("tavsd_get_rx_power", [](const Call &) { return static_cast<u32>(SERDES_POWER_UP); });
        Save(5, TAVIX_SAVE_TYPE_DS_RATE_PLAN_ID, 0, 13);
        // As in both real classes, the lane rate is the plan's.
        model->empty("tavsd_get_ds_data_rate", TAVIX_SERDES_MODEL_TQ5BP_V200);
    }
    // Static, so that hooks without captures can call it. The wait passes in virtual time.
    static void SleepMs(u32 ms) { vclock::Clock::instance().sleep_for(ms * kMs); }
    static vclock::Nanos Now() { return vclock::Clock::instance().now(); }
    // Every thread of a test is running before any of them sleeps, so the order of events does
    // not depend on when each thread joins virtual time.
    static void StartTogether(std::atomic<int> &started, int threads) {
        // The count must reach the number of threads given, so each one has to call this exactly
        // once or the others spin forever. Yielding uses no virtual time.
        started++;
        while (started.load() < threads) {
            std::this_thread::yield();
        }
    }
};

TEST_F(BusyOpsTest, AnOperationWaitsForTheMacroItsPeerHoldsAndNotForAnotherMacro) {
    // Only lane 0 of macro 5 is slow, which keeps that macro's words taken for 10 ms of virtual
    // time.
    model->hook("tavsd_set_ds_power", [](const Call &c) {
        if (c.macro == 5 && c.ds == 0) {
            SleepMs(10);
        }
        return 0u;
    });
    const vclock::Nanos t0 = Now();
    std::atomic<int> started{0};
    // The results start as failures, so a thread that never made its call is noticed.
    u32 ra = 1, rb = 1, rc = 1;
    {
        vclock::Thread a([&] {
            StartTogether(started, 3);
            ra = chip0_serdes_set_ds_power(0, 36, SERDES_POWER_UP);
        });
        vclock::Thread b([&] {
            StartTogether(started, 3);
            // The 1 ms delay lets the first thread take macro 5 before the other two try.
            SleepMs(1);
            rb = chip0_serdes_set_ds_power(0, 37, SERDES_POWER_DOWN);
        });
        vclock::Thread c([&] {
            StartTogether(started, 3);
            SleepMs(1);
            rc = chip0_serdes_set_ds_power(0, 56, SERDES_POWER_DOWN);
        });
        a.join();
        b.join();
        c.join();
    }
    EXPECT_EQ(ra, 0u);
    EXPECT_EQ(rb, 0u);
    EXPECT_EQ(rc, 0u);
    // The calls are told apart by macro and lane, not by their place in the list.
    for (const Call &call : model->calls("tavsd_set_ds_power")) {
        EXPECT_NE(call.held & (1u << call.macro), 0u);
        if (call.macro == 8) {
            // Another macro: at once, while the first caller still holds macro 5.
            EXPECT_LT(call.t_ns - t0, 10 * kMs);
            // Both bits are set, which shows that macro 8 was entered while the first caller still
            // had macro 5. The waiting call on lane 37 tries at 1 ms, 3 ms and so on, and so gets
            // in at about 11 ms.
            EXPECT_EQ(call.held, (1u << 5) | (1u << 8));
        } else if (call.ds == 1) {
            // Retries every 2 ms until the first caller gives the words at 10 ms.
            EXPECT_GE(call.t_ns - t0, 10 * kMs);
        }
    }
    EXPECT_TRUE(BusyFree(0, 5));
    EXPECT_TRUE(BusyFree(0, 8));
}

TEST_F(BusyOpsTest, TheBringUpHoldsTheWordsAcrossAllStepsWhilePlainOperationsRunOn) {
    // Four steps of 5 ms keep macro 5 busy from 0 to 20 ms, and the other two threads arrive at 7
    // ms, in the middle of the second step.
    model->hook("tavsd_macro_step_init", [](const Call &) {
        SleepMs(5);
        return 0u;
    });
    auto rec = Records(36, 1);
    std::atomic<int> started{0};
    u32 rb = 1, rc = 1, rp = 1;
    SERDES_POWER_TYPE_E power = SERDES_POWER_END;
    {
        vclock::Thread a([&] {
            StartTogether(started, 3);
            rb = chip0_serdes_par_init(0, 1, rec.data());
        });
        vclock::Thread b([&] {
            StartTogether(started, 3);
            SleepMs(7);
            rc = chip0_serdes_set_ds_power(0, 37, SERDES_POWER_UP);
        });
        vclock::Thread c([&] {
            StartTogether(started, 3);
            SleepMs(7);
            rp = chip0_serdes_get_ds_power(0, 37, &power);
        });
        a.join();
        b.join();
        c.join();
    }
    EXPECT_EQ(rb, 0u);
    EXPECT_EQ(rc, 0u);
    EXPECT_EQ(rp, 0u);
    auto steps = model->calls("tavsd_macro_step_init");
    ASSERT_EQ(steps.size(), 4u);
    // A call is stamped on entry, so the end of the last step is its stamp plus the 5 ms it
    // sleeps.
    const vclock::Nanos last_step_end = steps.back().t_ns + 5 * kMs;
    // The write may start only after the last step; starting between two steps would mean that the
    // words were given up on the way.
    EXPECT_GE(model->calls("tavsd_set_ds_power").at(0).t_ns, last_step_end);
    // The plain read ran while the bring-up held the macro.
    const Call read = model->calls("tavsd_get_ds_power").at(0);
    // The bit belongs to the bring-up, since reading the power state takes no words itself. That
    // is why it can return before the last step starts.
    EXPECT_EQ(read.held, 1u << 5);
    EXPECT_LT(read.t_ns, steps.back().t_ns);
    EXPECT_TRUE(BusyFree(0, 5));
}

// One busy-word operation on lane 36 (macro 5, lane 0), the class slot it reaches and its statuses
// for a slot failing with 3 and for an empty slot.
struct BusyCase {
    const char *name;
    std::function<u32()> op;
    const char *slot;
    u32 failed;
    u32 empty;
};
// Test names carry the case's name, not its bytes (pointers and padding change from run to run).
void PrintTo(const BusyCase &c, std::ostream *os) {
    *os << c.name;
}

// The operations in the table below are lambdas without captures, so their output buffers live at
// file scope.
SERDES_ADAPT_API_CFG_S g_api;
TAVIX_DS_TOP_FSM_E g_top;
TAVIX_EYE_RESULT_S g_eye;
TAVIX_FULL_EYE_POINT_S g_points[4];
char g_text[128];
u32 g_len;

SERDES_ADAPT_PROTECT_S Protect(SERDES_ADAPT_ACT_E act) {
    SERDES_ADAPT_PROTECT_S p = {};
    p.adapt_act = act;
    p.adapt_mode = SERDES_ADAPT_MODE_FAST;
    // An easily recognised value, looked for again among the recorded slot arguments.
    p.adapt_api.adapt_api_value[0] = 0x1234;
    return p;
}

// The first digit of a status is what the slot gave: 3 as scripted, or 0xe for an empty slot. Each
// level then appends its own, so adapt gives 0x353 and 0xe53. The two full eye scans differ and
// answer a plain 4 when their slot is empty.
const BusyCase kBusy[] = {
    {"ds_power", [] { return chip0_serdes_set_ds_power(0, 36, SERDES_POWER_UP); }, "tavsd_set_ds_power", 0x33,
     0xe3},
    {"rx_prbs", [] { return chip0_serdes_set_rx_prbs(0, 36, static_cast<SERDES_PRBS_TYPE_E>(3)); },
     "tavsd_set_rx_prbs", 0x32, 0xe2},
    {"adapt_api", [] { return chip0_serdes_set_adapt_api(0, 36, &g_api); }, "tavsd_set_adapt_api", 0x33,
     0xe3},
    {"top_status", [] { return chip0_serdes_get_ds_top_status(0, 36, &g_top); }, "tavsd_get_ds_top_status",
     0x34, 0xe4},
    {"four_point", [] { return chip0_serdes_eye_scan_four_point(0, 36, &g_eye); },
     "tavsd_eye_scan_four_point", 0x34, 0xe4},
    {"eye_full",
     [] {
         // The length is also the offset at which text is written, and the operation runs three
         // times, so it starts again from 0.
         g_len = 0;
         return chip0_serdes_eye_scan_full(0, 36, g_text, sizeof(g_text), &g_len);
     },
     "tavsd_eye_scan_full", 0x35, 4},
    {"eye_full_data", [] { return chip0_serdes_eye_scan_full_data(0, 36, g_points, 4, &g_len); },
     "tavsd_eye_scan_full_data", 0x35, 4},
    {"adapt",
     [] {
         // The request is passed by a writable pointer, so each run builds a new one.
         SERDES_ADAPT_PROTECT_S p = Protect(SERDES_ADAPT_ACT_RUN_FIRMWARE);
         return chip0_serdes_adapt_process(0, 36, &p);
     },
     "tavsd_adapt_process", 0x353, 0xe53},
    {"ctle_dfe", [] { return chip0_serdes_set_ctle_dfe_api(0, 36, 0x11, 0x22); }, "tavsd_set_ctle_dfe_api",
     0x34, 0xe4},
    {"loopback", [] { return chip0_serdes_set_loopback(0, 36, SERDES_LOOPBACK_PARALLEL_TX_TO_RX); },
     "tavsd_set_loopback", 0x335, 0xe35},
};

class BusyOps : public BusyOpsTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(BusyOps, TheSlotRunsUnderTheMacrosWordsAndTheyAreFreeAfterEveryReturn) {
    const BusyCase &c = GetParam();
    ASSERT_EQ(c.op(), 0u);
    auto calls = model->calls(c.slot);
    ASSERT_FALSE(calls.empty());
    for (const Call &call : calls) {
        // Exactly bit 5: the operation must hold its own macro's words and no others.
        EXPECT_EQ(call.held, 1u << 5) << c.name;
    }
    EXPECT_TRUE(BusyFree(0, 5));

    // The order is fixed: the slot must still be there to return the scripted 3, and is emptied
    // only afterwards.
    model->script(c.slot, 3);
    EXPECT_EQ(c.op(), c.failed);
    EXPECT_TRUE(BusyFree(0, 5));

    model->empty(c.slot, TAVIX_SERDES_MODEL_TQ5BP_V200);
    EXPECT_EQ(c.op(), c.empty);
    EXPECT_TRUE(BusyFree(0, 5));
}

INSTANTIATE_TEST_SUITE_P(TenOperations, BusyOps, ::testing::ValuesIn(kBusy),
                         [](const ::testing::TestParamInfo<BusyCase> &i) {
                             return std::string(i.param.name);
                         });

TEST_F(BusyOpsTest, RefusedArgumentsTakeNoWords) {
    // Hold the words elsewhere: a call that took them would wait forever.
    ASSERT_EQ(atomic_cmpxchg(&g_chip0_macro_use[0][5].hw_macro_sema, 0, 1), 0);
    EXPECT_EQ(chip0_serdes_set_ds_power(0, 36, SERDES_POWER_END), 1u);
    EXPECT_EQ(chip0_serdes_set_ds_power(0, 68, SERDES_POWER_UP), 0x122u);
    EXPECT_EQ(chip0_serdes_set_adapt_api(0, 36, nullptr), 1u);
    EXPECT_EQ(chip0_serdes_get_ds_top_status(0, 36, nullptr), 1u);
    EXPECT_EQ(chip0_serdes_eye_scan_four_point(0, 36, nullptr), 1u);
    EXPECT_EQ(chip0_serdes_eye_scan_full(0, 36, g_text, sizeof(g_text), nullptr), 1u);
    EXPECT_EQ(chip0_serdes_eye_scan_full_data(0, 36, nullptr, 4, &g_len), 1u);
    EXPECT_EQ(chip0_serdes_adapt_process(0, 36, nullptr), 1u);
    // An empty full-scan slot is answered before the words are taken.
    model->empty("tavsd_eye_scan_full", TAVIX_SERDES_MODEL_TQ5BP_V200);
    hk::clear_log();
    EXPECT_EQ(chip0_serdes_eye_scan_full(0, 36, g_text, sizeof(g_text), &g_len), 4u);
    // The empty slot is reported through the status alone, without a log line.
    EXPECT_TRUE(hk::log_lines().empty());
    // The test gives back by hand the word it took above.
    atomic_set(&g_chip0_macro_use[0][5].hw_macro_sema, 0);
    EXPECT_TRUE(model->calls().empty());
}

TEST_F(BusyOpsTest, FullEyeScansRunTheOuterThenTheInnerPassWithThePlanRate) {
    char text[64] = {};
    u32 offset = 0;
    ASSERT_EQ(chip0_serdes_eye_scan_full(0, 36, text, sizeof(text), &offset), 0u);
    // Both passes write into one buffer and share the offset, so the text of mode 1 follows that
    // of mode 3.
    EXPECT_STREQ(text, "[eye mode3][eye mode1]");
    auto calls = model->calls("tavsd_eye_scan_full");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::uint64_t>{0, 3, 2500000, 0}));
    EXPECT_EQ(calls[1].args, (std::vector<std::uint64_t>{0, 1, 2500000, 0}));
    // A failing first pass does not stop the second.
    model->clear_calls();
    model->hook("tavsd_eye_scan_full", [](const Call &c) { return c.args[1] == 3 ? 1u : 0u; });
    // The failure of the mode 3 pass is still returned although the mode 1 pass after it succeeds.
    EXPECT_EQ(chip0_serdes_eye_scan_full(0, 36, text, sizeof(text), &offset), 0x15u);
    EXPECT_EQ(model->calls("tavsd_eye_scan_full").size(), 2u);
}

TEST_F(BusyOpsTest, FourPointScanUsesChannelOneAndThePlanRateEvenWhenThereIsNone) {
    ASSERT_EQ(chip0_serdes_eye_scan_four_point(0, 36, &g_eye), 0u);
    ASSERT_EQ(chip0_serdes_eye_scan_four_point(0, 37, &g_eye), 0u);
    auto calls = model->calls("tavsd_eye_scan_four_point");
    EXPECT_EQ(calls[0].args, (std::vector<std::uint64_t>{0, 2500000, 1}));
    // Lane 37 has no saved plan, so the scan is started with rate 0 instead of being refused.
    EXPECT_EQ(calls[1].args, (std::vector<std::uint64_t>{1, 0, 1}));
}

TEST_F(BusyOpsTest, AdaptationMapsTheActionAndRefusesADownReceiver) {
    SERDES_ADAPT_PROTECT_S p = Protect(SERDES_ADAPT_ACT_DBG_CTLE_DFE);
    ASSERT_EQ(chip0_serdes_adapt_process(0, 36, &p), 0u);
    p = Protect(SERDES_ADAPT_ACT_RUN_FIRMWARE);
    ASSERT_EQ(chip0_serdes_adapt_process(0, 36, &p), 0u);
    auto calls = model->calls("tavsd_adapt_process");
    ASSERT_EQ(calls.size(), 2u);
    // process type, adaptation mode, first API word, adapt_en_det
    EXPECT_EQ(calls[0].args, (std::vector<std::uint64_t>{0, 1, 2, 0x1234, 0}));
    EXPECT_EQ(calls[1].args, (std::vector<std::uint64_t>{0, 5, 2, 0x1234, 0}));

    p = Protect(SERDES_ADAPT_ACT_REDO);
    // The redo action has no process type and is refused.
    EXPECT_EQ(chip0_serdes_adapt_process(0, 36, &p), 0x43u);
    // Three reads for three requests: the receiver is checked for the refused action as well.
    EXPECT_EQ(model->calls("tavsd_get_rx_power").size(), 3u);
    model->out("tavsd_get_rx_power", [](const Call &) { return static_cast<u32>(SERDES_POWER_DOWN); });
    hk::clear_log();
    p = Protect(SERDES_ADAPT_ACT_RUN_FIRMWARE);
    EXPECT_EQ(chip0_serdes_adapt_process(0, 36, &p), 0x33u);
    EXPECT_TRUE(LogHas("chip0 phy36 can not do adaptation: rx power down\n"));
    // Still the two calls from the start, so neither refusal reached the slot.
    EXPECT_EQ(model->calls("tavsd_adapt_process").size(), 2u);
    EXPECT_TRUE(BusyFree(0, 5));
}

TEST_F(BusyOpsTest, CtleDfeWordsAreRecordedEvenWhenTheReceiverIsDown) {
    model->script("tavsd_eye_rx_power_reset_check", 2);
    EXPECT_EQ(chip0_serdes_set_ctle_dfe_api(0, 38, 0xA5, 0x5A), 0x29u);
    EXPECT_TRUE(LogHas("Serdes chk err chip0_serdes_set_ctle_dfe_api ret 0x2\r\n"));
    // The two words are saved crosswise to their names: the first argument goes to CTRL1 and the
    // second to CTRL0.
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_CTRL1, 2), 0xA5u);
    EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_CTRL0, 2), 0x5Au);
    EXPECT_TRUE(model->calls("tavsd_set_ctle_dfe_api").empty());
    EXPECT_EQ(model->calls("tavsd_eye_rx_power_reset_check").at(0).args, (std::vector<std::uint64_t>{2, 1}));
    // The check runs without the words.
    EXPECT_EQ(model->calls("tavsd_eye_rx_power_reset_check").at(0).held, 0u);
    model->empty("tavsd_eye_rx_power_reset_check", TAVIX_SERDES_MODEL_TQ5BP_V200);
    EXPECT_EQ(chip0_serdes_set_ctle_dfe_api(0, 38, 1, 2), 9u);
    ASSERT_EQ(chip0_serdes_set_ctle_dfe_api(0, 68, 1, 2), 0x121u);
}

// Saved polarities (TX, RX), loopback type, and the swaps written afterwards ("-" = not written).
struct LoopbackCase {
    u32 tx_pn;
    u32 rx_pn;
    u32 type;
    // Signed, so that -1 can stand for a swap that is not written at all.
    int tx_written;
    int rx_written;
};

TEST_F(BusyOpsTest, LoopbacksReapplyThePolaritiesTheirTypeNeeds) {
    // With saved TX 1 and RX 0, the serial TX to RX loopback writes both as 0, and disabling all
    // loopbacks writes 1 and 0 again. For parallel RX to TX, with RX saved as 1, TX is written as
    // the opposite of its saved value and RX is left out. The unlisted type 9 gets the saved pair.
    const LoopbackCase cases[] = {
        {1, 0, SERDES_LOOPBACK_SERIAL_TX_TO_RX, 0, 0},
        {1, 0, SERDES_LOOPBACL_ALL_DISABLE, 1, 0},
        {1, 1, SERDES_LOOPBACK_PARALLEL_RX_TO_TX, 0, -1},
        {0, 1, SERDES_LOOPBACK_PARALLEL_RX_TO_TX, 1, -1},
        {1, 1, SERDES_LOOPBACK_SERIAL_PRE_DRV_TX_TO_RX, 0, 0},
        {0, 1, SERDES_LOOPBACK_SERIAL_RX_TO_TX, 0, 1},
        {1, 0, SERDES_LOOPBACK_PARALLEL_TX_TO_RX, 1, 0},
        {1, 1, 9, 1, 1},
    };
    // The saved TX clock choice must turn up as the third argument of the loopback slot.
    Save(5, TAVIX_SAVE_TYPE_DS_TX_CLK_SEL, 0, 4);
    for (const auto &c : cases) {
        model->clear_calls();
        Save(5, TAVIX_SAVE_TYPE_DS_TX_PN, 0, c.tx_pn);
        Save(5, TAVIX_SAVE_TYPE_DS_RX_PN, 0, c.rx_pn);
        ASSERT_EQ(chip0_serdes_set_loopback(0, 36, static_cast<SERDES_LOOPBACK_TYPE_E>(c.type)), 0u)
            << c.type;
        // The list covers all model calls in order: the loopback first, then the TX swap, then RX
        // where it is written. An extra or misplaced call fails the comparison.
        std::vector<std::vector<std::uint64_t>> want = {{0, c.type, 4}};
        std::vector<std::vector<std::uint64_t>> got;
        auto calls = model->calls();
        for (const Call &call : calls) {
            got.push_back(call.args);
        }
        want.push_back({0, SERDES_DIRECTION_TX, static_cast<std::uint64_t>(c.tx_written)});
        if (c.rx_written >= 0) {
            want.push_back({0, SERDES_DIRECTION_RX, static_cast<std::uint64_t>(c.rx_written)});
        }
        EXPECT_EQ(got, want) << "type " << c.type << " tx " << c.tx_pn << " rx " << c.rx_pn;
        // The recorded polarities are never changed by a loopback.
        EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_TX_PN, 0), c.tx_pn);
        EXPECT_EQ(Saved(5, TAVIX_SAVE_TYPE_DS_RX_PN, 0), c.rx_pn);
    }
    model->script("tavsd_set_pn_change", 1);
    // A failing swap fails the whole call although the loopback itself was already set, and the
    // words are still given back.
    EXPECT_EQ(chip0_serdes_set_loopback(0, 36, SERDES_LOOPBACK_SERIAL_TX_TO_RX),
              SERDES_STEP(SERDES_STEP(0x14, 4), 5));
    EXPECT_TRUE(BusyFree(0, 5));
}

}  // namespace
}  // namespace serlane_bringup_test
