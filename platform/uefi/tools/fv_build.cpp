// fv-build OUT FILE-GUID SECTION-FILE...: writes a firmware volume image holding one freeform file
// whose raw sections are the given files, in order.
#include <uefi_host/firmware_volume.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <host_io/files.h>
#include <host_io/quoted.h>
#include <host_io/standard_streams.h>

namespace {

// Writes all of image to fd and closes it; an empty result, or why it could not.
std::string write_image(int fd, const std::vector<std::uint8_t> &image) {
    const host_io::FileProblem written = host_io::write_whole(
        fd, std::string_view(reinterpret_cast<const char *>(image.data()), image.size()));
    if (::close(fd) != 0 && written.ok()) {
        return std::strerror(errno);
    }
    return written.reason;
}

int run(int argc, char **argv) {
    // As the runners beside it in bin/: a help anywhere on the line prints the usage, nothing else.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "usage: fv-build [--help] OUT FILE-GUID SECTION-FILE...\n"
                "  writes to OUT a firmware volume image holding one freeform file named FILE-GUID,\n"
                "  whose raw sections are the SECTION-FILEs, in order\n"
                "  --help, -h        prints this help\n");
            return 0;
        }
        // An option it does not know would otherwise be taken for a file's name and written.
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "fv-build: unknown option %s (see --help)\n", argv[i]);
            return 2;
        }
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: fv-build OUT FILE-GUID SECTION-FILE...\n");
        return 2;
    }
    uefi_host::FvFile file{};
    if (!uefi_host::parse_guid(argv[2], &file.name)) {
        std::fprintf(stderr, "fv-build: bad GUID %s\n", host_io::quoted(argv[2]).c_str());
        return 2;
    }
    file.type = EFI_FV_FILETYPE_FREEFORM;
    // A firmware file's size, its header and its sections' with theirs, is a 24-bit field, and its
    // volume no larger than the machines read: each section file may hold what room its firmware
    // file has left, and one larger is refused by its size before a byte of it is read.
    const std::size_t file_most = uefi_host::most_lone_file_size();
    std::size_t used = sizeof(EFI_FFS_FILE_HEADER);
    for (int i = 3; i < argc; ++i) {
        used = (used + 3) / 4 * 4 + sizeof(EFI_COMMON_SECTION_HEADER);  // sections are 4-byte aligned
        // Checked for its kind before it is read: a FIFO or a device is named, never waited on.
        std::string data;
        host_io::FileProblem problem =
            host_io::read_bounded_file(argv[i], data, used < file_most ? file_most - used : 0);
        used += data.size();
        if (problem.ok() && data.empty()) {
            problem.reason = "is empty";
        }
        if (!problem.reason.empty()) {
            std::fprintf(stderr, "fv-build: cannot read %s: %s\n", argv[i], problem.reason.c_str());
            return 1;
        }
        file.sections.push_back({EFI_SECTION_RAW, std::vector<std::uint8_t>(data.begin(), data.end())});
    }
    const std::vector<std::uint8_t> image = uefi_host::build_firmware_volume({file});
    // As the runners open a file they write: a FIFO, a device, a socket, a symbolic link or a
    // directory is refused at once, never replaced, written through or waited on.
    int fd = -1;
    std::string why = host_io::open_output_file(argv[1], fd).reason;
    if (why.empty()) {
        why = write_image(fd, image);
    }
    if (!why.empty()) {
        std::fprintf(stderr, "fv-build: cannot write %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    host_io::take_standard_streams("fv-build");
    return host_io::finish("fv-build", run(argc, argv));
}
