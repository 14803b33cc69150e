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

#include "flash_build_options.h"
#include "runner/host.h"
#include "runner/options.h"

namespace {

int run(int argc, char **argv) {
    x86_board::FlashImageOptions options;
    std::string out;
    const runner::Runner table = x86_board::FlashBuildOptionTable(options, out);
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
