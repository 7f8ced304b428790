// The thumbnail cache against GLib's own functions: GNOME's programs find the thumbnails we make
// and we find theirs only where both compute the same URI and the same file name.

#include "PageViewFixture.h"
#include "TestNames.h"

#include "workspace/browser/ThumbLoadThread.h"
#include "workspace/browser/ThumbnailCache.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString glibUri(const QString &path)
{
    gchar *uri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
    const QString result = QString::fromUtf8(uri);
    g_free(uri);
    return result;
}

// Where GNOME's thumbnailers put the thumbnail of the file for that folder ("normal", "large").
QString glibCacheFile(const QString &path, const char *flavour)
{
    const QByteArray uri = glibUri(path).toUtf8();
    gchar *md5 = g_compute_checksum_for_string(G_CHECKSUM_MD5, uri.constData(), uri.size());
    const QString name = QString::fromLatin1(md5) + QStringLiteral(".png");
    g_free(md5);
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails/") +
           QLatin1String(flavour) + QLatin1Char('/') + name;
}

class FileUriTest : public testing::TestWithParam<const char *>
{
};

TEST_P(FileUriTest, IsTheUriGLibMakes)
{
    const QString path = QString::fromUtf8(GetParam());
    EXPECT_EQ(ThumbnailCache::FileUri(path), glibUri(path));
}

INSTANTIATE_TEST_SUITE_P(Paths, FileUriTest,
                         testing::Values("/home/anna/Bilder/Urlaub 2024/IMG_0001.JPG",
                                         "/home/anna/[2024] Garten; Teich #1?.jpg",
                                         "/tmp/ !\"#$%&'()*+,-.:;<=>?@[\\]^_`{|}~.png",
                                         "/home/anna/Müller & Söhne/日本 ñ.jpg", "/tmp/tab\there.png"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return CaseName(info.param, info.index);
                         });

// A picture whose name needs escaping gets its thumbnails where GLib looks: normal/ for the
// browser's box, large/ (and normal/) for a box of device pixels on a dense screen.
TEST(ThumbnailCacheGLibTest, ThumbnailsLandWhereGnomeLooksInBothSizes)
{
    QTemporaryDir dir;
    QTemporaryDir named(dir.filePath(QStringLiteral("[Sommer]; Teich #1 XXXXXX")));
    ASSERT_TRUE(named.isValid());
    const QString photo = PageViewFixture::MakePhotos(named, 1, {800, 600}).first();
    QSize picture;
    EXPECT_EQ(LoadThumbnail(photo, {184, 184}, picture).size(), QSize(184, 138));

    const QImage large(glibCacheFile(photo, "large"));
    const QImage normal(glibCacheFile(photo, "normal"));
    EXPECT_EQ(large.size(), QSize(256, 192));
    EXPECT_EQ(normal.size(), QSize(128, 96));
    EXPECT_EQ(large.text(QStringLiteral("Thumb::URI")), glibUri(photo));
    EXPECT_EQ(normal.text(QStringLiteral("Thumb::MTime")), large.text(QStringLiteral("Thumb::MTime")));
    EXPECT_FALSE(ThumbnailCache::Find(photo, picture, ThumbnailCache::LargeSize).isNull());
    EXPECT_EQ(picture, QSize(800, 600));
}

} // namespace
