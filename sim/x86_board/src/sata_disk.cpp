// SATA disk on a sparse raw image.
#include "x86_board/sata_disk.h"

#include <vclock/clock.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef FALLOC_FL_KEEP_SIZE
#include <linux/falloc.h>
#endif

namespace x86_board {

namespace {

constexpr std::uint64_t kBlock = 4096;

// n is at most a block; the C library's compare is many times the speed of a word loop, and of
// any loop the sanitizers instrument (a backup writes GiBs of mostly zero NV memory).
bool AllZero(const std::uint8_t *p, std::size_t n) {
    static const std::uint8_t kZeros[kBlock] = {};
    return std::memcmp(p, kZeros, n) == 0;
}

}  // namespace

SataDisk::SataDisk(std::string image_path, std::uint64_t sectors)
    : path_(std::move(image_path)), sectors_(sectors) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        host_error("open");
        return;
    }
    // Growing the file this way leaves the new range as holes; an existing image longer than the
    // disk is cut to size.
    if (::ftruncate(fd_, static_cast<off_t>(sectors_ * kSectorSize)) != 0) {
        host_error("ftruncate");
        ::close(fd_);
        // A descriptor of -1 marks the image as unusable: transfers, flushes and image accesses
        // then return false.
        fd_ = -1;
    }
}

SataDisk::~SataDisk() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void SataDisk::host_error(const char *call) const {
    // Only the first failure is kept. errno must still describe it here, so callers that find a
    // short transfer set errno themselves.
    if (io_error_.empty()) {
        io_error_ = path_ + ": " + call + ": " + std::strerror(errno);
    }
}

bool SataDisk::touches_bad_lba(std::uint64_t lba, std::uint64_t bytes) const {
    // The set is ordered, so the first bad sector at or after lba settles the question. For two
    // sectors at lba 10, a bad sector 11 counts and 12 does not.
    auto it = bad_lbas_.lower_bound(lba);
    return it != bad_lbas_.end() && *it < lba + (bytes + kSectorSize - 1) / kSectorSize;
}

void SataDisk::spend_time(std::uint64_t bytes) const {
    vclock::Clock::instance().sleep_for(static_cast<vclock::Nanos>(transfer_nanos(bytes)));
}

// The common gate for reads and writes: it checks the request, uses up an injected failure, spends
// the time and logs the result, all before any data moves.
bool SataDisk::start_transfer(Op op, std::uint64_t lba, std::uint64_t bytes, unsigned &fail_next,
                              bool timed) {
    // The order matters: sectors_ - lba is computed only once lba <= sectors_ holds, so the
    // subtraction cannot wrap, and the bad-sector lookup sees only ranges inside the disk.
    bool ok = powered_ && fd_ >= 0 && bytes % kSectorSize == 0 && lba <= sectors_ &&
              bytes / kSectorSize <= sectors_ - lba && !touches_bad_lba(lba, bytes);
    // An injected failure is used up only by a request that would otherwise have passed.
    if (ok && fail_next > 0) {
        --fail_next;
        ok = false;
    }
    if (timed) {
        spend_time(ok ? bytes : 0);
    }
    // The entry goes in before the data is moved. read and land_write correct it through
    // log_.back() if a later step fails, so no other entry may be added in between.
    log_.push_back({op, lba, bytes, ok});
    return ok;
}

bool SataDisk::land_write(std::uint64_t lba, std::uint64_t bytes, const void *buffer) {
    const auto *in = static_cast<const std::uint8_t *>(buffer);
    // The hook can veto the write before the power-cut counter moves, so a vetoed write does not
    // count towards the cut.
    if (before_write_ && !before_write_()) {
        log_.back().ok = false;
        return false;
    }
    // Counts down to a power cut: at 3, two writes land whole, and the third stores at most its
    // first cut_sectors_ sectors and turns the power off. At 0 no cut is pending.
    if (cut_at_write_ > 0 && --cut_at_write_ == 0) {
        std::uint64_t landed = cut_sectors_ * kSectorSize < bytes ? cut_sectors_ * kSectorSize : bytes;
        write_image(lba * kSectorSize, landed, in);
        powered_ = false;
        log_.back().ok = false;
        return false;
    }
    if (!write_image(lba * kSectorSize, bytes, in)) {
        log_.back().ok = false;
        return false;
    }
    // Only writes that landed whole are journaled; a vetoed, cut or failed one appears in log_
    // alone.
    journal_.push_back({lba, bytes / kSectorSize});
    return true;
}

bool SataDisk::read(std::uint64_t lba, std::uint64_t bytes, void *buffer) {
    if (!start_transfer(Op::Read, lba, bytes, fail_reads_)) {
        return false;
    }
    if (!read_image(lba * kSectorSize, bytes, static_cast<std::uint8_t *>(buffer))) {
        log_.back().ok = false;
        return false;
    }
    return true;
}

bool SataDisk::write(std::uint64_t lba, std::uint64_t bytes, const void *buffer) {
    return start_transfer(Op::Write, lba, bytes, fail_writes_) && land_write(lba, bytes, buffer);
}

// Same checks, injected failures and logging as write, but the clock does not move.
bool SataDisk::write_untimed(std::uint64_t lba, std::uint64_t bytes, const void *buffer) {
    return start_transfer(Op::Write, lba, bytes, fail_writes_, false) && land_write(lba, bytes, buffer);
}

bool SataDisk::flush() {
    bool ok = fd_ >= 0;
    if (ok && fail_flushes_ > 0) {
        --fail_flushes_;
        ok = false;
    }
    // Writes reach the image file in land_write, so a flush has no data to move and is charged as
    // a zero-byte transfer.
    spend_time(0);
    log_.push_back({Op::Flush, 0, 0, ok});
    return ok;
}

// Walks the range as alternating holes and data, so only data is read from the file. On failure,
// out may already be partly filled.
bool SataDisk::read_image(std::uint64_t offset, std::uint64_t bytes, std::uint8_t *out) const {
    if (fd_ < 0) {
        return false;
    }
    const std::uint64_t end = offset + bytes;
    std::uint64_t pos = offset;
    while (pos < end) {
        off_t data = ::lseek(fd_, static_cast<off_t>(pos), SEEK_DATA);
        // SEEK_DATA fails when no data follows pos; the rest of the range is then handled as one
        // hole.
        std::uint64_t data_at = data < 0 ? end : static_cast<std::uint64_t>(data);
        if (data_at > pos) {
            // A hole: the memory must end up zero, but memory already zero is left untouched.
            std::uint64_t hole_end = data_at < end ? data_at : end;
            // When reads_zero_ reports the memory as zero already, the whole hole is skipped
            // without scanning it.
            if (reads_zero_ && reads_zero_(out + (pos - offset), hole_end - pos)) {
                pos = hole_end;
                continue;
            }
            for (std::uint64_t p = pos; p < hole_end;) {
                // Pieces end on block boundaries of the image, which keeps n within AllZero's
                // limit: p at 4608 gives 3584 bytes, then whole blocks follow.
                std::uint64_t n = kBlock - (p % kBlock);
                if (n > hole_end - p) {
                    n = hole_end - p;
                }
                std::uint8_t *dst = out + (p - offset);
                if (!AllZero(dst, n)) {
                    std::memset(dst, 0, n);
                }
                p += n;
            }
            pos = hole_end;
            continue;
        }
        off_t hole = ::lseek(fd_, static_cast<off_t>(pos), SEEK_HOLE);
        // The end of the file counts as a hole, so data running up to it still gets an end. If the
        // seek fails, the rest of the range is read as data.
        std::uint64_t data_end = hole < 0 ? end : static_cast<std::uint64_t>(hole);
        if (data_end > end) {
            data_end = end;
        }
        std::uint64_t done = 0;
        // pread may return less than asked, so the loop goes on from where it stopped.
        while (done < data_end - pos) {
            ssize_t n = ::pread(fd_, out + (pos - offset) + done, data_end - pos - done,
                                static_cast<off_t>(pos + done));
            if (n <= 0) {
                if (n == 0) {
                    errno = EIO;  // the image got shorter under the disk
                }
                host_error("pread");
                return false;
            }
            done += static_cast<std::uint64_t>(n);
        }
        pos = data_end;
    }
    return true;
}

// Keeps the image sparse: whole zero blocks become holes and everything else is written. A failure
// part way leaves the earlier pieces in place.
bool SataDisk::write_image(std::uint64_t offset, std::uint64_t bytes, const std::uint8_t *in) {
    if (fd_ < 0) {
        return false;
    }
    std::uint64_t pos = offset;
    const std::uint64_t end = offset + bytes;
    // The run of whole zero blocks not yet punched starts at hole_at (end: no run), so a run costs
    // one punch, not one per block.
    std::uint64_t hole_at = end;
    auto punch = [this, &hole_at, end](std::uint64_t until) {
        // With no run pending, hole_at equals end and the call succeeds without touching the file.
        // Keeping the size matters when the hole reaches the end of the image.
        const bool ok = hole_at >= until ||
                        ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                                    static_cast<off_t>(hole_at), static_cast<off_t>(until - hole_at)) == 0;
        hole_at = end;
        if (!ok) {
            host_error("punch hole");
        }
        return ok;
    };
    while (pos < end) {
        // 10240 bytes at offset 1024 split into 3072, 4096 and 3072. Only the middle piece is a
        // whole block, so only it can become a hole; zeros in the others are written as data.
        std::uint64_t n = kBlock - (pos % kBlock);
        if (n > end - pos) {
            n = end - pos;
        }
        const std::uint8_t *src = in + (pos - offset);
        if (n == kBlock && AllZero(src, n)) {
            if (hole_at == end) {
                hole_at = pos;
            }
        } else {
            // The pending run ends where this data begins, so it is punched up to pos first.
            if (!punch(pos)) {
                return false;
            }
            const ssize_t done = ::pwrite(fd_, src, n, static_cast<off_t>(pos));
            if (done != static_cast<ssize_t>(n)) {
                if (done >= 0) {
                    errno = ENOSPC;  // a short write: the file system took only part of the block
                }
                host_error("pwrite");
                return false;
            }
        }
        pos += n;
    }
    // A run of zero blocks that reaches the end has met no data to trigger its punch, so it is
    // punched here.
    return punch(end);
}

std::vector<std::uint8_t> SataDisk::peek(std::uint64_t offset, std::size_t bytes) const {
    // Bytes that read_image does not reach keep 0xCC, which tells them from zeros read out of a
    // hole.
    std::vector<std::uint8_t> out(bytes, 0xCC);
    read_image(offset, bytes, out.data());
    return out;
}

// Goes straight to the image: no checks, time, log entry or journal entry, unlike write.
bool SataDisk::poke(std::uint64_t offset, const void *data, std::size_t bytes) {
    return write_image(offset, bytes, static_cast<const std::uint8_t *>(data));
}

std::uint64_t SataDisk::allocated_bytes() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        return 0;
    }
    // st_blocks counts 512-byte units whatever the file system's block size, and holes are not
    // included.
    return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

}  // namespace x86_board
