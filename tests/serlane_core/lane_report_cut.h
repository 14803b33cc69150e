// A lane report run twice: with ample room, then with its text cut where one of its pieces starts.
#ifndef SERLANE_LANE_REPORT_CUT_H
#define SERLANE_LANE_REPORT_CUT_H

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "hostkernel/harness.h"
#include "tavsd_cfg_func.h"

namespace serlane_test {

using LaneReport = u32 (*)(CTX_S *, u32, char *, u32, u32 *);

struct LaneReportCut {
    const char *what;
    LaneReport report;
    const char *cut_before;  // the piece that does not fit
    u32 slack;               // text room from where that piece starts
    u32 status;
    const char *line;  // the failed-call line of the report, or null
};

// The cut text ends where that piece starts, the report answers c.status and logs c.line alone.
inline void ExpectLaneReportCut(CTX_S *ctx, u32 lane, const LaneReportCut &c) {
    SCOPED_TRACE(c.what);
    std::vector<char> text(4096);
    u32 off = 0;
    ASSERT_EQ(c.report(ctx, lane, text.data(), static_cast<u32>(text.size()), &off), 0u);
    const std::string full(text.data(), off);
    const std::size_t cut = full.find(c.cut_before);
    ASSERT_NE(cut, std::string::npos) << full;
    hk::clear_log();
    off = 0;
    EXPECT_EQ(c.report(ctx, lane, text.data(), static_cast<u32>(cut + c.slack), &off), c.status);
    EXPECT_EQ(std::string(text.data(), off), full.substr(0, cut));
    if (c.line == nullptr) {
        EXPECT_EQ(hk::log_text().find("Serdes chk err"), std::string::npos) << hk::log_text();
    } else {
        EXPECT_TRUE(std::regex_search(hk::log_text(), std::regex(std::string("^") + c.line + "$")))
            << hk::log_text();
    }
}

}  // namespace serlane_test

#endif
