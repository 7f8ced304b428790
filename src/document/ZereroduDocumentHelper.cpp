/*
 * Provides the built-in page layouts, the document types a new album can start from, the calendar
 * presets, and the filling of picture frames from files. SetupCalendarDocument finds a
 * DocumentType row, clears the document, copies the row's fields and adds pages. Those pages get
 * fixed boxes, catalogue layouts through ApplyLayout, or twelve calendar pages built with
 * ApplyCalendarPreset. FillFramesFromFiles walks the frames, taking each file from TFilesAhead,
 * which decodes a few files ahead on the thread pool and turns each for the frame it is expected
 * to fill. The layout catalogue, the type list and the multilingual name table are function-local
 * statics, built once on first use and shared for the program's life.
 */
#include "document/ZereroduDocumentHelper.h"

#include "calendar/Kalender.h"
#include "document/ZereroduColor.h"
#include "localization/Localize.h"
#include "pictures/BildManager.h"
#include "platform/Error.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <deque>
#include <initializer_list>
#include <vector>

namespace {

// One frame of a catalogue row, as left and top edges plus size, in the same units as the row's
// page width and height.
struct Box {
    float left, top, width, height;
};

// One row of kCatalogue; buildCatalogue turns each row into a TFBPageTemplate in row order.
struct LayoutEntry {
    const char *name;
    const char *caption;
    float width, height;
    // The layout families for which BuildLayoutList offers the row; a layout matches a document
    // when the two sets share at least one family.
    std::initializer_list<TFBLayoutTyp> types;
    // The style that BuildLayoutList moves to the front of its list.
    uint8_t stil;
    // When set, ApplyLayout spreads the layout over both pages of a spread and links their first
    // frames.
    bool spread;
    // The order of the boxes is the order in which ApplyLayout hands them to the page's frames, so
    // the first box takes the page's first picture.
    std::initializer_list<Box> frames;
};

// The family set shared by every row laid out for both the 8:6 and the 8:5 books.
const std::initializer_list<TFBLayoutTyp> kBook86And85 = {ltPhotoBook86, ltPhotoBook85};

// Name, caption, page size the boxes were drawn for, families, style, panorama, boxes (left, top, width, height).
const LayoutEntry kCatalogue[] = {
    {"FullsizeBooklet1", "Fullsize Single", 76.2f, 101.6f, {ltPhotoBooklet43}, 4, false, {{0, 0, 76.2f, 101.6f}}},
    {"FullsizeBooklet2", "Fullsize Panorama", 76.2f, 101.6f, {ltPhotoBooklet43}, 4, true, {{0, 0, 76.2f, 101.6f}}},
    {"BorderBooklet1", "Border Single", 76.2f, 101.6f, {ltPhotoBooklet43}, 1, false, {{5, 5, 66.2f, 91.6f}}},
    {"BorderBooklet2", "Border Panorama", 76.2f, 101.6f, {ltPhotoBooklet43}, 1, true, {{0, 5, 71.2f, 91.6f}}},
    {"Tradition1", "Tradition A", 163.5f, 210, kBook86And85, 1, false,
     {{12.75f, 6.5f, 145.25f, 96.5f}, {12.75f, 107, 145.25f, 96.5f}}},
    {"Tradition2", "Tradition B", 163.5f, 210, kBook86And85, 1, false, {{12.75f, 6.5f, 145.25f, 197}}},
    {"Tradition3", "Tradition C", 163.5f, 210, kBook86And85, 1, false,
     {{12.75f, 6.5f, 69.5f, 96.5f}, {88.5f, 6.5f, 69.5f, 96.5f}, {12.75f, 107, 145.25f, 96.5f}}},
    {"Tradition4", "Tradition D", 163.5f, 210, kBook86And85, 1, false,
     {{12.75f, 6.5f, 69.5f, 96.5f}, {88.5f, 6.5f, 69.5f, 96.5f}, {12.75f, 107, 69.5f, 96.5f}, {88.5f, 107, 69.5f, 96.5f}}},
    {"Tradition5", "Tradition Panorama", 163.5f, 210, kBook86And85, 1, true, {{5.5f, 6.5f, 152.5f, 197}}},
    {"Horizon2", "Horizon A", 163.5f, 210, kBook86And85, 2, false,
     {{12.75f, 32.375f, 145.25f, 70.625f}, {12.75f, 107, 145.25f, 70.625f}}},
    {"Horizon1", "Horizon B", 163.5f, 210, kBook86And85, 2, false, {{12.75f, 32.375f, 145.25f, 145.25f}}},
    {"Horizon3", "Horizon C", 163.5f, 210, kBook86And85, 2, false,
     {{12.75f, 32.375f, 69.5f, 70.625f}, {88.5f, 32.375f, 69.5f, 70.625f}, {12.75f, 107, 145.25f, 70.625f}}},
    {"Horizon4", "Horizon D", 163.5f, 210, kBook86And85, 2, false,
     {{12.75f, 32.375f, 69.5f, 145.25f}, {88.5f, 32.375f, 69.5f, 70.625f}, {88.5f, 107, 69.5f, 70.625f}}},
    {"Horizon5", "Horizon E", 163.5f, 210, kBook86And85, 2, false,
     {{12.75f, 32.375f, 69.5f, 70.625f}, {88.5f, 32.375f, 69.5f, 70.625f}, {12.75f, 107, 69.5f, 70.625f},
      {88.5f, 107, 69.5f, 70.625f}}},
    {"Horizon6", "Horizon Panorama", 163.5f, 210, kBook86And85, 2, true, {{12.75f, 32.375f, 145.25f, 145.25f}}},
    {"Verticon2", "Verticon A", 163.5f, 210, kBook86And85, 3, false,
     {{12.75f, 6.5f, 112.75f, 96.5f}, {12.75f, 107, 112.75f, 96.5f}}},
    {"Verticon1", "Verticon B", 163.5f, 210, kBook86And85, 3, false, {{12.75f, 6.5f, 112.75f, 197}}},
    {"Verticon4", "Verticon C", 163.5f, 210, kBook86And85, 3, false,
     {{12.75f, 6.5f, 112.75f, 63}, {12.75f, 73.5f, 112.75f, 130}}},
    {"Verticon3", "Verticon D", 163.5f, 210, kBook86And85, 3, false,
     {{12.75f, 6.5f, 112.75f, 63}, {12.75f, 73.5f, 112.75f, 63}, {12.75f, 140.5f, 112.75f, 63}}},
    {"Verticon5", "Verticon Panorama", 163.5f, 210, kBook86And85, 3, true, {{12.75f, 6.5f, 112.75f, 197}}},
    {"TraditionR1", "Tradition A", 148.5f, 210, {ltPhotoBook85Randlos}, 5, false,
     {{0, 6.5f, 144, 96.5f}, {0, 107, 144, 96.5f}}},
    {"TraditionR2", "Tradition B", 148.5f, 210, {ltPhotoBook85Randlos}, 5, false, {{0, 6.5f, 144, 197}}},
    {"TraditionR3", "Tradition C", 148.5f, 210, {ltPhotoBook85Randlos}, 5, false,
     {{0, 6.5f, 69.5f, 96.5f}, {76, 6.5f, 68, 96.5f}, {0, 107, 144, 96.5f}}},
    {"TraditionR4", "Tradition D", 148.5f, 210, {ltPhotoBook85Randlos}, 5, false,
     {{0, 6.5f, 69, 96.5f}, {76, 6.5f, 68, 96.5f}, {0, 107, 69, 96.5f}, {76, 107, 68, 96.5f}}},
    {"TraditionR5", "Tradition Panorama", 148.5f, 210, {ltPhotoBook85Randlos}, 5, true, {{0, 6.5f, 144, 197}}},
    {"HorizonR2", "Horizon A", 148.5f, 210, {ltPhotoBook85Randlos}, 6, false,
     {{0, 32.375f, 144, 70.625f}, {0, 107, 144, 70.625f}}},
    {"HorizonR1", "Horizon B", 148.5f, 210, {ltPhotoBook85Randlos}, 6, false, {{0, 32.375f, 144, 145.25f}}},
    {"HorizonR3", "Horizon C", 148.5f, 210, {ltPhotoBook85Randlos}, 6, false,
     {{0, 32.375f, 69.5f, 70.625f}, {74.5f, 32.375f, 69.5f, 70.625f}, {0, 107, 144, 70.625f}}},
    {"HorizonR4", "Horizon D", 148.5f, 210, {ltPhotoBook85Randlos}, 6, false,
     {{0, 32.375f, 69.5f, 145.25f}, {74.5f, 32.375f, 69.5f, 70.625f}, {74.5f, 107, 69.5f, 70.625f}}},
    {"HorizonR5", "Horizon E", 148.5f, 210, {ltPhotoBook85Randlos}, 6, false,
     {{0, 32.375f, 69.5f, 70.625f}, {74.5f, 32.375f, 69.5f, 70.625f}, {0, 107, 69.5f, 70.625f},
      {74.5f, 107, 69.5f, 70.625f}}},
    {"HorizonR6", "Horizon Panorama", 148.5f, 210, {ltPhotoBook85Randlos}, 6, true, {{0, 32.375f, 144, 145.25f}}},
    {"VerticonR2", "Verticon A", 148.5f, 210, {ltPhotoBook85Randlos}, 7, false,
     {{0, 6.5f, 112.75f, 96.5f}, {0, 107, 112.75f, 96.5f}}},
    {"VerticonR1", "Verticon B", 148.5f, 210, {ltPhotoBook85Randlos}, 7, false, {{0, 6.5f, 112.75f, 197}}},
    {"VerticonR4", "Verticon C", 148.5f, 210, {ltPhotoBook85Randlos}, 7, false,
     {{0, 6.5f, 112.75f, 63}, {0, 73.5f, 112.75f, 130}}},
    {"VerticonR3", "Verticon D", 148.5f, 210, {ltPhotoBook85Randlos}, 7, false,
     {{0, 6.5f, 112.75f, 63}, {0, 73.5f, 112.75f, 63}, {0, 140.5f, 112.75f, 63}}},
    {"VerticonR5", "Verticon Panorama", 148.5f, 210, {ltPhotoBook85Randlos}, 7, true, {{0, 6.5f, 112.75f, 197}}},
    {"FullSize3", "Fullsize A", 148.5f, 210, {ltPhotoBook85Randlos}, 4, false,
     {{0, 0, 148.5f, 103.5f}, {0, 106.5f, 148.5f, 103.5f}}},
    {"FullSize1", "Fullsize B", 148.5f, 210, {ltPhotoBook85Randlos}, 4, false, {{0, 0, 148.5f, 210}}},
    {"FullSize3", "Fullsize C", 148.5f, 210, {ltPhotoBook85Randlos}, 4, false,
     {{0, 0, 72.8f, 103.5f}, {75.7f, 0, 72.8f, 103.5f}, {0, 106.5f, 148.5f, 103.5f}}},
    {"FullSize3", "Fullsize D", 148.5f, 210, {ltPhotoBook85Randlos}, 4, false,
     {{0, 0, 72.8f, 103.5f}, {75.7f, 0, 72.8f, 103.5f}, {0, 106.5f, 72.8f, 103.5f}, {75.7f, 106.5f, 72.8f, 103.5f}}},
    {"FullSize2", "Fullsize Panorama", 148.5f, 210, {ltPhotoBook85Randlos}, 4, true, {{0, 0, 148.5f, 210}}},
    {"TestLayout1", "Layout 1", 152.4f, 114.3f, {ltPhotobook10x15A}, 1, false, {{14, 7, 133.5f, 100}}},
    {"TestLayout2", "Layout 1", 148.5f, 114.3f, {ltPhotobook10x15B}, 1, false, {{14, 8.5f, 129.5f, 97}}},
    {"ProBorderLayout1", "Layout 1", 210, 210, {ltPhotoBookPro}, 1, false, {{10, 5, 195, 200}}},
    {"ProBorderLayout2", "Layout 2", 210, 210, {ltPhotoBookPro}, 1, false, {{10, 40, 195, 130}}},
    {"ProBorderLayout2a", "Layout 2a", 210, 210, {ltPhotoBookPro}, 1, false, {{10, 40, 95, 130}, {110, 40, 95, 130}}},
    {"ProBorderLayout3", "Layout 3", 210, 210, {ltPhotoBookPro}, 1, false, {{45, 5, 130, 200}}},
    {"ProBorderLayout3a", "Layout 3a", 210, 210, {ltPhotoBookPro}, 1, false,
     {{45, 5, 130, 97.5f}, {45, 107.5f, 130, 97.5f}}},
    {"ProBorderLayout4", "Layout 4", 210, 210, {ltPhotoBookPro}, 1, false, {{10, 5, 130, 200}}},
    {"ProBorderLayout5", "Layout Panorama", 210, 210, {ltPhotoBookPro}, 1, true, {{10, 5, 195, 200}}},
    {"ProBorderLayout6", "Layout 6", 210, 210, {ltPhotoBookPro}, 1, false,
     {{10, 5, 95, 98}, {10, 108, 95, 98}, {110, 5, 95, 98}, {110, 107, 95, 98}}},
    {"ProBorderLayout7", "Layout 7", 210, 210, {ltPhotoBookPro}, 1, false, {{10, 5, 195, 98}, {10, 107, 195, 98}}},
    {"ProBorderLayout8", "Layout 8", 210, 210, {ltPhotoBookPro}, 1, false,
     {{10, 5, 95, 98}, {110, 5, 95, 98}, {10, 107, 195, 98}}},
    {"ProBorderLayout9", "Layout 9", 210, 210, {ltPhotoBookPro}, 1, false,
     {{10, 5, 95, 200}, {110, 5, 95, 98}, {110, 107, 95, 98}}},
    {"ProFullLayout1", "Layout 1", 210, 210, {ltPhotoBookProRandlos}, 1, false, {{0, 0, 210, 210}}},
    {"ProFullLayout2", "Layout Panorama", 210, 210, {ltPhotoBookProRandlos}, 1, true, {{0, 0, 210, 210}}},
    {"ProFullLayout3", "Layout 3", 210, 210, {ltPhotoBookProRandlos}, 1, false, {{0, 0, 210, 103}, {0, 107, 210, 103}}},
    {"ProFullLayout4", "Layout 4", 210, 210, {ltPhotoBookProRandlos}, 1, false,
     {{0, 0, 102.5f, 103}, {107.5f, 0, 102.5f, 103}, {0, 107, 210, 103}}},
    {"ProFullLayout4", "Layout 4", 210, 210, {ltPhotoBookProRandlos}, 1, false,
     {{0, 0, 102.5f, 103}, {107.5f, 0, 102.5f, 103}, {0, 107, 102.5f, 103}, {107.5f, 107, 102.5f, 103}}},
};

// Builds the bit set from a list; repeated types set the same bit once, and an empty list gives a
// set with no family, which matches no layout.
TFBLayoutTypen layoutTypen(std::initializer_list<TFBLayoutTyp> types)
{
    TFBLayoutTypen set;
    for (TFBLayoutTyp type : types)
        set.set(type);
    return set;
}

// Converts each kCatalogue row into an owned template, keeping the row order that BuildLayoutList
// and FindLayout rely on.
TOwningList<TFBPageTemplate> buildCatalogue()
{
    TOwningList<TFBPageTemplate> catalogue;
    for (const LayoutEntry &entry : kCatalogue) {
        auto layout = std::make_unique<TFBPageTemplate>();
        layout->Name = QString::fromLatin1(entry.name);
        layout->Caption = QString::fromLatin1(entry.caption);
        layout->Width = entry.width;
        layout->Height = entry.height;
        layout->LayoutTypes = layoutTypen(entry.types);
        layout->LayoutStil = entry.stil;
        layout->IsSpread = entry.spread;
        // AddFrame receives the box as left, top, width and height; arrangePage later reads the
        // frames back through CenterX, CenterY, Width and Height.
        for (const Box &box : entry.frames)
            layout->AddFrame(box.left, box.top, box.width, box.height);
        catalogue.add(std::move(layout));
    }
    return catalogue;
}

} // namespace

namespace {

// Registers the unit's German texts before the first is translated, so a language file that lacks
// one shows the German text.
QString Tr(const char *text)
{
    // The lambda runs once, on the first call from any thread, so every German text is registered
    // before the first Translate call.
    static const bool registered = [] {
        for (const char *message :
             {"PocketBooklet", "Photobook 4:6", "10x15 Singles", "13x18 Singles", "Photobook 8:5 - Tradition",
              "Photobook 8:5 - Horizon", "Photobook 8:5 - Verticon", "Photobook 8:5 - Vollfläche",
              "Photobook 8:6 - Tradition", "Photobook 8:6 - Horizon", "Photobook 8:6 - Verticon", "Kalender",
              "hellgrau", "grau", "dunkelgrau", "schwarz", "hellgelb", "gelb", "orange",
              "rosa", "lila", "blau", "hellblau", "hellgrün", "grün", "Eigene Farbe"})
            RegisterString(QString::fromUtf8(message));
        return true;
    }();
    // The flag exists only to trigger the one-time registration; Q_UNUSED keeps the compiler from
    // warning about it.
    Q_UNUSED(registered);
    return Translate(QString::fromUtf8(text));
}

} // namespace

// Built on first use and never changed, so pointers taken from it, as FindLayout and
// BuildLayoutList take them, stay valid for the program's life.
const TOwningList<TFBPageTemplate> &LayoutCatalogue()
{
    static const TOwningList<TFBPageTemplate> catalogue = buildCatalogue();
    return catalogue;
}

// Compares names without regard to case and returns the first match in catalogue order, or nullptr
// when no row carries the name.
const TFBPageTemplate *FindLayout(const QString &name)
{
    for (const auto &layout : LayoutCatalogue()) {
        if (layout->Name.compare(name, Qt::CaseInsensitive) == 0)
            return layout.get();
    }
    return nullptr;
}

// Fills the list with copies of every layout that shares a family with types. When style is not
// zero, the layouts of that style come first. For example, with ltPhotoBook85 and style 2, the
// Horizon rows lead, followed by the Tradition and Verticon rows in catalogue order. Layouts of
// other styles are kept, not dropped.
void BuildLayoutList(TOwningList<TFBPageTemplate> &list, const TFBLayoutTypen &types, uint8_t style)
{
    // The language index at which captions are rewritten for French.
    constexpr int kFrench = 2;
    // Any earlier content is discarded, so calling this again replaces rather than appends.
    list.clear();
    std::vector<const TFBPageTemplate *> chosen;
    for (const auto &layout : LayoutCatalogue()) {
        if ((layout->LayoutTypes & types).any())
            chosen.push_back(layout.get());
    }
    if (style != 0) {
        // stable_partition keeps catalogue order inside both the matching group and the rest.
        std::stable_partition(chosen.begin(), chosen.end(),
                              [style](const TFBPageTemplate *layout) { return layout->LayoutStil == style; });
    }
    const bool french = Localizer().LanguageIndex() == kFrench;
    for (const TFBPageTemplate *layout : chosen) {
        // The caption is changed on a clone, so the shared catalogue keeps its own text.
        auto copy = layout->Clone();
        if (french)
            copy->Caption.replace(QStringLiteral("Fullsize"), QStringLiteral("Pleine page"));
        list.add(std::move(copy));
    }
}

namespace {

// Breaks every picture link that a frame of the page belongs to and removes the link from its
// document. The rearranged page then starts with no ties to other pages; ApplyLayout links
// panorama pages afresh afterwards.
void dissolveLinks(TFBPage &page)
{
    TFBDocument *document = page.Document;
    for (int i = 0; i < page.Piclist.count(); ++i) {
        TFBPictureLink *link = page.Picture(i)->Link();
        if (!link)
            continue;
        link->Unlink();
        // A page without a document still has its links undone; only the document's link list is
        // skipped.
        if (document)
            document->PictureLinks.remove(link);
    }
}

// The layout's margins belong to the outer and inner side of a right page; on a left page the
// frames move so that the margins change sides.
void mirrorMarginsForLeftPage(TFBPage &page, float pageWidth)
{
    // Both start at the page width so the first frame sets the real minimum. On a page with no
    // frames, both stay equal and the shift below is zero.
    float left = pageWidth;
    float right = pageWidth;
    for (const auto &frame : page.Piclist) {
        // The smallest gap between any frame and the page's left edge.
        left = std::min(left, frame->CenterX - frame->Width / 2);
        // The smallest gap between any frame and the page's right edge.
        right = std::min(right, pageWidth - frame->CenterX - frame->Width / 2);
    }
    // Shifting every frame by left minus right swaps the two margins. For example, a TraditionR
    // frame spanning 0 to 144 on a 148.5 page has left 0 and right 4.5; CenterX grows by 4.5, so
    // the frame spans 4.5 to 148.5.
    for (const auto &frame : page.Piclist)
        frame->CenterX -= left - right;
}

// Reshapes the page to the given boxes. Frames that already hold pictures keep them and take the
// first boxes in their current order, surplus frames are dropped from the end, and new empty
// frames make up any shortfall.
void arrangePage(TFBPage &page, const TFBPageTemplate &layout, const TFBElementList &boxes)
{
    dissolveLinks(page);
    // Walks backwards so that removing a frame does not shift the indices still to be visited.
    for (int i = page.Piclist.count() - 1; i >= 0; --i) {
        if (!page.Picture(i)->HasPicture())
            page.Piclist.removeAt(i);
    }
    // Runs after the empty frames are gone, so only pictured frames beyond the box count are lost,
    // the last ones first.
    while (page.Piclist.count() > boxes.count())
        page.Piclist.removeAt(page.Piclist.count() - 1);
    while (page.Piclist.count() < boxes.count())
        page.Piclist.add(std::make_unique<TFBPictureElement>(&page));

    const float pageWidth = page.Document->PageWidth;
    // The catalogue boxes are drawn for the layout's own page size and are stretched to the
    // document's page on each axis. For example, Tradition drawn 163.5 wide on a 162.5 book gives
    // sx of about 0.994, while a 148.5 layout on a 148.5 page gives 1.
    const float sx = pageWidth / layout.Width;
    const float sy = page.Document->PageHeight / layout.Height;
    for (int i = 0; i < boxes.count(); ++i) {
        const TFBElement &box = *boxes.at(i);
        TFBElement &frame = *page.Piclist.at(i);
        frame.CenterX = sx * box.CenterX;
        frame.CenterY = sy * box.CenterY;
        frame.Width = sx * box.Width;
        frame.Height = sy * box.Height;
        frame.Angle = box.Angle;
    }
    // Only the shared right-page boxes are mirrored; a layout's own LeftFrames are used as they
    // stand.
    if (page.IsLeftPage() && &boxes == &layout.Frames)
        mirrorMarginsForLeftPage(page, pageWidth);
}

} // namespace

// Applies a catalogue layout to a page. A panorama layout is applied to both pages of the page's
// spread and ties their first frames together with one picture link. Any other layout, or a spread
// without two distinct pages, changes only the given page.
void ApplyLayout(const TFBPageTemplate &layout, TFBPage &page)
{
    TFBDocument &document = *page.Document;
    const int spread = page.SpreadOfPage();
    TFBPage *left = document.LeftPage(spread);
    TFBPage *right = document.RightPage(spread);
    // A spread whose left and right page are the same page, or that lacks one side, cannot carry a
    // panorama, so the layout falls back to the single page.
    if (!layout.IsSpread || !left || !right || left == right) {
        arrangePage(page, layout, layout.Frames);
        return;
    }
    // The left page uses LeftFrames when the layout defines them; otherwise it uses the right-page
    // boxes, which arrangePage then mirrors.
    arrangePage(*left, layout, layout.LeftFrames.isEmpty() ? layout.Frames : layout.LeftFrames);
    arrangePage(*right, layout, layout.Frames);
    if (left->Piclist.isEmpty() || right->Piclist.isEmpty())
        return; // a layout from elsewhere may come without boxes
    // The link joins the first frame of each page, so both frames belong to one picture across the
    // fold.
    TFBPictureLink *link = document.AddPictureLink();
    link->Add(left->Picture(0));
    link->Add(right->Picture(0));
    // Propagate is called from the left frame, which appears to carry the picture over to its
    // linked partner.
    left->Picture(0)->Propagate();
}

namespace {

// A frame box by its centre and size.
struct CentredBox {
    // Unlike the catalogue's Box, these values are used as they stand by addFrame and
    // addCalendarPage, without scaling to the page.
    float centerX, centerY, width, height;
};

// Keep leaves the document's shadow setting unchanged; Off and On set it through SetShadows.
enum class Shadows { Keep, Off, On };

// One row of kDocumentTypes; code is the key that findType, SetupDocument and
// SetupCalendarDocument look rows up by.
struct DocumentType {
    int code;
    // The German name; when translated is set, applyDocumentFields stores it through Tr and
    // typeNamesInEveryLanguage maps its translations back to it.
    const char *name;
    bool translated;
    float pageWidth, pageHeight;
    const char *paperName;
    int paperSize;
    float paperWidth, paperHeight;
    uint8_t printSetting;
    std::initializer_list<TFBLayoutTyp> layoutTypes; // empty: none; kAllLayoutTypes: all 14
    uint8_t docType, screenMode;
    bool borderless;
    Shadows shadows;
    // The count that DocumentTypes reports for the type; calendar rows give 0.
    int defaultCount;
    // What each page gets: its own boxes (a zero width means a frame covering the page), or the
    // layouts, or a calendar block (calendarTyp >= 0).
    std::initializer_list<CentredBox> boxes = {};
    // Stored as Seitenausrichtung on each non-calendar page that addPages creates.
    uint8_t orientation = 0;
    const char *subTyp = "";
    uint8_t layoutStil = 0;
    // When set, addPages applies this layout to the first page and otherLayout to every later
    // page; a null pointer leaves the pages with their boxes only.
    const char *firstLayout = nullptr;
    const char *otherLayout = nullptr;
    // Negative for ordinary albums. Zero or more makes addPages build twelve calendar pages, and
    // the value becomes the calendar block's Typ.
    int calendarTyp = -1;
    CentredBox calendarBox = {};
    // The letter 'A' to 'G' that picks one of the preset functions; any other value leaves the
    // calendar at its defaults.
    char calendarPreset = 0;
};

// A zero width, which addFrame reads as a frame covering the whole page.
constexpr CentredBox kCoverPage = {0, 0, 0, 0};
// Fourteen families, used by the two rows that offer every catalogue layout.
const std::initializer_list<TFBLayoutTyp> kAllLayoutTypes = {
    ltPhotoBook86,  ltPhotoBook85,         ltPhotoBook46,  ltPhotoBooklet43,      ltSingles10x15,
    ltPhotoBook88,  ltPhotoBook85Randlos,  ltDINA4,        ltDINA4Randlos,        ltSingles13x18,
    ltPhotoBookPro, ltPhotoBookProRandlos, ltPhotobook10x15A, ltPhotobook10x15B};

// The Q5 sheets of four pictures share their frame centres.
#define Q5_FOUR(w, h) {{55, 80, w, h}, {155, 80, w, h}, {55, 217, w, h}, {155, 217, w, h}}

// Aggregate rows in the field order of DocumentType. Rows with an empty box list and a firstLayout
// get their frames from the catalogue instead. For example, code 2 starts each page empty and then
// applies BorderBooklet1, while code 1 gives each page a single page-covering frame.
const DocumentType kDocumentTypes[] = {
    {1, "PocketBooklet", true, 76.2f, 101.6f, "ID_10x15", -1, 101.6f, 152.4f, 1, {ltPhotoBooklet43}, 1, 1, true,
     Shadows::Off, 32, {kCoverPage}},
    {2, "PocketBooklet", true, 76.2f, 101.6f, "ID_10x15", -1, 101.6f, 152.4f, 1, {ltPhotoBooklet43}, 1, 1, true,
     Shadows::On, 32, {}, 0, "", 0, "BorderBooklet1", "BorderBooklet1"},
    {11, "Photobook 4:6", true, 101.6f, 163, "ID_10x15", -1, 101.6f, 152.4f, 4, {ltPhotoBook46}, 0, 0, true,
     Shadows::Off, 32, {{50.8f, 86.8f, 101.6f, 152.4f}}, 1},
    {21, "10x15 Singles", true, 101.6f, 152.4f, "ID_10x15", -1, 101.6f, 152.4f, 3, {ltSingles10x15}, 0, 0, true,
     Shadows::Off, 50, {kCoverPage}, 1},
    {22, "13x18 Singles", true, 130, 180, "13x18 cm", -2, 130, 180, 11, {ltSingles13x18}, 0, 0, true, Shadows::Off,
     50, {kCoverPage}, 1},
    {31, "Photobook 8:5 - Tradition", true, 148.5f, 210, "ID_DINA4", 9, 210, 297, 6, {ltPhotoBook85}, 1, 1, false,
     Shadows::Keep, 24, {}, 0, "Tradition", 1, "Tradition2", "Tradition1"},
    {32, "Photobook 8:5 - Horizon", true, 148.5f, 210, "ID_DINA4", 9, 210, 297, 6, {ltPhotoBook85}, 1, 1, false,
     Shadows::Keep, 24, {}, 0, "Horizon", 2, "Horizon1", "Horizon2"},
    {33, "Photobook 8:5 - Verticon", true, 148.5f, 210, "ID_DINA4", 9, 210, 297, 6, {ltPhotoBook85}, 1, 1, false,
     Shadows::Keep, 24, {}, 0, "Verticon", 3, "Verticon1", "Verticon2"},
    {41, "Photobook 8:5 - Tradition", true, 148.5f, 210, "ID_DINA4", 9, 210, 297, 5, {ltPhotoBook85Randlos}, 1, 1,
     true, Shadows::Off, 24, {}, 0, "Tradition", 5, "TraditionR2", "TraditionR1"},
    {42, "Photobook 8:5 - Horizon", true, 148.5f, 210, "ID_DINA4", 9, 210, 297, 5, {ltPhotoBook85Randlos}, 1, 1,
     true, Shadows::Off, 24, {}, 0, "Horizon", 6, "HorizonR1", "HorizonR2"},
    {43, "Photobook 8:5 - Verticon", true, 148.5f, 210, "ID_DINA4", 9, 210, 297, 5, {ltPhotoBook85Randlos}, 1, 1,
     true, Shadows::Off, 24, {}, 0, "Verticon", 7, "VerticonR1", "VerticonR2"},
    {44, "Photobook 8:5 - Vollfläche", true, 148.5f, 210, "ID_DINA4", 9, 210, 297, 5, {ltPhotoBook85Randlos}, 1, 1,
     true, Shadows::Off, 24, {}, 0, "Fullpage", 4, "FullSize1", "FullSize3"},
    {51, "Photobook 8:6 - Tradition", true, 162.5f, 210, "ID_Legal", 5, 210, 325, 2, {ltPhotoBook86}, 1, 1, false,
     Shadows::Keep, 24, {}, 0, "Tradition", 1, "Tradition2", "Tradition1"},
    {52, "Photobook 8:6 - Horizon", true, 162.5f, 210, "ID_Legal", 5, 210, 325, 2, {ltPhotoBook86}, 1, 1, false,
     Shadows::Keep, 24, {}, 0, "Horizon", 2, "Horizon1", "Horizon2"},
    {53, "Photobook 8:6 - Verticon", true, 162.5f, 210, "ID_Legal", 5, 210, 325, 2, {ltPhotoBook86}, 1, 1, false,
     Shadows::Keep, 24, {}, 0, "Verticon", 3, "Verticon1", "Verticon2"},
    {61, "Kalender", true, 210, 297, "ID_DINA4", 9, 210, 297, 7, {}, 0, 0, true, Shadows::Off, 0,
     {{105, 253, 210, 88}}, 0, "", 0, nullptr, nullptr, 0, {105, 110, 160, 170}, 'A'},
    {62, "Kalender", true, 210, 297, "ID_DINA4", 9, 210, 297, 7, {}, 0, 0, true, Shadows::Off, 0,
     {{105, 113, 188, 186}}, 0, "", 0, nullptr, nullptr, 0, {105, 245, 188, 70}, 'B'},
    {63, "Kalender", true, 210, 297, "ID_DINA4", 9, 210, 297, 7, {}, 0, 0, true, Shadows::Off, 0,
     {{105, 131.5f, 210, 263}}, 0, "", 0, nullptr, nullptr, 1, {105, 282, 194, 20}, 'C'},
    {64, "Kalender", true, 210, 297, "ID_DINA4", 9, 210, 297, 7, {}, 0, 0, true, Shadows::Off, 0,
     {{82, 148.5f, 164, 297}}, 0, "", 0, nullptr, nullptr, 2, {187, 148.5f, 46, 297}, 'D'},
    {71, "Kalender", true, 210, 148.5f, "ID_DINA4", 9, 210, 297, 8, {}, 0, 0, true, Shadows::Off, 0,
     {{72, 76, 123, 123}}, 0, "", 0, nullptr, nullptr, 0, {169, 76, 60, 123}, 'E'},
    {72, "Kalender", true, 210, 148.5f, "ID_DINA4", 9, 210, 297, 8, {}, 0, 0, true, Shadows::Off, 0,
     {{15, 133.5f, 30, 30}, {45, 133.5f, 30, 30}, {75, 133.5f, 30, 30}, {105, 133.5f, 30, 30},
      {135, 133.5f, 30, 30}, {165, 133.5f, 30, 30}, {195, 133.5f, 30, 30}},
     0, "", 0, nullptr, nullptr, 0, {105, 60, 210, 105}, 'F'},
    {73, "Kalender", true, 210, 148.5f, "ID_DINA4", 9, 210, 297, 8, {}, 0, 0, true, Shadows::Off, 0,
     {{105, 68, 210, 98}}, 0, "", 0, nullptr, nullptr, 1, {105, 133, 190, 20}, 'G'},
    {81, "DIN A4", false, 210, 297, "ID_DINA4", 9, 210, 297, 9, {ltDINA4}, 0, 0, false, Shadows::On, 30,
     {{105, 148.5f, 190, 277}}},
    {82, "DIN A4 Randlos", false, 210, 297, "ID_DINA4", 9, 210, 297, 10, {ltDINA4Randlos}, 0, 0, true, Shadows::Off,
     30, {kCoverPage}},
    {101, "Photobuch 10x15", false, 101.6f, 152.4f, "ID_10x15", -1, 101.6f, 152.4f, 12, {ltSingles10x15}, 0, 0, true,
     Shadows::Off, 30, {kCoverPage}, 1},
    {102, "Q5 10x15", false, 210, 297, "ID_DINA4", 9, 210, 297, 9, {}, 0, 0, false, Shadows::Off, 20,
     {{105, 74.25f, 152, 102}, {105, 222.75f, 152, 102}}},
    {103, "Q5 9x13", false, 210, 297, "ID_DINA4", 9, 210, 297, 9, {}, 0, 0, false, Shadows::Off, 20, Q5_FOUR(92, 132)},
    {104, "Torva Flaschenetikett", false, 210, 297, "ID_DINA4", 9, 210, 297, 9, {}, 0, 0, false, Shadows::Off, 20,
     Q5_FOUR(82, 122)},
    {120, "Photobook Pro", false, 210, 210, "DIN A3", 8, 297, 420, 13, {ltPhotoBookPro}, 1, 1, false, Shadows::Keep,
     40, {}, 0, "Horizon", 2, "ProBorderLayout1", "ProBorderLayout1"},
    {121, "Photobook Pro", false, 210, 210, "DIN A3", 8, 297, 420, 14, {ltPhotoBookProRandlos}, 1, 1, true,
     Shadows::Off, 40, {}, 0, "Horizon", 2, "ProFullLayout1", "ProFullLayout1"},
    {130, "6\"x4,5\" (152.4 x 114.3 mm)", false, 152.4f, 114.3f, "DIN A4", 9, 210, 297, 15, kAllLayoutTypes, 1, 1,
     false, Shadows::On, 32, {}, 0, "", 0, "TestLayout1", "TestLayout1"},
    {131, "5,8\"x4,5\" (152.4 x 114.3 mm)", false, 148.5f, 114.3f, "DIN A4", 9, 210, 297, 15, kAllLayoutTypes, 1, 1,
     false, Shadows::On, 32, {}, 0, "", 0, "TestLayout2", "TestLayout2"},
};
#undef Q5_FOUR

// Linear search by code; an unknown code gives nullptr, which SetupCalendarDocument turns into an
// error.
const DocumentType *findType(int code)
{
    for (const DocumentType &type : kDocumentTypes) {
        if (type.code == code)
            return &type;
    }
    return nullptr;
}

// Appends one picture frame to the page, either at the box's own centre and size or covering the
// page. For example, on a 210 by 297 page a cover box becomes a frame centred at 105, 148.5 with
// size 210 by 297.
void addFrame(TFBPage &page, const CentredBox &box)
{
    const bool coversPage = box.width == 0;
    // The page must belong to a document; its page size is read even when the box is not a cover.
    TFBDocument &document = *page.Document;
    auto frame = std::make_unique<TFBPictureElement>(&page);
    frame->CenterX = coversPage ? document.PageWidth / 2 : box.centerX;
    frame->CenterY = coversPage ? document.PageHeight / 2 : box.centerY;
    frame->Width = coversPage ? document.PageWidth : box.width;
    frame->Height = coversPage ? document.PageHeight : box.height;
    page.Piclist.add(std::move(frame));
}

// Copies the type's fields onto an already cleared document; nothing here adds pages.
void applyDocumentFields(TFBDocument &document, const DocumentType &type)
{
    document.Dokumentname = type.translated ? Tr(type.name) : QString::fromUtf8(type.name);
    document.PageWidth = type.pageWidth;
    document.PageHeight = type.pageHeight;
    document.PrintPaperName = QString::fromUtf8(type.paperName);
    document.PrintPaperSize = type.paperSize;
    document.PrintPaperWidth = type.paperWidth;
    document.PrintPaperHeight = type.paperHeight;
    document.PrintSetting = type.printSetting;
    document.Layouttypen = layoutTypen(type.layoutTypes);
    document.DocType = type.docType;
    document.ScreenMode = type.screenMode;
    document.PrintBorderless = type.borderless;
    // With Keep, the shadow setting is left as it was.
    if (type.shadows != Shadows::Keep)
        document.SetShadows(type.shadows == Shadows::On);
    document.LayoutSubTyp = QString::fromLatin1(type.subTyp);
    document.LayoutStil = type.layoutStil;
    // Only type 11 sets this angle; landscapeTurn reads it to choose a right turn instead of a
    // left one.
    if (type.code == 11)
        document.ScreenQuerformatWinkel = -90;
}

// A name that is not in the catalogue leaves the page untouched, without any error.
void applyLayoutByName(const char *name, TFBPage &page)
{
    if (const TFBPageTemplate *layout = FindLayout(QString::fromLatin1(name)))
        ApplyLayout(*layout, page);
}

// Appends one calendar page holding a calendar block at the type's calendar box, followed by the
// type's picture frames.
void addCalendarPage(TFBDocument &document, const DocumentType &type, int month, int year)
{
    TFBPage *page = document.Pages.add(std::make_unique<TFBPage>(&document));
    auto calendar = std::make_unique<TFBKalenderElement>(page);
    calendar->CenterX = type.calendarBox.centerX;
    calendar->CenterY = type.calendarBox.centerY;
    calendar->Width = type.calendarBox.width;
    calendar->Height = type.calendarBox.height;
    // ApplyCalendarPreset starts with ResetDefaults, so month and year are set only after it.
    ApplyCalendarPreset(*calendar->KalenderData, type.calendarPreset, type.calendarTyp);
    calendar->KalenderData->SetMonat(month);
    calendar->KalenderData->SetJahr(year);
    page->Kalenderlist.add(std::move(calendar));
    for (const CentredBox &box : type.boxes)
        addFrame(*page, box);
}

// For calendar types, count is taken as the starting year and exactly twelve pages are made from
// firstMonth on. For other types, count is the page count.
void addPages(TFBDocument &document, const DocumentType &type, int count, int firstMonth)
{
    if (type.calendarTyp >= 0) {
        for (int i = 0; i < 12; ++i) {
            // Counts months from zero past January of the starting year. For example, with
            // firstMonth 11 and year Y, i = 2 gives month 12, which yields month 1 of year Y+1.
            const int month = firstMonth - 1 + i;
            addCalendarPage(document, type, month % 12 + 1, count + month / 12);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        TFBPage *page = document.Pages.add(std::make_unique<TFBPage>(&document));
        page->Seitenausrichtung = type.orientation;
        for (const CentredBox &box : type.boxes)
            addFrame(*page, box);
    }
    // Layouts are applied only after every page exists, because ApplyLayout looks up both pages of
    // a spread and a panorama needs its partner page in place.
    if (!type.firstLayout)
        return;
    for (int i = 0; i < count; ++i)
        applyLayoutByName(i == 0 ? type.firstLayout : type.otherLayout, *document.Pages.at(i));
}

} // namespace

namespace {

// The calendar presets are drawn for "Trebuchet MS"; Arial stands in where it is not installed.
QString presetFace()
{
    static const QString face = QFontDatabase::hasFamily(QStringLiteral("Trebuchet MS"))
                                    ? QStringLiteral("Trebuchet MS")
                                    : QStringLiteral("Arial");
    return face;
}

// When no colour is given, the font keeps the colour it already has, which after ResetDefaults is
// the default.
void setFont(TFontData &font, quint8 style, std::optional<uint32_t> color = std::nullopt)
{
    font.Name = presetFace();
    font.Style = style;
    if (color)
        font.Color = qint32(*color);
}

TPaddingData padding(float left, float top, float right, float bottom)
{
    TPaddingData result;
    result.Left = left;
    result.Top = top;
    result.Right = right;
    result.Bottom = bottom;
    return result;
}

constexpr quint8 kItalic = TFontData::fsItalic;
constexpr quint8 kBold = TFontData::fsBold;

// Each preset sets only the fields that differ from the defaults, since ApplyCalendarPreset resets
// the data before calling it.
void presetA(TKalenderData &d)
{
    d.MonatJahrSize = 15;
    setFont(d.MonatJahrFont, kItalic, 0x333333);
    d.MonatJahrFontHeight = 40;
    d.WochentagSize = 18;
    d.WochentagFontHeight = 33;
    setFont(d.WochentagFont, kBold);
    d.WochentagColorZeile = 0xDDDDDD;
    d.WochentagRowSpacing = padding(1, 10, 1, 35);
    d.ColorZellen = 0xDDDDDD;
    d.CellSpacing = padding(7, 7, 7, 7);
    setFont(d.Font, 0);
    d.FontHeight = 37;
    d.FTextAlign = 9;
    d.CellPadding = padding(0, 0, 0, 7);
}

void presetB(TKalenderData &d)
{
    d.Color = 0xE0E0E0;
    d.MonatJahrSize = 20;
    setFont(d.MonatJahrFont, kItalic, 0x333333);
    d.MonatJahrFontHeight = 45;
    d.ShowMonatJahrOnBottom = true;
    d.WochentagSize = 18;
    d.WochentagFontHeight = 47;
    setFont(d.WochentagFont, kBold);
    d.WochentagColorZeile = 0xD0D0D0;
    d.WochentagRowSpacing = padding(0, 0, 0, 30);
    d.WochentagRowPadding = padding(5, 0, 5, 0);
    setFont(d.Font, 0);
    d.FontHeight = 70;
    d.FTextAlign = 5;
    d.CellPadding = padding(0, 0, 0, 0);
    d.RowSpacing = padding(0, 10, 0, 10);
    d.RowPadding = padding(5, 0, 5, 0);
    d.ColorZeilen = 0xF0F0F0;
}

void presetC(TKalenderData &d)
{
    d.MonatJahrSize = 55;
    setFont(d.MonatJahrFont, kItalic, 0x333333);
    d.MonatJahrFontHeight = 80;
    d.MonatJahrTextAlign = 6;
    d.ShowWochentage = false;
    setFont(d.Font, 0);
    d.FontHeight = 45;
}

void presetD(TKalenderData &d)
{
    d.ShowWochentage = false;
    d.WochentagRowPadding = padding(2, 4, 22, 4);
    d.ShowMonatJahrOnBottom = true;
    d.MonatJahrZweizeilig = true;
    d.MonatJahrColorZeile = 0x606060;
    setFont(d.MonatJahrFont, kItalic, 0xFFFFFF);
    d.MonatJahrFontHeight = 35;
    d.MonatJahrSize = 6.7f;
    d.MonatJahrRowPadding = padding(0, 0, 22, 0);
    d.MonatJahrTextAlign = 6;
    d.RowPadding = padding(0, 4, 22, 4);
    d.FTextAlign = 6;
    setFont(d.Font, kBold);
    d.FontHeight = 60;
}

void presetE(TKalenderData &d)
{
    d.Color = 0xE0E0E0;
    d.MonatJahrSize = 20;
    setFont(d.MonatJahrFont, kItalic, 0xFFFFFF);
    d.MonatJahrColorZeile = 0x333333;
    d.MonatJahrFontHeight = 45;
    d.ShowMonatJahrOnBottom = true;
    d.MonatJahrZweizeilig = true;
    d.MonatJahrRowSpacing = padding(0, 30, 0, 0);
    d.WochentagSize = 13;
    d.WochentagFontHeight = 47;
    setFont(d.WochentagFont, kBold);
    d.WochentagColorZeile = 0xD0D0D0;
    d.WochentagRowSpacing = padding(0, 0, 0, 47);
    d.WochentagRowPadding = padding(5, 0, 5, 0);
    setFont(d.Font, 0);
    d.FontHeight = 70;
    d.FTextAlign = 5;
    d.CellPadding = padding(0, 0, 0, 0);
    d.RowSpacing = padding(0, 32, 0, 32);
    d.RowPadding = padding(5, 0, 5, 0);
    d.ColorZeilen = 0xF0F0F0;
}

void presetF(TKalenderData &d)
{
    d.MonatJahrSize = 15;
    setFont(d.MonatJahrFont, kItalic);
    d.MonatJahrFontHeight = 60;
    d.MonatJahrRowSpacing = padding(0, 0, 0, 0);
    d.WochentagSize = 13;
    d.WochentagFontHeight = 45;
    setFont(d.WochentagFont, kBold, 0xFFFFFF);
    d.WochentagColorZeile = 0x808080;
    d.WochentagRowSpacing = padding(0, 0, 0, 0);
    d.WochentagRowPadding = padding(5, 0, 5, 0);
    setFont(d.Font, 0);
    d.FontHeight = 47;
    d.CellPadding = padding(0, 0, 0, 0);
    d.RowSpacing = padding(0, 0, 0, 0);
    d.RowPadding = padding(5, 0, 5, 0);
}

void presetG(TKalenderData &d)
{
    d.MonatJahrSize = 50;
    setFont(d.MonatJahrFont, kItalic, 0x333333);
    d.MonatJahrFontHeight = 70;
    d.MonatJahrTextAlign = 6;
    d.MonatJahrRowSpacing = padding(0, 0, 0.8f, 0);
    d.ShowWochentage = false;
    setFont(d.Font, 0);
    d.FontHeight = 40;
}

} // namespace

// Resets the calendar data, stores typ, then lets the preset letter pick a function from the
// table. For example, 'C' minus 'A' is 2, which selects presetC. The table order must match the
// letters A to G.
void ApplyCalendarPreset(TKalenderData &data, char preset, int typ)
{
    using Preset = void (*)(TKalenderData &);
    static constexpr Preset presets[] = {presetA, presetB, presetC, presetD, presetE, presetF, presetG};
    data.ResetDefaults();
    data.Typ = uint8_t(typ);
    if (preset >= 'A' && preset <= 'G')
        presets[preset - 'A'](data);
}

// Lists every document type with its untranslated name, its default count and whether it builds a
// calendar; the list is built once and follows kDocumentTypes' order.
const QList<DocumentTypeInfo> &DocumentTypes()
{
    static const QList<DocumentTypeInfo> types = [] {
        QList<DocumentTypeInfo> list;
        for (const DocumentType &type : kDocumentTypes)
            list.append({type.code, QString::fromUtf8(type.name), type.defaultCount, type.calendarTyp >= 0});
        return list;
    }();
    return types;
}

bool IsDocumentType(int code)
{
    return findType(code) != nullptr;
}

// Passes count on as the year, with January as the first month; for types that are not calendars,
// this value is simply the page count.
void SetupDocument(TFBDocument &document, int code, int count)
{
    SetupCalendarDocument(document, code, count, 1);
}

// An unknown code throws before Clear, so the document is left as it was. A year or count of zero
// or less leaves the document cleared and configured, but with no pages. Months outside 1 to 12
// are clamped.
void SetupCalendarDocument(TFBDocument &document, int code, int year, int firstMonth)
{
    const DocumentType *type = findType(code);
    if (!type)
        throw EError(QStringLiteral("Unbekannter Dokumenttyp %1").arg(code));
    document.Clear();
    applyDocumentFields(document, *type);
    if (year > 0)
        addPages(document, *type, year, std::clamp(firstMonth, 1, 12));
}

void SetupStartDocument(TFBDocument &document)
{
    // Starts with type 82 and one page, then clears the name so the start document has no title.
    SetupDocument(document, 82, 1);
    document.Dokumentname.clear();
}

namespace {

// The catalogue's type names as every carried language writes them, each leading to its German
// name: an album keeps the name in the language the program showed when it was made.
const QHash<QString, const char *> &typeNamesInEveryLanguage()
{
    // Reads every language resource that opens; any that fail to open are skipped. Each translated
    // type is mapped from its German name and from every non-empty translation back to the German
    // name. When two types share a translated text, the type inserted last wins.
    static const QHash<QString, const char *> names = [] {
        QHash<QString, const char *> byText;
        std::vector<TMyMemIniFile> files;
        for (int index = 0; index < TLocalizer::kLanguageCount; ++index) {
            QFile file(TLocalizer::ResourcePath(index));
            if (file.open(QIODevice::ReadOnly))
                files.emplace_back().LoadFromData(file.readAll());
        }
        const QString section = QStringLiteral("Default");
        for (const DocumentType &type : kDocumentTypes) {
            if (!type.translated)
                continue;
            const QString name = QString::fromUtf8(type.name);
            byText.insert(name, type.name);
            for (const TMyMemIniFile &file : files) {
                const QString text = TLocalizer::Unescape(file.ReadString(section, name, QString()));
                if (!text.isEmpty())
                    byText.insert(text, type.name);
            }
        }
        return byText;
    }();
    return names;
}

} // namespace

// A stored name that appears in any language table is shown in the current language; any other
// name, such as an untranslated type's, is returned unchanged. For example, a calendar saved under
// its name in another language maps back to the German entry and is passed through Tr.
QString DocumentTitle(const TFBDocument &document)
{
    const auto name = typeNamesInEveryLanguage().constFind(document.Dokumentname);
    return name == typeNamesInEveryLanguage().constEnd() ? document.Dokumentname : Tr(*name);
}

// Replaces the list's content with the fixed colours in order, each named in the current language
// through Tr.
void FillColorList(TOwningList<TFBColor> &list)
{
    struct NamedColor {
        const char *name;
        int32_t color;
    };
    static constexpr NamedColor colors[] = {
        {"hellgrau", 0xE9E9E9}, {"grau", 0xB1B1B1},     {"dunkelgrau", 0x5D5D5D}, {"schwarz", 0x000000},
        {"hellgelb", 0xB8F0FF}, {"gelb", 0x79E7FF},     {"orange", 0x68BEFF},     {"rosa", 0xCBC7FF},
        {"lila", 0xFFC9E7},     {"blau", 0xFFDCD0},     {"hellblau", 0xFFFBE7},   {"hellgrün", 0xD8F4E7},
        {"grün", 0x99F4E7},     {"Eigene Farbe", -1},
    };
    list.clear();
    for (const NamedColor &entry : colors)
        list.add(std::make_unique<TFBColor>(Tr(entry.name), entry.color));
}

namespace {

// Directions passed to TBildmanager::Rotate and returned by the turn rules.
constexpr int kTurnRight = 0;
constexpr int kTurnLeft = 2;

// A single print with one frame and no calendar turns towards its picture.
bool followsItsPicture(const TFBPage &page)
{
    // Only document type 0 pages with exactly one frame and no calendar qualify, so any page with
    // several frames keeps its orientation.
    return page.Document->DocType == 0 && page.Piclist.count() == 1 && page.Kalenderlist.isEmpty();
}

// A single print turns towards its picture: landscape for a wide picture, portrait otherwise. A
// picture turned while it was decoded was wide.
void orientSinglePrint(TFBPictureElement &frame, bool turned)
{
    // Sets Seitenausrichtung to 1 for landscape or 0 for portrait. A square picture counts as
    // wide, matching the rule in TTurnAhead::rule. When the picture manager has no entry for the
    // frame, the page is left as it is.
    TFBPage &page = *frame.Page;
    if (!followsItsPicture(page))
        return;
    if (turned) {
        page.Seitenausrichtung = 1;
        return;
    }
    const TBildManagerListItem *picture = TBildmanager::Instance().Find(frame.RefIndex());
    if (picture)
        page.Seitenausrichtung = picture->PicWidth >= picture->PicHeight ? 1 : 0;
}

// The quarter turn (a direction of TBildmanager::Rotate) that makes a picture on a landscape page
// stand upright on screen; for the frame's page, -1 when it stands upright.
int landscapeTurn(const TFBDocument &document)
{
    // Type 11 stores -90 and turns right; every other document turns left.
    return document.ScreenQuerformatWinkel != -90 ? kTurnLeft : kTurnRight;
}

// The turn that uprightTurn returns depends on the page's current orientation, so it must be read
// after orientSinglePrint has set it.
int uprightTurn(const TFBPictureElement &frame)
{
    return frame.Page->Seitenausrichtung == 1 ? landscapeTurn(*frame.Document()) : -1;
}

// How a picture for the frame can be turned while it is decoded: as its page stands, or where the
// page turns after its picture, when the picture is wide.
struct TTurnAhead {
    // A direction of -1 means the picture is decoded without turning.
    int direction = -1;
    // When set, only pictures at least as wide as they are high get the turn.
    bool wideOnly = false;
    // Used by FillFramesFromFiles to check whether the turn predicted at queue time still holds
    // for the frame the file actually fills.
    bool operator==(const TTurnAhead &) const = default;

    // Returns an empty rule when there is no turn. Otherwise the lambda copies the value, so it
    // can outlive this object on another thread. For example, with wideOnly set, a 4000 by 3000
    // picture gets the direction and a 3000 by 4000 one gets -1.
    TTurnFor rule() const
    {
        if (direction < 0)
            return {};
        return [*this](QSize upright) { return !wideOnly || upright.width() >= upright.height() ? direction : -1; };
    }
};

// A missing frame means no turn. An ordinary page turns its pictures as the page stands now. A
// single print turns only wide pictures, because orientSinglePrint will make its page landscape
// for exactly those.
TTurnAhead turnAhead(const TFBPictureElement *frame)
{
    if (!frame)
        return {};
    if (!followsItsPicture(*frame->Page))
        return {uprightTurn(*frame), false};
    return {landscapeTurn(*frame->Document()), true};
}

TFBPictureElement *nextFrame(const TFBPictureElement &frame, const TFillHooks &hooks)
{
    // A next hook replaces the document's own frame order, both when predicting frames and when
    // filling them.
    return hooks.next ? hooks.next(frame) : frame.NextPictureElement();
}

// The files of a fill, read, decoded and turned for the frame each is expected to fill on the
// global thread pool, at most one per thread ahead of the one taken; unused decodes finish on their
// own and are dropped.
class TFilesAhead
{
public:
    // Keeps references to files and hooks rather than copies, so both must outlive the object, as
    // they do inside FillFramesFromFiles.
    TFilesAhead(const QStringList &files, const TFBPictureElement *frame, const TFillHooks &hooks)
        : m_files(files), m_frame(frame), m_hooks(hooks)
    {
    }

    // The next file, and how it was turned ahead.
    std::pair<TBildmanager::TPreparedFile, TTurnAhead> take(const TFillHooks &hooks)
    {
        // Keeps one decode per pool thread plus one queued, and at least two. For example, with 4
        // threads up to 5 files are in flight.
        const qsizetype ahead = std::max(1, QThreadPool::globalInstance()->maxThreadCount()) + 1;
        while (m_next < m_files.size() && m_decoding.size() < size_t(ahead)) {
            // Each queued file is assumed to fill the next frame in order. A file that fails or is
            // skipped breaks that assumption, which FillFramesFromFiles catches by comparing
            // turns.
            const TTurnAhead turn = turnAhead(m_frame);
            m_decoding.push_back({QtConcurrent::run([&pictures = m_pictures, path = m_files[m_next], rule = turn.rule()] {
                                      return pictures.PrepareFile(path, rule);
                                  }),
                                  turn});
            m_frame = m_frame ? nextFrame(*m_frame, m_hooks) : nullptr;
            ++m_next;
        }
        // The caller takes at most one file per entry of files, and each call first tops up the
        // queue while files remain, so the front entry exists.
        auto [first, turn] = std::move(m_decoding.front());
        m_decoding.pop_front();
        // Lets the caller wait in its own way; without a wait hook, takeResult blocks until the
        // decode has finished.
        if (!first.isFinished() && hooks.wait)
            hooks.wait(QFuture<void>(first));
        // An error raised while decoding surfaces here, after the entry has already been removed,
        // so the next call moves on to the next file.
        return {first.takeResult(), turn};
    }

private:
    const QStringList &m_files;
    const TFBPictureElement *m_frame; // the one the next file to decode is expected to fill
    const TFillHooks &m_hooks;
    const TBildmanager &m_pictures = TBildmanager::Instance();
    // Index of the next file to queue; it runs ahead of the files already taken.
    qsizetype m_next = 0;
    // Pending decodes in file order, each paired with the turn it was started with.
    std::deque<std::pair<QFuture<TBildmanager::TPreparedFile>, TTurnAhead>> m_decoding;
};

} // namespace

// A calendar cannot grow beyond the pages it already has; book modes 1 and 2 allow 100 pages, and
// all other modes allow 250.
int MostPages(const TFBDocument &document)
{
    if (document.IsCalendar())
        return int(document.Pages.count());
    return document.ScreenMode == 1 || document.ScreenMode == 2 ? 100 : 250;
}

// Appends copies of a spread until at least frames new frames exist, and returns how many were
// gained. Whole spreads are added, so the result can exceed the request. For example, with three
// frames per spread and five wanted, two spreads are added and 6 is returned.
int AddSpreadsForFrames(TFBDocument &document, int frames)
{
    const bool book = document.ScreenMode == 1 || document.ScreenMode == 2;
    const int pagesPerSpread = book ? 2 : 1;
    const auto framesOfSpread = [&document](int spread) {
        const TFBPage *left = document.LeftPage(spread);
        const TFBPage *right = document.RightPage(spread);
        return (left ? left->Piclist.count() : 0) + (right && right != left ? right->Piclist.count() : 0);
    };
    int added = 0;
    // The page limit is checked before each insertion. For example, a book at 98 pages may grow to
    // 100, but at 100 it stops.
    while (added < frames && document.Pages.count() + pagesPerSpread <= MostPages(document)) {
        // In book modes the spread before the last is copied; otherwise the last one is. Because
        // this is recomputed each pass, later passes copy the spread just inserted.
        const int last = book ? document.SpreadCount() - 2 : document.SpreadCount() - 1;
        const int gained = framesOfSpread(last);
        // Stops when there is no spread to copy, when the copied spread has no frames (which would
        // loop without gaining any) or when the document refuses the insertion.
        if (last < 0 || gained == 0 || !document.CanInsertSpread(last, true))
            break;
        document.InsertSpread(last + 1, last);
        added += gained;
        document.Modified = true;
    }
    return added;
}

// Returns the next frame without a picture after the given one, or nullptr when none follows.
TFBPictureElement *NextEmptyPictureElement(const TFBPictureElement &frame)
{
    TFBPictureElement *next = frame.NextPictureElement();
    while (next && next->HasPicture())
        next = next->NextPictureElement();
    return next;
}

// Counts the empty frames after the given one, not including it.
int EmptyPictureElementsAfter(const TFBPictureElement &frame)
{
    int count = 0;
    for (const TFBPictureElement *next = NextEmptyPictureElement(frame); next; next = NextEmptyPictureElement(*next))
        ++count;
    return count;
}

// Places files into frames starting at frame and moving on through nextFrame, and returns how many
// were placed. Remaining files are ignored once the frames run out. A file that fails goes to
// hooks.failed and leaves its frame for the next file; without that hook, the error propagates to
// the caller.
int FillFramesFromFiles(const QStringList &files, TFBPictureElement *frame, const TFillHooks &hooks)
{
    TFilesAhead ahead(files, frame, hooks);
    int placed = 0;
    for (int i = 0; frame && i < files.size(); ++i) {
        if (hooks.before)
            hooks.before(i, *frame);
        bool turned = false;
        try {
            auto [file, turn] = ahead.take(hooks);
            // A file that did not decode before moves the others on to other frames.
            if (file.Turn >= 0 && turn != turnAhead(frame))
                file = TBildmanager::Instance().PrepareFile(file.Path, turnAhead(frame).rule());
            turned = file.Turn >= 0;
            frame->SetPictureFile(std::move(file));
        } catch (const EError &error) {
            if (!hooks.failed)
                throw;
            hooks.failed(i, error);
            continue;
        }
        frame->Document()->Modified = true;
        // The page is oriented before uprightTurn is read, so a single print that has just become
        // landscape also gets its picture turned upright.
        orientSinglePrint(*frame, turned);
        // A picture already turned while decoding is not turned a second time.
        if (!turned && uprightTurn(*frame) >= 0)
            frame->RotatePicture(uprightTurn(*frame));
        ++placed;
        if (hooks.placed)
            hooks.placed(*frame);
        // The frame advances only after a success, so a failed file does not use up a frame.
        frame = nextFrame(*frame, hooks);
    }
    return placed;
}
