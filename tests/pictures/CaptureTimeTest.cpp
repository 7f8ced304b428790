/*
 * Tests ExifCaptureTime on JPEG bytes held in memory and PictureCaptureTime on files written to a
 * temporary folder. TestPictures builds pictures that carry a known capture time, or none. The
 * byte tests cover both EXIF byte orders, blocks with no date, and truncated or corrupted blocks.
 * The file test checks that a file without an EXIF date falls back to its modification time.
 */
#include "pictures/CaptureTime.h"

#include "TestPictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Whole seconds only, since EXIF date text holds no fractions, so the value can round-trip
// exactly.
const QDateTime kTaken(QDate(2026, 7, 14), QTime(9, 30, 5));

TEST(CaptureTimeTest, ExifDateTimeOriginalIsReadInEitherByteOrder)
{
    const QByteArray jpeg = TestPictures::jpeg({40, 30});
    // The third argument switches the byte order of the written EXIF block, and both orders must
    // give the same time.
    EXPECT_EQ(ExifCaptureTime(TestPictures::withCaptureTime(jpeg, kTaken, false)), kTaken);
    EXPECT_EQ(ExifCaptureTime(TestPictures::withCaptureTime(jpeg, kTaken, true)), kTaken);
    EXPECT_FALSE(ExifCaptureTime(jpeg).isValid()) << "no EXIF block";
    EXPECT_FALSE(ExifCaptureTime(TestPictures::withExifOrientation(jpeg, 6)).isValid()) << "EXIF without the date";
}

// Offsets pointing past the block, blocks cut anywhere: no date and no read outside the bytes.
TEST(CaptureTimeTest, CutOrDamagedBlocksGiveNoDate)
{
    const QByteArray good = TestPictures::withCaptureTime(TestPictures::jpeg({40, 30}), kTaken);
    for (qsizetype length = 0; length < 75; ++length) // the date is whole at 75
        EXPECT_FALSE(ExifCaptureTime(good.left(length)).isValid()) << length;
    QByteArray wild = good;
    wild[2 + 4 + 6 + 4] = char(0xF0); // the first directory far outside the block
    EXPECT_FALSE(ExifCaptureTime(wild).isValid());
}

TEST(CaptureTimeTest, AFileWithoutExifDateGivesItsModificationTime)
{
    QTemporaryDir dir;
    const QString withDate = dir.filePath(QStringLiteral("a.jpg"));
    const QString without = dir.filePath(QStringLiteral("b.png"));
    QFile file(withDate);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TestPictures::withCaptureTime(TestPictures::jpeg({40, 30}), kTaken));
    file.close();
    QFile other(without);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(TestPictures::encoded(TestPictures::marked({20, 20}), "PNG"));
    other.close();
    const QDateTime written(QDate(2020, 1, 2), QTime(3, 4, 5));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    // setFileTime needs an open file, and it runs only after the bytes are written and closed, so
    // the write cannot move the chosen time afterwards.
    ASSERT_TRUE(other.setFileTime(written, QFileDevice::FileModificationTime));
    other.close();
    EXPECT_EQ(PictureCaptureTime(withDate), kTaken);
    EXPECT_EQ(PictureCaptureTime(without), written);
}

} // namespace
