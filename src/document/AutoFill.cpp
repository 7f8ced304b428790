#include "document/AutoFill.h"

#include "document/ZereroduDocument.h"
#include "document/ZereroduPageTemplate.h"
#include "pictures/CaptureTime.h"
#include "pictures/PictureCodec.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace {

// Enough of a file for the size in its header; a JPEG's EXIF block with its thumbnail comes first.
constexpr qint64 kHeaderBytes = 256 * 1024;
// Pages of more frames are filled in the pictures' order without trying other orders.
constexpr int kMostFramesReordered = 5;
// What a frame more or less than the album needs per page weighs against a cropped share.
constexpr double kFrameCountWeight = 0.05;

QSize uprightSize(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QSize size = pictureHeaderSize(file.read(kHeaderBytes));
    if (size.isValid() || file.atEnd())
        return size;
    file.seek(0);
    return pictureHeaderSize(file.readAll());
}

QSizeF frameSize(const TFBPageTemplate &layout, const TFBElement &box, const TFBDocument &document)
{
    return {box.Width * document.PageWidth / layout.Width, box.Height * document.PageHeight / layout.Height};
}

// The layouts a page of the album can take: those of its kind, its style first, without panoramas.
std::vector<const TFBPageTemplate *> pageLayouts(const TOwningList<TFBPageTemplate> &all)
{
    std::vector<const TFBPageTemplate *> layouts;
    for (const auto &layout : all) {
        if (!layout->IsSpread && !layout->Frames.isEmpty())
            layouts.push_back(layout.get());
    }
    return layouts;
}

// The best order of the pictures over the layout's frames, and what it crops on average.
struct TPageChoice {
    const TFBPageTemplate *layout = nullptr;
    std::vector<int> order; // frame i takes picture order[i] of the page's pictures
    double score = 1e9;
};

TPageChoice fitPictures(const TFBPageTemplate &layout, const TFBDocument &document, const QList<TFillPicture> &pictures,
                        qsizetype first, int wanted)
{
    const int frames = int(layout.Frames.count());
    const int taken = int(std::min<qsizetype>(frames, pictures.size() - first));
    TPageChoice choice{&layout, {}, 1e9};
    std::vector<int> order(taken);
    std::iota(order.begin(), order.end(), 0);
    do {
        double crop = 0;
        for (int i = 0; i < taken; ++i)
            crop += CroppedShare(pictures[first + order[i]].Size, frameSize(layout, *layout.Frames.at(i), document));
        crop /= std::max(taken, 1);
        if (crop < choice.score) {
            choice.score = crop;
            choice.order = order;
        }
    } while (taken <= kMostFramesReordered && std::next_permutation(order.begin(), order.end()));
    // Empty frames left on the last page weigh as much as pictures cropped away entirely.
    choice.score += kFrameCountWeight * std::abs(frames - wanted) + (frames - taken);
    return choice;
}

// The pages that hold nothing, without those already laid out for pictures still to come.
std::vector<TFBPage *> emptyPages(const TFBDocument &document, const std::set<const TFBPage *> &planned)
{
    std::vector<TFBPage *> pages;
    for (TFBPage *page : document.Pages) {
        if (!page->HasContent() && !planned.count(page))
            pages.push_back(page);
    }
    return pages;
}

} // namespace

QList<TFillPicture> PicturesByCaptureTime(const QStringList &files)
{
    QList<TFillPicture> pictures;
    for (const QString &path : files)
        pictures.append({path, uprightSize(path), PictureCaptureTime(path)});
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const TFillPicture &a, const TFillPicture &b) { return a.Taken < b.Taken; });
    return pictures;
}

double CroppedShare(QSizeF picture, QSizeF frame)
{
    if (picture.isEmpty() || frame.isEmpty())
        return 0;
    const double pictureRatio = picture.width() / picture.height();
    const double frameRatio = frame.width() / frame.height();
    return 1 - std::min(pictureRatio / frameRatio, frameRatio / pictureRatio);
}

TAutoFillResult AutoFillAlbum(TFBDocument &document, const QList<TFillPicture> &pictures, TFillHooks hooks)
{
    TAutoFillResult result;
    TOwningList<TFBPageTemplate> all;
    BuildLayoutList(all, document.Layouttypen, document.LayoutStil);
    const std::vector<const TFBPageTemplate *> layouts = pageLayouts(all);

    QStringList files;
    QList<TFBPictureElement *> frames;
    std::set<const TFBPage *> planned;
    std::vector<TFBPage *> pages = emptyPages(document, planned);
    size_t nextPage = 0;
    qsizetype placedUpTo = 0;
    while (placedUpTo < pictures.size()) {
        if (nextPage == pages.size()) {
            const int spreadsBefore = document.SpreadCount();
            if (AddSpreadsForFrames(document, 1) == 0)
                break;
            result.SpreadsAdded += document.SpreadCount() - spreadsBefore;
            pages = emptyPages(document, planned);
            nextPage = 0;
            continue;
        }
        TFBPage &page = *pages[nextPage++];
        planned.insert(&page);
        const qsizetype left = pictures.size() - placedUpTo;
        const int pagesLeft = int(pages.size() - nextPage + 1);
        const int wanted = int(std::max<qsizetype>(std::max(1, int(page.Piclist.count())), (left + pagesLeft - 1) / pagesLeft));
        TPageChoice best;
        for (const TFBPageTemplate *layout : layouts) {
            TPageChoice choice = fitPictures(*layout, document, pictures, placedUpTo, wanted);
            if (choice.score < best.score)
                best = std::move(choice);
        }
        if (best.layout)
            ApplyLayout(*best.layout, page);
        const int taken = int(std::min<qsizetype>(page.Piclist.count(), left));
        for (int i = 0; i < taken; ++i) {
            const int picture = best.layout ? best.order[i] : i;
            files.append(pictures[placedUpTo + picture].Path);
            frames.append(page.Picture(i));
        }
        placedUpTo += taken;
    }
    result.NoRoom = int(pictures.size() - placedUpTo);
    if (frames.isEmpty())
        return result;
    hooks.next = [&frames](const TFBPictureElement &frame) -> TFBPictureElement * {
        const qsizetype at = frames.indexOf(const_cast<TFBPictureElement *>(&frame));
        return at >= 0 && at + 1 < frames.size() ? frames[at + 1] : nullptr;
    };
    result.Placed = FillFramesFromFiles(files, frames.first(), hooks);
    document.Modified = true;
    return result;
}
