// pcxagent: load and unload, dispatch of the operation table, configuration access through read and
// write calls, bus mastering, the slot-name and extern-API operations, and the line format.
#include <vclock/clock.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "pcxagent_fixture.h"

namespace {

using ::testing::ElementsAre;

TEST_F(PcxagentTest, ReadsTheDmaFunctionsIdsAndReturnsZeroWhateverTheCount) {
    CfgRecord out{};
    ASSERT_EQ(cfg(false, {0x0008, 0, 4, 0xAA, ~0ULL}, &out, 3), 0);
    EXPECT_EQ(out.bdf, 0x0008u);
    EXPECT_EQ(out.offset, 0u);
    EXPECT_EQ(out.width, 4u);
    EXPECT_EQ(out.pad, 0xAAu);
    EXPECT_EQ(out.value, 0x5E0D7A1Cull);
    ASSERT_EQ(cfg(false, {0x0008, 2, 2, 0, ~0ULL}, &out), 0);
    EXPECT_EQ(out.value, 0x5E0Dull);                           // zero-extended
    ASSERT_EQ(cfg(false, {0x0000, 0x100, 4, 0, 0}, &out), 0);  // the root port's AER header
    EXPECT_EQ(out.value, 0x14820001ull);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(hk::pci::refs(0, 0x08), 0);
    EXPECT_EQ(hk::pci::refs(0, 0x00), 0);
}

struct BadCfg {
    const char *name;
    bool write;
    CfgRecord rec;
    std::vector<std::string> lines;
};

TEST_F(PcxagentTest, RefusesBadAccessesWithEinval) {
    const BadCfg cases[] = {
        {"width 3", false, {0x0008, 0, 3, 0, 0}, {"[Device (0:1.0) read config failed.]"}},
        {"width 8", true, {0x0008, 0, 8, 0, 0}, {"[Device (0:1.0) write config failed.]"}},
        {"misaligned", false, {0x0008, 2, 4, 0, 0}, {"[Device (0:1.0) read config failed.]"}},
        {"beyond 256", false, {0x0008, 0x100, 4, 0, 0}, {"[Device (0:1.0) read config failed.]"}},
        {"beyond 4096", false, {0x0000, 0x1000, 1, 0, 0}, {"[Device (0:0.0) read config failed.]"}},
        {"no function", false, {0x0010, 0, 4, 0, 0}, {}},
        {"no function write", true, {0x0300, 0, 4, 0, 0}, {}},
    };
    for (const BadCfg &c : cases) {
        hk::clear_log();
        EXPECT_EQ(cfg(c.write, c.rec), -EINVAL) << c.name;
        EXPECT_EQ(texts(), c.lines) << c.name;
    }
    EXPECT_EQ(hk::pci::refs(0, 0x08), 0);
}

// A refused access is logged as the file operation's own line: the read's or the write's function,
// whatever helper does the work.
TEST_F(PcxagentTest, RefusalLinesNameTheReadOrWriteCall) {
    for (bool write : {false, true}) {
        hk::clear_log();
        EXPECT_EQ(cfg(write, {0x0008, 0, 3, 0, 0}), -EINVAL);
        const std::vector<hk::LogLine> got = hk::log_lines();
        ASSERT_EQ(got.size(), 1u) << write;
        const std::string want = std::string("[Device (0:1.0) ") + (write ? "write" : "read") +
                                 " config failed.][pciemgt][" +
                                 (write ? "PCIEMGT_KNL_ConfigWrite," : "PCIEMGT_KNL_ConfigRead,");
        EXPECT_EQ(got[0].text.substr(0, want.size()), want);
    }
}

TEST_F(PcxagentTest, WriteReachesConfigurationSpaceAtItsWidth) {
    sim::PciFunction &dma = pci.function(0, 1, 0);
    dma.clear_log();
    ASSERT_EQ(cfg(true, {0x0008, 4, 2, 0, 0xFFFF0006}, nullptr), 0);
    EXPECT_EQ(dma.peek(4) & 0xFFFF, 0x0006u);
    std::vector<hwbus::Access> log = dma.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].is_write);
    EXPECT_EQ(log[0].width, 2u);
}

TEST_F(PcxagentTest, ACopyFaultFailsWithTheCopyLine) {
    proc.fault_at(buf + 23);
    EXPECT_EQ(cfg(false, {0x0008, 0, 4, 0, 0}), -EINVAL);
    EXPECT_THAT(texts(), ElementsAre("[Copy data from user failed.]"));
}

// An operation whose record cannot be read in whole fails before it acts, with one line that gives
// the bytes left over and names the function the line has always named.
TEST_F(PcxagentTest, AnUnreadableRecordFailsWithTheCopyLineOfItsOperation) {
    struct Row {
        unsigned cmd;
        std::size_t readable;  // bytes of the record before the faulting one
        const char *line;
    };
    const Row rows[] = {
        {0x18, 5, "[Copy data from user fail, return 3.][pciemgt][PCIE_KACP_CopyLogicRecord,"},
        {0x1D, 5, "[Copy data from user fail, return 3.][pciemgt][PCIE_KACP_CreateSysFile,"},
        {0x20, 20, "[Copy data from user fail, return 4.][pciemgt][PCIE_KACP_CrtSlotsFile,"},
        {0x21, 100, "[Copy data from user fail, return 36.][pciemgt][PCIE_KACP_CopySlotIntRecord,"},
        {0x26, 4, "[Copy data from user fail, return 20.][pciemgt][PCIE_KACP_GetPciSlot,"},
    };
    for (const Row &r : rows) {
        hk::clear_log();
        const std::uint64_t rec = proc.map(4096);  // a fault of its own for each operation
        const std::uint32_t bdf = 0x0008;
        proc.poke(rec, &bdf, sizeof(bdf));
        proc.fault_at(rec + r.readable);
        EXPECT_EQ(proc.ioctl(fd, r.cmd, rec), 1) << r.cmd;
        const std::vector<hk::LogLine> got = hk::log_lines();
        ASSERT_EQ(got.size(), 1u) << r.cmd;
        EXPECT_EQ(got[0].text.substr(0, std::string(r.line).size()), r.line) << r.cmd;
    }
    EXPECT_EQ(hk::pci::refs(0, 0x08), 0);
}

// The io-expand alarm and slot-name operations look their function up through one helper; an absent
// function is still logged as the operation's own line, naming the function it has always named.
TEST_F(PcxagentTest, AnAbsentFunctionIsLoggedAsItsOperationsLine) {
    struct Row {
        unsigned cmd;
        std::vector<std::uint32_t> record;  // words, the bdf first
        const char *line;
    };
    const Row rows[] = {
        {0x1D,
         {0x0300, 1},
         "[Get device(3:0.0) pci_dev failed.][pciemgt][PCIE_KACP_CreateIoExpandAlarmFile,"},
        {0x20,
         {0x0300, 0, 0x35, 0, 0, 0},
         "[Get device(3:0.0) pci_dev failed.][pciemgt][PCIE_KACP_CrtSlotsObj,"},
    };
    for (const Row &r : rows) {
        hk::clear_log();
        proc.poke(buf, r.record.data(), r.record.size() * sizeof(std::uint32_t));
        EXPECT_EQ(proc.ioctl(fd, r.cmd, buf), 1) << r.cmd;
        const std::vector<hk::LogLine> got = hk::log_lines();
        ASSERT_FALSE(got.empty()) << r.cmd;
        EXPECT_EQ(got[0].text.substr(0, std::string(r.line).size()), r.line) << r.cmd;
    }
}

TEST_F(PcxagentTest, UnknownNumbersReturnOneSilently) {
    for (unsigned cmd : {0x12u, 0x15u, 0x23u, 0u, 0x133u, 0xC0045033u}) {
        EXPECT_EQ(proc.ioctl(fd, cmd, buf), 1) << cmd;
    }
    EXPECT_TRUE(hk::log_lines().empty());
}

TEST_F(PcxagentTest, BusMasterOnAnyFunctionIgnoringBdfBits31To24) {
    sim::PciFunction &dma = pci.function(0, 1, 0);
    EXPECT_EQ(op<std::uint32_t>(0x33, 0xFF000008u), 0);
    EXPECT_EQ(dma.peek(4) & 0x4, 0x4u);
    EXPECT_EQ(op<std::uint32_t>(0x32, 0x00000008u), 0);
    EXPECT_EQ(dma.peek(4) & 0x4, 0x0u);
    EXPECT_EQ(op<std::uint32_t>(0x33, 0x00000018u), 1);
    EXPECT_THAT(texts(), ElementsAre("[Device(0:1.0) enable bus master success.]",
                                     "[Device(0:1.0) disable bus master success.]",
                                     "[Get device(0:3.0) pci dev failed.]"));
    EXPECT_EQ(hk::pci::refs(0, 0x08), 0);
    proc.fault_at(buf);
    hk::clear_log();
    EXPECT_EQ(proc.ioctl(fd, 0x33, buf), 1);
    EXPECT_THAT(texts(), ElementsAre("[Get data from usr failed.]"));
}

TEST_F(PcxagentTest, LinesCarryNameFunctionLineCommandAndPid) {
    ASSERT_EQ(op<std::uint32_t>(0x33, 0x8u), 0);
    std::vector<hk::LogLine> lines = hk::log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 6);  // information
    const std::string head = "[Device(0:1.0) enable bus master success.][pciemgt][PCIE_KACP_SetBusMaster,";
    EXPECT_EQ(lines[0].text.rfind(head, 0), 0u) << lines[0].text;
    const std::string tail = "][tool," + std::to_string(proc.pid()) + "]";
    EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - tail.size()), tail);
}

TEST_F(PcxagentTest, SlotNameOfAnUnmanagedFunctionFails) {
    std::uint8_t rec[24] = {0x08};
    EXPECT_EQ(op(0x26, rec), 1);
    EXPECT_THAT(texts(), ElementsAre("[Get device(0:1.0) fail.]", "[Get dev(0:1.0) fail.]"));
    EXPECT_EQ(hk::pci::refs(0, 0x08), 0);
}

TEST_F(PcxagentTest, ExternApiWaitInterruptedBySignalReturnsOne) {
    proc.poke(buf, "\x55\x55\x55\x55", 4);
    hk::fault::signal_next_wait();
    EXPECT_EQ(proc.ioctl(fd, 0x31, buf), 1);
    EXPECT_THAT(texts(), ElementsAre("[Can not get down interruptible semaphore.]"));
    EXPECT_EQ(proc.peek(buf, 4), (std::vector<std::uint8_t>{0x55, 0x55, 0x55, 0x55}));
}

TEST_F(PcxagentTest, LogicOperationsFailWithoutTheBoardSupportModule) {
    std::uint32_t rec[2] = {0x10, 0x1234};
    EXPECT_EQ(op(0x18, rec), 1);
    EXPECT_EQ(op(0x19, rec), 1);
    EXPECT_EQ(op(0x1A, rec), 1);
    EXPECT_EQ(op(0x1B, rec), 1);
    EXPECT_THAT(texts(), ElementsAre("[Write logic reg addr(0x10) failed, return 1.]",
                                     "[Read logic reg addr(0x10) failed, return 1.]",
                                     "[Write logic ram addr(0x10) failed, return 1.]",
                                     "[Read logic ram addr(0x10) failed, return 1.]"));
}

class PcxagentLoad : public PcxagentTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(kernel.insmod("ksafemem"), 0);
        ASSERT_EQ(kernel.insmod("pcieinf_knl"), 0);
        hk::clear_log();
    }
};

TEST_F(PcxagentLoad, LoadAndUnloadLines) {
    ASSERT_EQ(kernel.insmod("pcxagent"), 0);
    EXPECT_THAT(
        texts(),
        ElementsAre("[PCIe knl comp ini begin, version PCIEMGT_KNL_CMP 1.0.2]", "[PCIe knl comp ini success]",
                    "[Creat moudle sys file sucess.]", "[Creat chiperr moudle sys file sucess.]",
                    "[Creat moudle sys file sucess.]", "[Creat extern handle moudle sys file sucess.]"));
    auto node = kernel.node("/dev/pcxagent");
    ASSERT_TRUE(node.has_value());
    hk::clear_log();
    ASSERT_EQ(kernel.rmmod("pcxagent"), 0);
    EXPECT_THAT(texts(),
                ElementsAre("[PCIe knl comp exit begin, version PCIEMGT_KNL_CMP 1.0.2]",
                            "[PCIe knl comp exit success]", "[Destroy chiperr sys file and del data sucess.]",
                            "[Destroy extern handle module sys file and del data sucess.]"));
    EXPECT_FALSE(kernel.node("/dev/pcxagent").has_value());
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

TEST_F(PcxagentLoad, AFailedDeviceRegistrationFailsTheLoadWithNothingLeft) {
    const std::pair<hk::FaultSite, const char *> sites[] = {
        {hk::FaultSite::ChrdevRegion, "[Alloc chrdev failed.]"},
        {hk::FaultSite::CdevAdd, nullptr},
        {hk::FaultSite::ClassCreate, nullptr},
        {hk::FaultSite::DeviceCreate, "[Dev create failed.]"},
    };
    for (const auto &[site, line] : sites) {
        hk::clear_log();
        hk::ScopedFault fault(site);
        EXPECT_EQ(kernel.insmod("pcxagent"), -1) << site;
        EXPECT_FALSE(kernel.loaded("pcxagent")) << site;
        EXPECT_FALSE(kernel.node("/dev/pcxagent").has_value()) << site;
        std::vector<std::string> want = {"[PCIe knl comp ini begin, version PCIEMGT_KNL_CMP 1.0.2]"};
        if (line != nullptr) {
            want.push_back(line);
        }
        want.push_back("[Ioctl reg fail.]");
        EXPECT_EQ(texts(), want) << site;
    }
    EXPECT_EQ(kernel.live_allocations(), 0u);
    EXPECT_EQ(kernel.insmod("pcxagent"), 0);
}

// Everything the device's operations use is set up before its node appears: a service that opens
// /dev/pcxagent the instant it exists is served, and every lock it reaches there is one that was
// initialised (the host kernel fails the run on a lock used before its initialisation).
TEST_F(PcxagentLoad, AServiceThatOpensTheNodeAtOnceFindsEveryOperationReady) {
    const std::string board = "/sys/ctrlboard/ctrl_board_alarm.ini";
    const std::string boardMd5 = "/sys/ctrlboard/ctrl_board_alarm_md5.ini";
    hk::UserProcess svc(0, 0, "svc");
    std::vector<long> got;
    std::string text, md5;
    hk::on_node_created([&](const std::string &path) {
        if (path != "/dev/pcxagent") {
            return;
        }
        int dev = svc.open(path, O_RDWR);
        ASSERT_GE(dev, 0);
        std::uint64_t rec = svc.map(4096);
        auto call = [&](unsigned cmd, const void *in, std::size_t len) {
            svc.poke(rec, in, len);
            return svc.ioctl(dev, cmd, rec);
        };
        const std::uint32_t rootPort = 0;
        const std::uint32_t shm[3] = {1, 2, 4096};
        const std::uint32_t boardFiles[2] = {0, 2};
        got.push_back(call(0x1C, &rootPort, 4));      // the managed-device list's mutex
        got.push_back(call(0x1E, shm, sizeof(shm)));  // the shared-memory mutex
        std::int64_t map = svc.mmap(dev, 4096, shm_offset(1, 2));
        got.push_back(map > 0 ? 0 : map);
        hk::fault::signal_next_wait();
        got.push_back(svc.ioctl(dev, 0x31, rec));  // waits on the extern-API semaphore: interrupted
        got.push_back(call(0x1D, boardFiles, sizeof(boardFiles)));  // the alarm files' mutex
        got.push_back(svc.write_file(board, "early"));              // the texts' spinlocks
        got.push_back(svc.write_file(boardMd5, "e1"));
        got.push_back(svc.read_file(board, &text));
        got.push_back(svc.read_file(boardMd5, &md5));
        if (map > 0) {
            svc.munmap(static_cast<std::uint64_t>(map));
        }
        svc.close(dev);
    });
    ASSERT_EQ(kernel.insmod("pcxagent"), 0);
    hk::on_node_created(nullptr);
    EXPECT_EQ(got, (std::vector<long>{0, 0, 0, 1, 0, 5, 2, 5, 2}));
    EXPECT_EQ(text, "early");
    EXPECT_EQ(md5, "e1");
    std::vector<std::string> t = texts();
    EXPECT_NE(std::find(t.begin(), t.end(), "[Can not get down interruptible semaphore.]"), t.end());

    // What the early service made stays after the load.
    fd = proc.open("/dev/pcxagent", O_RDWR);
    ASSERT_GE(fd, 0);
    buf = proc.map(4096);
    EXPECT_EQ(alloc(1, 2, 4096), 0);
    EXPECT_EQ(alloc(1, 2, 8192), 1);  // the block exists with its first size
    EXPECT_EQ(op(0x1C, std::uint32_t{0}), 0);
    EXPECT_EQ(hk::pci::refs(0, 0), 1);  // one record
    std::string now;
    EXPECT_EQ(proc.read_file(board, &now), 5);
    EXPECT_EQ(now, "early");
}

}  // namespace

namespace {

// With the board-support module loaded (its own CPLD model, as on the AArch64 server).
class PcxagentLogic : public PcxagentTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(kernel.insmod("bsp_knl", "cpld=model"), 0);
        PcxagentTest::SetUp();
    }
    std::uint8_t *model() { return reinterpret_cast<std::uint8_t *>(kernel.symbol("bsp_knl_cpld_model")); }
    std::uint8_t *ram() { return reinterpret_cast<std::uint8_t *>(kernel.symbol("bsp_knl_cpld_ram")); }
};

TEST_F(PcxagentLogic, WritesTheLowByteAndReadsBackKeepingBytes5To7) {
    std::uint32_t w[2] = {0x10, 0x1234};
    EXPECT_EQ(op(0x18, w), 0);
    EXPECT_EQ(model()[0x10], 0x34);
    std::uint32_t r[2] = {0x10, 0xA5B6C7FF};
    std::uint32_t back[2] = {};
    EXPECT_EQ(op(0x19, r, &back), 0);
    EXPECT_EQ(back[0], 0x10u);
    EXPECT_EQ(back[1], 0xA5B6C734u);
    std::uint32_t wr[2] = {0x20, 0x99};
    EXPECT_EQ(op(0x1A, wr), 0);
    EXPECT_EQ(ram()[0x20], 0x99);
    std::uint32_t rr[2] = {0x20, 0};
    EXPECT_EQ(op(0x1B, rr, &back), 0);
    EXPECT_EQ(back[1], 0x99u);
    EXPECT_TRUE(texts().empty());
}

TEST_F(PcxagentLogic, AFailedBoardCallAndAnUnwritableRecordGiveOne) {
    *reinterpret_cast<int *>(kernel.symbol("bsp_knl_fail_next")) = -5;
    std::uint32_t w[2] = {0x10, 1};
    EXPECT_EQ(op(0x18, w), 1);
    std::uint32_t past[2] = {0x10000, 0};  // beyond the CPLD's registers
    EXPECT_EQ(op(0x19, past), 1);
    proc.fault_at(buf + 5);
    std::uint32_t r[2] = {0x10, 0};
    proc.poke(buf, r, 5);
    EXPECT_EQ(proc.ioctl(fd, 0x19, buf), 1);
    EXPECT_THAT(texts(), ElementsAre("[Write logic reg addr(0x10) failed, return -5.]",
                                     "[Read logic reg addr(0x10000) failed, return -1.]",
                                     "[Copy data from user fail, return 3.]"));
}

TEST_F(PcxagentLogic, TheBoardSupportModuleIsHeldFromFirstUseToUnload) {
    EXPECT_EQ(kernel.rmmod("bsp_knl"), 0);  // not used yet: nothing holds it
    ASSERT_EQ(kernel.insmod("bsp_knl", "cpld=model"), 0);
    std::uint32_t w[2] = {0x10, 1};
    EXPECT_EQ(op(0x18, w), 0);
    EXPECT_EQ(op(0x18, w), 0);  // one reference, however often it is used
    EXPECT_EQ(kernel.rmmod("bsp_knl"), -EBUSY);
    ASSERT_EQ(proc.close(fd), 0);
    ASSERT_EQ(kernel.rmmod("pcxagent"), 0);
    EXPECT_EQ(kernel.rmmod("bsp_knl"), 0);
}

}  // namespace

namespace {

TEST_F(PcxagentLogic, RacingFirstUsesKeepOneReferenceOnTheBoardSupportModule) {
    // Four services use the logic registers for the first time at once; whichever loses the race
    // to cache a function gives its reference back, so after pcxagent unloads nothing holds bsp_knl.
    std::vector<std::unique_ptr<vclock::Thread>> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 4; ++t) {
        threads.push_back(std::make_unique<vclock::Thread>("svc" + std::to_string(t), [&ok, t] {
            hk::UserProcess svc(0, 0, "svc");
            int f = svc.open("/dev/pcxagent", O_RDWR);
            std::uint64_t b = svc.map(8);
            std::uint32_t rec[2] = {0x20u + static_cast<std::uint32_t>(t),
                                    0x40u + static_cast<std::uint32_t>(t)};
            svc.poke(b, rec, sizeof(rec));
            ok += svc.ioctl(f, t % 2 == 0 ? 0x18 : 0x1A, b) == 0;
            svc.close(f);
        }));
    }
    for (auto &th : threads) {
        th->join();
    }
    EXPECT_EQ(ok.load(), 4);
    EXPECT_EQ(model()[0x20], 0x40);
    EXPECT_EQ(ram()[0x21], 0x41);
    EXPECT_EQ(kernel.rmmod("bsp_knl"), -EBUSY);
    ASSERT_EQ(proc.close(fd), 0);
    ASSERT_EQ(kernel.rmmod("pcxagent"), 0);
    EXPECT_EQ(kernel.rmmod("bsp_knl"), 0);
}

// The race made certain: between this service's symbol_get and its cache update another service
// runs the same first use to the end, so this one finds the cache taken. Its call still works
// through the cached function, and its own reference goes back.
TEST_F(PcxagentLogic, AFirstUseThatFindsTheCacheTakenPutsItsReferenceBack) {
    std::vector<std::string> gets;
    bool raced = false;
    hk::on_symbol_get([&](const char *name) {
        gets.emplace_back(name);
        if (raced) {
            return;
        }
        raced = true;
        vclock::Thread other("svc2", [] {
            hk::UserProcess svc(0, 0, "svc2");
            int f = svc.open("/dev/pcxagent", O_RDWR);
            std::uint64_t b = svc.map(8);
            std::uint32_t rec[2] = {0x21, 0x77};
            svc.poke(b, rec, sizeof(rec));
            EXPECT_EQ(svc.ioctl(f, 0x18, b), 0);
            svc.close(f);
        });
        other.join();
    });
    std::uint32_t w[2] = {0x20, 0x66};
    EXPECT_EQ(op(0x18, w), 0);
    hk::on_symbol_get(nullptr);
    EXPECT_EQ(gets.size(), 2u);  // both looked the function up
    EXPECT_EQ(model()[0x20], 0x66);
    EXPECT_EQ(model()[0x21], 0x77);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(kernel.rmmod("bsp_knl"), -EBUSY);  // the cached function's reference
    ASSERT_EQ(proc.close(fd), 0);
    ASSERT_EQ(kernel.rmmod("pcxagent"), 0);
    EXPECT_EQ(kernel.rmmod("bsp_knl"), 0);  // and no other
}

}  // namespace
