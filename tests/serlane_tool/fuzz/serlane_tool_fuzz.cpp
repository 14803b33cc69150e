// Feeds arbitrary command records and command numbers through the tool device's ioctl, as a tool
// process would, on serlane set up as after a load with chipn=1 (chip 0 initialised, the tool device
// registered) with recording fake models in both macro classes' tables. Built with
// SERLANE_FUZZ_REAL_TQ7, the 30G class keeps its real model table over the simulated 30G macros;
// built with SERLANE_FUZZ_REAL_TQ5, the 16G class keeps its real model over the simulated 16G macros
// and every record names a 16G lane (28 to 67).
// Input: byte 0 the command number (any; 23 and above are unknown), byte 1 the record length
// copied in (value % 122, so 121 is refused; 244 and above send -1), bytes 2-3 the tool's reply
// buffer size in units of 4 bytes (little-endian), then up to 120 bytes of the record.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chip0_serdes.h"
#include "fake_macro_model.h"
#include "hostkernel/harness.h"
#include "serdestool_dev.h"
#include "sim/arm_soc.h"
#ifdef SERLANE_FUZZ_REAL_TQ7
#include "sim/serdes30_bank.h"
#endif
#ifdef SERLANE_FUZZ_REAL_TQ5
#include "sim/serdes16_bank.h"
#endif
#include "serdes_tool/tool_client.h"

namespace {

struct Machine {
    sim::ArmSoc soc;
#ifdef SERLANE_FUZZ_REAL_TQ7
    sim::Serdes30Bank serdes30{soc};
#endif
#ifdef SERLANE_FUZZ_REAL_TQ5
    sim::Serdes16Bank serdes16{soc};
#endif
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    hk::UserProcess proc;
    tool::Client client{proc, 4 * 0xFFFF};  // the largest buffer an input can name

    Machine() {
#ifdef SERLANE_FUZZ_REAL_TQ7
        // Nobody reads the models' access logs here; an eye sweep alone adds a hundred thousand.
        for (unsigned c = 0; c < soc.chips(); ++c) {
            for (unsigned m = 0; m < sim::kSerdes30Macros; ++m) {
                serdes30.macro(c, m).set_log_enabled(false);
            }
        }
#endif
#ifdef SERLANE_FUZZ_REAL_TQ5
        // The same for the 16G macros: a command on a lane adds tens of kilobytes to their logs.
        for (unsigned c = 0; c < soc.chips(); ++c) {
            for (unsigned m = sim::kSerdes16First; m < sim::kSerdes16First + sim::kSerdes16Macros; ++m) {
                serdes16.macro(c, m).set_log_enabled(false);
            }
        }
#endif
        if (chip0_serdes_base_addr_init(CHIP_VER_CS) != 0 ||
            chip0_serdes_software_init(0, 0, nullptr, 0) != 0 || register_tool_dev() != 0 ||
            client.open() < 0) {
            __builtin_trap();
        }
    }
};

Machine *g_machine;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_machine = new Machine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    std::int32_t in_len = data[1] >= 244 ? -1 : data[1] % 122;
    std::int32_t out_len = 4 * (data[2] | (data[3] << 8));
    std::vector<std::uint8_t> record(tool::kRecordLen, 0);
    std::memcpy(record.data(), data + 4, std::min<std::size_t>(size - 4, tool::kRecordLen));

    // Fresh models each run, so their call logs do not grow.
#ifdef SERLANE_FUZZ_REAL_TQ5
    // start_sds_id (record bytes 4 to 7) onto the 16G lanes 28 to 67
    std::uint32_t lane = 28 + (record[4] | (record[5] << 8)) % 40;
    std::memcpy(record.data() + 4, &lane, sizeof(lane));
    fake::MacroModel tq7(TAVIX_SERDES_MODEL_TQ7BP_V200);
    for (fake::MacroModel *m : {&tq7}) {
#elif defined(SERLANE_FUZZ_REAL_TQ7)
    fake::MacroModel tq5(TAVIX_SERDES_MODEL_TQ5BP_V200);
    for (fake::MacroModel *m : {&tq5}) {
#else
    fake::MacroModel tq5(TAVIX_SERDES_MODEL_TQ5BP_V200);
    fake::MacroModel tq7(TAVIX_SERDES_MODEL_TQ7BP_V200);
    for (fake::MacroModel *m : {&tq5, &tq7}) {
#endif
        for (const char *slot : {"tavsd_dump_cs_reg", "tavsd_dump_csds_reg", "tavsd_set_ds_power",
                                 "tavsd_macro_step_init", "tavsd_sync_from_hw", "tavsd_lane_reset"}) {
            m->fill(slot);
        }
    }
    tool::Reply r = g_machine->client.call_raw(data[0], record, in_len, out_len);
    if (r.ret != 0 && r.ret != 1 && r.ret != -1) {
        __builtin_trap();  // the ioctl has three results
    }
    hk::clear_log();
    g_machine->soc.clear_logs();
    return 0;
}
