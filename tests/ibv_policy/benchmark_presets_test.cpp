// The benchmark presets as data: the rows, their counts, and the bytes a preset is known to write.
#include "BenchmarkPresets.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

namespace {

// The bytes a preset writes, by storage and offset.
std::map<std::pair<int, int>, int> PresetImage(UINT8 preset_value) {
    UINTN column = 0;
    // A failed lookup is reported but doesn't stop the helper; column then still has its initial
    // 0.
    EXPECT_TRUE(BenchmarkPresetColumn(preset_value, &column));
    std::map<std::pair<int, int>, int> out;
    for (UINTN i = 0; i < mPresetCommonByteCount; ++i) {
        out[{mPresetCommonBytes[i].Storage, mPresetCommonBytes[i].Offset}] = mPresetCommonBytes[i].Value;
    }
    // Own bytes are applied after the common ones and would replace them at the same storage and
    // offset. The first test rules out such overlaps, so the order doesn't affect the image.
    for (UINTN i = 0; i < mPresetByteCount; ++i) {
        out[{mPresetBytes[i].Storage, mPresetBytes[i].Offset}] = mPresetBytes[i].Value[column];
    }
    return out;
}

TEST(BenchmarkPresets, ThirteenPresetsOfTwentyFiveCommonAndTwentySixOwnBytes) {
    EXPECT_EQ(mPresetCommonByteCount, 25u);
    EXPECT_EQ(mPresetByteCount, 26u);
    // One set serves both tables, so a repeated location is caught within a table and between the
    // two: 25 + 26 entries must give 51 distinct keys.
    std::set<std::pair<int, int>> seen;
    for (UINTN i = 0; i < mPresetCommonByteCount; ++i) {
        EXPECT_TRUE(seen.insert({mPresetCommonBytes[i].Storage, mPresetCommonBytes[i].Offset}).second) << i;
    }
    for (UINTN i = 0; i < mPresetByteCount; ++i) {
        EXPECT_TRUE(seen.insert({mPresetBytes[i].Storage, mPresetBytes[i].Offset}).second) << i;
    }
    // Storage sizes: PM 510, Core 382, CommonRc 109, MpLink 221, Mem 782, Setup 1141.
    const int sizes[PresetStorageCount] = {510, 382, 109, 221, 782, 1141};
    for (const auto &[storage, offset] : seen) {
        // Offsets count from zero, so the last valid one in Setup is 1140.
        EXPECT_LT(offset, sizes[storage]) << storage;
    }
}

TEST(BenchmarkPresets, PresetValuesAreZeroToFourteenWithoutTwoAndFour) {
    UINTN column = 0;
    // Going on to 16 checks that values past the end are refused. The 15 values from 0 to 14, less
    // 2 and 4, leave the 13 presets.
    for (UINT8 value = 0; value <= 16; ++value) {
        bool expected = value <= 14 && value != 2 && value != 4;
        EXPECT_EQ(BenchmarkPresetColumn(value, &column) == TRUE, expected) << int(value);
    }
}

TEST(BenchmarkPresets, SpotValuesOfPresetsFiveElevenAndFourteen) {
    struct Spot {
        UINT8 preset;
        int storage;
        int offset;
        int value;
    };
    // PM offset 82 is expected as 0x07 in preset 5 and 0x00 in preset 10, so reading the wrong
    // column would fail.
    for (const Spot &s : {Spot{5, PresetStoragePm, 14, 0x01}, Spot{5, PresetStoragePm, 15, 0x00},
                          Spot{5, PresetStoragePm, 12, 0x02}, Spot{5, PresetStoragePm, 81, 0x02},
                          Spot{5, PresetStoragePm, 82, 0x07}, Spot{5, PresetStoragePm, 464, 0x01},
                          Spot{5, PresetStoragePm, 465, 0x28}, Spot{5, PresetStorageMpLink, 32, 0x04},
                          Spot{11, PresetStoragePm, 470, 0x01}, Spot{11, PresetStorageCore, 8, 0x00},
                          Spot{14, PresetStorageMem, 196, 0x01}, Spot{14, PresetStorageMem, 186, 0x00},
                          Spot{1, PresetStoragePm, 466, 0x03}, Spot{7, PresetStorageCommonRc, 8, 0x00},
                          Spot{10, PresetStoragePm, 82, 0x00}, Spot{0, PresetStorageSetup, 959, 0x01}}) {
        auto image = PresetImage(s.preset);
        // at() throws when the preset doesn't write the byte; operator[] would insert 0 and
        // satisfy the rows that expect 0x00.
        EXPECT_EQ(image.at({s.storage, s.offset}), s.value)
            << int(s.preset) << ' ' << s.storage << ' ' << s.offset;
    }
}

}  // namespace
