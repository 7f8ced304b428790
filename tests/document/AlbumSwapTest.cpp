#include "DocumentFixture.h"

#include "document/AlbumFile.h"
#include "document/AlbumSwap.h"
#include "document/ZereroduDocumentHelper.h"

#include <algorithm>
#include <cstdlib>
#include <QFile>

namespace {

// An album whose frames hold one-colour pictures, each identified by its colour.
class AlbumSwapTest : public DocumentTest
{
protected:
    std::unique_ptr<TFBDocument> makeAlbum(int pages, const QList<QColor> &colours)
    {
        auto album = std::make_unique<TFBDocument>();
        SetupDocument(*album, 11, pages);
        QStringList files;
        for (const QColor &colour : colours) {
            QImage picture(16, 16, QImage::Format_RGB32);
            picture.fill(colour);
            files.append(path(colour.name().mid(1) + QStringLiteral(".png")));
            picture.save(files.last());
        }
        EXPECT_EQ(FillFramesFromFiles(files, album->Pages.first()->Picture(0)), colours.size());
        return album;
    }
    // The colour each frame of the album shows, in frame order.
    QList<QColor> frameColours(const TFBDocument &album)
    {
        QList<QColor> colours;
        for (const TFBPage *page : album.Pages) {
            for (const TFBElement *element : page->Piclist) {
                const auto *frame = static_cast<const TFBPictureElement *>(element);
                const QImage picture = pictures().GetBitmap(frame->RefIndex());
                colours.append(picture.isNull() ? QColor() : picture.pixelColor(8, 8));
            }
        }
        return colours;
    }
};

// The same colours, but for the loss of the album's JPEG encoding: a picture made in the album is
// shown as made, the same picture read from the saved file as its encoding decodes.
bool sameColours(const QList<QColor> &a, const QList<QColor> &b)
{
    constexpr int kEncodingLoss = 3;
    const auto near = [](const QColor &x, const QColor &y) {
        return x.isValid() == y.isValid() && std::abs(x.red() - y.red()) <= kEncodingLoss &&
               std::abs(x.green() - y.green()) <= kEncodingLoss && std::abs(x.blue() - y.blue()) <= kEncodingLoss;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), near);
}

TEST_F(AlbumSwapTest, AnAlbumThatFailsToLoadLeavesTheCurrentOneAndItsPicturesAlone)
{
    // A saved album whose last record is damaged fails after most of it has been read.
    std::unique_ptr<TFBDocument> other = makeAlbum(3, {Qt::yellow, Qt::cyan});
    SaveAlbum(*other, path(QStringLiteral("other.pmp")));
    other.reset();
    pictures().Clear();
    QFile file(path(QStringLiteral("other.pmp")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(file.size() - 8);
    file.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
    file.close();

    std::unique_ptr<TFBDocument> current = makeAlbum(2, {Qt::red, Qt::green});
    const TFBDocument *before = current.get();
    const QList<QColor> shown = frameColours(*current);
    const size_t entries = pictures().Items.size();
    current->Modified = true;
    for (const QString &name : {QStringLiteral("missing.pmp"), QStringLiteral("other.pmp")}) {
        SCOPED_TRACE(name.toStdString());
        bool turned = false;
        EXPECT_THROW(ReplaceByAlbumFile(current, path(name), [&turned](TFBDocument &) { turned = true; }), EError);
        EXPECT_FALSE(turned);
        EXPECT_EQ(current.get(), before);
        EXPECT_EQ(current->Pages.count(), 2);
        EXPECT_TRUE(current->Modified);
        EXPECT_EQ(pictures().Items.size(), entries);
        EXPECT_EQ(frameColours(*current), shown);
    }
}

TEST_F(AlbumSwapTest, ALoadedAlbumTakesThePlaceOfTheCurrentOneWithOnlyItsOwnPictures)
{
    // Both albums number their pictures from the same start, so the identifiers overlap.
    std::unique_ptr<TFBDocument> other = makeAlbum(3, {Qt::yellow, Qt::cyan, Qt::magenta});
    const QList<QColor> saved = frameColours(*other);
    SaveAlbum(*other, path(QStringLiteral("other.pmp")));
    other.reset();
    pictures().Clear();

    std::unique_ptr<TFBDocument> current = makeAlbum(2, {Qt::red, Qt::green});
    TFBDocument *turnedTo = nullptr;
    ReplaceByAlbumFile(current, path(QStringLiteral("other.pmp")), [&](TFBDocument &next) {
        turnedTo = &next;
        EXPECT_TRUE(sameColours(frameColours(next), saved)) << "the views may draw the new album at once";
    });
    EXPECT_EQ(turnedTo, current.get());
    EXPECT_EQ(current->Pages.count(), 3);
    EXPECT_EQ(current->FileName, path(QStringLiteral("other.pmp")));
    EXPECT_TRUE(sameColours(frameColours(*current), saved));
    EXPECT_EQ(pictures().Items.size(), 3u);
}

} // namespace
