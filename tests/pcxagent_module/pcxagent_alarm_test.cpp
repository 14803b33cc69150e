// Alarm files (operation 0x1D): the control board's pair in /sys/ctrlboard, the io-expand pair on
// a managed function's device directory. A store replaces the whole text of up to 1023 bytes.
#include <string>

#include "pcxagent_fixture.h"

#include <linux/device.h>
#include <linux/kobject.h>
#include <linux/pci.h>

namespace {

using ::testing::ElementsAre;

// The control board's directory sits directly under /sys and is made by the create operation
// itself, whereas the io-expand pair goes into the directory of PCI function 0000:00:00.0, which
// exists already. The io paths therefore match only creations for kRootPort.
const std::string kBoard = "/sys/ctrlboard/ctrl_board_alarm.ini";
const std::string kBoardMd5 = "/sys/ctrlboard/ctrl_board_alarm_md5.ini";
const std::string kIo = "/sys/bus/pci/devices/0000:00:00.0/io_expand_alarm.ini";
const std::string kIoMd5 = "/sys/bus/pci/devices/0000:00:00.0/io_expand_alarm_md5.ini";

// create() sends the operation through the fixture's open device, and show() reads a file back as
// one comparable string. Tests check a creation three ways: the returned 0 or 1, the logged lines,
// and what the files then hold.
class PcxagentAlarm : public PcxagentTest {
  protected:
    // The record holds the bdf first and the type second, the reverse of the parameter order. Type
    // 1 makes the io-expand pair and type 2 the control board's pair.
    long create(std::uint32_t type, std::uint32_t bdf = kRootPort) {
        std::uint32_t rec[2] = {bdf, type};
        return op(0x1D, rec);
    }
    // A failed read becomes text such as "error -2" (ENOENT), so a missing file can't be mistaken
    // for an existing empty one, which gives "".
    std::string show(const std::string &path) {
        std::string out;
        long n = proc.read_file(path, &out);
        return n < 0 ? "error " + std::to_string(n) : out;
    }
};

TEST_F(PcxagentAlarm, ControlBoardFilesHoldTheLastTextWhole) {
    EXPECT_EQ(create(2), 0);
    EXPECT_THAT(texts(), ElementsAre("[Create file success, type(0x2) in device(0:0.0).]"));
    EXPECT_EQ(show(kBoard), "");
    EXPECT_EQ(proc.write_file(kBoard, "hello"), 5);
    EXPECT_EQ(proc.write_file(kBoard, "hi"), 2);
    EXPECT_EQ(show(kBoard), "hi");  // nothing of the earlier text is left behind
    // The two files keep separate texts: a store to the md5 file must leave "hi" in the other.
    EXPECT_EQ(proc.write_file(kBoardMd5, "d41d8cd9"), 8);
    EXPECT_EQ(show(kBoardMd5), "d41d8cd9");
    EXPECT_EQ(show(kBoard), "hi");

    hk::UserProcess user(1000, 1000, "svc");
    std::string out;
    // User and group 1000 fall under the mode's "other" digit, 0, so both reading and writing are
    // refused.
    EXPECT_EQ(user.read_file(kBoard, &out), -EACCES);  // 0640
    EXPECT_EQ(user.write_file(kBoardMd5, "x"), -EACCES);
}

TEST_F(PcxagentAlarm, ASecondControlBoardCreationFailsAndKeepsTheFirst) {
    ASSERT_EQ(create(2), 0);
    ASSERT_EQ(proc.write_file(kBoard, "kept"), 4);
    hk::clear_log();
    EXPECT_EQ(create(2), 1);
    // The existing directory makes the second creation stop before it reaches the files. This path
    // logs -12 (-ENOMEM), yet the caller still gets 1.
    EXPECT_THAT(texts(), ElementsAre("[Create ctrlboard folder fail in sys folder.]",
                                     "[Create file failed, type(0x2) in device(0:0.0), return -12.]"));
    EXPECT_EQ(show(kBoard), "kept");
    EXPECT_EQ(show(kBoardMd5), "");
}

TEST_F(PcxagentAlarm, IoExpandFilesNeedAManagedFunction) {
    // No operation 0x1C has run, so the root port exists on the bus but is not managed. Compare
    // bdf 0x0300 below, bus 3 device 0 function 0, where no PCI function is found and a different
    // line is logged.
    EXPECT_EQ(create(1), 1);
    EXPECT_THAT(texts(), ElementsAre("[Get dev(0:0.0) fail.]",
                                     "[Create file failed, type(0x1) in device(0:0.0), return 1.]"));
    EXPECT_EQ(show(kIo), "error -2");
    hk::clear_log();
    EXPECT_EQ(create(1, 0x0300), 1);
    EXPECT_THAT(texts(), ElementsAre("[Get device(3:0.0) pci_dev failed.]",
                                     "[Create file failed, type(0x1) in device(3:0.0), return 1.]"));
    // Any other type creates nothing and succeeds.
    hk::clear_log();
    EXPECT_EQ(create(3), 0);
    EXPECT_THAT(texts(), ElementsAre("[Create file success, type(0x3) in device(0:0.0).]"));
    EXPECT_EQ(show(kBoard), "error -2");
    // The refused creation looked the function up, so a count of 0 shows that no reference was
    // kept.
    EXPECT_EQ(hk::pci::refs(0, 0), 0);
}

TEST_F(PcxagentAlarm, ASecondIoExpandCreationFailsAndKeepsFilesAndTexts) {
    // Operation 0x1C puts the root port under management, which type 1 requires. Its record holds
    // one reference on the function until later.
    ASSERT_EQ(op(0x1C, kRootPort), 0);
    ASSERT_EQ(create(1), 0);
    ASSERT_EQ(proc.write_file(kIo, "io alarm"), 8);
    ASSERT_EQ(proc.write_file(kIoMd5, "io md5"), 6);
    hk::clear_log();
    EXPECT_EQ(create(1), 1);
    // Only the closing line is logged: the repeat is turned down without an attempt to create the
    // attributes, so no sysfs error appears.
    EXPECT_THAT(texts(), ElementsAre("[Create file failed, type(0x1) in device(0:0.0), return 1.]"));
    EXPECT_EQ(show(kIo), "io alarm");
    EXPECT_EQ(show(kIoMd5), "io md5");
    EXPECT_EQ(hk::pci::refs(0, 0), 1);  // the record's only
}

// Every alarm file takes 1023 bytes and refuses 1024, keeping its text.
TEST_F(PcxagentAlarm, TextsOfMoreThan1023BytesAreRefused) {
    // Both pairs must exist before the loop, and the io-expand pair needs the managed record
    // first.
    ASSERT_EQ(op(0x1C, kRootPort), 0);
    ASSERT_EQ(create(1), 0);
    ASSERT_EQ(create(2), 0);
    struct Case {
        std::string path;
        const char *refused_line;  // null: the refusal is not logged
    };
    const Case cases[] = {{kBoard, "[cpy buf to alarm fail.]"},
                          {kBoardMd5, "[cpy buf to md5 fail.]"},
                          {kIo, nullptr},
                          {kIoMd5, nullptr}};
    for (const Case &c : cases) {
        const std::string longest(1023, 'L');
        EXPECT_EQ(proc.write_file(c.path, longest), 1023) << c.path;
        EXPECT_EQ(show(c.path), longest) << c.path;
        hk::clear_log();
        EXPECT_EQ(proc.write_file(c.path, std::string(1024, 'X')), -EINVAL) << c.path;
        // Two sizes are refused, 1024 as the first beyond the limit and 1025 past it. The read
        // that follows must still return the 1023 L's, so a refusal may not clear or cut the
        // stored text.
        EXPECT_EQ(proc.write_file(c.path, std::string(1025, 'Y')), -EINVAL) << c.path;
        EXPECT_EQ(show(c.path), longest) << c.path;
        std::vector<std::string> expect;
        if (c.refused_line != nullptr) {
            // One line for each of the two refused stores. For the io-expand files the list stays
            // empty, which checks that nothing at all was logged.
            expect = {c.refused_line, c.refused_line};
        }
        EXPECT_EQ(texts(), expect) << c.path;
    }
}

// A failure while creating a pair takes back the files and buffers of that call only.
TEST_F(PcxagentAlarm, AFailedIoExpandCreationTakesBackOnlyItsOwnFiles) {
    ASSERT_EQ(op(0x1C, kRootPort), 0);
    hk::clear_log();
    // Taken after 0x1C, so the managed record's own memory is part of the baseline and only what
    // create() leaves behind would change the count.
    const std::size_t before = kernel.live_allocations();
    // The fault hits the second file creation: io_expand_alarm.ini is already there when the md5
    // file fails, so the first file has to be removed again.
    hk::ScopedFault second_file(hk::FaultSite::SysfsCreateFile, 2);
    EXPECT_EQ(create(1), 1);
    EXPECT_THAT(texts(),
                ElementsAre("[Create atribute: io_expand_alarm_md5.ini file fail, return -12.]",
                            "[Create io_expand_alarm_md5.ini file in io expand slot device(0x0) fail.]",
                            "[Create file failed, type(0x1) in device(0:0.0), return 1.]"));
    EXPECT_EQ(show(kIo), "error -2");
    EXPECT_EQ(kernel.live_allocations(), before);

    hk::clear_log();
    // Here the first buffer has been obtained when the second allocation fails, and the unchanged
    // allocation count shows that it was freed.
    hk::ScopedFault second_buffer(hk::FaultSite::Vmalloc, 2);
    EXPECT_EQ(create(1), 1);
    EXPECT_THAT(texts(), ElementsAre("[Malloc memory for pcie alarm info failed.]",
                                     "[Create file failed, type(0x1) in device(0:0.0), return 1.]"));
    EXPECT_EQ(kernel.live_allocations(), before);

    // Someone else's file of the same name stays where it is.
    struct device_attribute foreign = {{"io_expand_alarm_md5.ini", 0444}, nullptr, nullptr};
    // This lookup takes a reference on the function, which keeps port->dev valid until the
    // pci_dev_put below.
    struct pci_dev *port = pci_get_domain_bus_and_slot(0, 0, 0);
    ASSERT_EQ(device_create_file(&port->dev, &foreign), 0);
    hk::clear_log();
    EXPECT_EQ(create(1), 1);
    // The name is taken, so sysfs answers -17 (-EEXIST). Cleanup must remove the module's own
    // first file but not the md5 name, which it never managed to add.
    EXPECT_EQ(texts()[0], "[Create atribute: io_expand_alarm_md5.ini file fail, return -17.]");
    EXPECT_EQ(show(kIo), "error -2");
    EXPECT_EQ(show(kIoMd5), "error -5");  // still the foreign file, which has no show
    device_remove_file(&port->dev, &foreign);
    pci_dev_put(port);

    // With the foreign attribute gone the same call succeeds, so none of the three failures left a
    // state that blocks a later creation.
    EXPECT_EQ(create(1), 0);
    EXPECT_EQ(show(kIoMd5), "");
}

TEST_F(PcxagentAlarm, AFailedControlBoardCreationTakesBackOnlyItsOwnFiles) {
    const std::size_t before = kernel.live_allocations();
    hk::ScopedFault fault(hk::FaultSite::SysfsCreateFile, 2);
    EXPECT_EQ(create(2), 1);
    EXPECT_THAT(texts(), ElementsAre("[Create atribute: ctrl_board_alarm_md5.ini file fail, return -12.]",
                                     "[Create ctrl_board_alarm_md5.ini file in ctrlboard folder fail.]",
                                     "[Create file failed, type(0x2) in device(0:0.0), return 1.]"));
    EXPECT_EQ(show(kBoard), "error -2");
    EXPECT_EQ(kernel.live_allocations(), before);

    // A directory of that name made by someone else is left alone.
    struct kobject *foreign = kobject_create_and_add("ctrlboard", nullptr);
    ASSERT_NE(foreign, nullptr);
    hk::clear_log();
    EXPECT_EQ(create(2), 1);
    EXPECT_THAT(texts(), ElementsAre("[Create ctrlboard folder fail in sys folder.]",
                                     "[Create file failed, type(0x2) in device(0:0.0), return -12.]"));
    EXPECT_EQ(kernel.live_allocations(), before + 2);  // the foreign object and its name
    // Dropping the last reference removes the foreign directory and frees its name, which the
    // creation below needs.
    kobject_put(foreign);

    EXPECT_EQ(create(2), 0);
    EXPECT_EQ(proc.write_file(kBoard, "ok"), 2);
}

TEST_F(PcxagentAlarm, UnloadRemovesEveryAlarmFile) {
    ASSERT_EQ(op(0x1C, kRootPort), 0);
    ASSERT_EQ(create(1), 0);
    ASSERT_EQ(create(2), 0);
    // The descriptor is closed first, because an open device file normally keeps its module in use
    // and rmmod must succeed here.
    proc.close(fd);
    ASSERT_EQ(kernel.rmmod("pcxagent"), 0);
    // The PCI function's directory outlives the module, so the io-expand files vanish only if
    // unloading removes them explicitly.
    for (const std::string &path : {kBoard, kBoardMd5, kIo, kIoMd5}) {
        EXPECT_EQ(show(path), "error -2") << path;
    }
    // A reload can make them again.
    ASSERT_EQ(kernel.insmod("pcxagent"), 0);
    // The old descriptor is closed, so the fixture's fd is replaced before create() uses it again.
    fd = proc.open("/dev/pcxagent", O_RDWR);
    EXPECT_EQ(create(2), 0);
}

}  // namespace
