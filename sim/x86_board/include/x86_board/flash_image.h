// The board's flash image as the build lays it out: FvMain and FvBackup at their fixed addresses, a
// firmware interface table (FIT) whose pointer sits at 0xFFFFFFC0, and a Boot Policy Manifest 2.1
// whose SetType-0 IBB element holds the digest of FvBackup (PostIbbHash) and of FvMain (ObbHash).
//
// The options are the faces a test or the flash tool turns: the digest algorithm, all-zero digests,
// the count the FIT header announces, the IBB element's set type and an FvMain changed after signing.
#ifndef X86_BOARD_FLASH_IMAGE_H
#define X86_BOARD_FLASH_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace x86_board {

namespace flash_layout {
inline constexpr std::uint64_t kFvMainBase = 0xFF070000;
inline constexpr std::uint64_t kFvMainSize = 0x961000;
inline constexpr std::uint64_t kFvBackupBase = 0xFFBB7000;
inline constexpr std::uint64_t kFvBackupSize = 0xE000;
inline constexpr std::uint64_t kFitPointer = 0xFFFFFFC0;
inline constexpr std::uint64_t kFitBase = 0xFFF00000;
inline constexpr std::uint64_t kBpmBase = 0xFFF00100;
// Offsets inside the IBB element.
inline constexpr std::size_t kIbbSetType = 13;
inline constexpr std::size_t kIbbPostIbbHash = 60;
}  // namespace flash_layout

// TPM algorithm ids of the manifest's digests.
inline constexpr std::uint16_t kTpmAlgSha1 = 0x0004;
inline constexpr std::uint16_t kTpmAlgSha256 = 0x000B;
inline constexpr std::uint16_t kTpmAlgSha384 = 0x000C;
inline constexpr std::uint16_t kTpmAlgSha512 = 0x000D;
inline constexpr std::uint16_t kTpmAlgNull = 0x0010;
inline constexpr std::uint16_t kTpmAlgSm3 = 0x0012;

struct FlashImageOptions {
    std::uint16_t hash_alg = kTpmAlgSha256;  // of PostIbbHash and ObbHash
    bool zero_digests = false;               // the digests are present but all zero
    std::optional<std::uint32_t> fit_count;  // what the FIT header announces (default: its entries)
    std::uint8_t ibb_set_type = 0;           // of the one IBB element
    bool tamper_fvmain = false;              // one FvMain byte changed after the digests were taken
};

// Digest of data by TPM algorithm id; empty for an id without one (0x0010 or unknown).
std::vector<std::uint8_t> TpmDigest(std::uint16_t alg, const std::uint8_t *data, std::size_t size);

// The 16 MiB image that Flash::load takes (offset 0 is physical 0xFF000000).
std::vector<std::uint8_t> BuildFlashImage(const FlashImageOptions &options = {});

// The algorithm id of a name the flash tool takes: sha1, sha256, sha384, sha512, sm3 or none; false
// for any other text (the tool reads a numeric id by the runners' number rule).
bool HashAlgByName(const std::string &text, std::uint16_t &alg);

}  // namespace x86_board

#endif
