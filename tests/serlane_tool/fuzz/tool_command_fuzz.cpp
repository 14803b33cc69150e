// libFuzzer target: arm-server's --tool commands, parsed and run by the runner's own functions on
// serlane set up as after a load with chipn=1 (chip 0 initialised, the tool device registered), with
// recording fake models in both macro classes' tables. The input is one command a line, as the
// runner takes --tool repeated; the runner runs none when any of them does not parse. A command that
// parses names a known iotype and keeps each of its fields, in order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "chip0_serdes.h"
#include "fake_macro_model.h"
#include "hostkernel/harness.h"
#include "serdes16_road.h"
#include "serdes_tool/tool_layout.h"
#include "serdestool_dev.h"
#include "sim/arm_soc.h"

namespace {

struct Machine {
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};

    Machine() {
        if (chip0_serdes_base_addr_init(CHIP_VER_CS) != 0 ||
            chip0_serdes_software_init(0, 0, nullptr, 0) != 0 || register_tool_dev() != 0) {
            __builtin_trap();
        }
    }
};

// The words after the iotype, as the runner splits them.
std::vector<std::string> field_words(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    if (!words.empty()) {
        words.erase(words.begin());
    }
    return words;
}

// Never torn down: the kernel's teardown would count serlane's load-time allocations as leaks.
Machine *g_machine;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    g_machine = new Machine();
    // The replies' lines are the runner's output, not what the target checks.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::istringstream lines(std::string(reinterpret_cast<const char *>(data), size));
    std::vector<ToolCommand> commands;
    for (std::string line; std::getline(lines, line);) {
        ToolCommand command;
        if (!parse_tool_command(line, command).ok()) {
            return 0;
        }
        const std::vector<std::string> words = field_words(line);
        if (command.text != line || command.iotype > tool::kDump || command.fields.size() != words.size()) {
            std::abort();
        }
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (command.fields[i].first + "=" + command.fields[i].second != words[i]) {
                std::abort();
            }
        }
        commands.push_back(command);
    }
    if (commands.empty()) {
        return 0;
    }
    // Fresh models each input, so their call logs do not grow.
    fake::MacroModel tq5(TAVIX_SERDES_MODEL_TQ5BP_V200);
    fake::MacroModel tq7(TAVIX_SERDES_MODEL_TQ7BP_V200);
    for (fake::MacroModel *m : {&tq5, &tq7}) {
        for (const char *slot : {"tavsd_dump_cs_reg", "tavsd_dump_csds_reg", "tavsd_set_ds_power",
                                 "tavsd_macro_step_init", "tavsd_sync_from_hw", "tavsd_lane_reset"}) {
            m->fill(slot);
        }
    }
    (void)run_tool_commands(commands);
    hk::clear_log();
    return 0;
}
