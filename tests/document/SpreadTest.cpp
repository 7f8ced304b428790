/*
 * Checks how TFBDocument groups pages into spreads according to ScreenMode: spread counts, page
 * indices, captions, which spreads may be deleted, where each page sits within its spread, and
 * deleting, inserting and moving whole spreads. makePages marks page i with background colour i,
 * so after an edit the list of colours shows the new page order.
 */
#include "DocumentFixture.h"
#include "draw/Transformation.h"

namespace {

// A document of n pages in the screen mode; page i is marked by its background colour i.
void makePages(TFBDocument &document, int mode, int n)
{
    document.ScreenMode = uint8_t(mode);
    for (int i = 0; i < n; ++i)
        document.Pages.add(std::make_unique<TFBPage>(&document))->Seitenfarbe = uint32_t(i);
}

QList<int> pageMarks(const TFBDocument &document)
{
    QList<int> marks;
    for (const auto &page : document.Pages)
        marks << int(page->Seitenfarbe);
    return marks;
}

} // namespace

TEST_F(DocumentTest, SpreadsPairPagesByScreenMode)
{
    struct Case {
        int mode, pages, spreads, spread, left, right;
        bool leftExists, rightExists;
        const char *caption;
        bool canDelete;
    };
    // In mode 1, spread 0 holds only page 0 on the right, and spread k holds pages 2k-1 and 2k.
    // For example, 10 pages give spreads 0 to 5, and spread 5 has no page 10 on its right. Mode 2
    // pairs pages 2k and 2k+1. Mode 0 shows one page per spread, reported as both left and right.
    // The expected captions count pages from 1.
    const Case cases[] = {
        {1, 10, 6, 0, -1, 0, false, true, "Seite 1", false},
        {1, 10, 6, 1, 1, 2, true, true, "Seite 2 - 3", true},
        {1, 10, 6, 4, 7, 8, true, true, "Seite 8 - 9", true},
        {1, 10, 6, 5, 9, 10, true, false, "Seite 10", false},
        {1, 9, 5, 4, 7, 8, true, true, "Seite 8 - 9", false},
        {2, 5, 2, 1, 2, 3, true, true, "Seite 3 - 4", false},
        {2, 6, 3, 1, 2, 3, true, true, "Seite 3 - 4", true},
        {0, 3, 3, 2, 2, 2, true, true, "Seite 3", true},
        {0, 1, 1, 0, 0, 0, true, true, "Seite 1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1, %2 pages, spread %3")
                         .arg(c.mode)
                         .arg(c.pages)
                         .arg(c.spread)
                         .toStdString());
        TFBDocument document;
        makePages(document, c.mode, c.pages);
        EXPECT_EQ(document.SpreadCount(), c.spreads);
        EXPECT_EQ(document.LeftPageIndex(c.spread), c.left);
        EXPECT_EQ(document.RightPageIndex(c.spread), c.right);
        EXPECT_EQ(document.LeftPage(c.spread) != nullptr, c.leftExists);
        EXPECT_EQ(document.RightPage(c.spread) != nullptr, c.rightExists);
        EXPECT_EQ(document.SpreadCaption(c.spread), QString::fromUtf8(c.caption));
        EXPECT_EQ(document.CanDeleteSpread(c.spread), c.canDelete);
        if (c.leftExists) {
            EXPECT_EQ(document.SpreadOfPage(c.left), c.spread);
        }
        if (c.rightExists) {
            EXPECT_EQ(document.SpreadOfPage(c.right), c.spread);
        }
    }
}

TEST_F(DocumentTest, PagesArePlacedInTheirSpread)
{
    struct Case {
        int mode, page;
        float x, y;
        float spreadW, spreadH;
    };
    // Pages of 100 x 150 mm, spine 2, cover margin 4.
    const Case cases[] = {
        {0, 1, 0, 0, 100, 150},   {1, 0, 106, 4, 210, 158}, {1, 1, 4, 4, 210, 158},
        {1, 2, 106, 4, 210, 158}, {2, 0, 0, 0, 200, 150},   {2, 1, 100, 0, 200, 150},
    };
    for (const Case &c : cases) {
        TFBDocument document;
        makePages(document, c.mode, 4);
        document.PageWidth = 100;
        document.PageHeight = 150;
        TTransformation placement;
        document.PlacePageInSpread(placement, document.Pages.at(c.page));
        const TPointF origin = placement.TransformPoint(0, 0);
        EXPECT_EQ(origin.X, c.x) << c.mode << "/" << c.page;
        EXPECT_EQ(origin.Y, c.y) << c.mode << "/" << c.page;
        EXPECT_EQ(document.SpreadSize(), PointF(c.spreadW, c.spreadH));
    }
    TFBDocument odd;
    // Mode 7 is not one of the handled modes, and the test expects a spread size of 10 x 10 for
    // it.
    odd.ScreenMode = 7;
    EXPECT_EQ(odd.SpreadSize(), PointF(10, 10));
}

TEST_F(DocumentTest, CalendarsAreNamedByMonthAndKeepTheirPages)
{
    TFBDocument document;
    makePages(document, 0, 14);
    // With the A4 calendar print setting and a calendar set to month 5 on page 0, spread 0 is
    // expected to be captioned with month 5 and spread 1 with month 2, and spread 12 gets no
    // caption. Spreads can be neither deleted nor inserted under this setting, and both become
    // possible once the setting is cleared.
    document.PrintSetting = kPrintSettingKalenderA4;
    TFBPage &page = *document.Pages.at(0);
    auto *calendar =
        static_cast<TFBKalenderElement *>(page.Kalenderlist.add(std::make_unique<TFBKalenderElement>(&page)));
    calendar->KalenderData->SetMonat(5);
    EXPECT_EQ(document.SpreadCaption(0), MonthName(5));
    EXPECT_EQ(document.SpreadCaption(1), MonthName(2));
    EXPECT_FALSE(document.SpreadCaption(1).isEmpty());
    EXPECT_EQ(document.SpreadCaption(12), QString());
    EXPECT_FALSE(document.CanDeleteSpread(3));
    EXPECT_FALSE(document.CanInsertSpread(3, true));
    document.PrintSetting = 0;
    EXPECT_TRUE(document.CanDeleteSpread(3));
    EXPECT_TRUE(document.CanInsertSpread(0, false));
}

TEST_F(DocumentTest, SpreadsAreDeletedInsertedAndMovedAsAWhole)
{
    struct Case {
        const char *what;
        int mode, pages;
        std::function<void(TFBDocument &)> edit;
        QList<int> marks; // -1: a new page
    };
    // Expected marks list pages in their new order. Deleting a book spread removes both of its
    // pages; moving spread 1 to 2 puts pages 1 and 2 after pages 3 and 4. By the expected marks,
    // the new pages land at the spread given by InsertSpread's first argument. In a book, spread 0
    // neither moves nor lets another spread move before it, so those two cases leave the order
    // unchanged.
    const Case cases[] = {
        {"single: delete", 0, 4, [](TFBDocument &d) { d.DeleteSpread(1); }, {0, 2, 3}},
        {"book: delete spread 1", 1, 6, [](TFBDocument &d) { d.DeleteSpread(1); }, {0, 3, 4, 5}},
        {"paired: delete spread 1", 2, 6, [](TFBDocument &d) { d.DeleteSpread(1); }, {0, 1, 4, 5}},
        {"single: insert before 1", 0, 3, [](TFBDocument &d) { d.InsertSpread(1, 1); }, {0, -1, 1, 2}},
        {"book: insert after 1",
         1,
         6,
         [](TFBDocument &d) { d.InsertSpread(2, 1); },
         {0, 1, 2, -1, -1, 3, 4, 5}},
        {"paired: insert before 0", 2, 4, [](TFBDocument &d) { d.InsertSpread(0, 0); }, {-1, -1, 0, 1, 2, 3}},
        {"single: move 0 to 2", 0, 4, [](TFBDocument &d) { d.MoveSpread(0, 2); }, {1, 2, 0, 3}},
        {"book: move 1 to 2", 1, 8, [](TFBDocument &d) { d.MoveSpread(1, 2); }, {0, 3, 4, 1, 2, 5, 6, 7}},
        {"book: move 3 to 1", 1, 8, [](TFBDocument &d) { d.MoveSpread(3, 1); }, {0, 5, 6, 1, 2, 3, 4, 7}},
        {"paired: move 0 to 1", 2, 6, [](TFBDocument &d) { d.MoveSpread(0, 1); }, {2, 3, 0, 1, 4, 5}},
        {"book: the cover spread does not move",
         1,
         6,
         [](TFBDocument &d) { d.MoveSpread(0, 2); },
         {0, 1, 2, 3, 4, 5}},
        {"book: nothing moves before the cover",
         1,
         6,
         [](TFBDocument &d) { d.MoveSpread(1, 0); },
         {0, 1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFBDocument document;
        makePages(document, c.mode, c.pages);
        for (const auto &page : document.Pages)
            page->Seitenausrichtung = 1;
        c.edit(document);
        QList<int> marks = pageMarks(document);
        // New pages have the default colour and copy the orientation of their model.
        for (int &mark : marks) {
            // New pages carry the default colour 0xFFFFFF, which is recorded as -1 to match the
            // expected lists.
            if (mark == 0xFFFFFF)
                mark = -1;
        }
        EXPECT_EQ(marks, c.marks);
        for (const auto &page : document.Pages)
            EXPECT_EQ(page->Seitenausrichtung, 1);
    }
}

TEST_F(DocumentTest, InsertedPagesCopyTheLayoutOfTheirModel)
{
    TFBDocument document;
    makePages(document, 0, 1);
    TFBPage &model = *document.Pages.at(0);
    for (int i = 0; i < 2; ++i) {
        TFBElement *frame = model.Piclist.add(std::make_unique<TFBPictureElement>(&model));
        frame->CenterX = 50 + 100 * float(i);
        frame->CenterY = 70;
        frame->Width = 90;
        frame->Height = 60;
        frame->Angle = 30;
    }
    static_cast<TFBPictureElement *>(model.Piclist.at(0))
        ->SetPictureFile(pictureFile(QStringLiteral("a.jpg"), 40, 30));
    static_cast<TFBPictureElement *>(model.Piclist.at(0))->SetZoom(3);
    TFBElement *calendar = model.Kalenderlist.add(std::make_unique<TFBKalenderElement>(&model));
    calendar->CenterX = 105;
    calendar->Width = 200;
    ChangeEveryField(*static_cast<TFBKalenderElement *>(calendar)->KalenderData);
    model.Elementlist.add(std::make_unique<TFBTextElement>(&model));

    // The copied page keeps each frame's position and size but resets the angle to 0 and the zoom
    // to 1, drops the picture, and points to the new page. The calendar keeps its width but gets
    // fresh data, and text elements are not copied.
    document.InsertSpread(1, 0);
    const TFBPage &copy = *document.Pages.at(1);
    ASSERT_EQ(copy.Piclist.count(), 2);
    ASSERT_EQ(copy.Kalenderlist.count(), 1);
    EXPECT_TRUE(copy.Elementlist.isEmpty());
    for (int i = 0; i < 2; ++i) {
        const TFBPictureElement *frame = copy.Picture(i);
        EXPECT_EQ(frame->CenterX, model.Piclist.at(i)->CenterX);
        EXPECT_EQ(frame->Width, 90.0f);
        EXPECT_EQ(frame->Angle, 0.0f);
        EXPECT_FALSE(frame->HasPicture());
        EXPECT_EQ(frame->Zoom(), 1.0f);
        EXPECT_EQ(frame->Page, &copy);
    }
    EXPECT_EQ(copy.Kalenderlist.at(0)->Width, 200.0f);
    const TKalenderData fresh;
    EXPECT_EQ(static_cast<const TFBKalenderElement *>(copy.Kalenderlist.at(0))->KalenderData->Typ, fresh.Typ);

    // A page may take its own layout.
    document.Pages.at(0)->CopyLayoutFrom(*document.Pages.at(0));
    EXPECT_EQ(document.Pages.at(0)->Piclist.count(), 2);
    EXPECT_EQ(document.LastUsedPageIndex(), 1); // the calendar counts as content
}
