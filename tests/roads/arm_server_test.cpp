// The arm-server runner as a user starts it: exit status and what it prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "arm_server_run.h"

namespace {

using roads::run;
using roads::RunResult;

// Starts the arm-server runner with a command line, then checks its exit status and searches its
// printed text for exact lines. Each run() call hands back both in a RunResult, and the tests
// share no other state. Without --tool the runner loads the modules and then drives the
// serdes-tool road, and with --tool it carries out the given commands in place of the roads. The
// expected exit statuses are 0 for success, 1 when a command fails and 2 for a command line that
// is refused. The expected text includes reply lengths, so a change to the wording of a reply
// usually changes a number here too.
TEST(ArmServer, BootsAndLoadsTheSafememModuleFirst) {
    RunResult r = run("--chips 1");
    EXPECT_EQ(r.status, 0) << r.out;
    // The firmware step comes first; ksafemem is the first module after it.
    EXPECT_NE(r.out.find("arm-server: SocAcpiFixup: Success\narm-server: insmod ksafemem : ok (0)\n"),
              std::string::npos)
        << r.out;
}

// One start of the runner and what it must give. The version line carries both newlines in the
// string, so a missing empty line after it fails the search as well.
struct LoadCase {
    const char *args;
    int status;
    const char *version_line;  // the line serlane prints, followed by an empty line
};

TEST(ArmServer, LoadsSerlaneForEachSocketCountAndChipVersion) {
    // The first two cases give no --chip-version and expect CS, which pins the default. The last
    // shows that the printed name need not resemble the option: cs-lite prints as VTA1 Lite.
    const LoadCase cases[] = {
        {"--chips 1", 0, "chipn=1P, chip_ver=CS\n\n"},
        {"--chips 4", 0, "chipn=4P, chip_ver=CS\n\n"},
        {"--chips 2 --chip-version es", 0, "chipn=2P, chip_ver=ES\n\n"},
        {"--chips 2 --chip-version cs-lite", 0, "chipn=2P, chip_ver=VTA1 Lite\n\n"},
    };
    for (const LoadCase &c : cases) {
        RunResult r = run(c.args);
        // These are EXPECTs, so one failing case does not stop the rest. The arguments go into the
        // message because the loop shares one line number among the cases.
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.version_line), std::string::npos) << c.args << "\n" << r.out;
    }
}

TEST(ArmServer, LoadsPcxbaseAfterSerlaneWithTheChipCount) {
    RunResult r = run("--chips 2");
    ASSERT_EQ(r.status, 0) << r.out;
    // The positions of the two messages are kept, not just their presence, because the test is
    // about load order: serlane must have reported success before pcxbase prints its first line.
    std::size_t serlane = r.out.find("arm-server: insmod serlane chipn=2: ok (0)\n");
    std::size_t insmod = r.out.find("PCX Base: [INFO]: reg_main_init: ");
    ASSERT_NE(serlane, std::string::npos) << r.out;
    ASSERT_NE(insmod, std::string::npos) << r.out;
    EXPECT_LT(serlane, insmod);
    std::size_t end = r.out.find('\n', insmod);
    // Cuts out the rest of the pcxbase line, from its prefix up to the newline. What stands
    // between the prefix and the closing words is left unchecked.
    std::string line = r.out.substr(insmod, end - insmod);
    // The 16 is the length of ": insmod success" and must change with that text. The subtraction
    // cannot wrap, since the line starts with the 33-character prefix that was just found.
    EXPECT_EQ(line.substr(line.size() - 16), ": insmod success") << line;
    // Searching from the end of the insmod line makes the version line count only if it comes
    // later. The chip count in it must be the 2 given on the command line.
    std::size_t version = r.out.find("PLUVEN version,22.12.1 chips: 2\n", end);
    EXPECT_NE(version, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("arm-server: insmod pcxbase env_chips=2: ok (0)\n"), std::string::npos) << r.out;
}

TEST(ArmServer, ToolRoadPowersUpAMacroAndReadsALaneThroughTheDevice) {
    for (const char *args :
         {"--chips 1", "--chips 4 --chip-version es", "--chips 2 --chip-version cs-lite"}) {
        RunResult r = run(args);
        // ASSERT leaves the whole test, so after a failed run the remaining argument sets are not
        // tried.
        ASSERT_EQ(r.status, 0) << args << "\n" << r.out;
        // One string holds three consecutive lines, so the search also proves their order and that
        // nothing is printed between them. The byte count includes the reply's own newline:
        // "macro[2] power up success" is 25 characters and the reply is 26 bytes.
        const char *expected =
            "arm-server: road serdes-tool: power up chip 0 macro 2, read lane 4, through "
            "/dev/serdestool_dev\n"
            "arm-server: road serdes-tool: macro power up: ioctl 0, reply 26 bytes: macro[2] power up "
            "success\n"
            "arm-server: road serdes-tool: lane power read: ioctl 0, reply 33 bytes: "
            "lane[4] power status is:power up\n";
        EXPECT_NE(r.out.find(expected), std::string::npos) << args << "\n" << r.out;
        // Then the macro's clock registers and lanes come up, and lane 4 is powered down and up; the
        // kernel log of the bring-up comes between the lines.
        for (const char *line :
             {"arm-server: road serdes-tool: macro init: ioctl 0, reply 22 bytes: macro[2] init success\n",
              "arm-server: road serdes-tool: lane power down: ioctl 0, reply 27 bytes: lane[4] power down "
              "success\n",
              "arm-server: road serdes-tool: lane power up: ioctl 0, reply 25 bytes: lane[4] power up "
              "success\n",
              "arm-server: road serdes-tool: firmware read: ioctl 0, reply 37 bytes: \n"
              "FW_VER:TQ7LRR2 Adapt A018 rev.1.0.2\n"}) {
            // Each line is searched for from the start of the output, so this loop proves that the
            // lines are present but not the order they come in.
            EXPECT_NE(r.out.find(line), std::string::npos) << args << "\n" << line;
        }
    }
}

TEST(ArmServer, ToolRoadPowersA16GMacroAndLaneAndSetsItsSpreadSpectrum) {
    RunResult r = run("--chips 1");
    ASSERT_EQ(r.status, 0) << r.out;
    // The five steps must follow each other with no other output between them. The last one prints
    // status 0x4000 and the run still exits with 0, so a status shown on a line does not by itself
    // mean failure.
    const char *expected =
        "arm-server: road serdes-tool: 16G macro power up: ioctl 0, reply 26 bytes: macro[5] power up "
        "success\n"
        "arm-server: road serdes-tool: 16G lane power down: ioctl 0, reply 28 bytes: lane[36] power down "
        "success\n"
        "arm-server: road serdes-tool: 16G lane power read: ioctl 0, reply 36 bytes: "
        "lane[36] power status is:power down\n"
        "arm-server: road serdes-tool: 16G lane power up: ioctl 0, reply 26 bytes: lane[36] power up "
        "success\n"
        "arm-server: road serdes-tool: 16G macro ssc: ioctl 0, status 0x4000, reply 28 bytes: macro 5 set "
        "ssc function ok\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
}

TEST(ArmServer, ToolRoadLoopsLaneEightBackUnderPrbs31) {
    RunResult r = run("--chips 1");
    ASSERT_EQ(r.status, 0) << r.out;
    // The prbs_set replies carry no newline of their own: the text is 21 bytes long, and the
    // newline that ends the printed line is not counted. In the status line, 08(02,04) places lane
    // 8 in macro 2 as its lane 4.
    for (const char *line :
         {"arm-server: road serdes-tool: loop par_tx2rx: ioctl 0, reply 35 bytes: lane[8] set loop par_tx2rx "
          "success\n",
          "arm-server: road serdes-tool: prbs31 tx: ioctl 0, reply 21 bytes: \nserdes 8 prbs_set ok\n",
          "arm-server: road serdes-tool: prbs31 rx: ioctl 0, reply 21 bytes: \nserdes 8 prbs_set ok\n",
          "arm-server: road serdes-tool: prbs status: ioctl 0, reply 73 bytes: \n PhySds 08(02,04) prbs: en "
          "1, type "
          "prbs31, state 0, cnt 0x0   ;  alos: 0\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

TEST(ArmServer, ToolRoadInitialisesA16GMacroReadsItsFirmwareAndResetsALane) {
    RunResult r = run("--chips 1");
    ASSERT_EQ(r.status, 0) << r.out;
    // Entries that join two printed lines, such as the eye followed by the loop, also check that
    // those steps are neighbours. The single-line entries may appear anywhere.
    for (const char *line :
         {"arm-server: road serdes-tool: 16G macro init: ioctl 0, reply 22 bytes: macro[5] init success\n",
          "arm-server: road serdes-tool: 16G firmware read: ioctl 0, reply 48 bytes: \n"
          "FW_VER:TQ5R2 API_v0.1.3 PCIE_SAS_App_rev.4.0.4\n",
          "arm-server: road serdes-tool: 16G lane reset: ioctl 0, reply 23 bytes: lane[36] reset success\n",
          "arm-server: road serdes-tool: 16G eye four point: ioctl 0, reply 72 bytes: "
          "\n PhySds 36(05,00) eye: low: -40,    top:  40,    left:-24,  right: 24  \n"
          "arm-server: road serdes-tool: 16G loop par_tx2rx: ioctl 0, reply 36 bytes: "
          "lane[36] set loop par_tx2rx success\n",
          "arm-server: road serdes-tool: 16G prbs31 tx and rx: ioctl 0, reply 22 bytes: \nserdes 36 prbs_set "
          "ok\n"
          "arm-server: road serdes-tool: 16G prbs status: ioctl 0, reply 73 bytes: "
          "\n PhySds 36(05,00) prbs: en 1, type prbs31, state 0, cnt 0x0   ;  alos: 0\n",
          // The two prints of the image load are two kernel log lines (the second has no KERN_CONT).
          "\nmacro 5 loading fw \nTQ5R2 API_v0.1.3 PCIE_SAS_App_rev.4.0.4\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
    }
    // The PCIe link log of the macro's lanes, in lane order, as the firmware kept it: every lane
    // adapting in DFE (DSAPI_CSR11 0xa000) after its calibration (DSAPI_CSR12 0x0040), its eye 80
    // high and 48 wide, then its link log (adaptations, calibrations, soft resets, adaptations
    // without a signal, use mode 0 PCIe, rate mode 1) and the next lane's first three words.
    // Lane 36 was brought up twice (macro init, lane reset, which soft-resets it twice).
    const char *link_log =
        "arm-server: road serdes-tool: 16G pcie link log: ioctl 0, reply 840 bytes: "
        "\n[m05d0]0000 0000 0 a000 0040 0 3777 710 666   0_  0 080 048 002 002 002 000 000 001 001 001 000 "
        "00 00 00"
        "\n[m05d1]0000 0000 0 a000 0040 0 3777 710 666   0_  0 080 048 001 001 000 000 000 001 001 001 000 "
        "00 00 00"
        "\n[m05d2]0000 0000 0 a000 0040 0 3777 710 666   0_  0 080 048 001 001 000 000 000 001 001 001 000 "
        "00 00 00"
        "\n[m05d3]0000 0000 0 a000 0040 0 3777 710 666   0_  0 080 048 001 001 000 000 000 001 001 001 000 "
        "00 00 00"
        "\n[m05d4]0000 0000 0 a000 0040 0 3777 710 666   0_  0 080 048 001 001 000 000 000 001 001 001 000 "
        "00 00 00"
        "\n[m05d5]0000 0000 0 a000 0040 0 3777 710 666   0_  0 080 048 001 001 000 000 000 001 001 001 000 "
        "00 00 00"
        "\n[m05d6]0000 0000 0 a000 0040 0 3777 710 666   0_  0 080 048 001 001 000 000 000 001 001 001 000 "
        "00 00 00"
        "\n[m05d7]0000 0000 0 a000 0040 0 3777 710 666   0_  0 080 048 001 001 000 000 000 001 000 000 000 "
        "00 00 00"
        "\narm-server: road serdes-tool: 16G eye four point: ";
    // The reply length follows from the layout: a lane's record is 105 characters with its leading
    // newline, and eight lanes make 840. The next road line at the end of the string proves that
    // nothing follows lane 7. That lane has no successor in the log, so its three words for the
    // next lane are zero, where the other lanes show 001 001 000.
    EXPECT_NE(r.out.find(link_log), std::string::npos) << r.out;
}

// The key report of a 16G lane reads the firmware's lane record: the eye it measured when the
// lane's adaptation ended, and after CTLE only once an adaptation ran CTLE (PCIe lanes adapt in
// DFE alone until the tool asks for a CTLE and DFE adaptation).
TEST(ArmServer, ToolKeyReportOfA16GLaneShowsTheFirmwaresEyeRecord) {
    // The commands run in order within one boot, so the second report sees what the adaptation
    // left behind. Lane 37 is lane 1 of macro 5, printed as M5DS1, and the macro must be
    // initialised before either report.
    RunResult r = run(
        "--chips 1 --tool \"POWER rw=0x10000 macro_id=5 init_param=4\" "
        "--tool \"MAININFO start_sds_id=37 sds_num=1 val0=2\" --tool \"ADAPT start_sds_id=37 cmd_type=0\" "
        "--tool \"MAININFO start_sds_id=37 sds_num=1 val0=2\"");
    ASSERT_EQ(r.status, 0) << r.out;
    // The Sram line is the same in both reports, so it is kept once and put in front of both
    // expected texts.
    const std::string sram =
        "\nM5DS1 Sram dlev:40, eye err:0,TX_SPARE12:0,upPoint:40,downPoint:-40,leftPoint:-24,rightPoint:24";
    const std::string before = sram +
                               "\nM5DS1, bst_eye_left_b:0,bst_eye_right_b:0,bst_eye_down_b:0,bst_eye_up_b:0,"
                               "bst_eye_left_a:24,bst_eye_right_a:24,bst_eye_down_a:40,bst_eye_up_a:40"
                               "\nM5DS1 HVCC:1200 mV, LVCC:900 mV\n";
    // Only the four values ending in _b differ from the earlier report. They go from 0 to 24, 24,
    // 40 and 40, one more digit each, which is why the reply grows from 841 to 845 bytes.
    const std::string after =
        sram +
        "\nM5DS1, bst_eye_left_b:24,bst_eye_right_b:24,bst_eye_down_b:40,bst_eye_up_b:40,"
        "bst_eye_left_a:24,bst_eye_right_a:24,bst_eye_down_a:40,bst_eye_up_a:40"
        "\nM5DS1 HVCC:1200 mV, LVCC:900 mV\n";
    const std::size_t first =
        r.out.find("arm-server: tool MAININFO start_sds_id=37 sds_num=1 val0=2: ioctl 0, reply 841 bytes: ");
    ASSERT_NE(first, std::string::npos) << r.out;
    // Each search starts at the previous match, which fixes the order report, adaptation, report.
    // Without the start position, text from another step could satisfy a check.
    const std::size_t adapt = r.out.find(
        "arm-server: tool ADAPT start_sds_id=37 cmd_type=0: ioctl 0, reply 29 bytes: "
        "\nmacro5 ds1 ctle_dfe adapt ok\n",
        first);
    ASSERT_NE(adapt, std::string::npos) << r.out;
    const std::size_t second = r.out.find(
        "arm-server: tool MAININFO start_sds_id=37 sds_num=1 val0=2: ioctl 0, reply 845 bytes: ", adapt);
    ASSERT_NE(second, std::string::npos) << r.out;
    // The earlier text begins with the Sram line, so equal positions mean that the first Sram line
    // after the first report goes on with the zero values. If neither text were found the two
    // results would also be equal, and the next check catches that, because npos is not below the
    // adaptation's position.
    EXPECT_EQ(r.out.find(before, first), r.out.find(sram, first)) << r.out;
    EXPECT_LT(r.out.find(before, first), adapt) << r.out;
    EXPECT_NE(r.out.find(after, second), std::string::npos) << r.out;
}

TEST(ArmServer, ToolLaneReinitOfA16GLaneNeverInitialisedFails) {
    // No POWER command comes first, so macro 5 has not been initialised when the lane reset is
    // asked for.
    RunResult r = run("--chips 1 --tool \"RESET cmd_type=1 start_sds_id=36\"");
    EXPECT_EQ(r.status, 1) << r.out;
    // The ioctl itself returns 0 and the failure shows only in the status and the text, yet the
    // runner must exit with 1. The kernel's message ends in a carriage return and newline and must
    // come directly before the tool's line.
    EXPECT_NE(
        r.out.find(" phy_sds_id 36 not init before\r\n"
                   "arm-server: tool RESET cmd_type=1 start_sds_id=36: ioctl 0, status 0x5, reply 22 bytes: "
                   "lane[36] reset failed\n"),
        std::string::npos)
        << r.out;
}

TEST(ArmServer, ToolAdaptsAnInitialised16GLane) {
    // Puts macro 5 into the state that the ADAPT commands need. The trailing space matters,
    // because the next --tool option is appended straight onto this string.
    const std::string init = "--chips 1 --tool \"POWER rw=0x10000 macro_id=5 init_param=4\" ";
    // The reply holds what is printed after "ioctl 0, ", so a failing case starts with its status
    // and a passing one with the reply length.
    struct Case {
        const char *command;
        int status;  // the coarse tune out of range fails by its handler's status
        const char *reply;
    };
    const Case cases[] = {
        {"ADAPT start_sds_id=36 cmd_type=0", 0, "reply 29 bytes: \nmacro5 ds0 ctle_dfe adapt ok\n"},
        {"ADAPT start_sds_id=36 cmd_type=4 val0=50001", 1,
         "status 0x16, reply 34 bytes: \nmacro5 ds0 adapt coarse tune fail\n"},
        {"ADAPT start_sds_id=36 cmd_type=4 val0=1000", 0,
         "reply 32 bytes: \nmacro5 ds0 adapt coarse tune ok\n"},
    };
    for (const Case &c : cases) {
        // Each case boots afresh, so an adaptation made by one case cannot influence the next.
        RunResult r = run(init + "--tool \"" + c.command + "\"");
        EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.out;
        // Checking the initialisation in the failing case too shows that exit status 1 comes from
        // the ADAPT command and not from the setup before it.
        EXPECT_NE(
            r.out.find("arm-server: tool POWER rw=0x10000 macro_id=5 init_param=4: ioctl 0, reply 22 bytes: "
                       "macro[5] init success\n"),
            std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(std::string("arm-server: tool ") + c.command + ": ioctl 0, " + c.reply),
                  std::string::npos)
            << c.command << "\n"
            << r.out;
    }
}

TEST(ArmServer, ToolDpmAndSupplyOf16GMacros) {
    RunResult fresh = run("--chips 1 --tool DPM");
    // Macros 4 to 10 are the ones expected to be down after a boot with no POWER command. The
    // number is printed with two digits, so macro 4 is searched for as "Macro 04".
    for (unsigned m = 4; m <= 10; ++m) {
        // The longest text made here is 24 characters and a NUL, which fits.
        char line[32];
        std::snprintf(line, sizeof(line), " Macro %02u is power down\n", m);
        EXPECT_NE(fresh.out.find(line), std::string::npos) << line << "\n" << fresh.out;
    }
    RunResult up =
        run("--chips 1 --tool \"POWER rw=0x10000 macro_id=4 init_param=1\" "
            "--tool \"POWER rw=0x10000 macro_id=5 init_param=4\" --tool DPM "
            "--tool \"VOLTAGE chnl_sel=3 start_sds_id=36\"");
    EXPECT_EQ(up.status, 0) << up.out;
    const std::size_t dpm = up.out.find("\n Macro 05 temperature[25] (cmosCorner ");
    ASSERT_NE(dpm, std::string::npos) << up.out;
    // The three searches are chained, so the type 0 entry must come after macro 5's temperature
    // and type 1 after type 0. The corner values between them are not pinned.
    const std::size_t type0 = up.out.find(", type 0) (cmosCorner ", dpm);
    ASSERT_NE(type0, std::string::npos) << up.out;
    EXPECT_NE(up.out.find(", type 1) ", type0), std::string::npos) << up.out;
    EXPECT_NE(up.out.find("[chip0 sds36] hvcc voltage value: 1200 mV\n"), std::string::npos) << up.out;
}

TEST(ArmServer, ToolLoopsA16GLaneAndChecksItsOwnPattern) {
    // The order of the commands matters: the loop is set before the pattern is started, so the
    // lane's receiver checks what its own transmitter sends. The last command reads back the type
    // that val0=8 selected, prbs31, with a count of 0.
    RunResult r =
        run("--chips 1 --tool \"POWER rw=0x10000 macro_id=5 init_param=4\" "
            "--tool \"LOOP rw=0x10000 start_sds_id=36 val0=1\" "
            "--tool \"PRBS rw=0x10000 start_sds_id=36 sds_num=1 direction=2 val0=8\" "
            "--tool \"PRBS cmd_type=1 start_sds_id=36 sds_num=1\"");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char *line :
         {"reply 36 bytes: lane[36] set loop par_tx2rx success\n",
          "reply 22 bytes: \nserdes 36 prbs_set ok\n",
          "reply 73 bytes: \n PhySds 36(05,00) prbs: en 1, type prbs31, state 0, cnt 0x0   ;  alos: 0\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

TEST(ArmServer, ToolMeasuresTheFourPointEyeOfA16GLane) {
    RunResult r =
        run("--chips 1 --tool \"POWER rw=0x10000 macro_id=5 init_param=4\" "
            "--tool \"EYE start_sds_id=36 cmd_type=0\"");
    EXPECT_EQ(r.status, 0) << r.out;
    // These four points agree with the eye in the PCIe link log: from -40 to 40 is 80 high, and
    // from -24 to 24 is 48 wide.
    EXPECT_NE(r.out.find("arm-server: tool EYE start_sds_id=36 cmd_type=0: ioctl 0, reply 72 bytes: "
                         "\n PhySds 36(05,00) eye: low: -40,    top:  40,    left:-24,  right: 24  \n"),
              std::string::npos)
        << r.out;
}

// On a fresh boot the 16G macros are still in reset: nothing they are asked to store stays.
TEST(ArmServer, ToolCommandsRunOnAFreshBootInsteadOfTheRoads) {
    // The line is the runner's whole output for the command, from its echoed arguments to the end
    // of the reply.
    struct Case {
        const char *args;
        int status;
        const char *line;
    };
    // There are two kinds of failure here. SSC reaches its handler, so the ioctl gives 0 and the
    // reply explains the error. An unknown register field makes the ioctl itself give 1 with no
    // reply, which is printed as "(no text)". Both must end in exit status 1.
    const Case cases[] = {
        {"--tool \"SSC macro_id=5 init_param=2 FieldName=0,47,2,33,0\"", 1,
         "arm-server: tool SSC macro_id=5 init_param=2 FieldName=0,47,2,33,0: ioctl 0, status 0x4113, reply "
         "32 bytes: "
         "macro 5 set ssc function failed\n"},
        {"--tool \"REG start_sds_id=36 FieldName=PMA_MODE\"", 0,
         "arm-server: tool REG start_sds_id=36 FieldName=PMA_MODE: ioctl 0, reply 54 bytes: "
         "\nCHIP0 MACRO5 DS0 PMA_MODE(addr:0x0) value is 0x2(2)  \n"},
        {"--tool \"REG start_sds_id=36 FieldName=0x4060\"", 0,
         "arm-server: tool REG start_sds_id=36 FieldName=0x4060: ioctl 0, reply 43 bytes: "
         "\nchip0 macro5 reg_addr 0x4060 value: 0x2000\n"},
        {"--tool \"REG start_sds_id=36 FieldName=\"", 1,
         "arm-server: tool REG start_sds_id=36 FieldName=: ioctl 1, status 0x12346, reply 0 bytes: (no "
         "text)\n"},
        {"--tool \"REG start_sds_id=36 FieldName=NO_SUCH_FIELD\"", 1,
         "arm-server: tool REG start_sds_id=36 FieldName=NO_SUCH_FIELD: ioctl 1, status 0x12346, reply 0 "
         "bytes: "
         "(no text)\n"},
    };
    for (const Case &c : cases) {
        RunResult r = run(std::string("--chips 1 ") + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.args << "\n" << r.out;
        // A --tool command takes the place of the default road, so no line of that road may
        // appear.
        EXPECT_EQ(r.out.find("road serdes-tool"), std::string::npos) << r.out;
    }
    // Repeatable: each command in its order.
    RunResult r = run(
        "--chips 1 --tool \"POWER cmd_type=1 start_sds_id=36\" --tool \"POWER cmd_type=1 start_sds_id=4\"");
    EXPECT_EQ(r.status, 0) << r.out;
    // One string spans the end of the first command's output and the start of the second's, which
    // proves the order. It stops after "ioctl 0", so the reply for lane 4 is left open.
    EXPECT_NE(r.out.find("arm-server: tool POWER cmd_type=1 start_sds_id=36: ioctl 0, reply 34 bytes: "
                         "lane[36] power status is:power up\n"
                         "arm-server: tool POWER cmd_type=1 start_sds_id=4: ioctl 0"),
              std::string::npos)
        << r.out;
}

TEST(ArmServer, RefusesUnknownOptions) {
    // Covers an option without its value, a value that does not parse, an unknown option, an
    // unknown tool command, and an unknown key or bad value inside a known command.
    for (const char *args : {"--chips", "--chips x", "--chip-version zz", "--frobnicate", "--tool",
                             "--tool NOSUCH", "--tool \"REG nosuch=1\"", "--tool \"REG chip_id=x\""}) {
        RunResult r = run(args);
        // Exit status 2 keeps a refused command line apart from a command that ran and failed,
        // which gives 1.
        EXPECT_EQ(r.status, 2) << args;
        // One line that names what was wrong.
        EXPECT_EQ(r.out.rfind("arm-server: ", 0), 0u) << r.out;
        // The first newline must be the last character, so exactly one line was printed. Empty
        // output would slip through here, since both sides wrap to the same value, but the prefix
        // check above fails on it.
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    }
}

}  // namespace
