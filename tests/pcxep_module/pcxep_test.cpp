// pcxep: the DMA function's driver, its window devices and their mappings, the lock device, and
// unwinding when a device cannot be created.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "hostkernel/pci.h"
#include "sim/arm_soc.h"
#include "sim/pci_topology.h"

#include <linux/pci.h>

namespace {

using ::testing::ElementsAre;

// Loads the pcxep module into a simulated kernel on a simulated ARM SoC and judges it by its log
// lines, its device nodes and the bus accesses that reach PCIe. The fixture builds the SoC, the
// PCI topology and the kernel in that order and enumerates the bus; a test then calls load(),
// opens or maps nodes through a user process, and unloads. Faults are armed before the step they
// should break. The names below stand in the order the driver creates the windows, and the tests
// derive expected log lines and the number of the failing call from that order.
const char *const kWindows[] = {"pcxep_dma",         "pcxep_ap_int", "pcxep_core_global", "pcxep_virtio",
                                "pcxep_virtio_ecam", "pcxep_nvme",   "pcxep_qvi",         "pcxep_nvme_ecam"};

class PcxepTest : public ::testing::Test {
  protected:
    // Members are built in the order they are declared below, so soc exists before pci and kernel
    // take its bus. Enumeration comes last because it needs the topology in place, and it must
    // precede any load: the driver's probe runs on a PCI function the kernel already knows.
    PcxepTest()
        : soc(sim::ChipVersion::Cs, 1),
          pci(soc.bus(), sim::kArmEcamBase, sim::arm_server_pci()),
          kernel(soc.bus(), PLATFORM_MODULE_DIR) {
        hk::pci::enumerate(sim::kArmEcamBase, sim::kArmEcamBuses);
    }

    // A result of 0 is expected even in tests where probe or registration fails, since the module
    // reports such failures in its log and stays loaded. The fatal assertion ends load() alone;
    // the calling test is marked as failed but runs on.
    void load() { ASSERT_EQ(kernel.insmod("pcxep"), 0); }

    // The text field of each pcxep line, after checking the line's fields around it.
    static std::vector<std::string> texts() {
        // The pattern must match the whole line. Groups 3 and 4, the severity and the message, are
        // what callers get; the number in front, the code, the source name and the line number are
        // checked for form only, so edits that shift driver lines do not break the tests.
        static const std::regex line(
            R"(\[(\d+)\]\[(80005400040900\d\d)\]\[(INFO|ERR)\]\[(.*)\]\[PCXEP\]\[(PCXEP_KNL_\w+),(\d+)\]\[MARLOW_PCXEP\])");
        std::vector<std::string> out;
        for (const hk::LogLine &l : hk::log_lines()) {
            std::smatch m;
            // A line of another form is kept with a prefix instead of dropped, so a test that
            // compares the full list fails on it and shows it.
            if (!std::regex_match(l.text, m, line)) {
                out.push_back("unexpected: " + l.text);
                continue;
            }
            // INFO and ERR lines share one kernel log level; the severity is in the line's own
            // third field.
            EXPECT_EQ(l.level, 1) << l.text;  // alert
            out.push_back(m[3].str() + " " + m[4].str());
        }
        return out;
    }

    // Takes the offset in pages of 4096 bytes and hands mmap bytes: page 1 becomes 0x1000. The
    // largest page used here, 0xFFFFFFFFFFFFF, becomes 0xFFFFFFFFFFFFF000 and still fits in 64
    // bits. The descriptor is closed before returning, so a mapping that succeeded must outlive
    // it. The result is the address, or a negative error.
    std::int64_t map(const std::string &node, std::size_t len, std::uint64_t page) {
        int fd = proc.open("/dev/" + node, O_RDWR);
        EXPECT_GE(fd, 0) << node;
        std::int64_t a = proc.mmap(fd, len, page * 4096);
        proc.close(fd);
        return a;
    }

    // Declaration order matters: pci and kernel hold on to the SoC's bus, so soc must be built
    // first and destroyed last.
    sim::ArmSoc soc;
    sim::PciTopology pci;
    hk::Kernel kernel;
    hk::UserProcess proc;
};

TEST_F(PcxepTest, ProbeEnablesTheDmaFunctionAndCreatesEveryDevice) {
    load();
    std::vector<std::string> want = {"INFO PCX EP knl version is PCXEP_KNL_CMP 0.000B.",
                                     "INFO Dma device (0:1.0) probe begin."};
    // The log has to name the windows in table order, with the lock device after them.
    for (const char *w : kWindows) {
        want.push_back(std::string("INFO create cdev ") + w + " success.");
    }
    want.push_back("INFO create cdev pcxep_mutex success.");
    want.push_back("INFO Dma device (0:1.0) probe end.");
    EXPECT_EQ(texts(), want);
    for (const char *w : kWindows) {
        EXPECT_TRUE(kernel.node(std::string("/dev/") + w).has_value()) << w;
    }
    EXPECT_TRUE(kernel.node("/dev/pcxep_mutex").has_value());
    // 0x08 is the device and function number packed as PCI does it, device 1 shifted left by three
    // plus function 0, which the log prints as 0:1.0. The root port at 0x00 is device 0.
    EXPECT_EQ(hk::pci::enable_count(0, 0x08), 1);
    EXPECT_STREQ(hk::pci::driver_name(0, 0x08), "pcxep");
    EXPECT_EQ(hk::pci::driver_name(0, 0x00), nullptr);     // the root port is not ours
    EXPECT_EQ(pci.function(0, 1, 0).peek(4) & 0x6, 0x6u);  // memory and bus master on

    // Without this, front() below would be the first line of the load, not of the unload.
    hk::clear_log();
    ASSERT_EQ(kernel.rmmod("pcxep"), 0);
    EXPECT_EQ(texts().front(), "INFO PCX EP knl exit, version is PCXEP_KNL_CMP 0.000B.");
    EXPECT_EQ(texts().back(), "INFO Dma device (0:1.0) remove end.");
    EXPECT_EQ(hk::pci::enable_count(0, 0x08), 0);
    // Removal has to turn both command bits off again, matching the enable count that is back at
    // 0.
    EXPECT_EQ(pci.function(0, 1, 0).peek(4) & 0x6, 0x0u);
    EXPECT_TRUE(kernel.nodes().empty());
}

TEST_F(PcxepTest, ALoadThroughAWindowIsOneBusReadAtItsAddress) {
    load();
    // Page 1 with length 0x3000 covers the last three of the window's four pages, so the offset
    // must be added to the base: 0x14820C000 + 0x1000 = 0x14820D000.
    std::int64_t a = map("pcxep_dma", 0x3000, 1);
    ASSERT_GT(a, 0);
    // Forgets the bus traffic of the load and the mapping, so the count below is that of one user
    // access.
    soc.pcie(0).clear_log();
    proc.load(static_cast<std::uint64_t>(a), 4);
    std::vector<hwbus::Access> log = soc.pcie(0).log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FALSE(log[0].is_write);
    EXPECT_EQ(log[0].addr, 0x14820D000ull);
    EXPECT_EQ(log[0].width, 4u);
    // The last two bytes of the window: 0x14820D000 + 0x2FFE = 0x14820FFFE, and the window ends at
    // 0x148210000. The log is not cleared in between, so the write is its second entry.
    proc.store(static_cast<std::uint64_t>(a) + 0x2FFE, 2, 0xBEEF);
    log = soc.pcie(0).log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], (hwbus::Access{true, 0x14820FFFEull, 2, 0xBEEF}));
    // The NVMe ECAM page is the DMA function's own configuration space.
    std::int64_t e = map("pcxep_nvme_ecam", 0x1000, 0);
    ASSERT_GT(e, 0);
    // PCI configuration space starts with the vendor ID in the low half of this word and the
    // device ID in the high half, so the value identifies the function.
    EXPECT_EQ(proc.load(static_cast<std::uint64_t>(e), 4), 0x5E0D7A1Cu);
}

// One mmap request and its expected outcome. The offset is counted in pages, and line is set
// exactly for the refused requests.
struct MapCase {
    const char *node;
    std::size_t len;
    std::uint64_t page;
    bool ok;
    const char *line;  // the failure line, or null
};

TEST_F(PcxepTest, MappingsMustEndWithinTheirWindow) {
    load();
    // Requests come in pairs around a window's end. For pcxep_dma, 0x4000 bytes from page 0 or
    // 0x3000 from page 1 end exactly at 0x4000 and pass, while 0x4000 from page 1 ends at 0x5000
    // and is refused. The address in a failure line is base plus offset, even where that sum
    // wraps: 0x14820c000 + 0xFFFFFFFFFFFFF000 gives 0x14820b000.
    const MapCase cases[] = {
        {"pcxep_virtio_ecam", 0x1000, 0, true, nullptr},
        {"pcxep_virtio_ecam", 0x2000, 0, false,
         "ERR Mmap pcxep_virtio_ecam failed, phyAddr 0xd7b10000 size 8192 is invaild."},
        {"pcxep_dma", 0x4000, 0, true, nullptr},
        {"pcxep_dma", 0x3000, 1, true, nullptr},
        {"pcxep_dma", 0x4000, 1, false,
         "ERR Mmap pcxep_dma failed, phyAddr 0x14820d000 size 16384 is invaild."},
        {"pcxep_dma", 0x1000, 4, false,
         "ERR Mmap pcxep_dma failed, phyAddr 0x148210000 size 4096 is invaild."},
        // An offset so large that offset x 4096 + size would wrap is refused too.
        {"pcxep_dma", 0x1000, 0xFFFFFFFFFFFFFull, false,
         "ERR Mmap pcxep_dma failed, phyAddr 0x14820b000 size 4096 is invaild."},
        {"pcxep_nvme", 0x210000, 0, true, nullptr},
        {"pcxep_core_global", 0x1000, 0x17F, true, nullptr},
    };
    for (const MapCase &c : cases) {
        // Cleared for each case, so a refusal must produce exactly its one line; a remap line
        // beside it would mean the length check came too late.
        hk::clear_log();
        std::int64_t a = map(c.node, c.len, c.page);
        EXPECT_EQ(a > 0, c.ok) << c.node << " " << c.len << " " << c.page;
        if (!c.ok) {
            EXPECT_EQ(a, -1);
            EXPECT_THAT(texts(), ElementsAre(c.line));
        }
    }
}

// A failed remap fails the mmap with the driver's -1 (so -EPERM), after its line; no mapping is left.
TEST_F(PcxepTest, AFailedRemapFailsTheMapping) {
    load();
    hk::clear_log();
    int fd = proc.open("/dev/pcxep_dma", O_RDWR);
    ASSERT_GE(fd, 0);
    {
        // The inner scope disarms the fault after this one mmap. The driver logs the remap's own
        // -11, yet the caller sees -1, which equals -EPERM.
        hk::ScopedFault fault(hk::FaultSite::RemapPfnRange);
        EXPECT_EQ(proc.mmap(fd, 0x1000, 0), -EPERM);
    }
    // The frame number is the physical address without its low 12 bits: 0x14820C000 becomes
    // 0x14820c. The end is the start plus the 0x1000 bytes asked for.
    EXPECT_THAT(texts(), ElementsAre("INFO Remap pcxep_dma pfn 0x14820c, start 0x10000000, end 0x10001000.",
                                     "ERR Remap pcxep_dma pfn 0x14820c failed, ret is -11."));
    // The start address the driver logged must not be readable afterwards, which shows that the
    // failed remap left nothing behind.
    EXPECT_THROW(proc.load(0x10000000, 4), std::out_of_range);
    proc.close(fd);
    EXPECT_EQ(kernel.rmmod("pcxep"), 0);  // no mapping holds the module
}

// Whichever window cannot be created, unload removes exactly the windows made before it, and the
// lock device: nothing is given back twice or that was never made.
TEST_F(PcxepTest, UnloadRemovesOnlyTheWindowsThatWereCreated) {
    // The first window, one in the middle and the last. The number selects which device creation
    // fails, counted from 1, so 5 hits pcxep_virtio_ecam at index 4.
    for (int failing : {1, 5, 8}) {
        {
            hk::ScopedFault fault(hk::FaultSite::DeviceCreate, failing);
            load();
        }
        hk::clear_log();
        ASSERT_EQ(kernel.rmmod("pcxep"), 0) << failing;
        // Unload takes the lock device down first, then the windows in the order they were
        // created.
        std::vector<std::string> want = {"INFO PCX EP knl exit, version is PCXEP_KNL_CMP 0.000B.",
                                         "INFO Dma device (0:1.0) remove begin.",
                                         "INFO remove cdev pcxep_mutex success."};
        // The windows before the failing one: four for 5, none for 1. Writing w + 1 < failing
        // keeps the failing window itself out.
        for (int w = 0; w + 1 < failing; ++w) {
            want.push_back(std::string("INFO remove cdev ") + kWindows[w] + " success.");
        }
        want.push_back("INFO Dma device (0:1.0) remove end.");
        EXPECT_EQ(texts(), want) << failing;
        EXPECT_TRUE(kernel.nodes().empty()) << failing;
        EXPECT_TRUE(kernel.chrdev_regions().empty()) << failing;
        EXPECT_TRUE(kernel.classes().empty()) << failing;
    }
}

TEST_F(PcxepTest, WindowIsChosenByDeviceNumberNotByNodeName) {
    load();
    // Makes a second node with the same device number under a name the driver has never seen; a
    // driver that looked at the name could not find the window.
    ASSERT_EQ(hk::mknod("/dev/my_dma", kernel.node("/dev/pcxep_dma")->devt, 0600), 0);
    int fd = proc.open("/dev/my_dma", O_RDWR);
    ASSERT_GE(fd, 0);
    std::int64_t a = proc.mmap(fd, 0x1000, 0);
    ASSERT_GT(a, 0);
    soc.pcie(0).clear_log();
    proc.load(static_cast<std::uint64_t>(a), 4);
    ASSERT_EQ(soc.pcie(0).log().size(), 1u);
    EXPECT_EQ(soc.pcie(0).log()[0].addr, 0x14820C000ull);
    // With the descriptor closed, the mapping alone has to keep the module in use, so the unload
    // is refused until munmap.
    proc.close(fd);
    EXPECT_EQ(kernel.rmmod("pcxep"), -EBUSY);  // the mapping holds it
    proc.munmap(static_cast<std::uint64_t>(a));
    EXPECT_EQ(kernel.rmmod("pcxep"), 0);
    // The driver's node goes with its device; the one made with mknod is the user's and stays.
    EXPECT_FALSE(kernel.node("/dev/pcxep_dma").has_value());
    EXPECT_TRUE(kernel.node("/dev/my_dma").has_value());
}

TEST_F(PcxepTest, LockDeviceAdmitsOneOpenAtATime) {
    load();
    hk::UserProcess other(0, 0, "other");
    int first = proc.open("/dev/pcxep_mutex", O_RDWR);
    ASSERT_GE(first, 0);
    // Tried twice, because a refused open must leave the lock as it was: if the first refusal
    // freed or took it, the second result would differ.
    EXPECT_EQ(other.open("/dev/pcxep_mutex", O_RDWR), -EBUSY);
    EXPECT_EQ(other.open("/dev/pcxep_mutex", O_RDWR), -EBUSY);
    ASSERT_EQ(proc.close(first), 0);
    int next = other.open("/dev/pcxep_mutex", O_RDWR);
    EXPECT_GE(next, 0);
    // The roles are now swapped, so the lock follows whoever holds it and not the process that
    // opened it first.
    EXPECT_EQ(proc.open("/dev/pcxep_mutex", O_RDWR), -EBUSY);
    other.close(next);
}

TEST_F(PcxepTest, AThirdWindowThatCannotBeCreatedLeavesTheFirstTwo) {
    // The third creation is pcxep_core_global. Later windows are not attempted, so the lock
    // device's creation is the fourth call and succeeds.
    hk::ScopedFault fault(hk::FaultSite::DeviceCreate, 3);
    load();
    std::vector<std::string> t = texts();
    EXPECT_NE(std::find(t.begin(), t.end(), "ERR Create device pcxep_core_global failed."), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "ERR Dma device (0:1.0) init cdev failed."), t.end());
    EXPECT_TRUE(kernel.node("/dev/pcxep_dma").has_value());
    EXPECT_TRUE(kernel.node("/dev/pcxep_ap_int").has_value());
    EXPECT_FALSE(kernel.node("/dev/pcxep_core_global").has_value());
    EXPECT_FALSE(kernel.node("/dev/pcxep_qvi").has_value());
    EXPECT_TRUE(kernel.node("/dev/pcxep_mutex").has_value());
    ASSERT_EQ(kernel.rmmod("pcxep"), 0);
    EXPECT_TRUE(kernel.nodes().empty());
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

// Each step of a device's set-up failing, for the first window and for the lock device: the step's
// line, nothing of that device left (node, class, region), the devices before it kept.
TEST_F(PcxepTest, EachFailingDeviceStepIsUndoneAndLogged) {
    // A set-up step to break, with the line expected when it breaks for the first window and the
    // line expected for the lock device.
    struct Step {
        hk::FaultSite site;
        const char *window_line;
        const char *mutex_line;
    };
    // In the table, -16 is -EBUSY and -12 is -ENOMEM. The class and device steps log no number.
    const Step steps[] = {
        {hk::FaultSite::ChrdevRegion, "ERR Alloc cdev pcxep_dma failed, ret is -16.",
         "ERR Alloc cdev pcxep_mutex failed, ret is -16."},
        {hk::FaultSite::CdevAdd, "ERR Add cdev pcxep_dma failed, ret is -12.",
         "ERR Add cdev pcxep_mutex failed, ret is -12."},
        {hk::FaultSite::ClassCreate, "ERR Create class pcxep_dma_class failed.",
         "ERR Create class pcxep_mutex_class failed."},
        {hk::FaultSite::DeviceCreate, "ERR Create device pcxep_dma failed.",
         "ERR Create device pcxep_mutex failed."},
    };
    auto regions = [this] {
        std::vector<std::string> names;
        for (const auto &[major, name] : kernel.chrdev_regions()) {
            names.push_back(name);
        }
        return names;
    };
    auto node_paths = [this] {
        std::vector<std::string> paths;
        for (const hk::DevNode &n : kernel.nodes()) {
            paths.push_back(n.path);
        }
        return paths;
    };
    for (const Step &step : steps) {
        // The first window: the windows after it are not tried, the lock device still is.
        hk::clear_log();
        // Held in an optional so the same variable can later carry a fault on the ninth call.
        // Without a number the first call at the site fails, which belongs to pcxep_dma.
        std::optional<hk::ScopedFault> fault(std::in_place, step.site);
        load();
        EXPECT_THAT(texts(), ElementsAre("INFO PCX EP knl version is PCXEP_KNL_CMP 0.000B.",
                                         "INFO Dma device (0:1.0) probe begin.", step.window_line,
                                         "ERR Dma device (0:1.0) init cdev failed.",
                                         "INFO create cdev pcxep_mutex success.",
                                         "INFO Dma device (0:1.0) probe end."))
            << step.site;
        EXPECT_THAT(node_paths(), ElementsAre("/dev/pcxep_mutex")) << step.site;
        EXPECT_THAT(regions(), ElementsAre("pcxep_mutex")) << step.site;
        EXPECT_THAT(kernel.classes(), ElementsAre("pcxep_mutex_class")) << step.site;
        ASSERT_EQ(kernel.rmmod("pcxep"), 0) << step.site;
        EXPECT_TRUE(kernel.nodes().empty()) << step.site;
        EXPECT_TRUE(kernel.chrdev_regions().empty()) << step.site;
        EXPECT_TRUE(kernel.classes().empty()) << step.site;

        // The lock device, after the eight windows.
        hk::clear_log();
        fault.reset();
        // Each of the eight windows passes through the step once, so the ninth call belongs to the
        // lock device.
        fault.emplace(step.site, 9);
        load();
        std::vector<std::string> want = {"INFO PCX EP knl version is PCXEP_KNL_CMP 0.000B.",
                                         "INFO Dma device (0:1.0) probe begin."};
        std::vector<std::string> names;
        std::vector<std::string> classes;
        std::vector<std::string> paths;
        for (const char *w : kWindows) {
            want.push_back(std::string("INFO create cdev ") + w + " success.");
            names.push_back(w);
            classes.push_back(std::string(w) + "_class");
            paths.push_back(std::string("/dev/") + w);
        }
        want.push_back(step.mutex_line);
        want.push_back("ERR Dma device (0:1.0) init mutex cdev failed.");
        want.push_back("INFO Dma device (0:1.0) probe end.");
        EXPECT_EQ(texts(), want) << step.site;
        // The kernel lists nodes by path, not by creation: pcxep_ap_int comes before pcxep_dma
        // there.
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(node_paths(), paths) << step.site;
        std::vector<std::string> held = regions();
        std::reverse(held.begin(), held.end());  // dynamic majors are handed out from the top
        EXPECT_EQ(held, names) << step.site;
        EXPECT_EQ(kernel.classes(), classes) << step.site;
        ASSERT_EQ(kernel.rmmod("pcxep"), 0) << step.site;
        EXPECT_TRUE(kernel.nodes().empty()) << step.site;
        EXPECT_TRUE(kernel.chrdev_regions().empty()) << step.site;
        EXPECT_TRUE(kernel.classes().empty()) << step.site;
    }
    // Checked after all the failed and successful loads, so memory leaked by any one of the undo
    // paths shows up here.
    EXPECT_EQ(kernel.live_allocations(), 0u);
}

TEST_F(PcxepTest, RemoveLeavesAFunctionEnabledBeforeProbeEnabled) {
    pci_dev *dev = pci_get_domain_bus_and_slot(0, 0, 0x08);
    ASSERT_NE(dev, nullptr);
    // Brings the enable count to 1 before the module is loaded, as if another user held the
    // function.
    ASSERT_EQ(pci_enable_device(dev), 0);
    load();
    std::vector<std::string> t = texts();
    EXPECT_NE(std::find(t.begin(), t.end(), "INFO Dma device (0:1.0) has been enabled already."), t.end());
    ASSERT_EQ(kernel.rmmod("pcxep"), 0);
    // The earlier enable must survive the unload; a count of 0 would mean the driver gave back one
    // that was not its own.
    EXPECT_EQ(hk::pci::enable_count(0, 0x08), 1);
    // Undoes the test's own enable while its reference to the device is still held, then drops the
    // reference.
    pci_disable_device(dev);
    pci_dev_put(dev);
}

TEST_F(PcxepTest, ProbeStepsThatFailAreLoggedAndTheModuleStays) {
    // The enable step reports -5, which is -EIO. Probe goes on regardless, so the window nodes
    // below still appear.
    hk::ScopedFault fault(hk::FaultSite::PciEnableDevice);
    load();
    std::vector<std::string> t = texts();
    EXPECT_NE(std::find(t.begin(), t.end(), "ERR Dma device (0:1.0) enable failed, ret is -5."), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "ERR Dma device (0:1.0) enable pci failed."), t.end());
    EXPECT_TRUE(kernel.node("/dev/pcxep_dma").has_value());
    ASSERT_EQ(kernel.rmmod("pcxep"), 0);
    EXPECT_EQ(hk::pci::enable_count(0, 0x08), 0);  // nothing disabled that probe did not enable
}

TEST_F(PcxepTest, DriverRegistrationFailureIsLoggedAndTheLoadSucceeds) {
    hk::ScopedFault fault(hk::FaultSite::PciRegisterDriver);
    load();
    EXPECT_THAT(texts(), ElementsAre("INFO PCX EP knl version is PCXEP_KNL_CMP 0.000B.",
                                     "ERR Zq9x chip init failed."));
    // Probe never runs without a registered driver, so no node exists, and the unload must cope
    // with having no driver to unregister.
    EXPECT_TRUE(kernel.nodes().empty());
    EXPECT_EQ(kernel.rmmod("pcxep"), 0);
}

}  // namespace
