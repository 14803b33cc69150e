// The OS layer: block-wise user copies, case-insensitive compares, text conversion, delays and the
// cached chip version.
#include <fcntl.h>

#include <vector>

#include <vclock/clock.h>

#include "serlane_fixture.h"

namespace serlane_test {
namespace {

using Osal = SerlaneCore;

// Shared byte for byte with serlane_probe_req in the probe module: two 64-bit addresses, then four
// 32-bit words, 32 bytes without padding. A change here needs the same change there, because the
// request crosses the ioctl as raw memory.
struct ProbeReq {
    std::uint64_t src;
    std::uint64_t dst;
    u32 dst_size;
    u32 total;
    u32 bsize;
    u32 result;
};

// Runs osal_cp_from_usr in the probe module's ioctl, in the context of process p.
class UserCopy : public SerlaneCore {
  protected:
    void SetUp() override {
        SerlaneCore::SetUp();
        ASSERT_EQ(kernel.insmod("ksafemem"), 0);
        ASSERT_EQ(kernel.insmod("serlane_osal_probe"), 0);
        fd = p.open("/dev/serlane_probe", O_RDWR);
        ASSERT_GE(fd, 0);
        src = p.map(25000);
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<u8>(i * 7);
        }
        p.poke(src, data.data(), data.size());
        dst = p.map(32768);
        req_addr = p.map(sizeof(ProbeReq));
    }
    void TearDown() override {
        p.close(fd);
        SerlaneCore::TearDown();
    }

    // Returns the status that osal_cp_from_usr gave, which travels back in the request; the ioctl
    // itself still answers 0 when that copy fails. The module fills its kernel buffer with 0xEE
    // beforehand and copies it out whole, so 0xEE in out marks a byte the copy did not touch.
    u32 Copy(u32 dst_size, u32 total, u32 bsize) {
        // The preset result cannot be mistaken for a status of 0 should the request not be written
        // back.
        ProbeReq req{src, dst, dst_size, total, bsize, 0xFFFFFFFF};
        p.poke(req_addr, &req, sizeof(req));
        EXPECT_EQ(p.ioctl(fd, 1, req_addr), 0);
        p.peek(req_addr, &req, sizeof(req));
        out = p.peek(dst, dst_size);
        return req.result;
    }

    hk::UserProcess p;
    int fd = -1;
    std::uint64_t src = 0;
    std::uint64_t dst = 0;
    std::uint64_t req_addr = 0;
    std::vector<u8> data = std::vector<u8>(25000);
    std::vector<u8> out;
};

TEST_F(UserCopy, CopiesInBlocksUpToTheTotal) {
    // 25000 bytes go as 10240, 10240 and a short last block of 4520; byte 25000 is the first past
    // the total.
    EXPECT_EQ(Copy(32768, 25000, 10240), 0u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_EQ(out[25000], 0xEE);
    // A block size of zero is an error, while a total of zero succeeds and leaves the buffer as it
    // was.
    EXPECT_EQ(Copy(32768, 25000, 0), 1u);
    EXPECT_EQ(Copy(32768, 0, 10240), 0u);
    EXPECT_EQ(out[0], 0xEE);
}

TEST_F(UserCopy, ALargerRequestThanTheDestinationIsRefusedWhole) {
    // The answer is the count of bytes not copied, here the whole 101.
    EXPECT_EQ(Copy(100, 101, 10240), 101u);
    EXPECT_EQ(out, std::vector<u8>(100, 0xEE));
}

TEST_F(UserCopy, AFaultEndsTheCopyWithTheBlocksMissingBytes) {
    // The third block starts at 2 * 10240 = 20480 and holds 4520 bytes. With 1000 of them
    // readable, 21480 bytes arrive in total and 3520 are reported missing.
    p.fault_at(src + 20480 + 1000);
    EXPECT_EQ(Copy(32768, 25000, 10240), 4520u - 1000u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 21480, out.begin()));
    // The kernel's copy zero-fills what it could not copy of the block.
    EXPECT_EQ(out[21480], 0);
    EXPECT_EQ(out[25000], 0xEE);
}

struct CmpCase {
    const char *a;
    const char *b;
    int n;
    int sign;  // -1, 0, 1
};

int Sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(OsalText, CaseInsensitiveCompares) {
    // Length 0 does not mean equal: "a" against "b" still gives a negative result. A string that
    // is the start of a longer one sorts before it, even when the length exceeds both.
    const CmpCase nicmp[] = {{"abc", "abd", 2, 0},  {"ABC", "abd", 2, 0}, {"ABC", "abd", 3, -1},
                             {"abd", "ABC", 3, 1},  {"ab", "abc", 5, -1}, {"abc", "ab", 5, 1},
                             {"abc", "abc", -1, 0}, {"a", "b", 0, -1}};
    for (const CmpCase &c : nicmp) {
        EXPECT_EQ(Sign(osal_strnicmp(c.a, c.b, c.n)), c.sign) << c.a << " " << c.b << " " << c.n;
    }
    EXPECT_EQ(osal_strnicmp(nullptr, "a", 1), -1);
    EXPECT_EQ(osal_stricmp("TxAmp", "txamp"), 0);
    EXPECT_LT(osal_stricmp("txamo", "TXAMP"), 0);
    EXPECT_GT(osal_stricmp("txamps", "TXAMP"), 0);
    EXPECT_EQ(osal_stricmp(nullptr, "x"), -1);
    EXPECT_EQ(osal_strcmp("a", "a"), 0);
    EXPECT_EQ(osal_strncmp("ab", "ac", 1), 0);
    EXPECT_EQ(osal_strlen("serdes"), 6u);
}

TEST(OsalText, ConversionsSkipOneSplitCharacter) {
    char text[] = "0x1F,5,-010";
    char *end = nullptr;
    // The 0x prefix selects base 16, and end is left behind the comma: "0x1F," is five characters
    // long.
    EXPECT_EQ(osal_str2i(text, ',', &end), 31);
    EXPECT_EQ(end, text + 5);
    EXPECT_EQ(osal_str2i(end, ',', &end), 5);
    // The leading zero makes this octal, so -010 is -8; with no split character following, end
    // stops on the terminator.
    EXPECT_EQ(osal_str2i(end, ',', &end), -8);
    EXPECT_EQ(*end, '\0');
    char *kept = text;
    EXPECT_EQ(osal_str2i("", ',', &kept), 0);
    EXPECT_EQ(kept, text);
    EXPECT_EQ(osal_str2i(nullptr, ',', &kept), 0);
    EXPECT_EQ(osal_atoi("4096"), 4096u);
}

TEST_F(Osal, DelaysAdvanceVirtualTimeWithinTheirRange) {
    vclock::Clock &clock = vclock::Clock::instance();
    vclock::Nanos t0 = clock.now();
    osal_us_delay(100);
    vclock::Nanos t1 = clock.now();
    EXPECT_GE(t1 - t0, 100 * vclock::kUs);
    EXPECT_LE(t1 - t0, 200 * vclock::kUs);
    osal_msleep(3);
    vclock::Nanos t2 = clock.now();
    EXPECT_GE(t2 - t1, 3000 * vclock::kUs);
    EXPECT_LE(t2 - t1, 3600 * vclock::kUs);
    osal_ms_delay(2);
    EXPECT_GE(clock.now() - t2, 2000 * vclock::kUs);
}

TEST_F(Osal, ChipVersionIsReadOnceAndCached) {
    CHIP_VER_E v = CHIP_VER_END;
    EXPECT_EQ(chip0_serdes_get_chip_ver(&v), 0u);
    EXPECT_EQ(v, CHIP_VER_CS);
    // Empty logs make a fresh identification read visible, and the changed ES byte would alter the
    // answer if the cache were bypassed.
    soc.id_block0().clear_log();
    soc.id_block1().clear_log();
    soc.id_block0().poke(0x8, 0x20);  // would read as ES now
    v = CHIP_VER_END;
    EXPECT_EQ(chip0_serdes_get_chip_ver(&v), 0u);
    EXPECT_EQ(v, CHIP_VER_CS);
    EXPECT_TRUE(soc.id_block0().log().empty());
    EXPECT_TRUE(soc.id_block1().log().empty());
}

// The ES identification register is a byte; the CS one a 32-bit word whose bits 19:12 tell lite.
// The load-time sync may have read it already: the logs hold the one read either way.
TEST_F(Osal, ChipVersionReadsTheEsIdByteThenTheCsIdWord) {
    CHIP_VER_E v = CHIP_VER_END;
    ASSERT_EQ(chip0_serdes_get_chip_ver(&v), 0u);
    const std::vector<hwbus::Access> log0 = soc.id_block0().log();
    ASSERT_EQ(log0.size(), 1u);
    const hwbus::Access &id = log0[0];
    EXPECT_FALSE(id.is_write);
    EXPECT_EQ(id.addr, 0x8u);
    EXPECT_EQ(id.width, 1u);
    const std::vector<hwbus::Access> log1 = soc.id_block1().log();
    ASSERT_EQ(log1.size(), 1u);
    const hwbus::Access &cs = log1[0];
    EXPECT_FALSE(cs.is_write);
    EXPECT_EQ(cs.addr, 0x224u);
    EXPECT_EQ(cs.width, 4u);
    EXPECT_EQ(v, CHIP_VER_CS);
}

class Windows : public SerlaneCore, public ::testing::WithParamInterface<sim::ChipVersion> {
  protected:
    Windows() : SerlaneCore(GetParam()) {}
};

TEST_P(Windows, EveryChipAndMacroReachesItsOwnRegisters) {
    for (u32 chip = 0; chip < CHIP0_CHIP_NUM; ++chip) {
        for (u32 macro = 0; macro < CHIP0_SERDES_ALL_MACRO_NUM; ++macro) {
            // The value differs for each chip and macro pair, such as 0x2005 for chip 2, macro 5,
            // and the writes finish before the first check. If two windows overlapped, the earlier
            // one would show the later value.
            u32 value = 0x1000 * chip + macro;
            ASSERT_EQ(chip0_serdes_write(chip, macro, 0x4002, value), 0u);
            ASSERT_EQ(chip0_reg_rw_process(chip, macro, 0x2A0C, &value, CHIP_TAVIX_CFG_REG, CHIP_REG_WRITE),
                      0u);
        }
    }
    for (u32 chip = 0; chip < CHIP0_CHIP_NUM; ++chip) {
        for (u32 macro = 0; macro < CHIP0_SERDES_ALL_MACRO_NUM; ++macro) {
            // A SerDes register address is doubled to get its byte offset, so 0x4002 lies at
            // 0x8004; the configuration address is used as it is.
            EXPECT_EQ(soc.serdes(chip, macro).peek(0x8004), 0x1000 * chip + macro) << chip << " " << macro;
            EXPECT_EQ(soc.cfg(chip, macro).peek(0x2A0C), 0x1000 * chip + macro) << chip << " " << macro;
        }
    }
    u32 value = 0;
    // The status tells which argument was out of range: 1 for the chip, 2 for the macro, 3 for the
    // register address.
    EXPECT_EQ(chip0_reg_rw_process(0, 0, 0x10000, &value, CHIP_TAVIX_CFG_REG, CHIP_REG_READ), 3u);
    EXPECT_EQ(chip0_reg_rw_process(4, 0, 0, &value, CHIP_SERDES_REG, CHIP_REG_READ), 1u);
    EXPECT_EQ(chip0_reg_rw_process(0, 11, 0, &value, CHIP_SERDES_REG, CHIP_REG_READ), 2u);
    EXPECT_EQ(chip0_serdes_read(0, 0, 0x40000, &value), 3u);
}

INSTANTIATE_TEST_SUITE_P(Versions, Windows, ::testing::Values(sim::ChipVersion::Es, sim::ChipVersion::Cs));

TEST(WindowAddresses, ChipStrideFollowsTheVersion) {
    // Both bases end in 0x100200000 and differ in the chip's part: 0x400000000000 on ES and
    // 0x200000000000 on CS.
    EXPECT_EQ(sim::serdes_base(sim::ChipVersion::Es, 1, 0), 0x400100200000ULL);
    EXPECT_EQ(sim::serdes_base(sim::ChipVersion::Cs, 1, 0), 0x200100200000ULL);
    EXPECT_EQ(sim::serdes_base(sim::ChipVersion::Cs, 0, 4), 0x148400000ULL);
    EXPECT_EQ(sim::cfg_base(sim::ChipVersion::Cs, 0, 10), 0x2002A0000ULL);
}

}  // namespace
}  // namespace serlane_test
