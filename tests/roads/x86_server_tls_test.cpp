// The x86-server runner's setup road on the TLS certificate manager: a volume of certificate files,
// the SEL clock, and a script that imports one; the stored list as its variable file keeps it (a
// standard signature-list reader gets the certificate back from it), and the next run refuses the
// same certificate again; a ca.pem of another kind than a regular file, or one larger than a pool.
#include "arm_server_run.h"

#include <ibv_test/file_kinds.h>
#include <ibv_test/temp_dir.h>

#include "../tls_cert/cert_factory.h"
#include "../tls_cert/check_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using ::testing::Contains;
using ::testing::Not;

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string &out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("dbg ", 0) != 0 && line.rfind("bmc-request ", 0) != 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string Read(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class X86ServerTlsRoad : public ::testing::Test {
  protected:
    X86ServerTlsRoad() {
        volume = fs::path(dir.path()) / "CERTS";
        fs::create_directories(volume / "sub");
        // Valid 2020-01-01 to 2030-12-31; the SEL clock says 2030-12-01.
        const tls_test::Cert ca = tls_test::MakeCert(dir.path() + "/ca", {});
        der.assign(ca.der.begin(), ca.der.end());
        std::ofstream(volume / "ca.pem") << ca.pem;
        std::ofstream(volume / "ca.PEM.bak") << ca.pem;
        std::ofstream(volume / "ca.der", std::ios::binary) << der;
        std::ofstream(script) << "# import ca.pem\n"
                                 "formset {B0EAE4F8-9A04-4C6D-A748-793DAA0F65DF}\n"
                                 "select 0x500\n"
                                 "select 0x5000\n"
                                 "choose ca.pem\n";
    }

    // With a TMPDIR of the fixture's, which the run leaves empty.
    roads::RunResult Run() {
        fs::create_directories(tmpdir);
        return roads::run_command("env TMPDIR=" + tmpdir + " " + std::string(PLATFORM_BINARY_DIR) +
                                  "/bin/x86-server --state " + dir.path() + "/state --volume " +
                                  volume.string() + " --sel-time " + std::to_string(tls_test::kSel20301201) +
                                  " --setup " + script + " 2>&1");
    }

    ibv_test::TempDir dir;
    fs::path volume;
    std::string der;
    std::string script = dir.path() + "/script";
    std::string tmpdir = dir.path() + "/tmp";
};

TEST_F(X86ServerTlsRoad, ImportsOnceThenRefusesTheDuplicate) {
    auto first = Run();
    ASSERT_EQ(first.status, 0) << first.out;
    auto lines = Lines(first.out);
    const std::vector<std::string> listing = {"form 0x100", "row 0x5000 <sub> | ", "row 0x5001 ca.PEM.bak | ",
                                              "row 0x5002 ca.pem | "};
    auto at = std::search(lines.begin(), lines.end(), listing.begin(), listing.end());
    ASSERT_NE(at, lines.end()) << first.out;
    EXPECT_THAT(lines, Contains("dialog 0 SubjectName:CN=Test CA\\nIssuerName:CN=Test CA -> enter"));
    EXPECT_THAT(lines, Contains("bmc-event 0 BIOS,User(Administrator), Import TLS Certificate "
                                "successfully,EvtCode:21700BE0\\n"));
    EXPECT_THAT(lines, Not(Contains(::testing::HasSubstr("ca.der"))));

    // The variable file: attributes 3, then one list holding the certificate's DER.
    const std::string stored = Read(fs::path(dir.path()) / "state" / "variables" /
                                    "FD2340D0-3DAB-4349-A6C7-3B4F12B48EAE-TlsCaCertificate.var");
    ASSERT_EQ(stored.size(), 4 + 44 + der.size());
    EXPECT_EQ(stored.substr(0, 4), std::string("\x03\x00\x00\x00", 4));
    EXPECT_EQ(stored.substr(4 + 44), der);
    // A standard reader of signature lists (efitools) finds the one certificate in it.
    std::ofstream(fs::path(dir.path()) / "stored.esl", std::ios::binary) << stored.substr(4);
    const auto listed =
        roads::run_command("sig-list-to-certs " + dir.path() + "/stored.esl " + dir.path() + "/listed 2>&1");
    ASSERT_EQ(listed.status, 0) << listed.out;
    EXPECT_EQ(Read(fs::path(dir.path()) / "listed-0.der"), der) << listed.out;
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "listed-1.der")) << listed.out;

    auto second = Run();
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_THAT(Lines(second.out), Contains("dialog 2 The same CertGuid is existed.\\n -> enter"));
    EXPECT_EQ(Read(fs::path(dir.path()) / "state" / "variables" /
                   "FD2340D0-3DAB-4349-A6C7-3B4F12B48EAE-TlsCaCertificate.var"),
              stored);
}

// A script written with CRLF line ends runs as the same one with LF.
TEST_F(X86ServerTlsRoad, ScriptWithCrlfLineEndsImports) {
    std::ofstream(script) << "# import ca.pem\r\n"
                             "formset {B0EAE4F8-9A04-4C6D-A748-793DAA0F65DF}\r\n"
                             "select 0x500\r\n"
                             "select 0x5000\r\n"
                             "choose ca.pem\r\n";
    auto r = Run();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_THAT(Lines(r.out), Contains("dialog 0 SubjectName:CN=Test CA\\nIssuerName:CN=Test CA -> enter"));
}

// A step whose form set or row this boot's forms do not have fails the boot, named by its line.
struct ScriptFailure {
    const char *name;
    const char *script;
    const char *line;  // after "x86-server: failed: boot 1: setup: SCRIPT"
};

class X86ServerTlsScriptFailure : public X86ServerTlsRoad,
                                  public ::testing::WithParamInterface<ScriptFailure> {};

TEST_P(X86ServerTlsScriptFailure, FailsTheBootNamingTheLine) {
    std::ofstream(script) << GetParam().script;
    auto r = Run();
    EXPECT_EQ(r.status, 1);
    const auto lines = Lines(r.out);
    ASSERT_FALSE(lines.empty()) << r.out;
    EXPECT_EQ(lines.back(), "x86-server: failed: boot 1: setup: " + script + GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, X86ServerTlsScriptFailure,
    ::testing::Values(ScriptFailure{"ChooseOfNoRow",
                                    "formset {B0EAE4F8-9A04-4C6D-A748-793DAA0F65DF}\nchoose Nothing Here\n",
                                    ":2: no row \"Nothing Here\" on form 0x1"},
                      ScriptFailure{
                          "SelectOfNoRowOnTheImportForm",
                          "formset {B0EAE4F8-9A04-4C6D-A748-793DAA0F65DF}\nselect 0x500\nselect 0x9000\n",
                          ":3: no row 0x9000 on form 0x100"},
                      ScriptFailure{"FormSetTheBoardDoesNotHave",
                                    "# no such forms\nformset {B0EAE4F8-9A04-4C6D-A748-793DAA0F65DE}\n",
                                    ":2: no form set {B0EAE4F8-9A04-4C6D-A748-793DAA0F65DE}"}),
    [](const ::testing::TestParamInfo<ScriptFailure> &i) { return std::string(i.param.name); });

// The page's own example script on a volume whose ca.pem is a FIFO, a device, a socket, a link to
// nothing, a sparse 1 TiB file or an empty one: the first four are not on the volume, so the
// script's choose fails the boot naming its line; the huge one is listed and its import does
// nothing, at once, without reading it, as does the empty one's (no dialog: it holds nothing to
// import). No run dies or leaves its directory in TMPDIR.
struct VolumeFileCase {
    const char *name;
    ibv_test::FileKind kind;
    int status;
    std::vector<std::string> setup;  // the boot's lines from the volume's listing to the BMC's events
};

class X86ServerTlsVolumeFile : public X86ServerTlsRoad,
                               public ::testing::WithParamInterface<VolumeFileCase> {};

TEST_P(X86ServerTlsVolumeFile, ImportFailsWithoutAWait) {
    const VolumeFileCase &c = GetParam();
    fs::remove(volume / "ca.pem");
    if (std::string why = ibv_test::MakeFileOfKind(c.kind, (volume / "ca.pem").string()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    auto r = Run();
    EXPECT_EQ(r.status, c.status) << r.out;
    const auto lines = Lines(r.out);
    const auto listing = std::find(lines.begin(), lines.end(), "form 0x100");
    ASSERT_NE(listing, lines.end()) << r.out;
    const auto events = std::find_if(
        listing, lines.end(), [](const std::string &line) { return line.rfind("bmc-event ", 0) == 0; });
    std::vector<std::string> setup(listing + 2, events);  // from the listing after the volume's
    for (std::string &line : setup) {
        if (const auto at = line.find(script); at != std::string::npos) {
            line.replace(at, script.size(), "SCRIPT");
        }
    }
    EXPECT_EQ(setup, c.setup) << r.out;
    EXPECT_TRUE(fs::is_empty(tmpdir)) << r.out;
}

const std::vector<std::string> kLeftOut = {
    "form 0x100", "row 0x5000 <sub> | ", "row 0x5001 ca.PEM.bak | ",
    "x86-server: failed: boot 1: setup: SCRIPT:5: no row \"ca.pem\" on form 0x100"};

INSTANTIATE_TEST_SUITE_P(
    Kinds, X86ServerTlsVolumeFile,
    ::testing::Values(VolumeFileCase{"Fifo", ibv_test::FileKind::Fifo, 1, kLeftOut},
                      VolumeFileCase{"CharacterDevice", ibv_test::FileKind::CharacterDevice, 1, kLeftOut},
                      VolumeFileCase{"Socket", ibv_test::FileKind::Socket, 1, kLeftOut},
                      VolumeFileCase{"DanglingLink", ibv_test::FileKind::DanglingLink, 1, kLeftOut},
                      VolumeFileCase{"SparseTiB",
                                     ibv_test::FileKind::SparseTiB,
                                     0,
                                     {"form 0x100", "row 0x5000 <sub> | ", "row 0x5001 ca.PEM.bak | ",
                                      "row 0x5002 ca.pem | ", "form 0x100", "row 0x5000 <sub> | ",
                                      "row 0x5001 ca.PEM.bak | ", "row 0x5002 ca.pem | "}},
                      // No data: nothing to import, as for a file the firmware cannot read.
                      VolumeFileCase{"Empty",
                                     ibv_test::FileKind::Empty,
                                     0,
                                     {"form 0x100", "row 0x5000 <sub> | ", "row 0x5001 ca.PEM.bak | ",
                                      "row 0x5002 ca.pem | ", "form 0x100", "row 0x5000 <sub> | ",
                                      "row 0x5001 ca.PEM.bak | ", "row 0x5002 ca.pem | "}}),
    [](const ::testing::TestParamInfo<VolumeFileCase> &i) { return std::string(i.param.name); });

}  // namespace
