/*
 * Tests setup from document type codes, the layout catalogue, and document titles. SetupDocument
 * fills a TFBDocument from a type's table entry, and a document saved and loaded again must
 * compare equal field by field. ApplyLayout rearranges one page's frames after a catalogue layout,
 * carrying pictures over in order and linking the two pages of a spread for a panorama. Cases that
 * switch the Localizer's language set it back afterwards, so later tests see language 0.
 */
#include "DocumentFixture.h"
#include "document/ZereroduDocumentHelper.h"
#include "localization/Localize.h"

namespace {

int frameCount(const TFBDocument &document, int page)
{
    return document.Pages.at(page)->Piclist.count();
}

// A picture of its own for a frame (one reference, which the frame takes over).
void givePicture(TFBPictureElement &frame, QRgb color)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    // After Release the frame's reference is the only one, so dropping the frame can take the
    // picture out of the manager.
    const int ref = TBildmanager::Instance().AddBitmap(image);
    frame.SetRefIndex(ref);
    TBildmanager::Instance().Release(ref);
}

QStringList names(const TOwningList<TFBPageTemplate> &list)
{
    QStringList result;
    for (const auto &layout : list)
        result << layout->Name;
    return result;
}

} // namespace

TEST_F(DocumentTest, EveryDocumentTypeBuildsAndSurvivesAFile)
{
    for (const DocumentTypeInfo &type : DocumentTypes()) {
        SCOPED_TRACE(type.code);
        TFBDocument document;
        // A calendar type takes a year as its count and always builds twelve pages; other types
        // take a page count.
        SetupDocument(document, type.code, type.calendar ? 2027 : type.defaultCount);
        EXPECT_EQ(document.Pages.count(), type.calendar ? 12 : type.defaultCount);
        for (const auto &page : document.Pages)
            EXPECT_GE(page->Piclist.count(), 1);

        TFBDocument loaded;
        // The save-and-load round trip must reproduce every field.
        load(loaded, saved(document));
        ExpectSameDocument(document, loaded);
    }
}

TEST_F(DocumentTest, TheTypeFieldsComeFromTheTable)
{
    TFBDocument document;
    // Type 11 with three pages. Page 2 gets Seitenausrichtung 1, and the angle is -90 rather than
    // the default 90.
    SetupDocument(document, 11, 3);
    EXPECT_EQ(document.Dokumentname, QStringLiteral("Photobook 4:6"));
    EXPECT_FLOAT_EQ(document.PageWidth, 101.6f);
    EXPECT_FLOAT_EQ(document.PageHeight, 163);
    EXPECT_EQ(document.PrintPaperName, QStringLiteral("ID_10x15"));
    EXPECT_EQ(document.PrintPaperSize, -1);
    EXPECT_EQ(document.PrintSetting, 4);
    EXPECT_FLOAT_EQ(document.ScreenQuerformatWinkel, -90);
    EXPECT_FALSE(document.PicturesHaveShadows);
    EXPECT_EQ(document.Pages.at(2)->Seitenausrichtung, 1);
    const TFBElement &frame = *document.Pages.at(0)->Piclist.at(0);
    EXPECT_FLOAT_EQ(frame.CenterX, 50.8f);
    EXPECT_FLOAT_EQ(frame.CenterY, 86.8f);
    EXPECT_FLOAT_EQ(frame.Width, 101.6f);

    // Setting up the same document again with another type replaces its fields.
    SetupDocument(document, 130, 1);
    EXPECT_EQ(document.Dokumentname, QStringLiteral("6\"x4,5\" (152.4 x 114.3 mm)"));
    EXPECT_EQ(document.Layouttypen.count(), 14u);
    EXPECT_TRUE(document.PicturesHaveShadows);
}

TEST_F(DocumentTest, APageCountOfZeroOrLessCreatesNoPages)
{
    for (int count : {0, -5}) {
        TFBDocument document;
        // Zero or negative counts build no pages, but the type's fields, such as the sub-type, are
        // still set.
        SetupDocument(document, 31, count);
        EXPECT_EQ(document.Pages.count(), 0);
        EXPECT_EQ(document.LayoutSubTyp, QStringLiteral("Tradition"));
    }
}

TEST_F(DocumentTest, AnUnknownTypeCodeIsRefused)
{
    TFBDocument document;
    EXPECT_THROW(SetupDocument(document, 999, 3), EError);
    // IsDocumentType answers without building anything.
    EXPECT_FALSE(IsDocumentType(999));
    EXPECT_TRUE(IsDocumentType(82));
}

TEST_F(DocumentTest, TheStartDocumentIsOneBorderlessA4PageWithoutName)
{
    TFBDocument document;
    SetupStartDocument(document);
    ASSERT_EQ(document.Pages.count(), 1);
    EXPECT_TRUE(document.Dokumentname.isEmpty());
    EXPECT_TRUE(document.PrintBorderless);
    EXPECT_EQ(document.PrintSetting, 10);
    const TFBElement &frame = *document.Pages.at(0)->Piclist.at(0);
    EXPECT_FLOAT_EQ(frame.Width, 210);
    EXPECT_FLOAT_EQ(frame.CenterY, 148.5f);
}

TEST_F(DocumentTest, ATraditionBookHasItsCoverPageAloneOnTheRight)
{
    TFBDocument document;
    SetupDocument(document, 31, 24);
    ASSERT_EQ(document.Pages.count(), 24);
    EXPECT_EQ(document.ScreenMode, 1);
    // Page 0 has one frame and is a right page with no left partner; every later page gets two
    // frames.
    EXPECT_EQ(frameCount(document, 0), 1);
    for (int page = 1; page < 24; ++page)
        EXPECT_EQ(frameCount(document, page), 2) << page;
    EXPECT_EQ(document.LeftPage(0), nullptr);
    EXPECT_EQ(document.RightPage(0), document.Pages.at(0));

    // "Tradition2" drawn for 163.5 mm, scaled onto the 148.5 mm page (a right page: no shift).
    const TFBElement &cover = *document.Pages.at(0)->Piclist.at(0);
    // sx is about 0.9083. The cover is about 131.9 mm wide, with its centre about 77.5 mm from the
    // left edge.
    const float sx = 148.5f / 163.5f;
    EXPECT_FLOAT_EQ(cover.Width, sx * 145.25f);
    EXPECT_FLOAT_EQ(cover.CenterX, sx * (12.75f + 145.25f / 2));
}

TEST_F(DocumentTest, ALeftPageSwapsTheLayoutsInnerAndOuterMargins)
{
    TFBDocument document;
    SetupDocument(document, 31, 3);
    const TFBPage &left = *document.Pages.at(1);
    ASSERT_TRUE(left.IsLeftPage());
    const float sx = 148.5f / 163.5f;
    const float outer = 12.75f * sx;                          // the layout's left margin
    // 148.5 - 158 × sx equals 5.5 × sx, about 5.0 mm. The outer margin is about 11.6 mm, so on the
    // left page frames start 5.0 mm in and end 11.6 mm short of the edge.
    const float inner = 148.5f - (12.75f + 145.25f) * sx;     // and its right margin
    for (const auto &frame : left.Piclist) {
        EXPECT_NEAR(frame->Left(), inner, 1e-4);
        EXPECT_NEAR(148.5f - frame->Right(), outer, 1e-4);
    }
    const TFBElement &right = *document.Pages.at(2)->Piclist.at(0);
    EXPECT_NEAR(right.Left(), outer, 1e-4);
}

TEST_F(DocumentTest, ALayoutKeepsThePicturesInTheirOrder)
{
    TFBDocument document;
    SetupDocument(document, 31, 3);
    TFBPage &page = *document.Pages.at(2);
    // Pads page 2 to five frames, then gives pictures to frames 1 and 3 only.
    while (page.Piclist.count() < 5)
        page.Piclist.add(std::make_unique<TFBPictureElement>(&page));
    givePicture(*page.Picture(1), qRgb(255, 0, 0));
    givePicture(*page.Picture(3), qRgb(0, 0, 255));
    const int red = page.Picture(1)->RefIndex();
    const int blue = page.Picture(3)->RefIndex();

    // Tradition4 leaves four frames. The two pictures move up to frames 0 and 1 in their old
    // order, and the remaining frames are empty.
    ApplyLayout(*FindLayout(QStringLiteral("Tradition4")), page);
    ASSERT_EQ(page.Piclist.count(), 4);
    EXPECT_EQ(page.Picture(0)->RefIndex(), red);
    EXPECT_EQ(page.Picture(1)->RefIndex(), blue);
    EXPECT_FALSE(page.Picture(2)->HasPicture());
    EXPECT_FALSE(page.Picture(3)->HasPicture());

    givePicture(*page.Picture(2), qRgb(0, 255, 0));
    // Tradition2 keeps one frame. Only the first picture, red, survives; blue and green leave the
    // manager with their frames.
    ApplyLayout(*FindLayout(QStringLiteral("Tradition2")), page);
    ASSERT_EQ(page.Piclist.count(), 1);
    EXPECT_EQ(page.Picture(0)->RefIndex(), red);
    EXPECT_EQ(pictures().Items.size(), 1u) << "the dropped frames' pictures are released";
}

TEST_F(DocumentTest, APanoramaLayoutLinksBothPagesOfAnInnerSpread)
{
    TFBDocument document;
    SetupDocument(document, 31, 5);
    TFBPage &left = *document.Pages.at(1);
    TFBPage &right = *document.Pages.at(2);
    givePicture(*left.Picture(0), qRgb(10, 200, 30));
    const int picture = left.Picture(0)->RefIndex();

    // Applied to the right page of the spread of pages 1 and 2. Each page ends with one frame,
    // both in one new link, and the left page's picture appears in the right frame.
    ApplyLayout(*FindLayout(QStringLiteral("Tradition5")), right);
    ASSERT_EQ(left.Piclist.count(), 1);
    ASSERT_EQ(right.Piclist.count(), 1);
    ASSERT_EQ(document.PictureLinks.count(), 1);
    EXPECT_EQ(left.Picture(0)->Link(), right.Picture(0)->Link());
    EXPECT_EQ(right.Picture(0)->RefIndex(), picture);

    // The cover page has no partner: the panorama becomes a single frame there.
    ApplyLayout(*FindLayout(QStringLiteral("Tradition5")), *document.Pages.at(0));
    EXPECT_EQ(frameCount(document, 0), 1);
    EXPECT_EQ(document.Pages.at(0)->Picture(0)->Link(), nullptr);
    EXPECT_EQ(document.PictureLinks.count(), 1);
}

TEST_F(DocumentTest, CalendarDocumentsShowTheMonthsOfTheirYear)
{
    struct Case {
        int year, storedYear;
    };
    const auto monthOf = [](const TFBDocument &document, int page) {
        const auto &calendar = static_cast<const TFBKalenderElement &>(*document.Pages.at(page)->Kalenderlist.at(0));
        return std::pair(calendar.KalenderData->Monat(), calendar.KalenderData->Jahr());
    };
    for (const Case &c : {Case{2000, 2000}, Case{1600, 1700}}) {
        TFBDocument document;
        // For calendars the count is the year: 2000 is kept, while 1600 is stored as 1700.
        SetupDocument(document, 61, c.year);
        ASSERT_EQ(document.Pages.count(), 12);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(monthOf(document, i), std::pair(i + 1, c.storedYear));
    }
    // A calendar from September runs into the next year.
    TFBDocument september;
    // Starting in September, months 9 to 12 fall in 2027 and months 1 to 8 in 2028.
    SetupCalendarDocument(september, 71, 2027, 9);
    ASSERT_EQ(september.Pages.count(), 12);
    EXPECT_EQ(monthOf(september, 0), std::pair(9, 2027));
    EXPECT_EQ(monthOf(september, 3), std::pair(12, 2027));
    EXPECT_EQ(monthOf(september, 4), std::pair(1, 2028));
    EXPECT_EQ(monthOf(september, 11), std::pair(8, 2028));
    TFBDocument seven;
    // Type 72 puts seven frames on its first page, and its calendar block has font height 47 and a
    // white weekday font.
    SetupDocument(seven, 72, 2026);
    EXPECT_EQ(frameCount(seven, 0), 7);
    const auto &block = static_cast<const TFBKalenderElement &>(*seven.Pages.at(0)->Kalenderlist.at(0));
    EXPECT_EQ(block.KalenderData->FontHeight, 47);
    EXPECT_EQ(block.KalenderData->WochentagFont.Color, 0xFFFFFF);
}

TEST(LayoutCatalogue, HoldsFiftyNineLayoutsAndFindsTheFirstOfAName)
{
    EXPECT_EQ(LayoutCatalogue().count(), 59);
    const TFBPageTemplate *fullSize3 = FindLayout(QStringLiteral("fullsize3"));
    ASSERT_NE(fullSize3, nullptr);
    EXPECT_EQ(fullSize3->Caption, QStringLiteral("Fullsize A"));
    EXPECT_EQ(FindLayout(QStringLiteral("NoSuchLayout")), nullptr);
}

TEST(LayoutCatalogue, TheListPutsTheStyleFirst)
{
    TOwningList<TFBPageTemplate> list;
    TFBLayoutTypen book85;
    book85.set(ltPhotoBook85);
    // With style 2, the Horizon layouts come first (Horizon4 has style 2, as the stream test
    // shows); the rest follow. No layout types gives an empty list.
    BuildLayoutList(list, book85, 2);
    EXPECT_EQ(names(list),
              QStringList({"Horizon2", "Horizon1", "Horizon3", "Horizon4", "Horizon5", "Horizon6", "Tradition1",
                           "Tradition2", "Tradition3", "Tradition4", "Tradition5", "Verticon2", "Verticon1",
                           "Verticon4", "Verticon3", "Verticon5"}));
    BuildLayoutList(list, TFBLayoutTypen(), 0);
    EXPECT_EQ(list.count(), 0);
}

TEST(LayoutCatalogue, ALayoutTravelsThroughItsStream)
{
    const TFBPageTemplate &original = *FindLayout(QStringLiteral("Horizon4"));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    original.SaveToStream(buffer);
    buffer.seek(0);
    TFBPageTemplate copy;
    // The caption, types, style and frames survive the stream; the name is not written to it.
    copy.LoadFromStream(buffer);
    EXPECT_EQ(copy.Caption, original.Caption);
    EXPECT_EQ(copy.LayoutTypes, original.LayoutTypes);
    EXPECT_EQ(copy.LayoutStil, 2);
    ASSERT_EQ(copy.Frames.count(), 3);
    EXPECT_FLOAT_EQ(copy.Frames.at(2)->CenterY, 107 + 70.625f / 2);
    EXPECT_TRUE(copy.Name.isEmpty()) << "the name does not travel";

    // Every cut of the stream is refused and leaves the layout as it was.
    const QByteArray bytes = buffer.data();
    // Every proper prefix, including the empty one, must throw and leave the three frames already
    // loaded in place.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        QByteArray cut = bytes.left(length);
        QBuffer in(&cut);
        in.open(QIODevice::ReadOnly);
        EXPECT_THROW(copy.LoadFromStream(in), EError) << length;
        EXPECT_EQ(copy.Frames.count(), 3);
    }
}

TEST(LayoutCatalogue, ListItemColoursFollowTheStyle)
{
    // Style 0 is white, style 6 0xFFE0E0 and style 9 0x80FF80.
    EXPECT_EQ(LayoutListItemColor(0), 0xFFFFFFu);
    EXPECT_EQ(LayoutListItemColor(6), 0xFFE0E0u);
    EXPECT_EQ(LayoutListItemColor(9), 0x80FF80u);
}

TEST(LayoutCatalogue, FrenchCaptionsSayPleinePage)
{
    TFBLayoutTypen booklet;
    booklet.set(ltPhotoBooklet43);
    TOwningList<TFBPageTemplate> list;
    Localizer().SetLanguage(2);
    BuildLayoutList(list, booklet, 0);
    // Set back before the assertions, so a failing ASSERT cannot leave French active for later
    // tests.
    Localizer().SetLanguage(0);
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.at(0)->Caption, QStringLiteral("Pleine page Single"));
    EXPECT_EQ(list.at(2)->Caption, QStringLiteral("Border Single"));
    EXPECT_EQ(FindLayout(QStringLiteral("FullsizeBooklet1"))->Caption, QStringLiteral("Fullsize Single"))
        << "the catalogue itself keeps its captions";
}

TEST(DocumentTitle, ACatalogueNameShowsInTheLanguageOnShowWhateverLanguageItWasStoredIn)
{
    enum { German = 0, English = 1, French = 2, Spanish = 4 };
    const struct {
        int madeIn, shownIn, code;
        QString title;
    } cases[] = {
        {English, German, 61, QStringLiteral("Kalender")},
        {French, English, 61, QStringLiteral("Calendar")},
        {German, Spanish, 61, QStringLiteral("Calendario")},
        {Spanish, French, 11, QStringLiteral("Livre photo 4:6")},
        {French, German, 11, QStringLiteral("Photobook 4:6")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        TFBDocument document;
        // The document is built in one language and titled in another. A catalogue name always
        // follows the language at the time of showing.
        Localizer().SetLanguage(c.madeIn);
        SetupDocument(document, c.code, c.code == 61 ? 2027 : 2);
        Localizer().SetLanguage(c.shownIn);
        EXPECT_EQ(DocumentTitle(document), c.title);
        document.Dokumentname = QStringLiteral("Unser Sommer");
        EXPECT_EQ(DocumentTitle(document), QStringLiteral("Unser Sommer")) << "a name of the album's own stays";
    }
    // Back to German, language 0, for the tests that follow.
    Localizer().SetLanguage(German);
}
