/*
 * Tests of copy, cut and paste in the page view through the system clipboard. The fixture shows a
 * book at spread 1 with a photo in the left page's first frame and an empty clipboard. A test
 * copies or cuts a focused element, or puts its own data on the clipboard, then pastes into a
 * focused frame or onto the shown page and checks the picture, the settings, the position and the
 * undo count. Pictures are compared by the bytes that the shared picture manager holds for a
 * frame's reference. A paste that finds damaged data shows a message box, which pasteAnswering
 * answers from the event loop.
 */
#include "PageViewFixture.h"

#include "datafile/DataFile.h"
#include "document/ClipboardBlock.h"
#include "pictures/BildManager.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/transfer/Clipboard.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

using namespace PageViewFixture;

namespace {

QByteArray pictureBytes(const TFBPictureElement *frame)
{
    // An empty array when the reference finds no item, so two empty frames compare equal.
    const TBildManagerListItem *item = TBildmanager::Instance().Find(frame->RefIndex());
    return item ? item->Data : QByteArray();
}

int undoCount()
{
    // The undo manager is one instance for the whole program, so tests compare counts before and
    // after a step, never absolute numbers.
    return TUndoManager::Instance().UndoCount();
}

// A book on spread 1 in an 800 x 600 page view, a photo in the left page's first frame.
class ClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakeAlbum(doc, kBookA5, 8);
        view.resize(800, 600);
        view.show();
        view.SetViewIndex(1);
        // Two photos of 300 by 200 in the temporary folder; the first goes into the source frame.
        photos = MakePhotos(dir, 2, {300, 200});
        source()->SetPictureFile(photos[0]);
        // Cleared so that nothing left by an earlier test can be pasted.
        QGuiApplication::clipboard()->clear();
    }
    TFBPictureElement *source() { return doc.LeftPage(1)->Picture(0); }
    TFBPictureElement *target() { return doc.RightPage(1)->Picture(0); }
    // Pastes, answering a message box with OK; its text, empty when none came.
    QString pasteAnswering()
    {
        // The zero timer fires in the message box's own event loop and answers the box. When no
        // box comes, processEvents lets it fire here, so it cannot fire later in another test. The
        // shared string outlives this call for the lambda.
        auto text = std::make_shared<QString>();
        QTimer::singleShot(0, [text] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                *text = box->text();
                box->accept();
            }
        });
        view.PasteClipboard();
        QCoreApplication::processEvents();
        return *text;
    }

    TFBDocument doc;
    // Declared after doc, because it is built on it.
    TFBMainView view{&doc};
    QTemporaryDir dir;
    QStringList photos;
};

TEST_F(ClipboardTest, APictureFramePastesItsPictureAndSettingsIntoAnotherFrameThatKeepsItsPlace)
{
    source()->SetZoom(2);
    source()->SetBorderWidth(1.5f);
    view.SetFocusedElement(source());
    ASSERT_TRUE(view.CanCopy());
    view.CopySelection();

    // The target's place and size before the paste; only the picture and its settings may change.
    const float x = target()->CenterX, width = target()->Width;
    view.SetFocusedElement(target());
    ASSERT_TRUE(view.CanPaste());
    const int before = undoCount();
    view.PasteClipboard();
    EXPECT_EQ(pictureBytes(target()), pictureBytes(source()));
    EXPECT_FLOAT_EQ(target()->Zoom(), 2);
    EXPECT_FLOAT_EQ(target()->BorderWidth(), 1.5f);
    EXPECT_FLOAT_EQ(target()->CenterX, x);
    EXPECT_FLOAT_EQ(target()->Width, width);
    // One undo item for the paste, and undoing it leaves the target empty.
    EXPECT_EQ(undoCount(), before + 1);
    TUndoManager::Instance().Undo(doc);
    EXPECT_FALSE(target()->HasPicture());
}

TEST_F(ClipboardTest, TextCopiedFromALeftPagePastesAtItsPlaceOnTheOnlyPageOfTheCoverSpread)
{
    view.InsertTextElement();
    auto *text = dynamic_cast<TFBSizeableElement *>(view.FocusedElement());
    ASSERT_TRUE(text && text->Page == doc.LeftPage(1));
    text->CenterX = 31;
    text->CenterY = 47;
    view.CopySelection();

    // Spread 0 is the cover, which has only a right page.
    view.SetViewIndex(0);
    ASSERT_EQ(doc.LeftPage(0), nullptr);
    TFBPage *cover = doc.RightPage(0);
    const int count = cover->Elementlist.count();
    // With nothing focused the paste goes onto the shown page, at the coordinates the text had on
    // its own page: 31 and 47.
    ASSERT_EQ(view.FocusedElement(), nullptr);
    ASSERT_TRUE(view.CanPaste());
    view.PasteClipboard();
    ASSERT_EQ(cover->Elementlist.count(), count + 1);
    auto *pasted = dynamic_cast<TFBSizeableElement *>(cover->Elementlist.at(count));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Page, cover);
    EXPECT_FLOAT_EQ(pasted->CenterX, 31);
    EXPECT_FLOAT_EQ(pasted->CenterY, 47);
    EXPECT_EQ(view.FocusedElement(), pasted);
}

TEST_F(ClipboardTest, CutEmptiesAFrameOrRemovesATextEachWithItsUndoItem)
{
    view.SetFocusedElement(source());
    int before = undoCount();
    view.CutSelection();
    EXPECT_FALSE(source()->HasPicture());
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_TRUE(Clipboard::ClipboardHas(Clipboard::PicFormat));
    // After the cut the frame is empty, so copy is no longer offered.
    EXPECT_FALSE(view.CanCopy()); // an empty frame has nothing to copy

    view.InsertTextElement();
    TFBPage *page = view.FocusedElement()->Page;
    const int count = page->Elementlist.count();
    before = undoCount();
    view.CutSelection();
    EXPECT_EQ(page->Elementlist.count(), count - 1);
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_TRUE(Clipboard::ClipboardHas(Clipboard::DataFormat));
}

TEST_F(ClipboardTest, ADamagedBlockPastesNothingAndSaysSoAnotherClassPastesNothing)
{
    // A full block of the source frame; the first two cases cut its half and its first 12 bytes
    // from it.
    const QByteArray good = ElementClipboardBlock(*source());
    view.InsertTextElement();
    const QByteArray textBlock = ElementClipboardBlock(*view.FocusedElement());
    target()->SetPictureFile(photos[1]);
    const QByteArray kept = pictureBytes(target());

    // The flag says whether a message is expected. Cut, foreign and empty blocks are reported as
    // damaged. A text element's block under the picture format is not reported, yet it pastes
    // nothing either.
    const std::pair<QByteArray, bool> cases[] = {
        {good.left(good.size() / 2), true}, {good.left(12), true}, {QByteArray("garbage, no data file"), true},
        {QByteArray(), true}, {textBlock, false},
    };
    for (const auto &[block, damaged] : cases) {
        Clipboard::CopyStreamToClipboard(Clipboard::PicFormat, block);
        view.SetFocusedElement(target());
        const int before = undoCount();
        const QString message = pasteAnswering();
        EXPECT_EQ(!message.isEmpty(), damaged) << block.size();
        // In every case the target keeps its picture and no undo item is added; the block size
        // names the failing case.
        EXPECT_EQ(pictureBytes(target()), kept) << block.size();
        EXPECT_EQ(undoCount(), before) << block.size();
    }
}

// Another writer may put exactly the element's keys into the block, without the key ours end with.
TEST_F(ClipboardTest, ABlockOfOnlyTheElementsKeysPastes)
{
    QByteArray block;
    {
        // The buffer and the data file are destroyed at the end of this block, before the block is
        // put on the clipboard.
        QBuffer stream(&block);
        TMemoryDataFile file(&stream);
        source()->SaveForClipboard(file, QStringLiteral("Clipboard"));
    }
    Clipboard::CopyStreamToClipboard(Clipboard::PicFormat, block);
    view.SetFocusedElement(target());
    EXPECT_EQ(pasteAnswering(), QString());
    EXPECT_EQ(pictureBytes(target()), pictureBytes(source()));
}

TEST_F(ClipboardTest, FilesCopiedInAFileManagerPasteIntoTheFocusedFrame)
{
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(photos[1])});
    QGuiApplication::clipboard()->setMimeData(data);
    // With no focused frame there is nowhere to put a file, so paste is not offered.
    view.SetFocusedElement(nullptr);
    EXPECT_FALSE(view.CanPaste());
    view.SetFocusedElement(target());
    ASSERT_TRUE(view.CanPaste());
    view.PasteClipboard();
    const TBildManagerListItem *item = TBildmanager::Instance().Find(target()->RefIndex());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->FileName, photos[1]);
}

TEST_F(ClipboardTest, APictureCopiedInAnotherProgramPastesIntoTheFocusedFrameAsOneUndoStep)
{
    QImage copied(120, 80, QImage::Format_RGB32);
    copied.fill(QColor(10, 200, 30));
    QGuiApplication::clipboard()->setImage(copied);
    view.SetFocusedElement(target());
    ASSERT_TRUE(view.CanPaste());
    const int before = undoCount();
    view.PasteClipboard();
    const TBildManagerListItem *item = TBildmanager::Instance().Find(target()->RefIndex());
    ASSERT_NE(item, nullptr);
    // The frame holds the only reference, and the stored picture has the copied image's size.
    EXPECT_EQ(item->RefCount, 1);
    EXPECT_EQ(QSize(item->PicWidth, item->PicHeight), QSize(120, 80));
    const QImage shown = TBildmanager::Instance().GetBitmap(target()->RefIndex());
    EXPECT_NEAR(QColor(shown.pixel(60, 40)).green(), 200, 8);
    EXPECT_EQ(undoCount(), before + 1);
    // Undo takes the pasted picture out again.
    TUndoManager::Instance().Undo(doc);
    EXPECT_EQ(pictureBytes(target()), QByteArray());
}

// Other programs take a copied photo as a picture and as its file, and a copied text as text.
TEST_F(ClipboardTest, ACopyOffersWhatOtherProgramsTake)
{
    // The turned picture is offered as the frame shows it: the 300 by 200 photo becomes a 200 by
    // 300 PNG, whose middle pixel matches the manager's bitmap.
    source()->RotatePicture(0);
    view.SetFocusedElement(source());
    view.CopySelection();
    const QMimeData *photo = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(photo, nullptr);
    EXPECT_TRUE(photo->hasFormat(Clipboard::PicFormat));
    const QImage png = QImage::fromData(photo->data(QStringLiteral("image/png")), "PNG");
    EXPECT_EQ(png.size(), QSize(200, 300)) << "the picture as the frame shows it: turned";
    EXPECT_EQ(png.pixel(100, 150), TBildmanager::Instance().GetBitmap(source()->RefIndex()).pixel(100, 150));
    EXPECT_TRUE(photo->urls().isEmpty()) << "turned, the picture is no longer the file's";

    // An unturned photo is also offered as its file's URL.
    target()->SetPictureFile(photos[1]);
    view.SetFocusedElement(target());
    view.CopySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(photos[1])});

    view.InsertTextElement();
    static_cast<TFBTextElement *>(view.FocusedElement())
        ->SetRTF(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Sommer \\b am Meer\\par}"));
    view.CopySelection();
    const QMimeData *text = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(text->text(), QStringLiteral("Sommer am Meer"));
    EXPECT_TRUE(text->html().contains(QStringLiteral("font-weight"))) << qPrintable(text->html());
    EXPECT_TRUE(text->hasFormat(Clipboard::DataFormat));
}

TEST(ClipboardCalendarTest, ACalendarCannotBeCopiedAndTakesOnlyElementBlocks)
{
    TFBDocument doc;
    MakeAlbum(doc, kCalendarA4, 2026);
    TFBMainView view(&doc);
    TFBPage *page = nullptr;
    // Finds the first page with a calendar; once page is set, the conditional keeps it.
    for (TFBPage *candidate : doc.Pages)
        page = page ? page : (candidate->Kalenderlist.isEmpty() ? nullptr : candidate);
    ASSERT_NE(page, nullptr);
    view.SetViewIndex(page->SpreadOfPage());
    view.SetFocusedElement(page->Kalenderlist.at(0));
    EXPECT_FALSE(view.CanCopy());
    // The one-byte block is not a valid block, yet paste is offered under the data format and
    // refused under the picture format, so CanPaste goes by the format alone.
    Clipboard::CopyStreamToClipboard(Clipboard::PicFormat, QByteArray("x"));
    EXPECT_FALSE(view.CanPaste());
    Clipboard::CopyStreamToClipboard(Clipboard::DataFormat, QByteArray("x"));
    EXPECT_TRUE(view.CanPaste());
}

} // namespace
