// A module's mapping kept for the life of the process, in the build that defines
// PLATFORM_FUZZ_COVERAGE (the fuzz build, whose modules carry coverage counters); elsewhere every
// call says nothing is kept, and the loader maps and unmaps a private copy each time.
#ifndef HOSTKERNEL_MODULE_KEEP_H
#define HOSTKERNEL_MODULE_KEEP_H

#include <string_view>

namespace hk::detail {

struct Module;

// For a load of contents as mod.name: when that same file was mapped before, puts its writable
// data back to the bytes it had once mapped and gives mod that mapping (handle, private copy,
// parameters, exports); true then. False: mod is to be mapped afresh.
bool reuse_kept_module(Module &mod, std::string_view contents);
// Keeps mod's fresh mapping (before its parameters are set and its init runs) for later loads.
void keep_module(const Module &mod, std::string_view contents);
// True when mod's mapping is kept: its unload and a failed load leave it mapped.
bool module_kept(const Module &mod);

}  // namespace hk::detail

#endif
