// arm-server's firmware step: SocAcpiFixup's tables as the runner reports and dumps them.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arm_server_run.h"

namespace {

using roads::run;
using roads::run_command;
using roads::RunResult;

// The "arm-server: acpi ..." lines in order.
std::vector<std::string> AcpiLines(const std::string &out) {
    // Collects the matching lines by searching for the prefix and cutting at the next newline,
    // where the following search resumes. A last line without a newline is taken to the end of the
    // text, and the loop then stops.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while ((pos = out.find("arm-server: acpi ", pos)) != std::string::npos) {
        std::size_t end = out.find('\n', pos);
        lines.push_back(out.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

// A uniquely named directory that is removed with its contents when the object goes out of scope,
// also when a fatal assertion returns from the test early.
class TempDir {
  public:
    TempDir() {
        // A writable array, not a string constant, because mkdtemp replaces the X characters in
        // place. If it fails, path is left empty.
        char dir[] = "/tmp/arm-server-acpi.XXXXXX";
        path = mkdtemp(dir) != nullptr ? dir : "";
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string path;
};

TEST(ArmServerAcpi, TwoSocketsDumpEveryTableBeforeTheModulesLoad) {
    TempDir d;
    RunResult r = run("--chips 2 --acpi-dump " + d.path);
    ASSERT_EQ(r.status, 0) << r.out;
    // The whole list is compared, so order and absence count too. SLIT shows how a length follows
    // from the sockets: 44 bytes of header and count plus one byte per pair of localities, so 60
    // means four localities for two sockets, and the 48 of the one-socket run below means two.
    EXPECT_EQ(AcpiLines(r.out), (std::vector<std::string>{
                                    "arm-server: acpi DSDT length 240 oem-revision 0",
                                    "arm-server: acpi FACP length 276 oem-revision 0",
                                    "arm-server: acpi APIC length 10348 oem-revision 0",
                                    "arm-server: acpi SRAT length 2536 oem-revision 0",
                                    "arm-server: acpi SLIT length 60 oem-revision 0",
                                    "arm-server: acpi IORT length 308 oem-revision 0",
                                    "arm-server: acpi GTDT length 232 oem-revision 0",
                                    "arm-server: acpi SPCR length 80 oem-revision 0",
                                    "arm-server: acpi MCFG length 60 oem-revision 0",
                                }));
    std::size_t gnvs = r.out.find("arm-server: gnvs 0x");
    ASSERT_NE(gnvs, std::string::npos) << r.out;
    // The prefix up to the number is 17 characters long, so parsing starts at 0x, which base 16
    // accepts. The address has to lie below 4 GiB.
    EXPECT_LT(std::stoull(r.out.substr(gnvs + 17), nullptr, 16), 0x100000000ULL);
    // The firmware step has to be over before the first module loads.
    EXPECT_LT(gnvs, r.out.find("arm-server: insmod ksafemem : ok (0)"));
    // The UART text comes first.
    EXPECT_NE(r.out.find("PlatformGetCoreCount:64\n"), std::string::npos);
    std::vector<std::filesystem::path> dumped;
    for (const auto &entry : std::filesystem::directory_iterator(d.path)) {
        dumped.push_back(entry.path());
    }
    // One file for each of the nine tables listed above.
    ASSERT_EQ(dumped.size(), 9u);
    // The disassembler writes here, so its output does not mix with the dumped tables.
    TempDir out;
    for (const auto &path : dumped) {
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        // An ACPI table carries a checksum byte chosen so that all its bytes add up to 0 modulo
        // 256.
        unsigned sum = 0;
        for (unsigned char b : bytes) {
            sum += b;
        }
        EXPECT_EQ(sum % 256, 0u) << path;
        RunResult dis = run_command(std::string(IASL) + " -d -p " + out.path + "/" + path.stem().string() +
                                    " " + path.string() + " 2>&1");
        EXPECT_EQ(dis.status, 0) << path << dis.out;
        // The exit status alone is not relied on: the disassembler's text, with stderr merged in,
        // must not mention an error either.
        EXPECT_EQ(dis.out.find("Error"), std::string::npos) << path << dis.out;
    }
}

// Every table file's name is checked before anything runs, not only the first table's: a link to
// nothing there is named as a link, and nothing is made where it points or dumped beside it.
TEST(ArmServerAcpi, DumpFileThatIsALinkToNothingIsRefusedBeforeAnythingRuns) {
    TempDir d;
    // MCFG is the ninth and last table, numbered from 00, so the refusal shows that the check
    // reaches the end of the list.
    const std::string link = d.path + "/08-MCFG.dat";
    std::filesystem::create_symlink(d.path + "/none", link);

    RunResult r = run("--chips 2 --acpi-dump " + d.path);

    EXPECT_EQ(r.status, 1);
    // The complete output is compared, so any firmware text printed before the refusal would fail
    // the test.
    EXPECT_EQ(r.out, "arm-server: failed: --acpi-dump " + d.path + ": " + link +
                         " is a symbolic link, not a regular file\n");
    // symlink_status does not follow links, so whatever might have been made under that name would
    // be seen.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(d.path + "/none")));
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(d.path)) {
        names.push_back(entry.path().filename().string());
    }
    // The link is still the directory's one entry: none of the eight tables before it was dumped.
    EXPECT_EQ(names, std::vector<std::string>{"08-MCFG.dat"});
}

TEST(ArmServerAcpi, BoardOptionsChooseTheVariants) {
    RunResult r =
        run("--chips 1 --chip-type 0x20 --oem-config 181=0 --oem-config 158=1 --failed-core 0:1:2:3");
    ASSERT_EQ(r.status, 0) << r.out;
    // SPCR is gone and SLIT has revision 5. The APIC and SRAT lengths fit 63 cores, the failed one
    // left out: 5128 is 44 + 63 x 80 + 24 + 20, and 1274 is 48 + 63 x 18 + 2 x 40 + 12.
    EXPECT_EQ(AcpiLines(r.out), (std::vector<std::string>{
                                    "arm-server: acpi DSDT length 240 oem-revision 0",
                                    "arm-server: acpi FACP length 276 oem-revision 0",
                                    "arm-server: acpi APIC length 5128 oem-revision 0",
                                    "arm-server: acpi SRAT length 1274 oem-revision 0",
                                    "arm-server: acpi SLIT length 48 oem-revision 5",
                                    "arm-server: acpi IORT length 336 oem-revision 0",
                                    "arm-server: acpi GTDT length 232 oem-revision 0",
                                    "arm-server: acpi MCFG length 60 oem-revision 0",
                                }));
}

TEST(ArmServerAcpi, NoOemConfigDropsSpcrAndKeepsTheSmmuVariant) {
    RunResult r = run("--chips 2 --no-oem-config --board-id 0x11");
    ASSERT_EQ(r.status, 0) << r.out;
    auto lines = AcpiLines(r.out);
    // Counts the exact line the default two-socket run prints, which must not occur.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "arm-server: acpi SPCR length 80 oem-revision 0"), 0);
    EXPECT_NE(r.out.find("arm-server: acpi IORT length 584 oem-revision 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Get OemConfig variable (Not Found).\n"), std::string::npos) << r.out;
}

TEST(ArmServerAcpi, DriverFailureStopsTheRunner) {
    TempDir d;
    std::filesystem::create_directories(d.path + "/lib/firmware");
    // The modules are linked, not copied, since just the firmware directory has to differ. The
    // runner looks for firmware beside the module directory, so both need the same parent.
    std::filesystem::create_directory_symlink(std::string(PLATFORM_BINARY_DIR) + "/lib/modules",
                                              d.path + "/lib/modules");
    std::filesystem::copy_file(std::string(PLATFORM_BINARY_DIR) + "/lib/firmware/SocAcpiFixup.efi",
                               d.path + "/lib/firmware/SocAcpiFixup.efi");
    // A volume without the table storage file.
    RunResult fv = run_command(std::string(PLATFORM_BINARY_DIR) + "/bin/fv-build " + d.path +
                               "/lib/firmware/AcpiTables.fv 5A725B2B-831E-43F8-9A47-A555F2995903 " +
                               PLATFORM_BINARY_DIR + "/lib/firmware/SocAcpiFixup.efi 2>&1");
    ASSERT_EQ(fv.status, 0) << fv.out;
    RunResult r = run("--chips 1 --module-dir " + d.path + "/lib/modules");
    EXPECT_EQ(r.status, 1) << r.out;
    // Named before the driver runs, not left to its bare abort.
    EXPECT_NE(
        r.out.find("arm-server: firmware: " + d.path +
                   "/lib/firmware/AcpiTables.fv holds no file named 7E374E25-8E01-4FEE-87F2-390C23C606CD "
                   "(the tables' file)\narm-server: failed: firmware step\n"),
        std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("SocAcpiFixup: Aborted"), std::string::npos) << r.out;
    // A failed firmware step ends the run before any module is loaded.
    EXPECT_EQ(r.out.find("insmod"), std::string::npos) << r.out;
}

TEST(ArmServerAcpi, RefusesMalformedFirmwareOptions) {
    // Missing and non-numeric values, numbers one past a byte (0x100, 256), an index out of range,
    // and core positions with a field too large or with three or five fields instead of four.
    for (const char *args : {"--chip-type", "--chip-type x", "--board-id 0x100", "--oem-config 1023=1",
                             "--oem-config 5", "--oem-config 5=256", "--failed-core 2:0:0:0",
                             "--failed-core 0:0:8:0", "--failed-core 0:0:0", "--failed-core 0:0:0:0:0"}) {
        RunResult r = run(args);
        // Status 2 marks a bad command line, as opposed to 1 for a run that failed.
        EXPECT_EQ(r.status, 2) << args;
        // One line that names the option.
        EXPECT_EQ(r.out.rfind("arm-server: --", 0), 0u) << r.out;
        // The first newline is also the last character, so the output is exactly one line.
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    }
}

}  // namespace
