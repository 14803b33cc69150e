// The lane's eye monitor: one scan per start, the eye's edges at the phase or voltage written.
#include <cstdlib>

#include "serdes16_fields.h"
#include "sim/serdes16_macro.h"

namespace sim {

using namespace serdes16_fields;

namespace {

// Codes above 127 are negative offsets: 200 becomes -56, while 127 stays 127.
int Signed8(std::uint16_t code) {
    return code > 127 ? code - 256 : code;
}

// Half the opening of a diamond at a distance from its centre.
int Opening(int half, int half_other, int at) {
    // With half 40, half_other 20 and a distance of 5 the result is 40 * 15 / 20 = 30. At a
    // distance of half_other or more it is 0, which also keeps a zero half_other out of the
    // division.
    const int d = std::abs(at);
    return d >= half_other ? 0 : half * (half_other - d) / half_other;
}

}  // namespace

std::uint16_t Serdes16Macro::lane_eye_read_locked(unsigned lane, std::uint32_t lane0, std::uint16_t v) {
    LaneEye &e = eye_[lane];
    if (lane0 != Addr(TQ5_EMREADYf)) {
        return v;
    }
    // The scan ends at the first read after its deadline. The start bit must be cleared in regs_
    // too, because lane_eye_written_locked takes its "before" from there and would otherwise see
    // no rising edge for the next scan.
    if (e.scanning && vclock::Clock::instance().now() >= e.done_at) {
        e.scanning = false;
        const std::uint32_t at = (lane0 + lane * kLaneStride) / 2;
        regs_[at] = Put(regs_[at], TQ5_EYESCANSTARTf, false);
        v = Put(v, TQ5_EYESCANSTARTf, false);
    }
    return Put(v, TQ5_EMREADYf, Bit(v, TQ5_EYEMONPWRDBf) && !e.scanning);
}

void Serdes16Macro::lane_eye_written_locked(unsigned lane, std::uint32_t lane0, std::uint16_t before,
                                            std::uint16_t after) {
    LaneEye &e = eye_[lane];
    // A start needs a rising edge and the monitor's power bit in the same written value.
    if (lane0 != Addr(TQ5_EYESCANSTARTf) || Bit(before, TQ5_EYESCANSTARTf) ||
        !Bit(after, TQ5_EYESCANSTARTf) || !Bit(after, TQ5_EYEMONPWRDBf)) {
        return;
    }
    const std::uint16_t offsets = lane_reg_locked(lane, TQ5_MPHSOFSTf);
    int low = 0;
    int high = 0;
    if (!lane_powered_locked(lane)) {
        // Nothing reaches the sampler of a lane powered down: the eye is closed.
    } else if (!e.script.empty()) {
        // Each scan of a powered lane uses up one scripted pair; once the script is empty, the
        // diamond answers again.
        low = e.script.front().first;
        high = e.script.front().second;
        e.script.erase(e.script.begin());
    } else if ((Get(after, TQ5_EYESCANMODEf) & 1u) != 0) {
        const int h = Opening(e.half_height, e.half_width, Signed8(Get(offsets, TQ5_MPHSOFSTf)));
        low = -h;
        high = h;
    } else {
        const int w = Opening(e.half_width, e.half_height, Signed8(Get(offsets, TQ5_MVOLOFSTf)));
        low = -w;
        high = w;
    }
    // The edges are stored at the start already; EMREADY stays low until done_at.
    const std::uint32_t cor = (Addr(TQ5_EYECOR0f) + lane * kLaneStride) / 2;
    regs_[cor] = Set(Set(regs_[cor], TQ5_EYECOR0f, Code8(low)), TQ5_EYECOR1f, Code8(high));
    e.scanning = true;
    e.done_at = vclock::Clock::instance().now() + timing_.eye_scan;
}

void Serdes16Macro::set_eye(unsigned lane, int half_height, int half_width) {
    std::lock_guard<std::mutex> g(mutex_);
    eye_.at(lane).half_height = half_height;
    eye_.at(lane).half_width = half_width;
}

void Serdes16Macro::script_eye_corners(unsigned lane, const std::vector<std::pair<int, int>> &corners) {
    std::lock_guard<std::mutex> g(mutex_);
    eye_.at(lane).script = corners;
}

}  // namespace sim
