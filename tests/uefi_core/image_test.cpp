// Firmware images: loaded as shared objects, run by phase, fresh globals per boot and per shadow,
// each with its own table globals, and refused when they import what no firmware library provides.
#include <Library/DebugLib.h>
#include <Library/HobLib.h>
#include <Library/UefiBootServicesTableLib.h>
#include <Library/UefiRuntimeServicesTableLib.h>
#include <uefi_host/platform.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <replaced_file/replaced_file.h>

#include "modules/HostTestModule.h"

namespace {

std::string Image(const std::string &name) {
    return std::string(TEST_IMAGE_DIR) + "/" + name + ".efi";
}

std::vector<HOST_TEST_PEIM_RECORD> PeimRecords() {
    static EFI_GUID guid = HOST_TEST_PEIM_HOB_GUID;
    std::vector<HOST_TEST_PEIM_RECORD> out;
    EFI_PEI_HOB_POINTERS hob;
    hob.Raw = static_cast<UINT8 *>(GetFirstGuidHob(&guid));
    while (hob.Raw != nullptr) {
        out.push_back(*static_cast<HOST_TEST_PEIM_RECORD *>(GET_GUID_HOB_DATA(hob)));
        hob.Raw = static_cast<UINT8 *>(GetNextGuidHob(&guid, GET_NEXT_HOB(hob)));
    }
    return out;
}

UINT32 BootsSeen() {
    static EFI_GUID guid = HOST_TEST_DXE_PROTOCOL_GUID;
    static CHAR16 name[] = u"HostTestBoots";
    UINT32 boots = 0;
    UINTN size = sizeof(boots);
    return EFI_ERROR(gRT->GetVariable(name, &guid, nullptr, &size, &boots)) ? 0 : boots;
}

TEST(FirmwareImages, BootRunsEachPhaseAndTheShadowCopyStartsFresh) {
    uefi_host::Platform platform;
    platform.images().add(Image("HostTestPeim"), uefi_host::ImageType::Peim);
    platform.images().add(Image("HostTestDxe"), uefi_host::ImageType::DxeDriver);
    platform.boot();

    const auto &results = platform.images().results();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].name, "HostTestPeim");
    EXPECT_EQ(results[1].name, "HostTestPeim (shadow)");
    EXPECT_EQ(results[2].name, "HostTestDxe");
    for (const auto &r : results) {
        EXPECT_EQ(r.status, EFI_SUCCESS) << r.name;
    }
    auto records = PeimRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Runs, 1u);
    EXPECT_EQ(records[0].ShadowStatus, EFI_SUCCESS);
    EXPECT_EQ(records[1].Runs, 1u);
    EXPECT_EQ(records[1].ShadowStatus, EFI_ALREADY_STARTED);
    // The pre-memory copy stayed loaded until PEI ended: its notification ran with its own globals.
    EXPECT_EQ(records[2].Runs, 1u + HOST_TEST_END_OF_PEI_MARK);

    EFI_GUID protocol_guid = HOST_TEST_DXE_PROTOCOL_GUID;
    HOST_TEST_DXE_PROTOCOL *protocol = nullptr;
    ASSERT_EQ(gBS->LocateProtocol(&protocol_guid, nullptr, reinterpret_cast<VOID **>(&protocol)),
              EFI_SUCCESS);
    EXPECT_EQ(protocol->Magic, HOST_TEST_DXE_MAGIC);
    EXPECT_EQ(BootsSeen(), 1u);

    // The next boot loads fresh images; the non-volatile variable carries over.
    platform.boot();
    EXPECT_EQ(platform.boot_count(), 2u);
    EXPECT_EQ(BootsSeen(), 2u);
    EXPECT_EQ(PeimRecords().size(), 3u);
    EXPECT_EQ(PeimRecords()[0].Runs, 1u);
}

TEST(FirmwareImages, AMissingImageIsALoadError) {
    uefi_host::Platform platform;
    platform.images().add("/nonexistent/Missing.efi", uefi_host::ImageType::DxeDriver);
    platform.boot();
    ASSERT_EQ(platform.images().results().size(), 1u);
    EXPECT_EQ(platform.images().results()[0].status, EFI_LOAD_ERROR);
    EXPECT_EQ(platform.images().results()[0].load_error,
              "/nonexistent/Missing.efi cannot be read: No such file or directory");
}

// Named by the load, which opens it without waiting for a writer; nothing of it runs.
TEST(FirmwareImages, AFifoIsNamedAndNotLoaded) {
    char dir[] = "/tmp/fifo-image.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/Fifo.efi";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    uefi_host::Platform platform;
    platform.images().add(fifo, uefi_host::ImageType::DxeDriver);
    platform.boot();
    std::filesystem::remove_all(dir);
    ASSERT_EQ(platform.images().results().size(), 1u);
    EXPECT_EQ(platform.images().results()[0].status, EFI_LOAD_ERROR);
    EXPECT_EQ(platform.images().results()[0].load_error, fifo + " is a FIFO, not a regular file");
}

// Points TMPDIR at a directory of the test (made in the test's own TMPDIR) for one test.
class ShadowCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char *old = std::getenv("TMPDIR");
        old_ = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/shadow-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        if (old_) {
            setenv("TMPDIR", old_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string dir_;

  private:
    std::optional<std::string> old_;
};

// The copy a PEIM runs from after memory is made in TMPDIR and removed as soon as it is mapped, so
// none is left even while the machine lives (nor after a kill).
TEST_F(ShadowCopyTest, IsMadeInTmpdirAndGoneOnceMapped) {
    const std::string tmpdir = dir_ + "/tmp";
    std::filesystem::create_directory(tmpdir);
    setenv("TMPDIR", tmpdir.c_str(), 1);
    uefi_host::Platform platform;
    platform.images().add(Image("HostTestPeim"), uefi_host::ImageType::Peim);
    platform.boot();
    ASSERT_EQ(platform.images().results().size(), 2u);
    EXPECT_EQ(platform.images().results()[1].name, "HostTestPeim (shadow)");
    EXPECT_EQ(platform.images().results()[1].status, EFI_SUCCESS);
    EXPECT_EQ(PeimRecords().size(), 3u);  // the shadow run ran
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir));
}

// A copy that cannot be made is a load error, with the reason in the debug log: of the image's first
// run when TMPDIR cannot take it from the start; of the shadow run alone when TMPDIR went after the
// pre-memory run, which stands.
TEST_F(ShadowCopyTest, ThatCannotBeMadeIsALoadErrorOfTheShadowRun) {
    std::ofstream(dir_ + "/file") << "x";
    const std::string usable = dir_ + "/tmp";
    std::filesystem::create_directory(usable);
    for (const std::string &tmpdir : {dir_ + "/none", dir_ + "/file"}) {
        const std::string reason = tmpdir == dir_ + "/file" ? "Not a directory" : "No such file or directory";
        for (bool from_start : {true, false}) {
            SCOPED_TRACE(tmpdir + (from_start ? " from the start" : " from the shadow run"));
            setenv("TMPDIR", (from_start ? tmpdir : usable).c_str(), 1);
            uefi_host::Platform platform;
            platform.images().add(Image("HostTestPeim"), uefi_host::ImageType::Peim);
            unsigned reads = 0;
            platform.images().on_file_read([&](const std::string &) {
                if (++reads == 2) {
                    setenv("TMPDIR", tmpdir.c_str(), 1);  // the shadow run's read
                }
            });
            platform.boot();
            const auto &results = platform.images().results();
            std::string line;
            if (from_start) {
                ASSERT_EQ(results.size(), 1u);
                EXPECT_EQ(results[0].name, "HostTestPeim");
                EXPECT_EQ(results[0].status, EFI_LOAD_ERROR);
                line = "Image HostTestPeim copy: cannot make a file in " + tmpdir + ": " + reason + "\n";
            } else {
                ASSERT_EQ(results.size(), 2u);
                EXPECT_EQ(results[0].status, EFI_SUCCESS);
                EXPECT_EQ(results[1].name, "HostTestPeim (shadow)");
                EXPECT_EQ(results[1].status, EFI_LOAD_ERROR);
                line =
                    "Image HostTestPeim shadow copy: cannot make a file in " + tmpdir + ": " + reason + "\n";
            }
            const std::vector<std::string> texts = platform.debug().texts();
            EXPECT_EQ(std::count(texts.begin(), texts.end(), line), 1);
        }
    }
}

// An image's load, as the machines make them: by path (the load reads the file), or from the
// contents its caller read (add_read); a PEIM that asks for its run after memory loads twice a boot.
struct ImageLoad {
    const char *name;
    const char *image;
    uefi_host::ImageType type;
    bool given;
    std::vector<std::string> results;  // each EFI_SUCCESS
};

const ImageLoad kImageLoads[] = {
    {"DxeByPath", "HostTestDxe", uefi_host::ImageType::DxeDriver, false, {"HostTestDxe"}},
    {"DxeGiven", "HostTestDxe", uefi_host::ImageType::DxeDriver, true, {"HostTestDxe"}},
    {"PeimByPath",
     "HostTestPeim",
     uefi_host::ImageType::Peim,
     false,
     {"HostTestPeim", "HostTestPeim (shadow)"}},
    {"PeimGiven",
     "HostTestPeim",
     uefi_host::ImageType::Peim,
     true,
     {"HostTestPeim", "HostTestPeim (shadow)"}},
};

void PrintTo(const ImageLoad &load, std::ostream *os) {
    *os << load.name;
}

class ImageFileReplacedTest
    : public ShadowCopyTest,
      public ::testing::WithParamInterface<std::tuple<ImageLoad, replaced_file::Kind>> {};

// An image's file is read once a boot, through the descriptor its kind was checked on (or once by
// the caller that gives its contents): what is renamed into its place afterwards is never opened
// (dlopen would wait on a FIFO for ever, and hold the dynamic linker's lock meanwhile), not by the
// run after memory either, and every load of the boot runs from what was read.
TEST_P(ImageFileReplacedTest, RunsWhatWasRead) {
    const ImageLoad &load = std::get<0>(GetParam());
    const replaced_file::Kind kind = std::get<1>(GetParam());
    const std::string file = dir_ + "/" + load.image + ".efi";
    std::filesystem::copy_file(Image(load.image), file);
    const replaced_file::Replacement replacement(dir_, kind);

    uefi_host::Platform platform;
    if (load.given) {
        // Read as a runner's check reads it; the file is replaced before anything loads.
        std::ifstream in(file, std::ios::binary);
        platform.images().add_read(file, std::string(std::istreambuf_iterator<char>(in), {}), load.type);
        replacement.put_over(file);
    } else {
        platform.images().add(file, load.type);
    }
    std::vector<std::string> read;
    platform.images().on_file_read([&](const std::string &path) {
        read.push_back(path);
        if (!load.given && read.size() == 1) {
            replacement.put_over(path);
        }
    });
    platform.boot();

    EXPECT_EQ(read, std::vector<std::string>(load.results.size(), file));
    std::vector<std::string> ran;
    for (const uefi_host::ImageResult &r : platform.images().results()) {
        EXPECT_EQ(r.status, EFI_SUCCESS) << r.name << ": " << r.load_error;
        ran.push_back(r.name);
    }
    EXPECT_EQ(ran, load.results);
    EXPECT_EQ(platform.debug().texts(), std::vector<std::string>{});
    if (load.type == uefi_host::ImageType::Peim) {
        EXPECT_EQ(PeimRecords().size(), 3u);  // the run after memory ran
        return;
    }
    EFI_GUID protocol_guid = HOST_TEST_DXE_PROTOCOL_GUID;
    HOST_TEST_DXE_PROTOCOL *protocol = nullptr;
    ASSERT_EQ(gBS->LocateProtocol(&protocol_guid, nullptr, reinterpret_cast<VOID **>(&protocol)),
              EFI_SUCCESS);
    EXPECT_EQ(protocol->Magic, HOST_TEST_DXE_MAGIC);
}

INSTANTIATE_TEST_SUITE_P(Replacements, ImageFileReplacedTest,
                         ::testing::Combine(::testing::ValuesIn(kImageLoads),
                                            ::testing::ValuesIn(replaced_file::kKinds)),
                         [](const ::testing::TestParamInfo<std::tuple<ImageLoad, replaced_file::Kind>> &i) {
                             return std::string(std::get<0>(i.param).name) + std::get<1>(i.param).name;
                         });

TEST(FirmwareImages, ACallbackInALaterPhaseSeesItsOwnImageHandle) {
    uefi_host::Platform platform;
    platform.images().add(Image("HostTestHandleDxeA"), uefi_host::ImageType::DxeDriver);
    platform.images().add(Image("HostTestHandleDxeB"), uefi_host::ImageType::DxeDriver);
    platform.boot();
    ASSERT_EQ(platform.images().results().size(), 2u);
    for (const auto &r : platform.images().results()) {
        ASSERT_EQ(r.status, EFI_SUCCESS) << r.name;
    }

    // Each ReadyToBoot mark sits on the handle its own image was started with.
    EFI_GUID image_guid = HOST_TEST_IMAGE_PROTOCOL_GUID;
    EFI_GUID ready_guid = HOST_TEST_READY_PROTOCOL_GUID;
    UINTN count = 0;
    EFI_HANDLE *handles = nullptr;
    ASSERT_EQ(gBS->LocateHandleBuffer(ByProtocol, &ready_guid, nullptr, &count, &handles), EFI_SUCCESS);
    ASSERT_EQ(count, 2u);
    std::set<void *> records;
    for (UINTN i = 0; i < count; ++i) {
        void *from_entry = nullptr;
        void *from_callback = nullptr;
        ASSERT_EQ(gBS->HandleProtocol(handles[i], &image_guid, &from_entry), EFI_SUCCESS);
        ASSERT_EQ(gBS->HandleProtocol(handles[i], &ready_guid, &from_callback), EFI_SUCCESS);
        EXPECT_EQ(from_callback, from_entry);
        EXPECT_EQ(static_cast<HOST_TEST_IMAGE_RECORD *>(from_callback)->TablesKept, 1u);
        records.insert(from_entry);
    }
    EXPECT_EQ(records.size(), 2u);  // two images, two records
    gBS->FreePool(handles);
}

struct OutsideImport {
    const char *image;
    const char *symbol;
};

void PrintTo(const OutsideImport &c, std::ostream *os) {
    *os << c.image;
}

class OutsideImportTest : public ::testing::TestWithParam<OutsideImport> {};

TEST_P(OutsideImportTest, RefusesTheImageBeforeItRuns) {
    const OutsideImport &c = GetParam();
    uefi_host::Platform platform;
    platform.images().add(Image(c.image), uefi_host::ImageType::DxeDriver);
    platform.boot();
    ASSERT_EQ(platform.images().results().size(), 1u);
    EXPECT_EQ(platform.images().results()[0].name, c.image);
    EXPECT_EQ(platform.images().results()[0].status, EFI_LOAD_ERROR);
    EXPECT_EQ(platform.images().results()[0].load_error,
              std::string("it imports ") + c.symbol +
                  ", which neither its libraries nor the service tables provide");
    ASSERT_EQ(platform.debug().log().size(), 1u);
    EXPECT_EQ(platform.debug().log()[0].level, static_cast<UINTN>(DEBUG_ERROR));
    EXPECT_EQ(platform.debug().log()[0].text,
              std::string("Image ") + c.image + " refused: it imports " + c.symbol +
                  ", which neither its libraries nor the service tables provide\n");
}

INSTANTIATE_TEST_SUITE_P(Imports, OutsideImportTest,
                         ::testing::Values(OutsideImport{"HostTestOutsideMallocDxe", "malloc"},
                                           OutsideImport{"HostTestOutsideHarnessDxe",
                                                         "_ZN9uefi_host8Platform15current_or_nullEv"},
                                           OutsideImport{"HostTestOutsideOperatorNewDxe", "_Znwm"}),
                         [](const auto &p) { return std::string(p.param.image); });

}  // namespace
