/*
 * Builds the run's album: it encodes the photo-like JPEGs in parallel, fills the process-wide
 * picture store and the document with one page and one full-page frame per picture, then saves the
 * album once and records the saved file's size for the benchmarks to compare against.
 */
#include "PhotoAlbum.h"

#include "document/AlbumFile.h"
#include "PhotoLikePictures.h"
#include "pictures/BildManager.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentMap>

Album::Album()
{
    QList<quint32> seeds;
    for (int i = 0; i < PictureCount; ++i)
        seeds << quint32(i + 1);
    jpegs =
        QtConcurrent::blockingMapped(seeds, [](quint32 seed) { return photoLikeJpeg(seed, PictureSize); });
    TBildmanager &pictures = TBildmanager::Instance();
    pictures.Clear();
    document.PageWidth = 150;
    document.PageHeight = 100;
    for (int i = 0; i < PictureCount; ++i) {
        auto item = std::make_unique<TBildManagerListItem>();
        item->RefIndex = i;
        item->FileName = QStringLiteral("photo%1.jpg").arg(i);
        item->Data = jpegs[i];
        item->PicWidth = PictureSize.width();
        item->PicHeight = PictureSize.height();
        pictures.Items.push_back(std::move(item));
        TFBPage *page = document.Pages.add(std::make_unique<TFBPage>(&document));
        auto *frame =
            static_cast<TFBPictureElement *>(page->Piclist.add(std::make_unique<TFBPictureElement>(page)));
        frame->CenterX = 75;
        frame->CenterY = 50;
        frame->Width = 150;
        frame->Height = 100;
        // SetRefIndex(i) links this frame to the store item pushed with RefIndex i in the same
        // pass of the loop.
        frame->SetRefIndex(i);
    }
    path = dir.filePath(QStringLiteral("album.pmp"));
    SaveAlbum(document, path);
    fileBytes = QFile(path).size();
}
