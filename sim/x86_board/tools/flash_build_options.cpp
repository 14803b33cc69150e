/*
 * Builds the command-line table of x86-flash-build, tying each option to a field of the caller's
 * options or to the output path. Most entries come from the runner's ready-made option kinds;
 * --hash has its own parser because it takes a name or a number. The table keeps references, so
 * both arguments must outlive the returned Runner.
 */
#include "flash_build_options.h"

namespace x86_board {
namespace {

constexpr char kSummary[] =
    "  writes the x86 server board's 16 MiB flash image to FILE, for x86-server --flash\n";

// What --hash takes, named when it is given anything else.
constexpr char kNotAnAlgorithm[] =
    "is not an algorithm: sha1, sha256, sha384, sha512, sm3, none or an id 0-0xffff";

}  // namespace

runner::Runner FlashBuildOptionTable(FlashImageOptions &options, std::string &out) {
    runner::Runner r{"x86-flash-build", kSummary, {}};
    auto &t = r.options;
    t.push_back(runner::path_option("--out", "FILE", "the image file to write (needed)", out));
    t.push_back({"--hash", "A",
                 "algorithm of the manifest's FvBackup and FvMain digests: sha1, sha256, sha384,\n"
                 "sha512, sm3, none or a numeric id, decimal or 0x hex (default sha256)",
                 [&options](const std::string &v) {
                     unsigned long id = 0;
                     // Names are tried first; a word that is not one falls through to the numeric
                     // parse.
                     if (HashAlgByName(v, options.hash_alg)) {
                         return runner::Status();
                     }
                     if (!runner::take_unsigned(v, 0, 0xFFFF, id, 0).ok()) {
                         return runner::Status::failure(kNotAnAlgorithm);
                     }
                     // The parse above refused ids over 0xFFFF, so the cast loses no bits.
                     options.hash_alg = static_cast<std::uint16_t>(id);
                     return runner::Status();
                 }});
    t.push_back(
        runner::flag_option("--zero-digests", "the digests are all zero bytes", options.zero_digests));
    t.push_back(runner::number_option(
        "--fit-count", "N", "entry count the FIT header announces, 0 to 0xffffff (default: the real one, 5)",
        0, 0xFFFFFF, options.fit_count, 0));
    t.push_back(runner::number_option("--ibb-set-type", "N",
                                      "set type of the IBB element, 0 to 0xff (default 0)", 0, 0xFF,
                                      options.ibb_set_type, 0));
    // The two addresses differ by 0xFF000000, where a 16 MiB image ending at 4 GiB begins:
    // 0xFF000000 + 0x71000 = 0xFF071000.
    t.push_back(runner::flag_option("--tamper-fvmain",
                                    "flip bit 0 of the FvMain byte at image offset 0x71000 (flash address\n"
                                    "0xFF071000) after the digests were taken; x86-server --tamper-fvmain\n"
                                    "flips it back",
                                    options.tamper_fvmain));
    return r;
}

}  // namespace x86_board
