// A SATA disk whose medium is a raw image file. The image stays sparse: a 4 KiB block written all
// zero becomes a hole, and reading a hole into memory that already holds zeros writes nothing (so
// a large restore into untouched memory does not populate it). Every transfer costs virtual time
// (command overhead plus bytes at the link rate).
//
// Test face: the access log, the journal of completed writes, fault modes (the next n reads, writes
// or flushes fail; an LBA that always fails; a power cut in the middle of the n-th write), direct
// access to the image (peek/poke) and the image's allocated bytes.
//
// The host's own failures (an image that cannot be opened, a full file system) never end the
// process: the transfer fails as a device error would, and io_error() names the first one.
#ifndef X86_BOARD_SATA_DISK_H
#define X86_BOARD_SATA_DISK_H

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace x86_board {

class SataDisk {
  public:
    static constexpr std::uint32_t kSectorSize = 512;
    static constexpr std::uint64_t kCommandNanos = 100'000;        // per command
    static constexpr std::uint64_t kBytesPerSecond = 500'000'000;  // sustained link rate

    // Opens (creating when missing) the image and sets its size; existing contents are kept. An
    // image that cannot be opened or sized leaves a disk whose every transfer fails (io_error()).
    SataDisk(std::string image_path, std::uint64_t sectors);
    ~SataDisk();
    SataDisk(const SataDisk &) = delete;
    SataDisk &operator=(const SataDisk &) = delete;

    std::uint64_t sectors() const { return sectors_; }
    // The first host failure on the image, as "PATH: CALL: REASON" ("...: pwrite: No space left on
    // device"); empty while there was none.
    const std::string &io_error() const { return io_error_; }

    // Device face: whole sectors. false when the transfer failed (fault, bad LBA, out of range).
    bool read(std::uint64_t lba, std::uint64_t bytes, void *buffer);
    bool write(std::uint64_t lba, std::uint64_t bytes, const void *buffer);
    bool flush();
    // As write(), for a controller that accounts the transfer's time itself (transfer_nanos).
    bool write_untimed(std::uint64_t lba, std::uint64_t bytes, const void *buffer);
    static std::uint64_t transfer_nanos(std::uint64_t bytes) {
        return kCommandNanos + bytes * 1'000'000'000ull / kBytesPerSecond;
    }

    enum class Op { Read, Write, Flush };
    struct Access {
        Op op;
        std::uint64_t lba;
        std::uint64_t bytes;
        bool ok;
    };
    const std::vector<Access> &access_log() const { return log_; }
    void clear_access_log() { log_.clear(); }
    void fail_next_reads(unsigned n) { fail_reads_ = n; }
    void fail_next_writes(unsigned n) { fail_writes_ = n; }
    void fail_next_flushes(unsigned n) { fail_flushes_ = n; }
    void add_bad_lba(std::uint64_t lba) { bad_lbas_.insert(lba); }

    // Writes that landed whole, in order.
    struct JournalEntry {
        std::uint64_t lba;
        std::uint64_t sectors;
        bool operator==(const JournalEntry &) const = default;
    };
    const std::vector<JournalEntry> &journal() const { return journal_; }
    void clear_journal() { journal_.clear(); }
    // Power fails during the n-th write from now (1 = the next): its first sectors_landed sectors
    // reach the medium, the write fails, and every transfer after it fails until power returns.
    void cut_power_at_write(unsigned n, std::uint64_t sectors_landed) {
        cut_at_write_ = n;
        cut_sectors_ = sectors_landed;
    }
    bool powered() const { return powered_; }
    // Runs before each write reaches the medium (a machine saves there what the write could leave
    // as the only copy); false fails the write as the device would fail it.
    void set_before_write(std::function<bool()> hook) { before_write_ = std::move(hook); }
    // Tells, without reading it, that memory reads zero, so a read of a hole into it can leave it
    // untouched without checking each block (the board's NV memory knows its unwritten pages).
    void set_reads_zero(std::function<bool(const void *, std::uint64_t)> test) {
        reads_zero_ = std::move(test);
    }
    void restore_power() { powered_ = true; }

    // Direct image access; false (peek: the bytes not read stay 0xCC) on a host failure.
    std::vector<std::uint8_t> peek(std::uint64_t offset, std::size_t bytes) const;
    bool poke(std::uint64_t offset, const void *data, std::size_t bytes);
    std::uint64_t allocated_bytes() const;

  private:
    // Checks, fault modes, virtual time and the log entry of one transfer.
    bool start_transfer(Op op, std::uint64_t lba, std::uint64_t bytes, unsigned &fail_next,
                        bool timed = true);
    // The write's data once it passed the checks: whole, or cut short by a power cut.
    bool land_write(std::uint64_t lba, std::uint64_t bytes, const void *buffer);
    bool touches_bad_lba(std::uint64_t lba, std::uint64_t bytes) const;
    // false after a host failure, which host_error() recorded.
    bool read_image(std::uint64_t offset, std::uint64_t bytes, std::uint8_t *out) const;
    bool write_image(std::uint64_t offset, std::uint64_t bytes, const std::uint8_t *in);
    // Keeps the first failure with errno's reason.
    void host_error(const char *call) const;
    void spend_time(std::uint64_t bytes) const;

    std::string path_;
    std::uint64_t sectors_;
    int fd_ = -1;
    std::vector<Access> log_;
    unsigned fail_reads_ = 0;
    unsigned fail_writes_ = 0;
    unsigned fail_flushes_ = 0;
    std::set<std::uint64_t> bad_lbas_;
    std::vector<JournalEntry> journal_;
    unsigned cut_at_write_ = 0;
    std::uint64_t cut_sectors_ = 0;
    bool powered_ = true;
    std::function<bool()> before_write_;
    std::function<bool(const void *, std::uint64_t)> reads_zero_;
    mutable std::string io_error_;  // a read of the image can fail too
};

}  // namespace x86_board

#endif
