// Checks both macro classes' register-field maps share: what every entry of a group carries, spot
// entries against their table, field defaults against their register's reset value, and the field
// layer's lane addressing over a macro's SerDes window.
#ifndef SERLANE_FIELD_MAP_CHECKS_H
#define SERLANE_FIELD_MAP_CHECKS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serlane_fixture.h"
#include "tavsd_reg.h"

namespace serlane_test {

// Every entry: its own id, a 16-bit register of type 0, the class's model bit and the group's stride.
inline void ExpectEntryOfGroup(const SERDES_REG_S &e, u32 index, u32 model_bit, s16 stride) {
    ASSERT_EQ(e.field_id, index);
    EXPECT_EQ(e.reg_type, 0u);
    EXPECT_EQ(e.reg_bytes, 2u);
    EXPECT_EQ(e.field_flag, 0u);
    EXPECT_EQ(e.num, 0u);
    EXPECT_EQ(e.reg_version, model_bit);
    EXPECT_EQ(e.offset, stride) << index;
}

struct FieldSpot {
    u32 index;
    u32 reg_id;
    u32 reg_addr;
    u32 whole;
    u32 pos, width;
    u32 default1;
    const char *name;
};

inline void ExpectSpots(const SERDES_REG_S *map, const std::vector<FieldSpot> &spots) {
    for (const FieldSpot &s : spots) {
        const SERDES_REG_S &e = map[s.index];
        EXPECT_EQ(e.field_id, s.index);
        EXPECT_EQ(e.reg_id, s.reg_id) << s.index;
        EXPECT_EQ(e.reg_addr, s.reg_addr) << s.index;
        EXPECT_EQ(e.reg_flag, s.whole) << s.index;
        EXPECT_EQ(e.pos, s.pos) << s.index;
        EXPECT_EQ(e.width, s.width) << s.index;
        EXPECT_EQ(e.default1, s.default1) << s.index;
        EXPECT_STREQ(e.name_, s.name) << s.index;
    }
}

// The fields (as "NAME=default") whose default is not the bits of their register's reset value.
inline std::vector<std::string> DefaultsOffTheirRegister(const SERDES_REG_S *map, u32 count) {
    std::vector<std::string> off;
    u16 reset = 0;
    for (u32 i = 0; i < count; ++i) {
        const SERDES_REG_S &e = map[i];
        if (e.reg_flag == 1) {
            reset = e.default1;
            continue;
        }
        const u32 bits = e.width == 0 ? 0 : (reset >> e.pos) & ((1u << e.width) - 1u);
        if (bits != e.default1) {
            off.push_back(std::string(e.name_) + "=" + std::to_string(e.default1));
        }
    }
    return off;
}

struct LaneAddress {
    u32 field;
    u32 lane;
    u64 byte_offset;  // in the macro's SerDes window
};

// The field layer turns a lane id into the lane's copy of a register: one read, at that offset.
class FieldAccessTest : public SerlaneCore {
  protected:
    void ExpectLaneAddresses(u32 macro, const std::vector<LaneAddress> &cases) {
        for (const LaneAddress &c : cases) {
            CHIP_SERDES_INFO_ALL_S ctx = Ctx(macro);
            soc.serdes(0, macro).clear_log();
            u32 value = 0;
            ASSERT_EQ(tavsd_read_reg(&ctx, c.lane, 0, c.field, &value), 0u);
            const auto &log = soc.serdes(0, macro).log();
            ASSERT_EQ(log.size(), 1u) << c.field;
            EXPECT_EQ(log[0].addr, c.byte_offset) << c.field;
        }
    }
};

}  // namespace serlane_test

#endif
