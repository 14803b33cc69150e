// Interrupt lines: requests, sharing, removal and delivery in hard-interrupt context; a UIO device
// with an interrupt tells its readers only of interrupts its driver's handler answered.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "sim/arm_soc.h"

#include <linux/errno.h>
#include <linux/interrupt.h>
#include <linux/uio_driver.h>

namespace {

// Handlers append here as they run, so one comparison of the vector checks which ran, for which
// line, and in what order.
std::vector<std::string> g_handler_calls;
irqreturn_t g_answer = IRQ_HANDLED;

irqreturn_t record(int irq, void *dev_id) {
    g_handler_calls.push_back(std::to_string(irq) + ":" + static_cast<const char *>(dev_id));
    return g_answer;
}

irqreturn_t uio_answer(int irq, struct uio_info *info) {
    (void)info;
    g_handler_calls.push_back("uio:" + std::to_string(irq));
    return g_answer;
}

class IrqTest : public ::testing::Test {
  protected:
    // The log and the answer are globals and outlive a case, so each case starts by resetting
    // them.
    IrqTest() {
        g_handler_calls.clear();
        g_answer = IRQ_HANDLED;
    }

    // soc is declared before kernel because kernel is built on its bus, and so it is also
    // destroyed after it.
    sim::ArmSoc soc;
    hk::Kernel kernel{soc.bus(), PLATFORM_MODULE_DIR};
    // The two arrays do double duty: their distinct addresses tell sharers of a line apart, and
    // their text is what the handler logs.
    char a[2] = "a";
    char b[2] = "b";
};

TEST_F(IrqTest, SharedHandlersAllRunAndFreeRemovesOnlyItsOwn) {
    // -1 means the line has no handler, whereas 0 further down means a handler ran and declined.
    // Two handlers that both answer still give 1, not 2.
    EXPECT_EQ(hk::raise_irq(40), -1);
    ASSERT_EQ(request_irq(40, record, IRQF_SHARED, "first", a), 0);
    ASSERT_EQ(request_irq(40, record, IRQF_SHARED, "second", b), 0);
    EXPECT_EQ(hk::irq_handlers(40), 2);
    EXPECT_EQ(hk::raise_irq(40), 1);
    EXPECT_EQ(g_handler_calls, (std::vector<std::string>{"40:a", "40:b"}));

    EXPECT_STREQ(static_cast<const char *>(free_irq(40, a)), "first");
    // The cookie was removed by the call before, so nothing matches and the result is null; b's
    // handler must survive this.
    EXPECT_EQ(free_irq(40, a), nullptr);
    g_handler_calls.clear();
    g_answer = IRQ_NONE;
    EXPECT_EQ(hk::raise_irq(40), 0);
    EXPECT_EQ(g_handler_calls, (std::vector<std::string>{"40:b"}));
    EXPECT_STREQ(static_cast<const char *>(free_irq(40, b)), "second");
    EXPECT_EQ(hk::raise_irq(40), -1);
}

TEST_F(IrqTest, RefusedRequests) {
    EXPECT_EQ(request_irq(41, nullptr, 0, "x", a), -EINVAL);
    // A sharer without a dev_id could not be told from the others when it is freed.
    EXPECT_EQ(request_irq(41, record, IRQF_SHARED, "x", nullptr), -EINVAL);
    ASSERT_EQ(request_irq(41, record, 0, "own", a), 0);
    EXPECT_EQ(request_irq(41, record, IRQF_SHARED, "x", b), -EBUSY);
    hk::ScopedFault fault(hk::FaultSite::RequestIrq);
    EXPECT_EQ(request_irq(42, record, 0, "x", b), -ENOMEM);
    EXPECT_EQ(hk::irq_handlers(42), 0);
    free_irq(41, a);
}

class UioIrqTest : public IrqTest {
  protected:
    UioIrqTest() {
        info.name = "irq_uio";
        info.version = "1";
        info.irq = 77;
        info.handler = uio_answer;
    }
    // The destructor body runs before kernel, a base member, is destroyed. A case may have
    // unregistered the device already, so this relies on a second call being harmless.
    ~UioIrqTest() override { uio_unregister_device(&info); }

    struct device parent {};
    uio_info info{};
};

TEST_F(UioIrqTest, ReadersHearOnlyOfHandledInterrupts) {
    ASSERT_EQ(uio_register_device(&parent, &info), 0);
    EXPECT_EQ(hk::irq_handlers(77), 1);
    hk::UserProcess root;
    // Without O_NONBLOCK the read that expects no event would wait instead of returning -EAGAIN.
    int fd = root.open("/dev/uio0", O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    std::uint64_t buf = root.map(8);

    g_answer = IRQ_NONE;
    EXPECT_EQ(hk::raise_irq(77), 0);
    EXPECT_EQ(root.read(fd, buf, 4), -EAGAIN);

    g_answer = IRQ_HANDLED;
    EXPECT_EQ(hk::raise_irq(77), 1);
    EXPECT_EQ(root.read(fd, buf, 4), 4);
    u32 count = 0;
    root.peek(buf, &count, 4);
    // The handler ran twice but the count is 1: the declined interrupt did not add to it.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(g_handler_calls, (std::vector<std::string>{"uio:77", "uio:77"}));

    uio_unregister_device(&info);
    EXPECT_EQ(hk::irq_handlers(77), 0);
    EXPECT_EQ(hk::raise_irq(77), -1);
}

TEST_F(UioIrqTest, AFailedInterruptRequestFailsTheRegistrationWithNothingLeft) {
    hk::ScopedFault fault(hk::FaultSite::RequestIrq);
    EXPECT_EQ(uio_register_device(&parent, &info), -ENOMEM);
    EXPECT_EQ(info.uio_dev, nullptr);
    hk::UserProcess root;
    EXPECT_LT(root.open("/dev/uio0", O_RDWR), 0);
    // The fault is still in scope but was spent on the first attempt, so the same info now
    // registers.
    ASSERT_EQ(uio_register_device(&parent, &info), 0);
    EXPECT_EQ(hk::irq_handlers(77), 1);
}

TEST_F(UioIrqTest, CustomInterruptsRequestNoLine) {
    // The handler stays set in info, which shows that the irq value alone decides that no line is
    // requested.
    info.irq = UIO_IRQ_CUSTOM;
    ASSERT_EQ(uio_register_device(&parent, &info), 0);
    EXPECT_EQ(hk::irq_handlers(static_cast<unsigned>(UIO_IRQ_CUSTOM)), 0);
}

}  // namespace
