// x86-flash-build: writes the x86 server board's 16 MiB flash image (FvMain, FvBackup, FIT, Boot
// Policy Manifest) to a file, for x86-server --flash.
#include <x86_board/flash_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void Usage(std::FILE *out) {
    std::fprintf(out,
                 "usage: x86-flash-build --out FILE [--hash sha1|sha256|sha384|sha512|sm3|none|ID]\n"
                 "                       [--zero-digests] [--fit-count N] [--ibb-set-type N] [--tamper-fvmain]\n"
                 "  --hash A          algorithm of the manifest's FvBackup and FvMain digests (default sha256)\n"
                 "  --zero-digests    the digests are all zero bytes\n"
                 "  --fit-count N     entry count the FIT header announces (default: the real one, 5)\n"
                 "  --ibb-set-type N  set type of the IBB element (default 0)\n"
                 "  --tamper-fvmain   change one FvMain byte after the digests were taken\n");
}

bool ParseNumber(const char *text, unsigned long max, unsigned long &value) {
    char *end = nullptr;
    value = std::strtoul(text, &end, 0);
    return *text != '\0' && *text != '-' && *end == '\0' && value <= max;
}

}  // namespace

int main(int argc, char **argv) {
    x86_board::FlashImageOptions options;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char *next = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long n = 0;
        if (a == "--help" || a == "-h") {
            Usage(stdout);
            return 0;
        }
        if (a == "--zero-digests") {
            options.zero_digests = true;
            continue;
        }
        if (a == "--tamper-fvmain") {
            options.tamper_fvmain = true;
            continue;
        }
        if (next != nullptr && a == "--out") {
            out = next;
        } else if (next != nullptr && a == "--hash" && x86_board::ParseHashAlg(next, options.hash_alg)) {
        } else if (next != nullptr && a == "--fit-count" && ParseNumber(next, 0xFFFFFF, n)) {
            options.fit_count = static_cast<std::uint32_t>(n);
        } else if (next != nullptr && a == "--ibb-set-type" && ParseNumber(next, 0xFF, n)) {
            options.ibb_set_type = static_cast<std::uint8_t>(n);
        } else {
            Usage(stderr);
            return 2;
        }
        ++i;
    }
    if (out.empty()) {
        Usage(stderr);
        return 2;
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
