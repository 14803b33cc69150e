// The discrete TPM's FIFO interface and the commands the firmware sends it.
#include "x86_board/tpm.h"

namespace x86_board {

namespace {

constexpr std::uint8_t kAccessValid = 0x80;
constexpr std::uint8_t kAccessActiveLocality = 0x20;
constexpr std::uint8_t kAccessRequestUse = 0x02;
constexpr std::uint8_t kStsValid = 0x80;
constexpr std::uint8_t kStsCommandReady = 0x40;
constexpr std::uint8_t kStsGo = 0x20;
constexpr std::uint8_t kStsDataAvail = 0x10;
constexpr std::uint8_t kStsExpect = 0x08;
constexpr std::uint16_t kBurstCount = 0x40;

constexpr std::uint16_t kTpm2NoSessions = 0x8001;
constexpr std::uint32_t kTpm2GetCapability = 0x17A;
constexpr std::uint32_t kTpm2SelfTest = 0x143;
constexpr std::uint32_t kTpm2CapProperties = 6;
constexpr std::uint32_t kTpm2RcFailure = 0x101;
constexpr std::uint32_t kTpm2RcValue = 0x084;
constexpr std::uint16_t kTpm12RequestTag = 0x00C1;
constexpr std::uint16_t kTpm12ResponseTag = 0x00C4;
constexpr std::uint32_t kTpm12GetCapability = 0x65;
constexpr std::uint32_t kTpm12ContinueSelfTest = 0x53;
constexpr std::uint32_t kTpm12Fail = 0x09;
constexpr std::uint32_t kTpm12BadOrdinal = 0x0A;

// Gives 0 when fewer than four bytes remain, so a truncated command yields a code that matches
// none of the handled ones.
std::uint32_t Be32(const std::vector<std::uint8_t> &b, std::size_t at) {
    if (b.size() < at + 4) {
        return 0;
    }
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

void PutBe(std::vector<std::uint8_t> &b, std::uint64_t v, unsigned width) {
    // The decrement sits in the test so that an unsigned i can reach 0: width 4 writes 0x17A as 00
    // 00 01 7A.
    for (unsigned i = width; i-- > 0;) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// A response: tag, size (filled in), return code, then the body.
std::vector<std::uint8_t> Response(std::uint16_t tag, std::uint32_t rc,
                                   const std::vector<std::uint8_t> &body = {}) {
    std::vector<std::uint8_t> r;
    PutBe(r, tag, 2);
    // The size counts the header too: 2 bytes of tag, 4 of size and 4 of return code make 10.
    PutBe(r, 10 + body.size(), 4);
    PutBe(r, rc, 4);
    r.insert(r.end(), body.begin(), body.end());
    return r;
}

}  // namespace

Tpm::Profile Tpm::Tpm12Profile() {
    Profile p;
    p.kind = Kind::Tpm12;
    p.device_id = 0x000B;
    return p;
}

Tpm::Profile Tpm::TcmProfile() {
    Profile p;
    p.kind = Kind::Tcm;
    p.vendor_id = 0x1B4E;
    p.device_id = 0x0601;
    p.manufacturer = {0x4E, 0x54, 0x5A, 0x00};
    return p;
}

std::uint64_t Tpm::read(std::uint64_t offset, unsigned width) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::uint64_t value = 0;
    if (offset == kAccess) {
        value = kAccessValid | (locality_active_ ? kAccessActiveLocality : 0);
    } else if (offset >= kStatus && offset < kStatus + 4) {
        std::uint8_t sts = kStsValid;
        // ready_ spans the time from command-ready to go, so neither of these bits shows while a
        // response is being read.
        if (ready_) {
            sts |= kStsCommandReady | (in_.empty() ? 0 : kStsExpect);
        }
        if (out_pos_ < out_.size()) {
            sts |= kStsDataAvail;
        }
        // The burst count sits above the status byte, so an idle device gives 0x4080 and a byte
        // read at kStatus + 1 returns 0x40.
        const std::uint32_t full = sts | static_cast<std::uint32_t>(kBurstCount) << 8;
        value = full >> (8 * (offset - kStatus));
    } else if (offset == kDataFifo) {
        for (unsigned i = 0; i < width; ++i) {
            // Reading consumes the response, so each byte can be fetched once; past the end the
            // FIFO gives 0xFF. Data-available drops after the last byte.
            const std::uint8_t b = out_pos_ < out_.size() ? out_[out_pos_++] : 0xFF;
            value |= static_cast<std::uint64_t>(b) << (8 * i);
        }
        return value;
    } else if (offset == kInterfaceId) {
        // PTP FIFO interface (type 0, version 0) for TPM 2.0; a TIS 1.2 device has no such register.
        value = profile_.kind == Kind::Tpm20 ? 0x00000000u : 0xFFFFFFFFu;
    } else if (offset == kVendorId) {
        // Vendor in the low half, device in the high half: the TCM profile reads as 0x06011B4E.
        value = profile_.vendor_id | static_cast<std::uint32_t>(profile_.device_id) << 16;
    } else if (offset == kDeviceId) {
        value = profile_.device_id;
    }
    // Cuts the value to the access width. Width 8 is kept apart because a shift by 64 is
    // undefined.
    return width >= 8 ? value : value & ((1ull << (8 * width)) - 1);
}

void Tpm::write(std::uint64_t offset, unsigned width, std::uint64_t value) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (offset == kAccess) {
        // A request is tested first, so it wins when both bits are written. Status and FIFO writes
        // have no effect until the locality is active.
        if ((value & kAccessRequestUse) != 0) {
            locality_active_ = true;
        } else if ((value & kAccessActiveLocality) != 0) {
            locality_active_ = false;  // relinquish
        }
    } else if (offset == kStatus && locality_active_) {
        // Command-ready drops a half-sent command as well as an unread response, and it takes
        // precedence over go in the same write.
        if ((value & kStsCommandReady) != 0) {
            ready_ = true;
            in_.clear();
            out_.clear();
            out_pos_ = 0;
        } else if ((value & kStsGo) != 0 && ready_) {
            // The command runs inside this write, so the response is there at the next status
            // read. With ready_ cleared, FIFO writes are ignored until command-ready is written
            // again.
            ready_ = false;
            // Recorded before it runs, so commands() also lists those that get a forced or faulty
            // answer.
            commands_.push_back(in_);
            out_ = execute(in_);
            out_pos_ = 0;
            in_.clear();
        }
    } else if (offset == kDataFifo && ready_ && locality_active_) {
        // The lowest byte enters the FIFO first, the same order in which read hands bytes out.
        for (unsigned i = 0; i < width; ++i) {
            in_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
}

// Called with mutex_ held, so nothing reached from here may take the lock again.
std::vector<std::uint8_t> Tpm::execute(const std::vector<std::uint8_t> &command) {
    // A forced response bypasses the command handlers and overrides faults set for individual
    // codes.
    if (!forced_response_.empty()) {
        return forced_response_;
    }
    // The code follows the 2-byte tag and the 4-byte size.
    const std::uint32_t code = Be32(command, 6);
    // The normal answer is built first because some faults below are edits of it. Every kind other
    // than Tpm20, the TCM included, takes the 1.2 path.
    std::vector<std::uint8_t> r =
        profile_.kind == Kind::Tpm20 ? answer_tpm2(code, command) : answer_tpm12(code, command);
    auto fault = faults_.find(code);
    if (fault == faults_.end() || fault->second == Fault::None) {
        return r;
    }
    const bool tpm2 = profile_.kind == Kind::Tpm20;
    switch (fault->second) {
        case Fault::Failure:
            return Response(tpm2 ? kTpm2NoSessions : kTpm12ResponseTag, tpm2 ? kTpm2RcFailure : kTpm12Fail);
        case Fault::WrongTag:
            // Flips one bit in the tag's high byte: 0x8001 becomes 0x8101, and 0x00C4 becomes
            // 0x01C4.
            r[0] ^= 0x01;
            return r;
        case Fault::ShortResponse:
            // Leaves the header and two body bytes, padding with zeros if the answer had no body.
            // The size field is set to 12 to match, so it is the body that falls short, not the
            // transfer.
            r.resize(12);
            r[2] = r[3] = r[4] = 0;
            r[5] = 12;
            return r;
        default:
            return r;
    }
}

std::vector<std::uint8_t> Tpm::answer_tpm2(std::uint32_t code, const std::vector<std::uint8_t> &command) {
    if (code == kTpm2SelfTest) {
        return Response(kTpm2NoSessions, profile_.self_test_passes ? 0 : kTpm2RcFailure);
    }
    // The capability is at offset 10, right after the header, and the property at 14. A command
    // too short to hold the capability reads as 0 there and gets the value error.
    if (code != kTpm2GetCapability || Be32(command, 10) != kTpm2CapProperties) {
        return Response(kTpm2NoSessions, kTpm2RcValue);
    }
    const std::uint32_t property = Be32(command, 14);
    std::uint32_t value = 0;
    switch (property) {
        case 0x105:
            // The four bytes are packed big-endian and PutBe unpacks them the same way, so they
            // reach the reader in profile order.
            value = Be32({profile_.manufacturer.begin(), profile_.manufacturer.end()}, 0);
            break;
        case 0x10B:
            value = profile_.firmware_version_1;
            break;
        case 0x10C:
            value = profile_.firmware_version_2;
            break;
        default:
            return Response(kTpm2NoSessions, kTpm2RcValue);
    }
    // The body comes to 17 bytes, which makes the whole response 27.
    std::vector<std::uint8_t> body;
    body.push_back(0);  // moreData
    PutBe(body, kTpm2CapProperties, 4);
    PutBe(body, 1, 4);  // one property
    PutBe(body, property, 4);
    PutBe(body, value, 4);
    return Response(kTpm2NoSessions, 0, body);
}

std::vector<std::uint8_t> Tpm::answer_tpm12(std::uint32_t code, const std::vector<std::uint8_t> &command) {
    // Length and tag are checked first, so a command with another tag gets the bad-ordinal answer
    // even when its code is known.
    if (command.size() < 10 || (command[0] << 8 | command[1]) != kTpm12RequestTag) {
        return Response(kTpm12ResponseTag, kTpm12BadOrdinal);
    }
    if (code == kTpm12ContinueSelfTest) {
        return Response(kTpm12ResponseTag, profile_.self_test_passes ? 0 : kTpm12Fail);
    }
    if (code == kTpm12GetCapability) {
        std::vector<std::uint8_t> body;
        // This length is fixed and must match the number of version bytes appended next. The
        // answer is the same whichever capability was asked for.
        PutBe(body, 4, 4);  // respSize
        body.insert(body.end(), profile_.version.begin(), profile_.version.end());
        return Response(kTpm12ResponseTag, 0, body);
    }
    return Response(kTpm12ResponseTag, kTpm12BadOrdinal);
}

std::vector<std::vector<std::uint8_t>> Tpm::commands() const {
    // Returns a copy made under the lock, so the caller can look through it while further commands
    // arrive.
    std::lock_guard<std::mutex> hold(mutex_);
    return commands_;
}

void Tpm::set_fault(std::uint32_t command_code, Fault fault) {
    std::lock_guard<std::mutex> hold(mutex_);
    // One fault is kept per command code, a later call replaces it, and Fault::None brings back
    // the normal answer.
    faults_[command_code] = fault;
}

void Tpm::answer_every_command_with(std::vector<std::uint8_t> response) {
    std::lock_guard<std::mutex> hold(mutex_);
    // An empty response turns the override off, since execute tests for emptiness.
    forced_response_ = std::move(response);
}

}  // namespace x86_board
