// Backup images from the on-disk tables.
#include "backup_image_writer.h"

#include <ibv_test/word_checksum.h>

#include <cstring>

namespace ram_restore_test {

namespace {

// Builds a backup configuration record from a spec and lays it on a disk image with the data it
// describes. The write method makes the record once, pokes the same bytes at both record LBAs,
// then has write_data copy the chunks of each entry. The record's fields go in through Put, low
// byte first, and its slots come from mib_checksum, which expands the sparse chunks one MiB at a
// time. Put never grows the buffer, so the offset plus the width must fit in it.
void Put(std::vector<std::uint8_t> &b, std::size_t offset, std::uint64_t value, unsigned bytes) {
    for (unsigned i = 0; i < bytes; ++i) {
        b[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::uint32_t BackupImageWriter::mib_checksum(std::uint64_t nv_offset, const NvContent &content) const {
    // Computed once and shared, so a MiB that no chunk touches costs neither a buffer nor a
    // checksum pass.
    static const std::uint32_t zero_mib = [] {
        std::vector<std::uint8_t> zeros(kMiB, 0);
        return ibv_test::OneStepPerWordChecksum(zeros.data(), zeros.size());
    }();
    std::vector<std::uint8_t> mib;
    for (const auto &[offset, bytes] : content) {
        if (offset + bytes.size() <= nv_offset || offset >= nv_offset + kMiB) {
            continue;
        }
        // An empty buffer means no chunk has matched yet; clearing it again for a later chunk
        // would lose the earlier bytes.
        if (mib.empty()) {
            mib.assign(kMiB, 0);
        }
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // A chunk may straddle MiBs: two bytes at 0xFFFFF put one at the end of MiB 0 and one
            // at the start of MiB 1.
            std::uint64_t at = offset + i;
            if (at >= nv_offset && at < nv_offset + kMiB) {
                mib[at - nv_offset] = bytes[i];
            }
        }
    }
    return mib.empty() ? zero_mib : ibv_test::OneStepPerWordChecksum(mib.data(), mib.size());
}

std::vector<std::uint8_t> BackupImageWriter::record(const RecordSpec &spec, const NvContent &content) const {
    std::vector<std::uint8_t> r(kRecordSize, 0);
    if (spec.signed_record) {
        std::memcpy(r.data(), "RAMBACUP", 8);
    }
    Put(r, 8, spec.version, 4);
    Put(r, 20, spec.hdd_exist_last, 4);
    Put(r, 24, spec.port_num, 2);
    Put(r, 28, spec.backup_version, 4);
    Put(r, 32, half() * spec.entries.size(), 8);
    Put(r, 40,
        spec.nv_location_cnt_override != 0xFFFFFFFF ? spec.nv_location_cnt_override : spec.entries.size(), 4);
    const std::uint64_t mib_per_location = half() / kMiB;
    for (std::size_t e = 0; e < spec.entries.size(); ++e) {
        const EntrySpec &entry = spec.entries[e];
        const std::size_t at = 44 + 32 * e;
        Put(r, at, base_ + entry.nv_location * half(), 8);
        Put(r, at + 8, data_lba(entry.index), 8);
        Put(r, at + 16, half(), 8);
        Put(r, at + 24, entry.nv_location, 8);
        // Only halves 0 and 1 exist; an entry naming another keeps its fields but its checksum
        // slots stay zero.
        if (entry.nv_location > 1) {
            continue;
        }
        for (std::uint64_t n = 0; n < mib_per_location; ++n) {
            // Slots follow the entry's position, not its location: with 8 GiB, entry 1 starts at
            // slot 4096 even if it holds half 0.
            std::uint64_t slot = e * mib_per_location + n;
            // Slot 65536 would fall at 0x42C + 0x40000 = 0x4042C, right on TotalCrc.
            if (slot < 65536) {
                Put(r, 0x42C + 4 * slot, mib_checksum(entry.nv_location * half() + n * kMiB, content), 4);
            }
        }
    }
    // TotalCrc over the signed form, so a used record passes again once re-signed.
    std::vector<std::uint8_t> signed_form(r.begin(), r.begin() + kTotalCrcOffset);
    std::memcpy(signed_form.data(), "RAMBACUP", 8);
    Put(r, kTotalCrcOffset, ibv_test::OneStepPerWordChecksum(signed_form.data(), signed_form.size()), 4);
    // Lies beyond the bytes TotalCrc covers, so changing the flag leaves the checksum valid.
    Put(r, kRestoreFlagOffset, spec.restore_success_flag, 4);
    return r;
}

void BackupImageWriter::write_data(x86_board::SataDisk &disk, const EntrySpec &entry,
                                   const NvContent &content) const {
    const std::uint64_t start = entry.nv_location * half();
    for (const auto &[offset, bytes] : content) {
        // A chunk belongs to the half it starts in and is written whole, so it must not cross into
        // the next half.
        if (offset >= start && offset < start + half()) {
            disk.poke(data_lba(entry.index) * 512 + (offset - start), bytes.data(), bytes.size());
        }
    }
}

void BackupImageWriter::write(x86_board::SataDisk &disk, const RecordSpec &spec,
                              const NvContent &content) const {
    const auto r = record(spec, content);
    disk.poke(kPrimaryLba * 512, r.data(), r.size());
    disk.poke(kSecondLba * 512, r.data(), r.size());
    for (const EntrySpec &entry : spec.entries) {
        write_data(disk, entry, content);
    }
}

}  // namespace ram_restore_test
