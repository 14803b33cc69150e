// x86-server's options: what a run is asked to do, and the table that reads them from the command
// line and prints --help.
#ifndef X86_SERVER_OPTIONS_H
#define X86_SERVER_OPTIONS_H

#include <x86_board/tpm.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/options.h"

namespace x86_server {

inline constexpr const char *kX86Server = "x86-server";

struct CpldSetting {
    std::uint16_t reg;
    std::uint8_t value;
};

enum class EndEvent { Ac, S5, Button, Warm };

struct Options {
    std::string state_dir;
    std::string firmware_dir;
    std::uint64_t nv_size = 8ull << 30;
    unsigned disks = 2;
    unsigned boots = 1;
    EndEvent event = EndEvent::Ac;
    bool event_given = false;  // the event ends every boot through the board (AC line, S5, button)
    std::string dump_nv;
    std::string load_nv;
    unsigned cpus = 4;
    bool watchdog = false;
    bool ppr = false;
    std::vector<CpldSetting> cpld;
    std::uint8_t slot_id = 0;
    std::uint8_t board_type = 0x11;
    std::optional<unsigned> link_up_after = 0;
    bool tamper_fvmain = false;
    bool perf = false;
    std::string flash_file;
    std::optional<x86_board::Tpm::Profile> tpm = x86_board::Tpm::Tpm20Profile();
    std::vector<std::string> volumes;
    std::optional<std::uint32_t> sel_time;
    std::string setup_script;
    std::vector<CpldSetting> setup_changes;  // question = value
};

// The option table over o; firmware_dir starts as <prefix>/lib/firmware.
runner::Runner option_table(Options &o);
// What the options ask that the runner cannot do: a failure is a usage error.
runner::Status check_options(const Options &o);

}  // namespace x86_server

#endif
