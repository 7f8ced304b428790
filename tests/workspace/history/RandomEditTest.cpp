/*
 * Makes 300 random edits in a page view with a seeded generator. It then checks that undoing every
 * history step brings back the album snapshot taken before, and that redoing every step brings
 * back the one taken after, with reference counts checked at each end. RandomEditor draws an edit
 * kind by weight and focuses a random text or photo frame of the shown spread. It then acts
 * through synthetic mouse, wheel and key events or the view's commands. Handle positions are
 * worked out through the view's transformation.
 */
#include "AlbumSnapshot.h"
#include "PageViewFixture.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/ZereroduMainview.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <random>

using namespace PageViewFixture;

namespace {

// The history is one shared instance, so the test clears it before and after its run.
TUndoManager &History()
{
    return TUndoManager::Instance();
}

// Random edits of every kind the page view offers, through its mouse, wheel, keys and commands.
class RandomEditor
{
public:
    RandomEditor(TFBMainView &view, unsigned seed) : m_view(view), m_doc(*view.Document()), m_random(seed)
    {
        // The weights are taken in the order of Edits, so the index m_kinds draws is also an index
        // into Edits.
        std::vector<int> weights;
        for (const auto &edit : Edits())
            weights.push_back(edit.second);
        m_kinds = std::discrete_distribution<int>(weights.begin(), weights.end());
    }

    using Edit = void (RandomEditor::*)();
    // The kinds of edit with their weights: page insertions are rarer, so most spreads keep photos.
    static const std::vector<std::pair<Edit, int>> &Edits()
    {
        static const std::vector<std::pair<Edit, int>> edits = {
            {&RandomEditor::goToSpread, 2},  {&RandomEditor::insertText, 3}, {&RandomEditor::deleteText, 2},
            {&RandomEditor::moveText, 3},    {&RandomEditor::resizeText, 3}, {&RandomEditor::rotateText, 3},
            {&RandomEditor::arrowKey, 3},    {&RandomEditor::panPhoto, 3},   {&RandomEditor::wheelZoom, 3},
            {&RandomEditor::removePhoto, 1}, {&RandomEditor::turnPhoto, 2},  {&RandomEditor::insertPages, 1},
            {&RandomEditor::deletePages, 1}, {&RandomEditor::orientation, 2},
        };
        return edits;
    }
    void RandomEdit()
    {
        const Edit edit = Edits().at(size_t(m_kinds(m_random))).first;
        (this->*edit)();
    }

private:
    // Gives a uniform value from 0 to count - 1; count must be at least one.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    QWidget *port() const { return m_view.viewport(); }
    // The move to the midpoint before the end point makes the view see a drag rather than a jump.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(port(), Qt::LeftButton, {}, from);
        QTest::mouseMove(port(), (from + to) / 2);
        QTest::mouseMove(port(), to);
        QTest::mouseRelease(port(), Qt::LeftButton, {}, to);
    }
    // Each coordinate is uniform in [-range, range]: pick(2 * range + 1) gives 0 to 2 * range,
    // less range.
    QPoint offset(int range) { return QPoint(pick(2 * range + 1) - range, pick(2 * range + 1) - range); }
    // Collects from the left and right page of the shown spread and skips an absent page. For
    // frames it keeps only those holding a picture. Otherwise it keeps every entry of Elementlist,
    // and the short-circuit leaves the cast result unused.
    std::vector<TFBElement *> onSpread(bool frames)
    {
        std::vector<TFBElement *> found;
        for (TFBPage *page : {m_doc.LeftPage(m_view.ViewIndex()), m_doc.RightPage(m_view.ViewIndex())}) {
            if (!page)
                continue;
            for (TFBElement *element : frames ? page->Piclist : page->Elementlist) {
                auto *frame = dynamic_cast<TFBPictureElement *>(element);
                if (!frames || frame->HasPicture())
                    found.push_back(element);
            }
        }
        return found;
    }
    // A text of the spread, focused; none when the spread has none.
    TFBElement *focusText()
    {
        const std::vector<TFBElement *> texts = onSpread(false);
        if (texts.empty())
            return nullptr;
        // The view's focused element is returned, so the caller works on whatever the view
        // accepted as focus.
        m_view.SetFocusedElement(texts.at(size_t(pick(int(texts.size())))));
        return m_view.FocusedElement();
    }
    TFBPictureElement *focusPhoto()
    {
        const std::vector<TFBElement *> photos = onSpread(true);
        if (photos.empty())
            return nullptr;
        m_view.SetFocusedElement(photos.at(size_t(pick(int(photos.size())))));
        return static_cast<TFBPictureElement *>(m_view.FocusedElement());
    }
    // Turns handle coordinates in half-widths and half-heights (-1 to 1) into viewport pixels
    // through the element's page place, centre and angle. pixel is the document length of one
    // screen pixel: the inverse of the length of the transformed unit x vector. With hx = 2, x = w
    // + 12 * pixel - w / 2 = w / 2 + 12 * pixel, which is 12 screen pixels right of the element's
    // edge.
    QPoint handle(const TFBElement &e, float hx, float hy)
    {
        m_view.SetupTransformation();
        TTransformation &t = m_view.Transformation();
        TSavedTransformation saved(t);
        m_doc.PlacePageInSpread(t, e.Page);
        t.Translate(e.CenterX, e.CenterY);
        t.Rotate(e.Angle);
        const TPointF axis = t.TransformVector(1, 0);
        const float pixel = 1 / std::hypot(axis.X, axis.Y);
        const TPointF p = t.TransformPoint(hx * e.Width / 2 + (hx > 1 ? 12 * pixel - e.Width / 2 : 0), hy * e.Height / 2);
        // Rounded to the nearest pixel, because QTest takes whole-pixel points.
        return QPoint(int(std::lround(p.X)), int(std::lround(p.Y)));
    }

    void goToSpread() { m_view.SetViewIndex(pick(m_doc.SpreadCount())); }
    void insertText() { m_view.InsertTextElement(); }
    void deleteText()
    {
        if (focusText())
            m_view.DeleteElement();
    }
    void moveText()
    {
        if (TFBElement *text = focusText()) {
            const QPoint from = ElementCentre(m_view, *text);
            drag(from, from + offset(150));
        }
    }
    void resizeText()
    {
        // The eight handles are the corners and the edge midpoints; for example, h = 3 pairs (1,
        // 0), the middle of the right edge.
        static const float hx[] = {-1, 0, 1, 1, 1, 0, -1, -1};
        static const float hy[] = {-1, -1, -1, 0, 1, 1, 1, 0};
        if (TFBElement *text = focusText()) {
            const int h = pick(8);
            const QPoint from = handle(*text, hx[h], hy[h]);
            drag(from, from + offset(60));
        }
    }
    void rotateText()
    {
        // The drag starts 12 pixels beyond the right edge and ends up to 250 pixels around the
        // centre.
        if (TFBElement *text = focusText())
            drag(handle(*text, 2, 0), ElementCentre(m_view, *text) + offset(250));
    }
    void arrowKey()
    {
        static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down};
        if (focusText())
            QTest::keyClick(&m_view, keys[pick(4)]);
    }
    void panPhoto()
    {
        if (TFBPictureElement *frame = focusPhoto()) {
            const QPoint from = ElementCentre(m_view, *frame);
            drag(from, from + offset(80));
        }
    }
    void wheelZoom()
    {
        if (TFBPictureElement *frame = focusPhoto()) {
            const QPoint at = ElementCentre(m_view, *frame);
            // pick(3) gives 0 to 2, so each zoom sends one to three notches of ±120 each.
            for (int notch = pick(3); notch >= 0; --notch) {
                QWheelEvent event(at, port()->mapToGlobal(at), {}, {0, pick(2) ? 120 : -120}, Qt::NoButton, {},
                                  Qt::NoScrollPhase, false);
                QApplication::sendEvent(port(), &event);
            }
        }
    }
    void removePhoto()
    {
        if (focusPhoto())
            QTest::keyClick(&m_view, Qt::Key_Delete);
    }
    void turnPhoto()
    {
        if (focusPhoto())
            m_view.RotateFocusedPicture(pick(2) ? 0 : 2);
    }
    void insertPages() { m_view.InsertPages(pick(2) != 0); }
    void deletePages()
    {
        // The zero-time timer is queued before DeletePages. It runs inside the event loop of the
        // modal question that the call opens and answers Yes; when no message box is active, it
        // does nothing.
        QTimer::singleShot(0, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        m_view.DeletePages();
    }
    void orientation() { m_view.ToggleOrientation(); }

    TFBMainView &m_view;
    TFBDocument &m_doc;
    std::mt19937 m_random;
    std::discrete_distribution<int> m_kinds;
};

TEST(RandomEditTest, UndoingAllEditsGivesTheAlbumBeforeThemAndRedoingAllTheAlbumAfter)
{
    QTemporaryDir dir;
    TFBDocument doc;
    // The 8 photos are listed 6 times, 48 entries in all, so frames share photos and the reference
    // counts are exercised.
    MakeAlbum(doc, kBookA5, 12);
    QStringList files;
    const QStringList photos = MakePhotos(dir, 8, QSize(640, 480));
    for (int round = 0; round < 6; ++round)
        files += photos;
    FillAlbum(doc, files);
    TFBMainView view(&doc);
    view.resize(800, 600);
    view.show();
    QCoreApplication::processEvents();
    // The history is cleared after setup, so only the random edits are undone.
    History().Clear();

    const std::string before = AlbumSnapshot(doc);
    // A fixed seed makes the edit sequence, and any failure, repeatable.
    RandomEditor editor(view, 20261213);
    for (int i = 0; i < 300; ++i)
        editor.RandomEdit();
    const std::string after = AlbumSnapshot(doc);
    // Without a change, the before and after comparisons would prove nothing.
    ASSERT_NE(before, after);
    ASSERT_EQ(ReferenceCountErrors(doc), QString());
    const int steps = History().UndoCount();
    // Fewer steps than edits can result, because an edit that finds no text or photo on the spread
    // does nothing.
    EXPECT_GT(steps, 150);

    view.SetFocusedElement(nullptr);
    while (History().CanUndo())
        History().Undo(doc);
    view.SetFocusedElement(nullptr);
    EXPECT_EQ(AlbumSnapshot(doc), before);
    EXPECT_EQ(ReferenceCountErrors(doc), QString());
    // Every undone step must have moved to the redo list, with none dropped.
    EXPECT_EQ(History().RedoCount(), steps);

    while (History().CanRedo())
        History().Redo(doc);
    view.SetFocusedElement(nullptr);
    EXPECT_EQ(AlbumSnapshot(doc), after);
    EXPECT_EQ(ReferenceCountErrors(doc), QString());
    // The shared history is cleared so that it does not carry over into other tests.
    History().Clear();
}

} // namespace
