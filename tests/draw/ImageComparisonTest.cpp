/*
 * Checks MatchesReferenceImage and CountDifferentPixels against a 4×4 grey reference in a
 * temporary folder. A failed match writes the actual image beside the reference, with ".actual"
 * before the extension.
 */
#include "ImageComparison.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(ImageComparisonTest, WritesTheActualImageBesideAFailingReference)
{
    QTemporaryDir dir;
    QImage reference(4, 4, QImage::Format_ARGB32);
    reference.fill(0xFF808080);
    const QString path = dir.filePath(QStringLiteral("card.png"));
    ASSERT_TRUE(reference.save(path));

    QImage close = reference.copy();
    // The red channel moves by 2 (0x80 to 0x82), which is within the tolerance of 2. The images
    // match, so no file is written.
    close.setPixel(1, 1, 0xFF828080);
    EXPECT_TRUE(ImageComparison::MatchesReferenceImage(close, path, 2));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("card.actual.png"))));

    QImage different = reference.copy();
    different.setPixel(2, 2, 0xFF8080A0);
    EXPECT_FALSE(ImageComparison::MatchesReferenceImage(different, path, 2));
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("card.actual.png"))).convertToFormat(QImage::Format_ARGB32),
              different);
    EXPECT_EQ(ImageComparison::CountDifferentPixels(different, reference, 2), 1);
    // Images of different sizes give -1 instead of a count.
    EXPECT_EQ(ImageComparison::CountDifferentPixels(different, QImage(3, 3, QImage::Format_ARGB32), 2), -1);
}

} // namespace
