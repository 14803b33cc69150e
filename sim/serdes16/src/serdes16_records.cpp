// What the running firmware keeps per lane in MCU RAM for the driver's reports: the lane record
// (eye measurements and supplies) and the PCIe link log. Words the firmware writes as numbers are
// big-endian, as its MCU stores them; the driver swaps them back. Both lie in the image's data area,
// which the image load clears, so the counts run from the load across MCU restarts.
#include <algorithm>

#include "serdes16_fields.h"
#include "sim/serdes16_macro.h"

namespace sim {

using namespace serdes16_fields;

namespace {

// The lane record, 28 bytes a lane.
constexpr std::uint32_t kLaneRecord = 0x1FCE8;
constexpr std::uint32_t kLaneRecordStride = 28;
constexpr std::uint32_t kDlev = 0x00;        // high byte, signed
constexpr std::uint32_t kCtleEye = 0x02;     // left/right, then down/up, one byte each: after CTLE
constexpr std::uint32_t kAdaptEye = 0x06;    // the same after the whole adaptation
constexpr std::uint32_t kLeftPoint = 0x0E;   // high byte, signed
constexpr std::uint32_t kRightDown = 0x10;   // right point low, down point high, signed
constexpr std::uint32_t kUpPoint = 0x12;     // low byte, signed
constexpr std::uint32_t kHighSupply = 0x14;  // mV; the low supply follows
constexpr std::uint32_t kEyeErrors = 0x18;
// The PCIe link log: six words a lane, 12 bytes apart.
constexpr std::uint32_t kLinkLog = 0x1FC56;
constexpr std::uint32_t kLinkLogStride = 12;

std::uint16_t Swap(std::uint16_t v) {
    return static_cast<std::uint16_t>((v << 8) | (v >> 8));
}
std::uint16_t Magnitude(int v) {
    return static_cast<std::uint16_t>(std::clamp(v, 0, 255));
}
std::uint16_t Pair(std::uint16_t low, std::uint16_t high) {
    return static_cast<std::uint16_t>(low | high << 8);
}

std::uint32_t RecordAddr(unsigned lane, std::uint32_t offset) {
    return kLaneRecord + kLaneRecordStride * lane + offset;
}
std::uint32_t LinkLogAddr(unsigned lane, Serdes16LinkLog word) {
    return kLinkLog + kLinkLogStride * lane + 2 * static_cast<std::uint32_t>(word);
}

}  // namespace

void Serdes16Macro::write_supplies_locked() {
    for (unsigned l = 0; l < kLanes; ++l) {
        regs_[RecordAddr(l, kHighSupply) / 2] = Swap(sensors_.hvcc_mv[l]);
        regs_[RecordAddr(l, kHighSupply + 2) / 2] = Swap(sensors_.lvcc_mv[l]);
    }
}

// The eye the firmware's own sweep finds: the lane's eye while the lane is powered, its PLL locked
// and a signal arrives; closed otherwise.
Serdes16Macro::EyeOpening Serdes16Macro::measure_eye_locked(unsigned lane) const {
    if (!lane_[lane].signal || !lane_ready_locked(lane)) {
        return {};
    }
    return {true, eye_[lane].half_height, eye_[lane].half_width};
}

void Serdes16Macro::count_locked(unsigned lane, Serdes16LinkLog word) {
    std::uint16_t &w = regs_[LinkLogAddr(lane, word) / 2];
    w = Swap(static_cast<std::uint16_t>(Swap(w) + 1));
}

void Serdes16Macro::record_ctle_eye_locked(unsigned lane) {
    const EyeOpening e = measure_eye_locked(lane);
    regs_[RecordAddr(lane, kCtleEye) / 2] = Pair(Magnitude(e.half_width), Magnitude(e.half_width));
    regs_[RecordAddr(lane, kCtleEye + 2) / 2] = Pair(Magnitude(e.half_height), Magnitude(e.half_height));
}

// An adaptation has ended: the final eye, its points and errors, and the link log's entry.
void Serdes16Macro::record_adaptation_locked(unsigned lane) {
    const EyeOpening e = measure_eye_locked(lane);
    regs_[RecordAddr(lane, kDlev) / 2] = Pair(0, Code8(e.half_height));
    regs_[RecordAddr(lane, kAdaptEye) / 2] = Pair(Magnitude(e.half_width), Magnitude(e.half_width));
    regs_[RecordAddr(lane, kAdaptEye + 2) / 2] = Pair(Magnitude(e.half_height), Magnitude(e.half_height));
    regs_[RecordAddr(lane, kLeftPoint) / 2] = Pair(0, Code8(-e.half_width));
    regs_[RecordAddr(lane, kRightDown) / 2] = Pair(Code8(e.half_width), Code8(-e.half_height));
    regs_[RecordAddr(lane, kUpPoint) / 2] = Pair(Code8(e.half_height), 0);
    regs_[RecordAddr(lane, kEyeErrors) / 2] = Swap(e.open ? 0 : 0xFFFF);
    count_locked(lane, Serdes16LinkLog::kAdaptations);
    if (!lane_[lane].signal) {
        count_locked(lane, Serdes16LinkLog::kSignalLost);
    }
    regs_[LinkLogAddr(lane, Serdes16LinkLog::kUseMode) / 2] =
        Swap(Get(lane_reg_locked(lane, TQ5_PMA_MODEf), TQ5_PMA_MODEf));
    regs_[LinkLogAddr(lane, Serdes16LinkLog::kRateMode) / 2] =
        Swap(Get(lane_reg_locked(lane, TQ5_RXRATEMODEf), TQ5_RXRATEMODEf));
}

}  // namespace sim
