// The SoC's miscellaneous register block beside the SerDes macros: 64 KiB at 0x140070000 of every
// chip (chip stride as the SerDes windows). The word at +0x2100 routes the SAS controller's lanes
// to macro 5 (0) or macro 9 (1). The block is mapped onto a SoC's bus the first time it is asked
// for; the ArmSoc itself does not carry it.
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/arm_soc.h"

namespace sim {

constexpr std::uint64_t kSocMiscBase = 0x140070000ULL;
constexpr std::uint64_t kSocMiscSize = 0x10000ULL;

RegisterFile &soc_misc_block(ArmSoc &soc, unsigned chip);

namespace {

struct MiscBlocks {
    std::array<RegisterFile *, kChips> block{};
};

std::mutex g_mutex;
std::map<ArmSoc *, MiscBlocks> g_blocks;
// Kept for the life of the process: a bus may still point at a block after its SoC is gone.
std::vector<std::unique_ptr<RegisterFile>> g_storage;

}  // namespace

RegisterFile &soc_misc_block(ArmSoc &soc, unsigned chip) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const std::uint64_t base = kSocMiscBase + chip * chip_stride(soc.version());
    RegisterFile *&slot = g_blocks[&soc].block.at(chip);
    // A SoC built where an earlier one lived starts without the block.
    if (slot == nullptr || !soc.bus().claimed(base)) {
        g_storage.push_back(
            std::make_unique<RegisterFile>("chip" + std::to_string(chip) + ".soc-misc", kSocMiscSize));
        slot = g_storage.back().get();
        soc.bus().map(base, kSocMiscSize, slot, slot->name());
    }
    return *slot;
}

}  // namespace sim
