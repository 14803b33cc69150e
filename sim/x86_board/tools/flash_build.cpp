// x86-flash-build: writes the x86 server board's 16 MiB flash image (FvMain, FvBackup, FIT, Boot
// Policy Manifest) to a file, for x86-server --flash.
#include <x86_board/flash_image.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include <host_io/standard_streams.h>

#include "runner/host.h"
#include "runner/options.h"

namespace {

constexpr char kSummary[] =
    "  writes the x86 server board's 16 MiB flash image to FILE, for x86-server --flash\n";

// What --hash takes, named when it is given anything else.
constexpr char kNotAnAlgorithm[] =
    "is not an algorithm: sha1, sha256, sha384, sha512, sm3, none or an id 0-0xffff";

runner::Runner OptionTable(x86_board::FlashImageOptions &options, std::string &out) {
    runner::Runner r{"x86-flash-build", kSummary, {}};
    auto &t = r.options;
    t.push_back(runner::path_option("--out", "FILE", "the image file to write (needed)", out));
    t.push_back({"--hash", "A",
                 "algorithm of the manifest's FvBackup and FvMain digests: sha1, sha256, sha384,\n"
                 "sha512, sm3, none or a numeric id, decimal or 0x hex (default sha256)",
                 [&options](const std::string &v) {
                     unsigned long id = 0;
                     if (x86_board::HashAlgByName(v, options.hash_alg)) {
                         return runner::Status();
                     }
                     if (!runner::take_unsigned(v, 0, 0xFFFF, id, 0).ok()) {
                         return runner::Status::failure(kNotAnAlgorithm);
                     }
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
    t.push_back(runner::flag_option("--tamper-fvmain",
                                    "flip bit 0 of the FvMain byte at image offset 0x71000 (flash address\n"
                                    "0xFF071000) after the digests were taken; x86-server --tamper-fvmain\n"
                                    "flips it back",
                                    options.tamper_fvmain));
    return r;
}

int run(int argc, char **argv) {
    x86_board::FlashImageOptions options;
    std::string out;
    const runner::Runner table = OptionTable(options, out);
    if (std::optional<int> exit = runner::parse_or_exit(table, argc, argv)) {
        return *exit;
    }
    if (out.empty()) {
        return runner::usage_error(table, "--out FILE is needed");
    }
    int fd = -1;
    if (runner::Status opened = runner::open_output_file(out, fd); !opened.ok()) {
        std::fprintf(stderr, "x86-flash-build: %s %s\n", out.c_str(), opened.why().c_str());
        return 1;
    }
    const std::vector<std::uint8_t> image = x86_board::BuildFlashImage(options);
    std::size_t done = 0;
    while (done < image.size()) {
        const ssize_t n = ::write(fd, image.data() + done, image.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    const int saved_errno = done < image.size() ? (errno != 0 ? errno : ENOSPC) : 0;
    if (::close(fd) != 0 || saved_errno != 0) {
        std::fprintf(stderr, "x86-flash-build: %s cannot be written: %s\n", out.c_str(),
                     std::strerror(saved_errno != 0 ? saved_errno : errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    host_io::take_standard_streams("x86-flash-build");
    // The help is all it prints on standard output: one that could not be written is a failure.
    return host_io::finish("x86-flash-build", run(argc, argv));
}
