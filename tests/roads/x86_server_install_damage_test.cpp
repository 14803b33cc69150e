// A damaged install of x86-server's firmware images and kernel modules (--firmware-dir DIR, the
// modules in DIR/../modules): each damaged file is named with what it is, in one line before the
// run's failure line, and never waited on.
#include "x86_server_run.h"
#include "elf_fields.h"
#include "file_kinds.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <ibv_test/temp_dir.h>

namespace {

namespace fs = std::filesystem;
using roads::LinkToNothing;
using roads::Socket;

void Fifo(const std::string &path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

struct DamageCase {
    const char *name;
    std::function<void(const std::string &lib)> spoil;  // on a copy of lib/firmware and lib/modules
    const char *lines;                                  // LIB for the copy's lib
};

class X86ServerInstallDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(X86ServerInstallDamage, NamesTheFileAndWhatItIs) {
    const DamageCase &c = GetParam();
    ibv_test::TempDir dir;
    const std::string lib = roads::CopyOfTheInstall(dir.path());
    c.spoil(lib);

    const RunnerOutput r = X86Server("--disks 0 --firmware-dir " + lib + "/firmware");

    EXPECT_EQ(r.status, 1);
    std::string out;
    for (const std::string &line : r.lines) {
        out += line + "\n";
    }
    for (std::size_t at = 0; (at = out.find(lib, at)) != std::string::npos;) {
        out.replace(at, lib.size(), "LIB");
    }
    EXPECT_NE(out.find(c.lines), std::string::npos) << out;
    // Named before anything was loaded from it: no later module was loaded.
    EXPECT_EQ(out.find("insmod brdagent : ok"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, X86ServerInstallDamage,
    ::testing::Values(
        // The Linux side of the last boot: a module the host kernel would wait on to read.
        DamageCase{"ModuleIsAFifo", [](const std::string &lib) { Fifo(lib + "/modules/brdagent.ko"); },
                   "x86-server: insmod brdagent : LIB/modules/brdagent.ko is a FIFO, not a regular file\n"
                   "x86-server: failed: insmod brdagent\n"},
        // The open fails on these, before it could look: named all the same, not left to the load's ENOENT.
        DamageCase{"ModuleIsASocket", [](const std::string &lib) { Socket(lib + "/modules/brdagent.ko"); },
                   "x86-server: insmod brdagent : LIB/modules/brdagent.ko is a socket, not a regular file\n"
                   "x86-server: failed: insmod brdagent\n"},
        DamageCase{
            "ModuleIsALinkToNothing",
            [](const std::string &lib) { LinkToNothing(lib + "/modules/brdagent.ko"); },
            "x86-server: insmod brdagent : LIB/modules/brdagent.ko is a symbolic link to none, which does "
            "not exist\n"
            "x86-server: failed: insmod brdagent\n"},
        DamageCase{"ModuleIsADirectory",
                   [](const std::string &lib) {
                       fs::remove(lib + "/modules/bsp_knl.ko");
                       fs::create_directory(lib + "/modules/bsp_knl.ko");
                   },
                   "x86-server: insmod bsp_knl : LIB/modules/bsp_knl.ko is a directory\n"
                   "x86-server: failed: insmod bsp_knl\n"},
        // Refused before the first boot.
        DamageCase{"FirmwareImageIsAFifo",
                   [](const std::string &lib) { Fifo(lib + "/firmware/BrdMiscSmm.efi"); },
                   "x86-server: failed: firmware image LIB/firmware/BrdMiscSmm.efi is a FIFO, not a regular "
                   "file\n"},
        DamageCase{
            "FirmwareImageIsASocket",
            [](const std::string &lib) { Socket(lib + "/firmware/BrdMiscSmm.efi"); },
            "x86-server: failed: firmware image LIB/firmware/BrdMiscSmm.efi is a socket, not a regular "
            "file\n"},
        DamageCase{
            "FirmwareImageIsALinkToNothing",
            [](const std::string &lib) { LinkToNothing(lib + "/firmware/BrdMiscSmm.efi"); },
            "x86-server: failed: firmware image LIB/firmware/BrdMiscSmm.efi is a symbolic link to none, "
            "which does not exist\n"},
        // What the dynamic loader would trust, damaged: refused before anything of it is mapped.
        DamageCase{
            "ModuleProgramHeaderType",
            [](const std::string &lib) { roads::SetProgramHeaderType(lib + "/modules/brdagent.ko", 1, 8); },
            "x86-server: insmod brdagent : LIB/modules/brdagent.ko is damaged: program header 1: type 0x8 "
            "is not one the dynamic loader knows\n"
            "x86-server: failed: insmod brdagent\n"},
        DamageCase{"ModulePltRelocationKind",
                   [](const std::string &lib) {
                       roads::SetDynamicEntry(lib + "/modules/bsp_knl.ko", DT_PLTREL, DT_REL);
                   },
                   "x86-server: insmod bsp_knl : LIB/modules/bsp_knl.ko is damaged: its procedure linkage "
                   "relocations are of kind 17, not 7 (with addends) as on x86-64\n"
                   "x86-server: failed: insmod bsp_knl\n"},
        // An import's name cut short: nothing provides what it names, and the load's line says what.
        DamageCase{
            "ModuleImportNameCut",
            [](const std::string &lib) {
                roads::SetDynamicString(lib + "/modules/brdagent.ko", "unregister_chrdev_region", "unregist");
            },
            "brdagent: Unknown symbol unregist (err -2)\n"
            "x86-server: insmod brdagent : LIB/modules/brdagent.ko imports unregist, which neither the "
            "kernel nor a module loaded before exports\n"
            "x86-server: failed: insmod brdagent\n"},
        // Raw bytes of the file, quoted wherever they are shown.
        DamageCase{
            "ModuleImportNameRawBytes",
            [](const std::string &lib) {
                roads::SetDynamicString(lib + "/modules/brdagent.ko", "unregister_chrdev_region",
                                        "unregist\xfe\xff");
            },
            "brdagent: Unknown symbol \"unregist\\xfe\\xff\" (err -2)\n"
            "x86-server: insmod brdagent : LIB/modules/brdagent.ko imports \"unregist\\xfe\\xff\", which "
            "neither the kernel nor a module loaded before exports\n"
            "x86-server: failed: insmod brdagent\n"},
        // A library the dynamic loader cannot find: its words, named by the module's file.
        DamageCase{
            "ModuleNeedsALibraryThatIsNotThere",
            [](const std::string &lib) {
                const std::string path = lib + "/modules/brdagent.ko";
                Elf64_Dyn needed{};
                needed.d_tag = DT_NEEDED;
                needed.d_un.d_val = roads::DynamicStringOffset(path, "init_module");
                roads::ReplaceDynamicEntry(path, DT_RELACOUNT, needed);
            },
            "x86-server: insmod brdagent : LIB/modules/brdagent.ko did not load: init_module: cannot open "
            "shared object file: No such file or directory\n"
            "x86-server: failed: insmod brdagent\n"},
        DamageCase{"FirmwareImageNeedsALibraryByRawBytes",
                   [](const std::string &lib) {
                       roads::SetDynamicString(lib + "/firmware/ZelSsdCheck.efi", "libuefi_host.so",
                                               "libuefi_host.\xfe\xff");
                   },
                   "x86-server: failed: boot 1: image ZelSsdCheck did not load: \"libuefi_host.\\xfe\\xff\": "
                   "cannot open shared object file: No such file or directory\n"},
        DamageCase{"FirmwareImageImportNameRawBytes",
                   [](const std::string &lib) {
                       roads::SetDynamicString(lib + "/firmware/ZelSsdCheck.efi", "_Z8FreePoolPv",
                                               "_Z8Free\xfe");
                   },
                   "x86-server: failed: boot 1: image ZelSsdCheck did not load: it imports \"_Z8Free\\xfe\", "
                   "which neither its libraries nor the service tables provide\n"},
        DamageCase{
            "FirmwareImageProgramHeaderType",
            [](const std::string &lib) {
                roads::SetProgramHeaderType(lib + "/firmware/ZelSsdCheck.efi", 1, 8);
            },
            "x86-server: failed: firmware image LIB/firmware/ZelSsdCheck.efi is damaged: program header 1: "
            "type 0x8 is not one the dynamic loader knows\n"},
        // A whole image that imports what no firmware provides: it never runs, and the boot says so.
        DamageCase{
            "FirmwareImageImportsACLibraryFunction",
            [](const std::string &lib) {
                fs::copy_file(
                    std::string(PLATFORM_BINARY_DIR) + "/tests/uefi_core/HostTestOutsideMallocDxe.efi",
                    lib + "/firmware/BrdPprDxe.efi", fs::copy_options::overwrite_existing);
            },
            "x86-server: failed: boot 1: image BrdPprDxe did not load: it imports malloc, which neither "
            "its libraries nor the service tables provide\n"},
        DamageCase{
            "FirmwareImagePltRelocationKind",
            [](const std::string &lib) {
                roads::SetDynamicEntry(lib + "/firmware/ZelSsdCheck.efi", DT_PLTREL, DT_REL);
            },
            "x86-server: failed: firmware image LIB/firmware/ZelSsdCheck.efi is damaged: its procedure "
            "linkage relocations are of kind 17, not 7 (with addends) as on x86-64\n"}),
    [](const ::testing::TestParamInfo<DamageCase> &i) { return std::string(i.param.name); });

// A place the loader sets to an import's address plus an addend that leaves what the host exports by
// that name (a GUID, moved far off): refused before the first boot, the image named, never run.
TEST(X86ServerInstallDamage, AnAddendPastTheObjectItNamesIsRefused) {
    ibv_test::TempDir dir;
    const std::string lib = roads::CopyOfTheInstall(dir.path());
    const std::string image = lib + "/firmware/SioK7Pei.efi";
    const roads::MovedAddend moved = roads::MoveAddressAddend(image, 0xffff000000);

    const RunnerOutput r = X86Server("--disks 0 --firmware-dir " + lib + "/firmware");

    EXPECT_EQ(r.status, 1);
    char addend[24];
    std::snprintf(addend, sizeof(addend), "0x%llx", static_cast<unsigned long long>(moved.addend));
    const std::string line = "x86-server: failed: firmware image " + image + " is damaged: relocation " +
                             std::to_string(moved.index) + " of its table: addend " + addend +
                             " takes it outside symbol " + std::to_string(moved.symbol) + " (" +
                             roads::DynamicSymbolName(image, moved.symbol) + ", 0x10 bytes)";
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), line), r.lines.end()) << line;
    for (const std::string &l : r.lines) {
        EXPECT_EQ(l.find("crashed"), std::string::npos) << l;
        EXPECT_EQ(l.find("x86-server: boot"), std::string::npos) << l;
    }
}

// An image of the install that returns an error is named with its status; a variable read of its
// own that came back Buffer Too Small is named only when that is the status it returned. The test
// image returns what its variable holds, after a first read of it with one byte of room.
struct ImageStatusCase {
    const char *name;
    std::uint64_t status;  // what the image returns
    const char *line;      // the run's last line
};

class X86ServerImageStatus : public ::testing::TestWithParam<ImageStatusCase> {};

TEST_P(X86ServerImageStatus, NamesTheVariableOnlyForBufferTooSmall) {
    const ImageStatusCase &c = GetParam();
    ibv_test::TempDir dir;
    const std::string lib = roads::CopyOfTheInstall(dir.path());
    fs::copy_file(std::string(PLATFORM_BINARY_DIR) + "/tests/uefi_core/HostTestShortReadDxe.efi",
                  lib + "/firmware/BrdPprDxe.efi", fs::copy_options::overwrite_existing);
    const std::string variables = dir.path() + "/state/variables";
    fs::create_directories(variables);
    {
        // Attributes (non-volatile, boot service access), then the status, little-endian.
        std::ofstream var(variables + "/7D3F0C55-2A9B-41E6-8C40-1F6B920EA733-HostTestReturn.var",
                          std::ios::binary);
        const std::uint32_t attributes = 3;
        for (unsigned i = 0; i < 4; ++i) {
            var.put(static_cast<char>(attributes >> (8 * i)));
        }
        for (unsigned i = 0; i < 8; ++i) {
            var.put(static_cast<char>(c.status >> (8 * i)));
        }
    }

    const RunnerOutput r =
        X86Server("--disks 0 --state " + dir.path() + "/state --firmware-dir " + lib + "/firmware");

    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.lines.empty());
    EXPECT_EQ(r.lines.back(), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, X86ServerImageStatus,
    ::testing::Values(
        ImageStatusCase{
            "DeviceError", 0x8000000000000007ull,
            "x86-server: failed: boot 1: image BrdPprDxe returned Device Error (0x8000000000000007)"},
        ImageStatusCase{
            "AccessDenied", 0x800000000000000Full,
            "x86-server: failed: boot 1: image BrdPprDxe returned Access Denied (0x800000000000000F)"},
        ImageStatusCase{
            "BufferTooSmall", 0x8000000000000005ull,
            "x86-server: failed: boot 1: image BrdPprDxe returned Buffer Too Small (0x8000000000000005): "
            "variable HostTestReturn (7D3F0C55-2A9B-41E6-8C40-1F6B920EA733) holds 8 bytes, 1 were "
            "asked for"}),
    [](const ::testing::TestParamInfo<ImageStatusCase> &i) { return std::string(i.param.name); });

}  // namespace
