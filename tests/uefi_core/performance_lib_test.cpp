// PerformanceLib of the host firmware: the property PCD gates the PERF_ macros, an end closes the
// latest open measurement of the same names, the records outlive the phase and go with the boot.
#include <Library/PerformanceLib.h>
#include <Library/PcdLib.h>
#include <Library/TimerLib.h>
#include <uefi_host/platform.h>
#include <vclock/clock.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using uefi_host::Phase;

// Drives the measurement library through its macros, its direct calls and its key walk, on a
// simulated platform that the fixture owns. A test enters a phase, makes starts and ends, then
// compares either the records read from the platform or the rows that Walk collects through the
// library. Row owns copies of the strings and compares field by field, so a whole expected log can
// be written as one literal. Timestamps are passed explicitly where a test must tell records
// apart, and as 0 where the library is to read the counter itself.
struct Row {
    const void *handle;
    std::string token;
    std::string module;
    std::uint64_t start;
    std::uint64_t end;
    bool operator==(const Row &) const = default;
};

void PrintTo(const Row &r, std::ostream *os) {
    *os << "{" << r.handle << ", " << r.token << ", " << r.module << ", " << r.start << ", " << r.end << "}";
}

class PerformanceLibTest : public ::testing::Test {
  protected:
    // Declares the mask with the measurement bit set or with 0. Follow it with power_on, or the
    // library goes on reading the earlier value.
    void Enable(bool on) {
        platform.pcd().declare(gEfiMdePkgTokenSpaceGuid, _PCD_TOKEN_PcdPerformanceLibraryPropertyMask,
                               uefi_host::PcdType::U8,
                               on ? PERFORMANCE_LIBRARY_PROPERTY_MEASUREMENT_ENABLED : 0);
    }
    // The log as the library hands it out, key by key.
    std::vector<Row> Walk() {
        std::vector<Row> out;
        UINTN key = 0;
        // A key names a record and the return value is the following key, or 0 when there is no
        // such record. With four records, keys 0 to 3 return 1 to 4, and key 4 returns 0 and ends
        // the loop.
        for (;;) {
            const VOID *handle = nullptr;
            const CHAR8 *token = nullptr;
            const CHAR8 *module = nullptr;
            UINT64 start = 0;
            UINT64 end = 0;
            UINTN next = GetPerformanceMeasurement(key, &handle, &token, &module, &start, &end);
            if (next == 0) {
                return out;
            }
            // This is an expectation because googletest's ASSERT_ macros need a function returning
            // void.
            EXPECT_EQ(next, key + 1);
            // Building the strings needs non-null pointers. A start made with a null module comes
            // back here as an empty string.
            out.push_back({handle, token, module, start, end});
            key = next;
        }
    }
    uefi_host::Platform platform;
    // Only the address is used, as a handle distinct from null and from other objects.
    int handle_a = 0;
};

TEST_F(PerformanceLibTest, MacrosMeasureOnlyWithThePropertyBitAndTheRecordsOutliveThePhase) {
    platform.enter_phase(Phase::Pei);
    EXPECT_FALSE(PerformanceMeasurementEnabled());  // the platform's default
    PERF_START(nullptr, "Off", nullptr, 5);
    EXPECT_TRUE(platform.performance().records().empty());

    Enable(true);
    platform.power_on();  // a declared PCD takes its value at the boot's start
    ASSERT_TRUE(PerformanceMeasurementEnabled());
    // Nothing waits between this read and the start below, so both must see the same count.
    const UINT64 before = GetPerformanceCounter();
    PERF_START(&handle_a, "FvHash", "PEIM", 0);  // 0: now
    // Ten microseconds are 1/100000 of a second, hence the divisor used below: at 1 GHz the span
    // would be 10000 ticks.
    MicroSecondDelay(10);
    platform.enter_phase(Phase::Dxe);
    PERF_END(&handle_a, "FvHash", "PEIM", 0);
    auto records = platform.performance().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].handle, &handle_a);
    EXPECT_EQ(records[0].token, "FvHash");
    EXPECT_EQ(records[0].module, "PEIM");
    EXPECT_EQ(records[0].start, before);
    EXPECT_TRUE(records[0].ended);
    // 10 us at the counter's frequency.
    EXPECT_EQ(records[0].end - records[0].start, GetPerformanceCounterProperties(nullptr, nullptr) / 100000);

    platform.power_on();  // the next boot starts with an empty log
    EXPECT_TRUE(platform.performance().records().empty());
}

TEST_F(PerformanceLibTest, EndClosesTheLatestOpenMeasurementOfTheSameNames) {
    platform.enter_phase(Phase::Dxe);
    int handle_b = 0;
    // The property bit is not set in this test, yet these direct calls record. Distinct times show
    // later which end closed which start.
    EXPECT_EQ(StartPerformanceMeasurement(&handle_a, "T", "M", 10), RETURN_SUCCESS);
    EXPECT_EQ(StartPerformanceMeasurement(&handle_b, "T", "M", 11), RETURN_SUCCESS);
    EXPECT_EQ(StartPerformanceMeasurement(&handle_a, "T", "M", 12), RETURN_SUCCESS);
    EXPECT_EQ(StartPerformanceMeasurement(nullptr, "T", nullptr, 13), RETURN_SUCCESS);
    // Starts 10 and 12 are both open for this handle. The end at 20 takes 12, and the end at 21
    // falls back to 10.
    EXPECT_EQ(EndPerformanceMeasurement(&handle_a, "T", "M", 20), RETURN_SUCCESS);
    EXPECT_EQ(EndPerformanceMeasurement(&handle_a, "T", "M", 21), RETURN_SUCCESS);
    EXPECT_EQ(EndPerformanceMeasurement(&handle_a, "T", "M", 22), RETURN_NOT_FOUND);  // none open
    EXPECT_EQ(EndPerformanceMeasurement(nullptr, "T", "M", 23), RETURN_NOT_FOUND);    // other module
    EXPECT_EQ(EndPerformanceMeasurement(nullptr, "T", nullptr, 24), RETURN_SUCCESS);
    // Rows keep the order of their starts, whatever order they were closed in. The one never
    // closed reports 0 as its end.
    EXPECT_EQ(Walk(), (std::vector<Row>{{&handle_a, "T", "M", 10, 21},
                                        {&handle_b, "T", "M", 11, 0},
                                        {&handle_a, "T", "M", 12, 20},
                                        {nullptr, "T", "", 13, 24}}));
    // A key past the end reads nothing.
    const VOID *handle = &handle_b;
    const CHAR8 *token = nullptr;
    const CHAR8 *module = nullptr;
    UINT64 start = 7;
    UINT64 end = 7;
    // Four records occupy keys 0 to 3, so 4 is the first free key. The outputs were filled
    // beforehand so that a write would show.
    EXPECT_EQ(GetPerformanceMeasurement(4, &handle, &token, &module, &start, &end), 0u);
    EXPECT_EQ(handle, &handle_b);
    EXPECT_EQ(start, 7u);
}

TEST_F(PerformanceLibTest, AMeasurementEndedAtCounterZeroIsClosed) {
    // The clock is shared by the whole process, so time spent by earlier tests would otherwise
    // leave the counter above 0.
    vclock::Clock::instance().reset();  // the counter reads 0 at power-on, before anything waited
    platform.enter_phase(Phase::Pei);
    ASSERT_EQ(GetPerformanceCounter(), 0u);
    EXPECT_EQ(StartPerformanceMeasurement(nullptr, "Z", nullptr, 0), RETURN_SUCCESS);
    EXPECT_EQ(EndPerformanceMeasurement(nullptr, "Z", nullptr, 0), RETURN_SUCCESS);
    // An open record also reports end 0, so were openness judged by that value, this call would
    // match the closed record again.
    EXPECT_EQ(EndPerformanceMeasurement(nullptr, "Z", nullptr, 0), RETURN_NOT_FOUND);
    auto records = platform.performance().records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].ended);
    EXPECT_EQ(records[0].end, 0u);
}

TEST_F(PerformanceLibTest, AFullLogRefusesTheNextStart) {
    platform.enter_phase(Phase::Dxe);
    for (std::size_t i = 0; i < uefi_host::PerformanceView::kRecordLimit; ++i) {
        // Adding 1 keeps the time off 0, which would ask for the current counter.
        ASSERT_EQ(StartPerformanceMeasurement(nullptr, "T", nullptr, i + 1), RETURN_SUCCESS);
    }
    EXPECT_EQ(StartPerformanceMeasurement(nullptr, "Last", nullptr, 1), RETURN_OUT_OF_RESOURCES);
    EXPECT_EQ(platform.performance().records().size(), uefi_host::PerformanceView::kRecordLimit);
    // The refused start must not have replaced the newest record.
    EXPECT_EQ(platform.performance().records().back().token, "T");
}

}  // namespace
