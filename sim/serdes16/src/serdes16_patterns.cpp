// The lane's pattern checker and the transmitter's phase alignment to the receiver.
#include <algorithm>

#include "serdes16_fields.h"
#include "sim/serdes16_macro.h"

namespace sim {

using namespace serdes16_fields;

namespace {

constexpr std::uint32_t kCntMax = 0x7FF;  // PRBSCNT: 11-bit mantissa
constexpr std::uint32_t kExpMax = 0xF;    // PRBSCNTEXP

// The error register's value for a number of mismatches (saturating).
std::uint16_t ErrorWord(std::uint64_t errors) {
    // Finds the smallest exponent at which the count fits the mantissa. 5000 is shifted to 2500
    // and then 1250, so it reads as exponent 2 and count 1250; the bits shifted out are lost.
    std::uint32_t exp = 0;
    while ((errors >> exp) > kCntMax && exp < kExpMax) {
        ++exp;
    }
    // The limit takes effect only once the exponent has reached 15, above 2047 * 32768 errors.
    const std::uint32_t cnt = static_cast<std::uint32_t>(std::min<std::uint64_t>(errors >> exp, kCntMax));
    std::uint16_t v = 0;
    v = Set(v, TQ5_PRBSERRf, errors != 0 ? 1 : 0);
    v = Set(v, TQ5_PRBSCNTEXPf, exp);
    return Set(v, TQ5_PRBSCNTf, cnt);
}

}  // namespace

// Takes a field id but returns the whole register, so that callers can pick several fields from
// one read.
std::uint16_t Serdes16Macro::lane_reg_locked(unsigned lane, std::uint32_t field) const {
    return regs_[(Addr(field) + lane * kLaneStride) / 2];
}

std::uint16_t Serdes16Macro::lane_pattern_read_locked(unsigned lane, std::uint32_t lane0, std::uint16_t v) {
    LanePattern &p = pattern_[lane];
    if (lane0 == Addr(TQ5_PRBSERRf)) {
        const std::uint16_t chk = lane_reg_locked(lane, TQ5_PRBSCHKENf);
        // With the checker off the register reads 0 and the injected errors are kept for later.
        if (!Bit(chk, TQ5_PRBSCHKENf)) {
            return 0;
        }
        const std::uint16_t gen = lane_reg_locked(lane, TQ5_PRBSGENENf);
        const bool looped = Bit(lane_reg_locked(lane, TQ5_TXRXPARLPBKENf), TQ5_TXRXPARLPBKENf) ||
                            Bit(lane_reg_locked(lane, TQ5_TXRXSERLPBKENf), TQ5_TXRXSERLPBKENf);
        const bool own =
            Bit(gen, TQ5_PRBSGENENf) && Get(gen, TQ5_PRBSGENPATSELf) == Get(chk, TQ5_PRBSCHKPATSELf);
        // The count is meaningful only when the lane hears its own generator: a loopback on, the
        // generator on and the same pattern on both sides. Anything else reads as saturated.
        v = (looped && own) ? ErrorWord(p.injected) : ErrorWord(UINT64_MAX);
        if (!peeking_) {
            p.injected = 0;  // clears on read
        }
        return v;
    }
    if (lane0 == Addr(TQ5_TX_PHASE_ALIGN_DONEf)) {
        return Put(v, TQ5_TX_PHASE_ALIGN_DONEf, p.align_done);
    }
    if (lane0 == Addr(TQ5_TXPHSVALf)) {
        if (Bit(v, TQ5_SSCDR_RX2TXLPBK_VLDf) && !p.never_aligns) {
            const std::uint32_t e = Get(lane_reg_locked(lane, TQ5_EPHASE_SSCf), TQ5_EPHASE_SSCf);
            // Half of the 64-step circle is 32, so 16 is a quarter turn, and the result counts in
            // half steps: a phase of 50 gives (50 + 16) % 64 = 2 and reads as 4.
            v = Set(v, TQ5_TXPHSVALf, 2 * ((e + 16) % 64));
        }
        return v;
    }
    return v;
}

void Serdes16Macro::lane_pattern_written_locked(unsigned lane, std::uint32_t lane0, std::uint16_t before,
                                                std::uint16_t after) {
    const std::uint32_t at = (lane0 + lane * kLaneStride) / 2;
    LanePattern &p = pattern_[lane];
    if (lane0 == Addr(TQ5_TX_PA_STATUS_CLRf)) {
        // Done falls while the clear bit is 1 and rises when it goes back to 0. Writing 0 over 0
        // changes nothing.
        if (Bit(after, TQ5_TX_PA_STATUS_CLRf)) {
            p.align_done = false;
        } else if (Bit(before, TQ5_TX_PA_STATUS_CLRf)) {
            p.align_done = true;  // the end of the clear pulse starts a new alignment, done at once
        }
        // Reads take the flag from align_done, so a value the driver writes into this bit isn't
        // kept.
        regs_[at] = Put(regs_[at], TQ5_TX_PHASE_ALIGN_DONEf, false);
    }
    if (lane0 == Addr(TQ5_TXPHSWRITEf)) {
        regs_[at] = Set(regs_[at], TQ5_TXPHSWRITEf, 0);  // the step is taken at once
    }
}

void Serdes16Macro::inject_prbs_errors(unsigned lane, std::uint32_t count) {
    std::lock_guard<std::mutex> g(mutex_);
    // Adds to errors not yet read; the sum is limited only when ErrorWord encodes it.
    pattern_.at(lane).injected += count;
}

void Serdes16Macro::set_rx2tx_never_aligns(unsigned lane, bool never) {
    std::lock_guard<std::mutex> g(mutex_);
    pattern_.at(lane).never_aligns = never;
}

}  // namespace sim
