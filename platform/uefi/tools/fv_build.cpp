// fv-build OUT FILE-GUID SECTION-FILE...: writes a firmware volume image holding one freeform file
// whose raw sections are the given files, in order.
#include <uefi_host/firmware_volume.h>

#include <cstdio>
#include <cstring>
#include <fstream>

int main(int argc, char **argv) {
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
        std::fprintf(stderr, "fv-build: bad GUID %s\n", argv[2]);
        return 2;
    }
    file.type = EFI_FV_FILETYPE_FREEFORM;
    for (int i = 3; i < argc; ++i) {
        std::vector<std::uint8_t> data = uefi_host::read_firmware_volume(argv[i]);
        if (data.empty()) {
            std::fprintf(stderr, "fv-build: cannot read %s\n", argv[i]);
            return 1;
        }
        file.sections.push_back({EFI_SECTION_RAW, std::move(data)});
    }
    std::vector<std::uint8_t> image = uefi_host::build_firmware_volume({file});
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!out) {
        std::fprintf(stderr, "fv-build: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
