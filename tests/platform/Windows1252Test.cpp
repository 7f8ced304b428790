/*
 * Checks the Windows-1252 table in both directions: high bytes map to typographic characters,
 * undefined bytes such as 0x81 map to the same code point, all 256 bytes survive a round trip, and
 * characters outside the code page become question marks.
 */
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

TEST(Windows1252, HighBytesAreTypographicCharactersNotControlCodes)
{
    struct Case {
        unsigned char byte;
        char16_t unicode;
    };
    const Case cases[] = {{0x80, 0x20AC}, {0x84, 0x201E}, {0x93, 0x201C}, {0x96, 0x2013},
                          {0x9F, 0x0178}, {0xE4, 0x00E4}, {0x41, 0x0041}, {0x81, 0x0081}};
    for (const Case &c : cases) {
        EXPECT_EQ(Windows1252::toUnicode(c.byte).unicode(), c.unicode) << int(c.byte);
        EXPECT_EQ(Windows1252::fromUnicode(QChar(c.unicode)), c.byte) << int(c.byte);
    }
}

TEST(Windows1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(Windows1252::fromUnicode(Windows1252::toUnicode(all)), all);
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // Each character that cannot be encoded becomes one '?', so the length is kept.
    EXPECT_EQ(Windows1252::fromUnicode(QString::fromUtf8("a\u4E2Db\u0394")), QByteArray("a?b?"));
    EXPECT_FALSE(Windows1252::canEncode(QString::fromUtf8("\u4E2D")));
    EXPECT_TRUE(Windows1252::canEncode(QString::fromUtf8("Gr\u00FC\u00DFe \u20AC?")));
}
