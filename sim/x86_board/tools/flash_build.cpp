// x86-flash-build: writes the x86 server board's 16 MiB flash image (FvMain, FvBackup, FIT, Boot
// Policy Manifest) to a file, for x86-server --flash.
#include <x86_board/flash_image.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "runner/options.h"

namespace {

constexpr char kSummary[] =
    "  writes the x86 server board's 16 MiB flash image to FILE, for x86-server --flash\n";

runner::Runner OptionTable(x86_board::FlashImageOptions &options, std::string &out) {
    runner::Runner r{"x86-flash-build", kSummary, {}};
    auto &t = r.options;
    t.push_back(runner::path_option("--out", "FILE", "the image file to write (needed)", out));
    t.push_back({"--hash", "A",
                 "algorithm of the manifest's FvBackup and FvMain digests: sha1, sha256, sha384,\n"
                 "sha512, sm3, none or a numeric id (default sha256)",
                 [&options](const std::string &v) {
                     return x86_board::ParseHashAlg(v.c_str(), options.hash_alg)
                                ? std::string()
                                : std::string("is not an algorithm");
                 }});
    t.push_back(
        runner::flag_option("--zero-digests", "the digests are all zero bytes", options.zero_digests));
    t.push_back(runner::number_option(
        "--fit-count", "N", "entry count the FIT header announces, 0 to 0xffffff (default: the real one, 5)",
        0, 0xFFFFFF, options.fit_count, 0));
    t.push_back(runner::number_option("--ibb-set-type", "N",
                                      "set type of the IBB element, 0 to 0xff (default 0)", 0, 0xFF,
                                      options.ibb_set_type, 0));
    t.push_back(runner::flag_option("--tamper-fvmain", "change one FvMain byte after the digests were taken",
                                    options.tamper_fvmain));
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    x86_board::FlashImageOptions options;
    std::string out;
    const runner::Runner table = OptionTable(options, out);
    if (std::optional<int> exit = runner::parse_or_exit(table, argc, argv)) {
        return *exit;
    }
    if (out.empty()) {
        return runner::usage_error(table, "--out FILE is needed");
    }
    const std::vector<std::uint8_t> image = x86_board::BuildFlashImage(options);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "x86-flash-build: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
