/*
 * Tests the strip of spread thumbnails: how wide its cells are, how a click or the arrow keys pick
 * a spread, how it scrolls, what lies under a point, which cursor and drag picture a press gets,
 * its popup menu, and how densely it draws. Each fixture test builds an album with MakeAlbum,
 * attaches it through SetDocument and sizes the panel so that its viewport is exactly as high as
 * the strip. Queries such as CellRect, PageAt and CursorAt answer in the coordinates of the strip
 * widget, and the simulated mouse events are sent to that widget too. One test links the panel and
 * a page view both ways through their ViewChanged signals, so that a choice made in either one
 * reaches the other.
 */
#include "PageViewFixture.h"

#include "pictures/BildManager.h"
#include "workspace/pagespanel/SubformSeiten.h"
#include "workspace/pageview/ZereroduMainview.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace PageViewFixture;

namespace {

// A pages panel whose client area is 600 wide and stripHeight high, on an album of the type.
class PagesPanelTest : public ::testing::Test
{
protected:
    // Builds the album, shows the panel and corrects its height so the viewport ends up exactly
    // stripHeight high; the cell width is derived from that height, so the cell width tests depend
    // on this correction.
    void open(int type, int count, int stripHeight = 160)
    {
        MakeAlbum(doc, type, count);
        panel.SetDocument(&doc);
        panel.resize(600, stripHeight);
        panel.show();
        // The pending events are processed so the layout has settled before the viewport's height
        // is read; the second resize then adds whatever the frame and the scroll bar take, e.g. if
        // they take 17 pixels the panel becomes stripHeight + 17 high.
        QCoreApplication::processEvents();
        // The horizontal scroll bar takes its height from the strip.
        panel.resize(600, stripHeight + panel.height() - panel.viewport()->height());
        QCoreApplication::processEvents();
    }
    // The scrolled widget inside the panel, where the cells are drawn; CellRect gives its
    // rectangles in this widget's coordinates, which is why clicks and grabs go to it rather than
    // to the panel.
    QWidget *strip() { return panel.widget(); }

    TFBDocument doc;
    TSFormSeiten panel;
};

TEST_F(PagesPanelTest, CellWidthFollowsTheStripHeight)
{
    // The cell width does not grow in proportion to the height: 100 pixels of strip give a cell
    // 100 wide, 150 give 132 and 300 give 200.
    for (const auto &[height, width] : {std::pair{300, 200}, std::pair{100, 100}, std::pair{150, 132}}) {
        open(kBookA5, 24, height);
        ASSERT_EQ(panel.viewport()->height(), height);
        EXPECT_EQ(panel.CellWidth(), width) << height;
        // The cells sit side by side with no margin, so the strip is exactly one cell width per
        // spread.
        EXPECT_EQ(strip()->width(), doc.SpreadCount() * width);
    }
}

TEST_F(PagesPanelTest, AClickOnAThumbnailSelectsItsSpreadInBothViews)
{
    open(kBookA5, 24);
    TFBMainView view(&doc);
    // Each connection carries one direction: a choice in the panel moves the view, and a change in
    // the view moves the panel's mark.
    QObject::connect(&panel, &TSFormSeiten::ViewChanged, &view, &TFBMainView::SetViewIndex);
    QObject::connect(&view, &TFBMainView::ViewChanged, &panel, &TSFormSeiten::SetCurrentView);

    const QRect thumbnail = panel.CellRect(2, TSFormSeiten::ThumbnailArea);
    QTest::mouseClick(strip(), Qt::LeftButton, {}, thumbnail.center());
    EXPECT_EQ(panel.CurrentView(), 2);
    EXPECT_EQ(view.ViewIndex(), 2);

    // The view's own paging reaches the panel only through the second connection.
    view.NextPage();
    EXPECT_EQ(panel.CurrentView(), 3);
}

TEST_F(PagesPanelTest, ArrowKeysStepThroughTheSpreadsAndStopAtTheEnds)
{
    open(kSinglePages, 3);
    // The spy counts three signals: Right moves 0 to 1 and 1 to 2, the third Right at the end and
    // the Left at 0 change nothing, and the last Left moves 2 to 1; SetCurrentView therefore adds
    // no signal here.
    QSignalSpy picked(&panel, &TSFormSeiten::ViewChanged);
    panel.SetCurrentView(0);
    QTest::keyClick(&panel, Qt::Key_Left);
    EXPECT_EQ(panel.CurrentView(), 0);
    QTest::keyClick(&panel, Qt::Key_Right);
    QTest::keyClick(&panel, Qt::Key_Right);
    QTest::keyClick(&panel, Qt::Key_Right);
    EXPECT_EQ(panel.CurrentView(), 2);
    QTest::keyClick(&panel, Qt::Key_Left);
    EXPECT_EQ(panel.CurrentView(), 1);
    EXPECT_EQ(picked.count(), 3);
}

TEST_F(PagesPanelTest, EnsureVisibleScrollsTheCellIntoSight)
{
    open(kBookA5, 24);
    panel.SetCurrentView(10);
    const int scroll = panel.horizontalScrollBar()->value();
    // Cell 10 spans from 10 to 11 cell widths, so both of its edges must lie inside the scrolled
    // window.
    EXPECT_LE(scroll, 10 * panel.CellWidth());
    EXPECT_GE(scroll + panel.viewport()->width(), 11 * panel.CellWidth());
}

TEST_F(PagesPanelTest, HitTestsFindFramesPagesLabelsAndGaps)
{
    open(kBookA5, 24);
    const int cw = panel.CellWidth();
    const QRect label = panel.CellRect(3, TSFormSeiten::LabelArea);
    EXPECT_EQ(panel.LabelAt(label.center().x(), label.center().y()), 3);
    // The label's middle row hits the label, but y = 5 on the same column does not, so the label
    // does not reach the top edge of the cell.
    EXPECT_EQ(panel.LabelAt(label.center().x(), 5), -1);

    const QRect thumb = panel.CellRect(3, TSFormSeiten::ThumbnailArea);
    // A sixth of the width off the centre lands in the left or the right half of the thumbnail,
    // which shows the spread's two pages side by side.
    EXPECT_EQ(panel.PageAt(thumb.center().x() - thumb.width() / 6, thumb.center().y()), doc.LeftPage(3));
    EXPECT_EQ(panel.PageAt(thumb.center().x() + thumb.width() / 6, thumb.center().y()), doc.RightPage(3));
    EXPECT_EQ(panel.FrameAt(thumb.center().x() + thumb.width() / 6, thumb.center().y()),
              doc.RightPage(3)->Piclist.first());
    // Just inside the thumbnail's corner there is page margin and no frame.
    EXPECT_EQ(panel.FrameAt(thumb.left() + 1, thumb.top() + 1), nullptr);

    // The gaps between cells are b pixels wide at the left of each cell, and the gap after the
    // last cell is found at the strip's last pixel. With cw = 100, b is 20: x = 0 and 19 give gap
    // 0, 100 gives gap 1, 319 gives gap 3, the cell's middle at 50 gives -3, and for 8 spreads x =
    // 799 gives gap 8.
    const int b = cw / 10 + 10;
    for (const auto &[x, gap] : {std::pair{0, 0}, std::pair{b - 1, 0}, std::pair{cw, 1}, std::pair{3 * cw + b - 1, 3},
                                 std::pair{cw / 2, -3}, std::pair{doc.SpreadCount() * cw - 1, doc.SpreadCount()}})
        EXPECT_EQ(panel.GapAt(x), gap) << x;
}

// The cursor tells what a press may drag: a spread by its label, a picture by its frame.
TEST_F(PagesPanelTest, TheCursorShowsWhatCanBeDragged)
{
    open(kBookA5, 24);
    QTemporaryDir dir;
    doc.RightPage(3)->Picture(0)->SetPictureFile(MakePhotos(dir, 1, {300, 200}).first());
    const QRect thumb = panel.CellRect(3, TSFormSeiten::ThumbnailArea);
    const QPoint photo(thumb.center().x() + thumb.width() / 6, thumb.center().y());
    const QPoint emptyFrame(thumb.center().x() - thumb.width() / 6, thumb.center().y());
    const QPoint cover = panel.CellRect(0, TSFormSeiten::LabelArea).center();
    // Each case pairs a point with the cursor code CursorAt is expected to give; 0 marks a place
    // from which nothing is dragged.
    struct Case {
        QPoint at;
        int cursor;
    } cases[] = {
        {panel.CellRect(3, TSFormSeiten::LabelArea).center(), 124}, // a spread inside the book
        {cover, 0},                                                 // the cover stays where it is
        {photo, 123},
        {emptyFrame, 0},
        {QPoint(thumb.left() + 1, thumb.top() + 1), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(panel.CursorAt(c.at), c.cursor) << c.at.x() << "," << c.at.y();
    // A plain mouse move with no button is sent straight to the strip, so the cursor it sets can
    // be read back without the drag starting.
    const auto hover = [this](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, strip()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip(), &move);
        return strip()->cursor().shape();
    };
    // A nonzero cursor code becomes a bitmap cursor, and a zero one leaves the arrow.
    EXPECT_EQ(hover(photo), Qt::BitmapCursor);
    EXPECT_EQ(hover(cover), Qt::ArrowCursor);
}

// A frame's picture is dragged as the thumbnail shows it: the frame's shape, the photo inside.
TEST_F(PagesPanelTest, AFramesDragPictureIsTheFrameAsItsThumbnailDrawsIt)
{
    open(kBookA5, 24);
    QTemporaryDir dir;
    TFBPictureElement &frame = *doc.RightPage(3)->Picture(0);
    frame.SetPictureFile(MakePhotos(dir, 1, {300, 200}).first());
    const QImage picture = panel.FrameDragImage(frame).toImage();
    ASSERT_FALSE(picture.isNull());
    // The drag picture keeps the frame's proportions to within 0.1, and it is drawn smaller than a
    // whole cell, as it is in the thumbnail.
    const double aspect = double(frame.Width) / frame.Height;
    EXPECT_NEAR(double(picture.width()) / picture.height(), aspect, 0.1);
    EXPECT_GT(picture.width(), 10);
    EXPECT_LT(picture.width(), panel.CellWidth());
    // The centre must be fully opaque and not pure white, so the photo fills the frame rather than
    // leaving it blank.
    const QRgb centre = picture.pixel(picture.width() / 2, picture.height() / 2);
    EXPECT_EQ(qAlpha(centre), 255);
    EXPECT_NE(centre & 0xFFFFFF, 0xFFFFFFu) << "the photo, not blank paper";
}

TEST_F(PagesPanelTest, PopupMenuInsertsAfterAndFollowsTheRules)
{
    open(kBookA5, 8);
    QSignalSpy picked(&panel, &TSFormSeiten::ViewChanged);
    const int spreads = doc.SpreadCount();
    const QRect first = panel.CellRect(0, TSFormSeiten::ThumbnailArea);
    // A right click on spread 0; the popup menu is hidden at once so the test can go on and read
    // the state of its actions.
    QTest::mouseClick(strip(), Qt::RightButton, {}, first.center());
    panel.PopupMenu().hide();
    // On the first spread every entry is expected to be disabled.
    for (QAction *action : panel.PopupMenu().actions())
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();

    const QRect second = panel.CellRect(1, TSFormSeiten::ThumbnailArea);
    QTest::mouseClick(strip(), Qt::RightButton, {}, second.center());
    panel.PopupMenu().hide();
    // On spread 1 the second entry inserts a spread after the clicked one, so the new spread
    // becomes number 2, the panel moves to it and the last ViewChanged signal carries that 2.
    ASSERT_TRUE(panel.PopupMenu().actions().at(1)->isEnabled());
    EXPECT_EQ(panel.PopupMenu().actions().at(1)->text(), QStringLiteral("Doppelseite dahinter einfügen"));
    panel.PopupMenu().actions().at(1)->trigger();
    EXPECT_EQ(doc.SpreadCount(), spreads + 1);
    EXPECT_EQ(panel.CurrentView(), 2);
    ASSERT_FALSE(picked.isEmpty());
    EXPECT_EQ(picked.last().at(0).toInt(), 2);
}

// On a high-density screen (this test runs at the ratios 1 and 2) the thumbnails are drawn at the
// screen's resolution: the outlines of the empty frames are one device pixel wide, not doubled ones.
TEST_F(PagesPanelTest, ThumbnailsAreDrawnAtTheScreensDensity)
{
    open(kBookA5, 8);
    // The strip draws at the screen's ratio, so the grab below is that many times larger in each
    // direction than the rectangle asked for.
    const qreal ratio = strip()->devicePixelRatioF();
    EXPECT_EQ(ratio, ScreenRatio());
    const QImage shot = strip()->grab(panel.CellRect(1, TSFormSeiten::ThumbnailArea)).toImage();
    ASSERT_EQ(shot.size(), panel.CellRect(1, TSFormSeiten::ThumbnailArea).size() * ratio);
    EXPECT_GT(MixedBlocks(shot, 2), 20);

    // The mark of the spread on show runs round the whole cell, in the window's coordinates.
    panel.SetCurrentView(1);
    const QRect cell = panel.CellRect(1, TSFormSeiten::CellArea);
    const QImage marked = strip()->grab(cell).toImage();
    const QRgb mark = panel.palette().highlight().color().rgb();
    // Each sample lies 4 window pixels inside one edge of the cell, halfway along it, and is
    // scaled into the grab's pixels: at ratio 2, the point (4, h/2) is read at (8, h).
    for (const QPoint &edge : {QPoint(4, cell.height() / 2), QPoint(cell.width() - 5, cell.height() / 2),
                               QPoint(cell.width() / 2, 4), QPoint(cell.width() / 2, cell.height() - 5)})
        EXPECT_EQ(marked.pixel((QPointF(edge) * ratio).toPoint()), mark) << edge.x() << "," << edge.y();
}

TEST(PagesPanelPhotoTest, PaintingTheThumbnailsDecodesNoFullPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TFBDocument doc;
    MakeAlbum(doc, kBookA5, 24);
    FillAlbum(doc, MakePhotos(dir, 30, {1200, 800}));
    // Every full picture is dropped before the panel paints, so a bitmap that comes back
    // afterwards could only have been decoded by that paint.
    for (const auto &item : TBildmanager::Instance().Items)
        item->Bitmap.reset();

    TSFormSeiten panel;
    panel.SetDocument(&doc);
    panel.resize(1600, 200);
    // The panel is never shown; grab still has it paint into an image.
    const QImage shot = panel.grab().toImage();
    for (const auto &item : TBildmanager::Instance().Items)
        EXPECT_FALSE(item->Bitmap.has_value());
    // The thumbnails are there: the frame of spread 1 shows a photo, not the white page.
    const QRect thumb = panel.CellRect(1, TSFormSeiten::ThumbnailArea);
    int coloured = 0;
    for (int x = thumb.left(); x < thumb.right(); ++x) {
        const QColor c = shot.pixelColor(x, thumb.center().y());
        // A pixel counts as photo when its saturation is above 60; more than a quarter of the
        // thumbnail's middle row must count.
        coloured += c.saturation() > 60;
    }
    EXPECT_GT(coloured, thumb.width() / 4);
}

} // namespace
