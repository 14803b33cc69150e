/*
 * Builds a synthetic flash image: volumes of pseudo-random bytes, a boot policy manifest carrying
 * their digests, and a FIT that points to the manifest. The order matters, because the manifest
 * hashes volumes that must already be filled, and the optional tampering comes last so that the
 * digests describe the bytes before the change. Manifest elements grow by appending, while the
 * image has a fixed size and is patched in place at absolute addresses converted to offsets.
 */
#include "x86_board/flash_image.h"

#include "x86_board/flash.h"

#include <Library/BaseCryptLib.h>

#include <cstdlib>
#include <cstring>

namespace x86_board {

namespace {

using namespace flash_layout;

// The address must not lie below Flash::kBase, since the unsigned subtraction would wrap to a huge
// index.
std::size_t Offset(std::uint64_t address) {
    return static_cast<std::size_t>(address - Flash::kBase);
}

// Stores little-endian, so 0x1234 becomes 0x34, 0x12. The Put functions overwrite existing bytes
// and never grow the vector, so the caller must have sized it.
void Put16(std::vector<std::uint8_t> &b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::vector<std::uint8_t> &b, std::size_t at, std::uint32_t v) {
    Put16(b, at, static_cast<std::uint16_t>(v));
    Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

void Put64(std::vector<std::uint8_t> &b, std::size_t at, std::uint64_t v) {
    Put32(b, at, static_cast<std::uint32_t>(v));
    Put32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}

void Append(std::vector<std::uint8_t> &b, const void *data, std::size_t size) {
    const auto *p = static_cast<const std::uint8_t *>(data);
    b.insert(b.end(), p, p + size);
}

// Uses the byte order of Put16() but extends the vector.
void Append16(std::vector<std::uint8_t> &b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A firmware volume: its header signature where volumes carry it, then repeatable noise.
void FillVolume(std::vector<std::uint8_t> &b, std::uint64_t base, std::uint64_t size, std::uint32_t seed) {
    std::uint32_t x = seed;
    // The sum is formed in 64 bits, so a volume at 0xFFFF0000 of size 0x10000 ends at 0x100000000
    // instead of wrapping to 0.
    for (std::size_t i = Offset(base); i < Offset(base + size); ++i) {
        // The generator relies on unsigned wraparound. The top byte is taken because the low bits
        // of such a sequence repeat after short periods.
        x = x * 1664525u + 1013904223u;
        b[i] = static_cast<std::uint8_t>(x >> 24);
    }
    // The length and signature go in after the noise, which would otherwise overwrite them.
    Put64(b, Offset(base) + 0x20, size);
    std::memcpy(&b[Offset(base) + 0x28], "_FVH", 4);
}

// A manifest hash structure: HashAlg, Size, digest.
void AppendHash(std::vector<std::uint8_t> &element, std::uint16_t alg,
                const std::vector<std::uint8_t> &digest) {
    Append16(element, alg);
    Append16(element, static_cast<std::uint16_t>(digest.size()));
    Append(element, digest.data(), digest.size());
}

// The digest the manifest carries for a volume: zero bytes or a made-up value where asked or where
// the algorithm has no digest of ours (an unsupported id still carries 32 bytes).
std::vector<std::uint8_t> ManifestDigest(const FlashImageOptions &o, const std::vector<std::uint8_t> &image,
                                         std::uint64_t base, std::uint64_t size) {
    // The null algorithm gives a hash structure with size 0 and no digest bytes.
    if (o.hash_alg == kTpmAlgNull) {
        return {};
    }
    std::vector<std::uint8_t> digest =
        TpmDigest(o.hash_alg, &image[Offset(base)], static_cast<std::size_t>(size));
    if (digest.empty()) {
        digest.assign(32, 0x5A);
    }
    // Comes after the fallback so that zeroing also covers an unsupported algorithm, and keeps the
    // digest's length.
    if (o.zero_digests) {
        digest.assign(digest.size(), 0);
    }
    return digest;
}

std::vector<std::uint8_t> BuildIbbElement(const FlashImageOptions &o,
                                          const std::vector<std::uint8_t> &image) {
    std::vector<std::uint8_t> e;
    Append(e, "__IBBS__", 8);
    // Zero-fills the fixed part and makes the next append land exactly at kIbbPostIbbHash. The
    // writes at fixed offsets below need this space to exist.
    e.resize(kIbbPostIbbHash, 0);
    e[8] = 0x20;  // StructVersion
    e[kIbbSetType] = o.ibb_set_type;
    // The backup volume's digest takes the post-IBB slot; the main volume's digest follows the
    // digest list further down. Both use the selected algorithm.
    AppendHash(e, o.hash_alg, ManifestDigest(o, image, kFvBackupBase, kFvBackupSize));
    std::vector<std::uint8_t> entry(4);
    Put32(entry, 0, 0xFFFFFFF0);  // IBB entry point
    Append(e, entry.data(), entry.size());
    // IbbDigestList: total size, count, one SHA-256 digest of the IBB segment.
    constexpr std::uint64_t kIbbBase = 0xFFFF0000;
    // Uses SHA-256 whatever o.hash_alg says, over the last 64 KiB below 4 GiB.
    std::vector<std::uint8_t> ibb_digest = TpmDigest(kTpmAlgSha256, &image[Offset(kIbbBase)], 0x10000);
    // With a 32-byte digest the total is 40: 4 bytes for size and count, 4 for the algorithm and
    // digest size, then the digest.
    Append16(e, static_cast<std::uint16_t>(4 + 4 + ibb_digest.size()));
    Append16(e, 1);
    AppendHash(e, kTpmAlgSha256, ibb_digest);
    AppendHash(e, o.hash_alg, ManifestDigest(o, image, kFvMainBase, kFvMainSize));
    // One IBB segment: reserved, flags, base, size.
    e.push_back(1);
    // The first four bytes stay zero, with the base at offset 4 and the size at offset 8.
    std::vector<std::uint8_t> segment(12, 0);
    Put32(segment, 4, static_cast<std::uint32_t>(kIbbBase));
    Put32(segment, 8, 0x10000);
    Append(e, segment.data(), segment.size());
    // The element's length depends on the digest sizes, so this field can be filled in only after
    // the last append.
    Put16(e, 10, static_cast<std::uint16_t>(e.size()));
    return e;
}

std::vector<std::uint8_t> BuildBpm(const FlashImageOptions &o, const std::vector<std::uint8_t> &image) {
    std::vector<std::uint8_t> bpm;
    Append(bpm, "__ACBP__", 8);
    // The header takes 20 bytes, and the field at offset 10 repeats that number; change both
    // together.
    bpm.resize(20, 0);
    bpm[8] = 0x21;  // StructVersion 2.1
    bpm[9] = 0x20;  // HdrStructVersion
    Put16(bpm, 10, 20);
    std::vector<std::uint8_t> ibb = BuildIbbElement(o, image);
    Append(bpm, ibb.data(), ibb.size());
    // The platform manufacturer's element, then the signature element closing the manifest.
    std::vector<std::uint8_t> pmde(16, 0);
    std::memcpy(pmde.data(), "__PMDA__", 8);
    pmde[8] = 0x20;
    Put16(pmde, 10, static_cast<std::uint16_t>(pmde.size()));
    Append(bpm, pmde.data(), pmde.size());
    // No signature is computed: bytes after the header fields keep the fill value.
    std::vector<std::uint8_t> sig(48, 0xA5);
    std::memcpy(sig.data(), "__PMSG__", 8);
    sig[8] = 0x20;
    sig[9] = 0;
    Put16(sig, 10, static_cast<std::uint16_t>(sig.size()));
    Append(bpm, sig.data(), sig.size());
    return bpm;
}

void PutFitEntry(std::vector<std::uint8_t> &b, unsigned index, std::uint64_t address, std::uint32_t size,
                 std::uint8_t type) {
    // Entries take 16 bytes, so index 4 starts 0x40 after kFitBase.
    const std::size_t at = Offset(kFitBase) + index * 16u;
    Put64(b, at, address);
    // The size is a 24-bit little-endian field; higher bits are dropped.
    b[at + 8] = static_cast<std::uint8_t>(size);
    b[at + 9] = static_cast<std::uint8_t>(size >> 8);
    b[at + 10] = static_cast<std::uint8_t>(size >> 16);
    b[at + 11] = 0;
    Put16(b, at + 12, 0x0100);
    // In the FIT format bit 7 of this byte marks the checksum as valid. The types used here leave
    // it clear, so the checksum byte can stay 0.
    b[at + 14] = type;
    b[at + 15] = 0;
}

}  // namespace

// An empty result means that the algorithm is unknown or the hash call failed. The buffer is sized
// before the call because the library writes straight into it.
std::vector<std::uint8_t> TpmDigest(std::uint16_t alg, const std::uint8_t *data, std::size_t size) {
    std::vector<std::uint8_t> out;
    BOOLEAN ok = FALSE;
    switch (alg) {
        case kTpmAlgSha1:
            out.resize(SHA1_DIGEST_SIZE);
            ok = Sha1HashAll(data, size, out.data());
            break;
        case kTpmAlgSha256:
            out.resize(SHA256_DIGEST_SIZE);
            ok = Sha256HashAll(data, size, out.data());
            break;
        case kTpmAlgSha384:
            out.resize(SHA384_DIGEST_SIZE);
            ok = Sha384HashAll(data, size, out.data());
            break;
        case kTpmAlgSha512:
            out.resize(SHA512_DIGEST_SIZE);
            ok = Sha512HashAll(data, size, out.data());
            break;
        case kTpmAlgSm3:
            out.resize(SM3_256_DIGEST_SIZE);
            ok = Sm3HashAll(data, size, out.data());
            break;
        default:
            break;
    }
    if (!ok) {
        out.clear();
    }
    return out;
}

std::vector<std::uint8_t> BuildFlashImage(const FlashImageOptions &o) {
    // Areas that nothing writes stay at 0xFF, like erased NOR flash.
    std::vector<std::uint8_t> image(Flash::kSize, 0xFF);
    FillVolume(image, kFvMainBase, kFvMainSize, 0x4D41494E);
    FillVolume(image, kFvBackupBase, kFvBackupSize, 0x4241434B);
    FillVolume(image, 0xFFFF0000, 0x10000, 0x49424221);  // the IBB (reset vector volume)

    const std::vector<std::uint8_t> bpm = BuildBpm(o, image);
    std::memcpy(&image[Offset(kBpmBase)], bpm.data(), bpm.size());

    // FIT: header, microcode, startup ACM, key manifest, boot policy manifest.
    constexpr std::uint32_t kEntries = 5;
    std::vector<std::uint8_t> signature = {'_', 'F', 'I', 'T', '_', ' ', ' ', ' '};
    std::uint64_t fit_signature = 0;
    // The header entry carries the signature text in its address field. Copying it into an integer
    // lets PutFitEntry() write it back unchanged on a little-endian host.
    std::memcpy(&fit_signature, signature.data(), 8);
    // In the header entry the size field holds the number of entries, header included. A
    // configured fit_count replaces it without changing the entries written, so count and table
    // can be made to disagree.
    PutFitEntry(image, 0, fit_signature, o.fit_count.value_or(kEntries), 0x00);
    PutFitEntry(image, 1, 0xFF050000, 0, 0x01);
    PutFitEntry(image, 2, 0xFF060000, 0, 0x02);
    PutFitEntry(image, 3, 0xFFF00800, 0x240, 0x0B);
    PutFitEntry(image, 4, kBpmBase, static_cast<std::uint32_t>(bpm.size()), 0x0C);
    Put32(image, Offset(kFitPointer), static_cast<std::uint32_t>(kFitBase));

    if (o.tamper_fvmain) {
        // One flipped bit is enough: the manifest above was computed from the unflipped bytes and
        // is not updated.
        image[Offset(kFvMainBase) + 0x1000] ^= 0x01;
    }
    return image;
}

// Matching is exact and case-sensitive. When the name is unknown, alg keeps its old value, so the
// caller must check the result.
bool HashAlgByName(const std::string &text, std::uint16_t &alg) {
    static const struct {
        const char *name;
        std::uint16_t id;
    } kNames[] = {{"sha1", kTpmAlgSha1},     {"sha256", kTpmAlgSha256}, {"sha384", kTpmAlgSha384},
                  {"sha512", kTpmAlgSha512}, {"sm3", kTpmAlgSm3},       {"none", kTpmAlgNull}};
    for (const auto &n : kNames) {
        if (text == n.name) {
            alg = n.id;
            return true;
        }
    }
    return false;
}

}  // namespace x86_board
