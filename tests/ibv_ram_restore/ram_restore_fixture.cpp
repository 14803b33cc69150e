// The booted machine of the restore tests.
#include "ram_restore_fixture.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <regex>

namespace ram_restore_test {

// Set nv_size before calling this. It overrides any size in the description, and Writer(),
// SampleContent() and AddressLine() read the same field later, so changing it afterwards would
// make them disagree with the board.
void RamRestoreTest::MakeBoard(x86_board::RamBackupDescription description) {
    description.image_dir = dir.path();
    description.nv_zero_dir = dir.path();
    description.nv_memory_size = nv_size;
    backup = std::make_unique<x86_board::RamBackupBoard>(board, std::move(description));
}

// Needs MakeBoard() first, since backup is dereferenced. Clearing the logs makes DiskWasWritten()
// and similar checks see accesses from here on, not those of the test's setup. A port without a
// disk yields null and is passed over.
void RamRestoreTest::Boot() {
    platform.images().add(ZEL_RAM_RESTORE_IMAGE, uefi_host::ImageType::DxeDriver);
    for (unsigned port = 0; port < 2; ++port) {
        if (backup->backup_disk(port) != nullptr) {
            backup->backup_disk(port)->clear_access_log();
        }
    }
    platform.boot();
}

std::vector<std::string> RamRestoreTest::BbuLines() {
    std::vector<std::string> out;
    const std::string prefix = "BIOS,[BBU]";
    for (const auto &line : board.bmc().event_lines()) {
        std::string text = line.text;
        // A line without the full frame is kept whole, so it still shows up in a comparison. The
        // prefix ends in ']', so a final comma is an extra character and the length below cannot
        // underflow: "BIOS,[BBU]abc," has 14 characters, and 14 - 10 - 1 leaves the 3 of "abc".
        if (text.rfind(prefix, 0) == 0 && !text.empty() && text.back() == ',') {
            text = text.substr(prefix.size(), text.size() - prefix.size() - 1);
        }
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> RamRestoreTest::BbuLinesAnyTime() {
    std::vector<std::string> out;
    static const std::regex seconds("Total time: [0-9]+ s");
    for (const auto &line : BbuLines()) {
        out.push_back(std::regex_replace(line, seconds, "Total time: N s"));
    }
    return out;
}

namespace {

// Offset of the first non-zero byte in [from, to), or to.
std::uint64_t FirstNonZero(const std::uint8_t *nv, std::uint64_t from, std::uint64_t to) {
    std::uint64_t at = from;
    for (; at < to && at % 8 != 0; ++at) {
        if (nv[at] != 0) {
            return at;
        }
    }
    for (; at + 8 <= to; at += 8) {
        std::uint64_t w;
        std::memcpy(&w, nv + at, 8);
        if (w != 0) {
            // The loop below finds the byte inside this word. With from 5, to 30 and the first
            // non-zero byte at 19, bytes 5 to 7 are tested singly, word 8 is zero, word 16 stops
            // here, and bytes 16 to 19 give 19.
            break;
        }
    }
    for (; at < to; ++at) {
        if (nv[at] != 0) {
            return at;
        }
    }
    return to;
}

}  // namespace

void RamRestoreTest::ExpectNvMemoryHolds(const NvContent &content) {
    const x86_board::NvMemory &memory = backup->nv_memory();
    const std::uint8_t *nv = memory.data();
    for (const auto &[offset, bytes] : content) {
        EXPECT_EQ(std::vector<std::uint8_t>(nv + offset, nv + offset + bytes.size()), bytes)
            << "at " << offset;
    }
    // Pages never written read zero; of the written ones, every byte outside the chunks is zero.
    memory.for_each_written([&](std::uint64_t start, std::uint64_t length) {
        std::uint64_t at = start;
        for (auto chunk = content.lower_bound(0); at < start + length; ++chunk) {
            while (chunk != content.end() && chunk->first + chunk->second.size() <= at) {
                ++chunk;
            }
            // The gap is empty when the chunk already covers at. A written range 0x0 to 0x4000
            // with one chunk of 0x1000 bytes at 0x1000 gives the gaps 0x0 to 0x1000 and 0x2000 to
            // 0x4000.
            const std::uint64_t gap_end = chunk == content.end()
                                              ? start + length
                                              : std::min(start + length, std::max(at, chunk->first));
            EXPECT_EQ(FirstNonZero(nv, at, gap_end), gap_end) << "outside the chunks";
            if (chunk == content.end()) {
                break;
            }
            at = std::max(gap_end, chunk->first + chunk->second.size());
        }
    });
}

void RamRestoreTest::ExpectNvMemoryZero() {
    ExpectNvMemoryHolds({});
}

void RamRestoreTest::ExpectRecordUsed(unsigned port, const std::vector<std::uint8_t> &written) {
    std::vector<std::uint8_t> want = written;
    std::fill(want.begin(), want.begin() + 8, 0);
    EXPECT_EQ(Disk(port).peek(kPrimaryLba * 512, kRecordSize), want) << "primary of port " << port;
    EXPECT_EQ(Disk(port).peek(kSecondLba * 512, kRecordSize), want) << "copy of port " << port;
}

std::string RamRestoreTest::AddressLine() const {
    char line[160];
    std::snprintf(line, sizeof(line), "RAM Resotre NV-Memory address: 0x%llx, NV-Memory size: 0x%llx",
                  static_cast<unsigned long long>(backup->nv_memory().base()),
                  static_cast<unsigned long long>(nv_size));
    return line;
}

std::uint32_t RamRestoreTest::Buffer0RestoreFlag() {
    // The PCD holds the buffer's address as a number, so the flag comes from the platform's
    // memory, not from a disk.
    const std::uint64_t address = platform.pcd().value(x86_board::kZelPlatformTokenSpace, 0x10003002);
    std::uint32_t flag = 0;
    std::memcpy(&flag, reinterpret_cast<const std::uint8_t *>(address) + kRestoreFlagOffset, sizeof(flag));
    return flag;
}

bool RamRestoreTest::DiskWasWritten(unsigned port) const {
    for (const auto &a : backup->backup_disk(port)->access_log()) {
        if (a.op == x86_board::SataDisk::Op::Write) {
            return true;
        }
    }
    return false;
}

NvContent SampleContent(std::uint8_t seed, std::uint64_t nv_size) {
    auto page = [seed](std::uint8_t salt) {
        std::vector<std::uint8_t> p(4096);
        for (std::size_t i = 0; i < p.size(); ++i) {
            // Since 31 is odd, two different seeds differ in every byte of a page, so contents
            // from the wrong backup cannot match.
            p[i] = static_cast<std::uint8_t>(seed * 31 + salt * 7 + i * 13 + 1);
        }
        return p;
    };
    const std::uint64_t half = nv_size / 2;
    // Multiplying before dividing matters on small machines: at 64 MiB, 32 * 4000 / 4096 gives 31,
    // so the second page starts at MiB 63, the same MiB that ends with the third page.
    return {{0, page(1)}, {half + half / kMiB * 4000 / 4096 * kMiB, page(2)}, {nv_size - 4096, page(3)}};
}

}  // namespace ram_restore_test
