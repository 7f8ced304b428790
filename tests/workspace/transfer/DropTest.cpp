/*
 * Tests of drag and drop onto the page view and the pages panel. They cover picture files from the
 * program's own file list or a file manager's URIs, layouts, colours and clip-art from the tool
 * area, frames dragged onto frames, and spreads moved between gaps. No real drag loop runs: dropAt
 * sends enter, move and drop events to a widget and reports whether the drop was taken. Each test
 * then checks which frame holds which file, how many undo items were added and which signals
 * fired. Questions and messages that open during a drop are answered by timers that poll the
 * active modal widget.
 */
#include "PageViewFixture.h"

#include "document/ZereroduDocumentHelper.h"
#include "pictures/BildManager.h"
#include "workspace/browser/ThumbnailListview.h"
#include "workspace/browser/ToolArea.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pagespanel/SubformSeiten.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/transfer/DragFormats.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <tuple>

using namespace PageViewFixture;

namespace {

// The two ways files arrive: the picture list's own file list and a file manager's URI list.
enum class Carrier { FileList, UriList };

// Both carriers hold the same files in the same order. The file list is each path in UTF-8
// followed by CR LF, the last path included; the URI list holds local file URLs.
std::unique_ptr<QMimeData> filesData(Carrier carrier, const QStringList &files)
{
    auto data = std::make_unique<QMimeData>();
    if (carrier == Carrier::FileList) {
        QByteArray payload;
        for (const QString &file : files)
            payload += file.toUtf8() + "\r\n";
        data->setData(DragFormats::FileList, payload);
    } else {
        QList<QUrl> urls;
        for (const QString &file : files)
            urls.append(QUrl::fromLocalFile(file));
        data->setUrls(urls);
    }
    return data;
}

// Sends a drag that enters at the point, moves there and drops; true when the drop was taken.
bool dropAt(QWidget *target, QPoint at, const QMimeData &data, Qt::KeyboardModifiers keys = {})
{
    // The enter event's result is not checked, because the move decides. When the move is refused,
    // no drop is sent, just as a real drag could not drop there.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QString pictureFile(const TFBPictureElement *frame)
{
    const TBildManagerListItem *item = TBildmanager::Instance().Find(frame->RefIndex());
    // Empty when the frame has no picture.
    return item ? item->FileName : QString();
}

// The frame and the count - 1 frames after it.
QList<TFBPictureElement *> framesFrom(TFBPictureElement *frame, int count)
{
    QList<TFBPictureElement *> frames;
    // Returns fewer than count frames when the chain of following frames ends first.
    for (; frame && frames.size() < count; frame = frame->NextPictureElement())
        frames.append(frame);
    return frames;
}

// Answers the next message box with OK whenever it appears (a drop waiting for its decodes keeps
// the event loop running) and keeps its text.
QString *captureNextMessage()
{
    // The caller owns the returned string; the timer belongs to the application.
    auto *text = new QString;
    auto *poll = new QTimer(qApp);
    // Every 5 ms the active modal widget is looked at, and the first message box found is
    // answered, after which the timer stops and deletes itself.
    QObject::connect(poll, &QTimer::timeout, [text, poll] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
            poll->stop();
            poll->deleteLater();
        }
    });
    // If no box comes within 10 seconds, the timer is deleted anyway; if it is already gone by
    // then, the single shot is dropped along with its context.
    QTimer::singleShot(10000, poll, &QObject::deleteLater);
    poll->start(5);
    return text;
}

class PageViewDropTest : public ::testing::TestWithParam<Carrier>
{
protected:
    void SetUp() override
    {
        MakeAlbum(doc, kBookA5, 8);
        view = std::make_unique<TFBMainView>(&doc);
        view->resize(800, 600);
        view->show();
        view->SetViewIndex(1);
        // Lets the view lay out the spread before the tests ask for points on it.
        QCoreApplication::processEvents();
        photos = MakePhotos(dir, 3, {300, 200});
    }
    TFBPictureElement *firstFrame() { return doc.LeftPage(1)->Picture(0); }

    TFBDocument doc;
    std::unique_ptr<TFBMainView> view;
    QTemporaryDir dir;
    QStringList photos;
};

TEST_P(PageViewDropTest, FilesOnAFrameFillItAndTheFollowingFramesEachWithItsUndoItem)
{
    const int undoBefore = TUndoManager::Instance().UndoCount();
    const auto data = filesData(GetParam(), photos);
    // Three photos onto the left page's first frame.
    ASSERT_TRUE(dropAt(view->viewport(), ElementCentre(*view, *firstFrame()), *data));

    // Four frames for three photos, so the fourth shows that filling stops with the last file.
    const QList<TFBPictureElement *> frames = framesFrom(firstFrame(), 4);
    ASSERT_EQ(frames.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pictureFile(frames[i]), photos[i]) << i;
    EXPECT_FALSE(frames[3]->HasPicture());
    EXPECT_TRUE(doc.Modified);
    // One undo item per filled frame: undoing once empties only the third frame.
    EXPECT_EQ(TUndoManager::Instance().UndoCount(), undoBefore + 3);

    TUndoManager::Instance().Undo(doc);
    EXPECT_FALSE(frames[2]->HasPicture());
    EXPECT_TRUE(frames[1]->HasPicture());
}

// Photos placed before keep their frames: the others of a drop go to the empty frames after.
TEST_P(PageViewDropTest, FilesAfterTheFirstGoOnlyToEmptyFrames)
{
    QList<TFBPictureElement *> frames = framesFrom(firstFrame(), 5);
    ASSERT_EQ(frames.size(), 5);
    // The first two frames already hold the third photo.
    frames[0]->SetPictureFile(photos[2]);
    frames[1]->SetPictureFile(photos[2]);
    const QStringList dropped = {photos[0], photos[1]};
    const auto data = filesData(GetParam(), dropped);
    ASSERT_TRUE(dropAt(view->viewport(), ElementCentre(*view, *firstFrame()), *data));

    EXPECT_EQ(pictureFile(frames[0]), photos[0]) << "the frame under the pointer takes the first";
    EXPECT_EQ(pictureFile(frames[1]), photos[2]) << "a placed photo stays";
    EXPECT_EQ(pictureFile(frames[2]), photos[1]);
    EXPECT_FALSE(frames[3]->HasPicture());
}

// More pictures than empty frames: the user is asked whether pages should be added for them; no
// leaves them out, yes adds spreads as one undo step and places every picture.
TEST_P(PageViewDropTest, MorePicturesThanEmptyFramesOfferPages)
{
    // The first frame plus the empty frames after it; two more pictures than that are dropped, so
    // the question speaks of 2.
    const int empty = 1 + EmptyPictureElementsAfter(*firstFrame());
    const QStringList many(empty + 2, photos[0]);
    for (const bool addPages : {false, true}) {
        // Each round first empties every frame, so both rounds start with the same empty frames.
        // The "no" round adds no pages.
        for (TFBPage *page : doc.Pages) {
            for (int i = 0; i < page->Piclist.count(); ++i)
                page->Picture(i)->ClearPicture();
        }
        const int pagesBefore = doc.Pages.count();
        QString question;
        // The question opens while the drop is running, so it is answered from this timer with Yes
        // or No.
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [&question, poll, addPages] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                question = box->text();
                box->button(addPages ? QMessageBox::Yes : QMessageBox::No)->click();
                poll->stop();
                poll->deleteLater();
            }
        });
        poll->start(5);
        const auto data = filesData(GetParam(), many);
        ASSERT_TRUE(dropAt(view->viewport(), ElementCentre(*view, *firstFrame()), *data));
        EXPECT_EQ(question, QStringLiteral("2 Bilder passen nicht. Seiten hinzufügen?"));
        const QList<TFBPictureElement *> filled = framesFrom(firstFrame(), empty + 2);
        // With yes, all empty + 2 pictures are placed and pages are added; with no, only the empty
        // frames are filled and the page count stays.
        const int placed = int(std::count_if(filled.begin(), filled.end(), [](auto *f) { return f->HasPicture(); }));
        EXPECT_EQ(placed, addPages ? empty + 2 : empty) << addPages;
        EXPECT_EQ(doc.Pages.count() > pagesBefore, addPages);
    }
}

TEST_P(PageViewDropTest, FilesAreRefusedWhereNoFrameLies)
{
    const auto data = filesData(GetParam(), photos);
    // The page's top-left corner lies outside every frame of the layout, the grey around the spread
    // outside every page.
    for (const QPoint at : {ClientPoint(*view, doc.LeftPage(1), 0.5f, 0.5f), QPoint(3, 3)})
        EXPECT_FALSE(dropAt(view->viewport(), at, *data)) << at.x() << "," << at.y();
    EXPECT_FALSE(firstFrame()->HasPicture());
}

// Gives each instance a readable suffix in the test names.
INSTANTIATE_TEST_SUITE_P(Carriers, PageViewDropTest, ::testing::Values(Carrier::FileList, Carrier::UriList),
                         [](const ::testing::TestParamInfo<Carrier> &info) {
                             return std::string(info.param == Carrier::FileList ? "FileList" : "UriList");
                         });

TEST(PageViewDropFaultTest, AFileThatDoesNotDecodeIsNamedOnceAndItsFrameKeepsItsPicture)
{
    TFBDocument doc;
    MakeAlbum(doc, kBookA5, 8);
    TFBMainView view(&doc);
    view.resize(800, 600);
    view.show();
    view.SetViewIndex(1);
    QTemporaryDir dir;
    const QStringList photos = MakePhotos(dir, 3, {300, 200});
    TFBPictureElement *first = doc.LeftPage(1)->Picture(0);
    const QList<TFBPictureElement *> frames = framesFrom(first, 3);
    // The third frame holds the third photo before the drop, so it is not an empty frame.
    frames[2]->SetPictureFile(photos[2]);
    // A file with a picture name but text content, so it does not decode.
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();

    const int undoBefore = TUndoManager::Instance().UndoCount();
    std::unique_ptr<QString> message(captureNextMessage());
    const auto data = filesData(Carrier::FileList, {photos[0], broken, photos[1]});
    ASSERT_TRUE(dropAt(view.viewport(), ElementCentre(view, *first), *data));

    // The broken file is named and takes no frame: the second photo goes to the second frame right
    // after the first photo, and the third frame keeps its photo. Two undo items, one for each
    // placed photo.
    EXPECT_TRUE(message->contains(broken)) << message->toStdString();
    EXPECT_EQ(pictureFile(frames[0]), photos[0]);
    EXPECT_EQ(pictureFile(frames[1]), photos[1]);
    EXPECT_EQ(pictureFile(frames[2]), photos[2]);
    EXPECT_EQ(TUndoManager::Instance().UndoCount(), undoBefore + 2);
}

TEST(PagesPanelDropTest, FilesOnAThumbnailFrameFillItAndTheFollowingFrames)
{
    TFBDocument doc;
    MakeAlbum(doc, kBookA5, 8);
    TSFormSeiten panel;
    panel.SetDocument(&doc);
    panel.resize(600, 160);
    panel.show();
    QCoreApplication::processEvents();
    QTemporaryDir dir;
    const QStringList photos = MakePhotos(dir, 2, {300, 200});
    QSignalSpy edited(&panel, &TSFormSeiten::ElementEdited);

    // Search the strip of spread 1 for a point over a frame.
    QPoint at(-1, -1);
    // The thumbnail strip of spread 1 is searched every second pixel, row by row, until a point
    // over a frame is found.
    const QRect cell = panel.CellRect(1, TSFormSeiten::ThumbnailArea);
    for (int y = cell.top(); y < cell.bottom() && at.x() < 0; y += 2) {
        for (int x = cell.left(); x < cell.right() && at.x() < 0; x += 2) {
            if (panel.FrameAt(x, y))
                at = {x, y};
        }
    }
    ASSERT_GE(at.x(), 0);
    TFBPictureElement *frame = panel.FrameAt(at.x(), at.y());
    // Both carriers drop on the same point, the second replacing the first's pictures. The spy is
    // cleared so each round counts its own two edits, one per frame.
    for (const Carrier carrier : {Carrier::UriList, Carrier::FileList}) {
        edited.clear();
        const auto data = filesData(carrier, photos);
        ASSERT_TRUE(dropAt(panel.widget(), at, *data));
        const QList<TFBPictureElement *> frames = framesFrom(frame, 2);
        EXPECT_EQ(pictureFile(frames[0]), photos[0]);
        EXPECT_EQ(pictureFile(frames[1]), photos[1]);
        EXPECT_EQ(edited.count(), 2);
    }
    // The strip's top-left corner has no frame under it.
    EXPECT_FALSE(dropAt(panel.widget(), {cell.left() + 1, cell.top() + 1}, *filesData(Carrier::FileList, photos)));
}

// The tool area's layout and colour lists as drag sources, dropped on the page view.
class ToolDropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakeAlbum(doc, kBookA5, 8);
        view.resize(800, 600);
        view.show();
        view.SetViewIndex(1);
        QCoreApplication::processEvents();
        TOwningList<TFBPageTemplate> layouts;
        // Built the same way as in otherLayoutRow, so the rows found there match the list's rows.
        BuildLayoutList(layouts, doc.Layouttypen, doc.LayoutStil);
        tools.setLayouts(layouts);
        tools.refillColors();
    }
    static std::unique_ptr<QMimeData> dragged(QListWidget *list, int row)
    {
        // The list model's mime data for one row, as a drag from that row carries it; the caller
        // owns it.
        return std::unique_ptr<QMimeData>(list->model()->mimeData({list->model()->index(row, 0)}));
    }
    // The row of the first layout whose frame count differs from the page's.
    int otherLayoutRow(const TFBPage &page)
    {
        // Spread layouts and layouts with the page's frame count are skipped, so the drop visibly
        // changes the count; -1 when no layout is left.
        TOwningList<TFBPageTemplate> layouts;
        BuildLayoutList(layouts, doc.Layouttypen, doc.LayoutStil);
        for (int i = 0; i < layouts.count(); ++i) {
            if (!layouts.at(i)->IsSpread && layouts.at(i)->Frames.count() != page.Piclist.count())
                return i;
        }
        return -1;
    }

    TFBDocument doc;
    TFBMainView view{&doc};
    TToolArea tools;
};

TEST_F(ToolDropTest, ALayoutDroppedOnAPageArrangesItsFramesAsOneUndoStep)
{
    TFBPage &page = *doc.RightPage(1);
    const int framesBefore = page.Piclist.count();
    const int row = otherLayoutRow(page);
    ASSERT_GE(row, 0);
    const auto data = dragged(tools.layoutList(), row);
    const int undoBefore = TUndoManager::Instance().UndoCount();
    QSignalSpy changed(&view, &TFBMainView::PageChanged);

    // A point near the right page's corner, in page coordinates, is enough for a layout, since the
    // layout is taken by the page and not by a frame.
    ASSERT_TRUE(dropAt(view.viewport(), ClientPoint(view, &page, 1, 1), *data));
    EXPECT_NE(page.Piclist.count(), framesBefore);
    EXPECT_EQ(TUndoManager::Instance().UndoCount(), undoBefore + 1);
    // One PageChanged signal for the whole layout change.
    EXPECT_EQ(changed.count(), 1);
    view.SetFocusedElement(nullptr); // as the window does before a step of the history
    TUndoManager::Instance().Undo(doc);
    EXPECT_EQ(doc.RightPage(1)->Piclist.count(), framesBefore);
    // Between the spread and the window's edge there is no page to take it.
    EXPECT_FALSE(dropAt(view.viewport(), {2, 2}, *data));
}

TEST_F(ToolDropTest, AColourDroppedOnAFrameMakesAColourAreaAndACancelledCustomColourChangesNothing)
{
    TFBPictureElement *frame = doc.LeftPage(1)->Picture(0);
    const QPoint at = ElementCentre(view, *frame);
    constexpr int kBlack = 3;
    ASSERT_TRUE(dropAt(view.viewport(), at, *dragged(tools.colorList(), kBlack)));
    ASSERT_TRUE(frame->HasPicture());
    const TBildManagerListItem *area = TBildmanager::Instance().Find(frame->RefIndex());
    ASSERT_TRUE(area && area->Bitmap);
    // The mask drops the alpha byte, so only the red, green and blue values must be zero.
    EXPECT_EQ(area->Bitmap->pixel(5, 5) & 0xFFFFFF, 0u);

    const int undoBefore = TUndoManager::Instance().UndoCount();
    // The last row is the custom colour, which opens a dialog. The timer rejects it: the drop is
    // still taken, but the frame keeps its reference and no undo item is added.
    const int custom = tools.colorList()->count() - 1;
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    const int refBefore = frame->RefIndex();
    ASSERT_TRUE(dropAt(view.viewport(), at, *dragged(tools.colorList(), custom)));
    EXPECT_EQ(frame->RefIndex(), refBefore);
    EXPECT_EQ(TUndoManager::Instance().UndoCount(), undoBefore);

    // Where no frame lies a colour is refused even on a page; so is a damaged colour.
    EXPECT_FALSE(dropAt(view.viewport(), ClientPoint(view, doc.LeftPage(1), 0.5f, 0.5f), *dragged(tools.colorList(), kBlack)));
    QMimeData damaged;
    // A colour payload that does not read as a colour is refused.
    damaged.setData(DragFormats::Color, QByteArray("\x40\0\0\0ab", 6));
    EXPECT_FALSE(dropAt(view.viewport(), at, damaged));
}

// Clip-art from the tool area's clip-art list goes onto the page where it is dropped, centred
// there, focused, as one undo step; the pages panel does not take it.
TEST_F(ToolDropTest, ClipartDroppedOnAPageIsPlacedThereAsOneUndoStep)
{
    QTemporaryDir dir;
    // A 600 by 300 clip-art file saved as PNG; the list loads the folder, and selecting its one
    // entry lets SelectedFilesData carry that file.
    QImage clipart(600, 300, QImage::Format_ARGB32);
    clipart.fill(QColor(200, 30, 30, 255));
    ASSERT_TRUE(clipart.save(dir.filePath(QStringLiteral("star.png"))));
    tools.clipartList()->LoadFolder(dir.path());
    ASSERT_EQ(tools.clipartList()->count(), 1);
    tools.clipartList()->item(0)->setSelected(true);
    const std::unique_ptr<QMimeData> data(tools.clipartList()->SelectedFilesData());

    TFBPage &page = *doc.RightPage(1);
    const int undoBefore = TUndoManager::Instance().UndoCount();
    // Dropped at 60, 80 on the right page, it must be centred there within 1 and be half the
    // page's width.
    ASSERT_TRUE(dropAt(view.viewport(), ClientPoint(view, &page, 60, 80), *data));
    ASSERT_EQ(page.Elementlist.count(), 1);
    const auto *placed = dynamic_cast<const TFBClipartElement *>(page.Elementlist.at(0));
    ASSERT_TRUE(placed);
    EXPECT_NEAR(placed->CenterX, 60, 1);
    EXPECT_NEAR(placed->CenterY, 80, 1);
    EXPECT_FLOAT_EQ(placed->Width, doc.PageWidth / 2);
    EXPECT_EQ(view.FocusedElement(), placed);
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(TUndoManager::Instance().UndoCount(), undoBefore + 1);
    view.SetFocusedElement(nullptr); // as the window does before a step of the history
    TUndoManager::Instance().Undo(doc);
    EXPECT_EQ(doc.RightPage(1)->Elementlist.count(), 0);

    // Off the pages, and on the pages panel, it is refused.
    EXPECT_FALSE(dropAt(view.viewport(), {2, 2}, *data));
    TSFormSeiten panel;
    panel.SetDocument(&doc);
    panel.resize(600, 200);
    panel.show();
    QCoreApplication::processEvents();
    const QRect thumb = panel.CellRect(1, TSFormSeiten::ThumbnailArea);
    // A point inside spread 1's thumbnail is refused too.
    EXPECT_FALSE(dropAt(panel.widget(), {thumb.center().x() + thumb.width() / 6, thumb.center().y()}, *data));

    // A file that does not decode is named, and nothing is placed.
    QFile broken(dir.filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no picture");
    broken.close();
    QMimeData brokenData;
    // A clip-art payload in the same CR LF line form as the file list.
    brokenData.setData(DragFormats::Clipart, broken.fileName().toUtf8() + "\r\n");
    std::unique_ptr<QString> message(captureNextMessage());
    // The drop is taken, but the message names the file and the page stays empty.
    EXPECT_TRUE(dropAt(view.viewport(), ClientPoint(view, &page, 60, 80), brokenData));
    EXPECT_TRUE(message->contains(broken.fileName())) << message->toStdString();
    EXPECT_EQ(doc.RightPage(1)->Elementlist.count(), 0);
}

std::unique_ptr<QMimeData> frameData(const QByteArray &payload)
{
    // Wraps a payload in the frame drag format.
    auto data = std::make_unique<QMimeData>();
    data->setData(DragFormats::Pic, payload);
    return data;
}

// Two frames with photos on spread 1 of a book, in the page view and the pages panel.
class FrameDragTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakeAlbum(doc, kBookA5, 8);
        view.resize(800, 600);
        view.show();
        view.SetViewIndex(1);
        photos = MakePhotos(dir, 2, {300, 200});
        a()->SetPictureFile(photos[0]);
        b()->SetPictureFile(photos[1]);
        QCoreApplication::processEvents();
    }
    TFBPictureElement *a() { return doc.LeftPage(1)->Picture(0); }
    TFBPictureElement *b() { return doc.RightPage(1)->Picture(0); }

    TFBDocument doc;
    TFBMainView view{&doc};
    QTemporaryDir dir;
    QStringList photos;
};

TEST_F(FrameDragTest, AFrameDroppedOnAnotherSwapsThePicturesOrWithCtrlCopiesIt)
{
    const int before = TUndoManager::Instance().UndoCount();
    // With Shift the two frames swap their photos. Then, with Ctrl, b's picture, now the first
    // photo, is copied onto a, so both show it. That makes two undo items, and undoing the copy
    // gives a the second photo back.
    ASSERT_TRUE(dropAt(view.viewport(), ElementCentre(view, *b()), *frameData(DragFormats::FramePayload(*a())),
                       Qt::ShiftModifier));
    EXPECT_EQ(pictureFile(a()), photos[1]);
    EXPECT_EQ(pictureFile(b()), photos[0]);
    ASSERT_TRUE(dropAt(view.viewport(), ElementCentre(view, *a()), *frameData(DragFormats::FramePayload(*b())),
                       Qt::ControlModifier));
    EXPECT_EQ(pictureFile(a()), photos[0]);
    EXPECT_EQ(pictureFile(b()), photos[0]);
    EXPECT_EQ(TUndoManager::Instance().UndoCount(), before + 2);
    TUndoManager::Instance().Undo(doc);
    EXPECT_EQ(pictureFile(a()), photos[1]);
}

TEST_F(FrameDragTest, APayloadOfAnotherProgramAFrameThatIsGoneOrTheFrameItselfIsRefused)
{
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    // Refused are a payload from another running copy, marked by a different process id, and
    // payloads with this process's id that name no existing frame, hold a field that is no number,
    // have too few fields or are empty.
    const QByteArray payloads[] = {
        DragFormats::FramePayload(*b()),            // onto itself
        QByteArray::number(QCoreApplication::applicationPid() + 1) + " 1 0", // another running copy
        pid + " 1 99", pid + " 999 0", pid + " x 0", pid + " 1", QByteArray(),
    };
    for (const QByteArray &payload : payloads)
        EXPECT_FALSE(dropAt(view.viewport(), ElementCentre(view, *b()), *frameData(payload))) << payload.constData();
    // After all the refusals b still shows its photo.
    EXPECT_EQ(pictureFile(b()), photos[1]);
}

TEST_F(FrameDragTest, TheFramesOfThePagesPanelSwapPictures)
{
    TSFormSeiten panel;
    panel.SetDocument(&doc);
    panel.resize(600, 160);
    panel.show();
    QCoreApplication::processEvents();
    const QRect cell = panel.CellRect(1, TSFormSeiten::ThumbnailArea);
    QPoint at(-1, -1);
    // Unlike the search above, this one looks for a point over b itself.
    for (int y = cell.top(); y < cell.bottom() && at.x() < 0; y += 2) {
        for (int x = cell.left(); x < cell.right() && at.x() < 0; x += 2) {
            if (panel.FrameAt(x, y) == b())
                at = {x, y};
        }
    }
    ASSERT_GE(at.x(), 0);
    QSignalSpy edited(&panel, &TSFormSeiten::ElementEdited);
    // With Shift the two pictures swap, and the panel reports an edit for each of the two frames.
    ASSERT_TRUE(dropAt(panel.widget(), at, *frameData(DragFormats::FramePayload(*a())), Qt::ShiftModifier));
    EXPECT_EQ(pictureFile(b()), photos[0]);
    EXPECT_EQ(pictureFile(a()), photos[1]);
    EXPECT_EQ(edited.count(), 2);
}

TEST(SpreadDragTest, ABookKeepsItsCoverAndLastSpreadAndNoSpreadMovesToItsOwnGaps)
{
    TFBDocument doc;
    MakeAlbum(doc, kBookA5, 8);
    TSFormSeiten panel;
    panel.SetDocument(&doc);
    // The index of the last spread; at least 4, so the middle cases below have spreads around
    // them.
    const int last = doc.SpreadCount() - 1;
    ASSERT_GE(last, 4);
    // The cover at 0 and the last spread stay where they are.
    EXPECT_FALSE(panel.CanDragSpread(0));
    EXPECT_TRUE(panel.CanDragSpread(1));
    EXPECT_FALSE(panel.CanDragSpread(last));
    // The cases read gap g as lying in front of spread g. Spread 3 cannot go to gaps 3 or 4, on
    // either side of itself. Nothing goes in front of the cover, and nothing goes after the fixed
    // last spread, while gap last, in front of it, takes spread 1.
    const std::tuple<int, int, bool> moves[] = {
        {3, 1, true}, {3, 3, false}, {3, 4, false}, {3, 0, false}, {1, last + 1, false}, {1, last, true},
    };
    for (const auto &[spread, gap, allowed] : moves)
        EXPECT_EQ(panel.CanMoveSpreadTo(spread, gap), allowed) << spread << " to " << gap;
}

TEST(SpreadDragTest, ASpreadDroppedInAGapMovesThereAsOneUndoStep)
{
    TFBDocument doc;
    MakeAlbum(doc, kBookA5, 8);
    TSFormSeiten panel;
    panel.SetDocument(&doc);
    panel.resize(900, 160);
    panel.show();
    QCoreApplication::processEvents();
    const TFBPage *moved = doc.LeftPage(3);
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    QMimeData foreign;
    // A view payload from another process is refused and the spread stays.
    foreign.setData(DragFormats::View, QByteArray::number(QCoreApplication::applicationPid() + 1) + " 3");
    // A point one cell width from the left, where the gap in front of spread 1 lies.
    const QPoint gap1(panel.CellWidth(), 60);
    EXPECT_FALSE(dropAt(panel.widget(), gap1, foreign));
    EXPECT_EQ(doc.LeftPage(3), moved);

    QMimeData own;
    own.setData(DragFormats::View, pid + " 3");
    // Over its own gap the spread is refused and no line shows.
    EXPECT_FALSE(dropAt(panel.widget(), {3 * panel.CellWidth(), 60}, own));
    // After the refusal the marker reads -3, and it reads -3 again once the drop is done.
    EXPECT_EQ(panel.InsertionMarker(), -3);
    const int before = TUndoManager::Instance().UndoCount();
    QSignalSpy listChanged(&panel, &TSFormSeiten::PageListChanged);
    // The left page of spread 3 becomes spread 1's, which is then shown; one list change and one
    // undo item are reported, and undo puts it back.
    ASSERT_TRUE(dropAt(panel.widget(), gap1, own));
    EXPECT_EQ(doc.LeftPage(1), moved);
    EXPECT_EQ(panel.CurrentView(), 1);
    EXPECT_EQ(panel.InsertionMarker(), -3);
    EXPECT_EQ(listChanged.count(), 1);
    EXPECT_EQ(TUndoManager::Instance().UndoCount(), before + 1);
    TUndoManager::Instance().Undo(doc);
    EXPECT_EQ(doc.LeftPage(3), moved);
}

TEST(DragFormatsTest, FileListsAndLocalUrisGiveTheFilesInOrder)
{
    QMimeData own;
    own.setData(DragFormats::FileList, "/a/b.jpg\r\n/c/Ünïcode d.png\r\n");
    // CR LF separated paths, UTF-8 with non-ASCII letters and spaces kept, in their order.
    EXPECT_EQ(DragFormats::PictureFiles(own), (QStringList{"/a/b.jpg", QString::fromUtf8("/c/Ünïcode d.png")}));

    QMimeData manager;
    manager.setUrls({QUrl(QStringLiteral("https://example.org/x.jpg")), QUrl::fromLocalFile("/p/q r.jpg")});
    // Remote URLs are skipped; only local files count.
    EXPECT_EQ(DragFormats::PictureFiles(manager), QStringList{"/p/q r.jpg"});

    QMimeData remoteOnly;
    remoteOnly.setUrls({QUrl(QStringLiteral("https://example.org/x.jpg"))});
    QMimeData text;
    text.setText(QStringLiteral("/a/b.jpg"));
    // A list of only remote URLs, or plain text that looks like a path, carries no files.
    EXPECT_FALSE(DragFormats::HasFiles(remoteOnly));
    EXPECT_FALSE(DragFormats::HasFiles(text));
}

} // namespace
