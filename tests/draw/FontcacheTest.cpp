/*
 * Tests the font cache's per-face design metrics: advance widths and text metrics in font units,
 * the linear scaling of one character's advance to a size, and which font attributes get their own
 * cache entry. The first two tests read from the cache that FontCache() returns. The last builds a
 * local TFontCache, so its Count starts from that test's own lookups.
 */
#include "draw/Fontcache.h"

#include <gtest/gtest.h>
#include <QFont>
#include <QRawFont>

namespace {

// Only the face name and size are set; every other TFont field keeps its default.
TFont font(const QString &name, float size = 10)
{
    TFont f;
    f.Name = name;
    f.Size = size;
    return f;
}

// Faces that are not installed resolve to their metric-compatible substitutes, so the design
// widths are those of the faces the albums were made with.
TEST(FontcacheTest, DesignMetricsOfSubstitutedFaces)
{
    struct Case {
        const char *face;
        int emSize;
        unsigned char code;
        int advance;
    };
    // Advances are in design units of a 2048-unit em, looked up by character code as an index into
    // AdvanceWidths.
    const Case cases[] = {{"Arial", 2048, 'A', 1366},
                          {"Arial", 2048, ' ', 569},
                          {"Arial", 2048, 0x80, 1139},
                          {"Times New Roman", 2048, 'A', 1479},
                          {"Courier New", 2048, 'i', 1229}};
    for (const Case &c : cases) {
        const TFontInfo &info = FontCache().GetFontInfo(font(c.face));
        EXPECT_EQ(info.EmSize(), c.emSize) << c.face;
        EXPECT_EQ(info.AdvanceWidths()[c.code], c.advance) << c.face << " code " << int(c.code);
    }
    const TTextMetric &arial = FontCache().GetFontInfo(font("Arial")).TextMetrics();
    // Height is Ascent plus Descent: 1854 + 434 = 2288.
    EXPECT_EQ(arial.Ascent, 1854);
    EXPECT_EQ(arial.Descent, 434);
    EXPECT_EQ(arial.Height, 2288);
    EXPECT_EQ(arial.InternalLeading, 240);
}

TEST(FontcacheTest, CharAdvanceScalesLinearly)
{
    const TFontInfo &info = FontCache().GetFontInfo(font("Arial"));
    // The design advance is scaled by size over em size: at 20 it is 1366 / 2048 × 20 ≈ 13.34, and
    // at size 0 it is 0.
    EXPECT_FLOAT_EQ(info.CharAdvance('A', 2048), 1366);
    EXPECT_FLOAT_EQ(info.CharAdvance('A', 20), 1366.0f / 2048 * 20);
    EXPECT_FLOAT_EQ(info.CharAdvance('A', 0), 0);
}

TEST(FontcacheTest, EntriesPerFaceAndStyle)
{
    TFontCache cache;
    TFont small = font("Arial", 8);
    TFont large = font("Arial", 30);
    large.Color = 0x0000FF;
    large.Charset = 0;
    const TFontInfo &first = cache.GetFontInfo(small);
    // Size, colour and charset differ, yet the same entry comes back, so none of them is part of
    // the key.
    EXPECT_EQ(&cache.GetFontInfo(large), &first);
    EXPECT_EQ(cache.Count(), 1);

    TFont bold = small;
    bold.Bold = true;
    const TFontInfo &boldInfo = cache.GetFontInfo(bold);
    EXPECT_NE(&boldInfo, &first);
    // Bold gets its own entry, with its own wider advances.
    EXPECT_GT(boldInfo.AdvanceWidths()['m'], first.AdvanceWidths()['m']);
    TFont underlined = small;
    underlined.Underline = true;
    cache.GetFontInfo(underlined);
    // Bold and underline each add one entry to the first: 1 + 2 = 3.
    EXPECT_EQ(cache.Count(), 3);

    // The face name compares case-sensitively.
    cache.GetFontInfo(font("arial"));
    EXPECT_EQ(cache.Count(), 4);
    // A second lookup of "arial" reuses the fourth entry, whose widths match Arial's.
    EXPECT_EQ(cache.GetFontInfo(font("arial")).AdvanceWidths()['A'], 1366);
    EXPECT_EQ(cache.Count(), 4);
}

} // namespace
