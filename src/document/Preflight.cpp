/*
 * Checks an album page by page for frames that are empty or whose picture prints below the good
 * resolution, and for texts that overflow their box or, with bleed, come near the trim edge. It
 * then looks for pictures the picture manager keeps that no frame or clip-art shows. Each check
 * appends to one list, so the findings come in the order the checks run.
 */
#include "document/Preflight.h"

#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"

#include <QFileInfo>
#include <set>

namespace {

TPreflightFinding elementFinding(TPreflightKind kind, int page, TFBElement *element, int index)
{
    TPreflightFinding finding;
    finding.Kind = kind;
    finding.Page = page;
    finding.Element = element;
    finding.Index = index;
    return finding;
}

// A picture turned or made in memory has no file name any more: its number stands in.
QString pictureName(int id)
{
    const TBildManagerListItem *item = TBildmanager::Instance().Find(id);
    const QString name = item ? QFileInfo(item->FileName).fileName() : QString();
    // A picture the manager does not know, or one with an empty file name, is named by its number,
    // as "#17".
    return name.isEmpty() ? QStringLiteral("#%1").arg(id) : name;
}

void checkFrames(const TFBPage &page, int pageIndex, const TPreflightOptions &options, QList<TPreflightFinding> &findings)
{
    for (int i = 0; i < page.Piclist.count(); ++i) {
        TFBPictureElement *frame = page.Picture(i);
        // Every frame starts as an empty-frame finding; one with a picture either leaves the loop
        // or becomes a low-resolution finding.
        TPreflightFinding finding = elementFinding(TPreflightKind::EmptyFrame, pageIndex, frame, i);
        if (frame->HasPicture()) {
            // A colour area is a picture of one colour: it has no resolution to lack.
            if (!frame->CanZoomAndTrack())
                continue;
            finding.Resolution = frame->EffectiveResolution();
            // Every rating but Good is reported: with 200 as good, 99 (Poor) and 150 (Low) are,
            // 200 is not.
            if (RateResolution(finding.Resolution, options.GoodResolution) == TResolutionRating::Good)
                continue;
            finding.Kind = TPreflightKind::LowResolution;
            finding.Name = pictureName(frame->RefIndex());
            finding.PictureId = frame->RefIndex();
        }
        findings << finding;
    }
}

bool nearTrimEdge(const TFBElement &element, const TFBDocument &document)
{
    const TRectF box = element.BoundingRect();
    // The bounding box is tested against the margin on each side: on a 210 mm wide page, a box
    // ending at 208 mm passes 207 and counts.
    return box.Left < TrimSafetyMargin || box.Top < TrimSafetyMargin ||
           box.Right > document.PageWidth - TrimSafetyMargin || box.Bottom > document.PageHeight - TrimSafetyMargin;
}

void checkTexts(const TFBPage &page, int pageIndex, const TPreflightOptions &options, QList<TPreflightFinding> &findings)
{
    for (int i = 0; i < page.Elementlist.count(); ++i) {
        auto *text = dynamic_cast<TFBTextElement *>(page.Elementlist.at(i));
        if (!text)
            continue;
        // Index counts in Elementlist here, while frame findings count in Piclist.
        if (!text->Drawer().Fits(text->Width, text->Height))
            findings << elementFinding(TPreflightKind::TextOverflow, pageIndex, text, i);
        if (options.Bleed > 0 && nearTrimEdge(*text, *page.Document))
            findings << elementFinding(TPreflightKind::NearTrimEdge, pageIndex, text, i);
    }
}

std::set<int> picturesShown(const TFBDocument &document)
{
    std::set<int> shown;
    for (const TFBPage *page : document.Pages) {
        // Piclist is taken to hold only picture frames; clip-art is looked for in Elementlist.
        for (const TFBElement *element : page->Piclist)
            shown.insert(static_cast<const TFBPictureElement *>(element)->RefIndex());
        for (const TFBElement *element : page->Elementlist) {
            if (const auto *clipart = dynamic_cast<const TFBClipartElement *>(element))
                shown.insert(clipart->RefIndex());
        }
    }
    return shown;
}

void checkUnusedPictures(const TFBDocument &document, QList<TPreflightFinding> &findings)
{
    const std::set<int> shown = picturesShown(document);
    for (const auto &item : TBildmanager::Instance().Items) {
        // Such a finding keeps Page -1 and no element, from the defaults.
        if (shown.count(item->RefIndex) == 0) {
            TPreflightFinding finding;
            finding.Kind = TPreflightKind::UnusedPicture;
            finding.Name = pictureName(item->RefIndex);
            finding.PictureId = item->RefIndex;
            findings << finding;
        }
    }
}

} // namespace

TResolutionRating RateResolution(int resolution, int good)
{
    if (resolution <= 0)
        return TResolutionRating::None;
    // Integer halving: with good at 200 or 201, Poor is below 100.
    if (resolution < good / 2)
        return TResolutionRating::Poor;
    return resolution < good ? TResolutionRating::Low : TResolutionRating::Good;
}

QList<TPreflightFinding> PreflightAlbum(TFBDocument &document, const TPreflightOptions &options)
{
    QList<TPreflightFinding> findings;
    for (int p = 0; p < document.Pages.count(); ++p) {
        const TFBPage &page = *document.Pages.at(p);
        checkFrames(page, p, options, findings);
        checkTexts(page, p, options, findings);
    }
    checkUnusedPictures(document, findings);
    return findings;
}
