/*
 * Tests the filter dialogs: slider defaults, the preview that filters a reduced copy in the
 * background, Apply on the full picture, and the red-eye dialog's brush, stroke undo and hand-tool
 * zoom. Preview tests wait for the PreviewShown signal, because a preview arrives later than the
 * change that asks for it. Expected images come from calling ApplyHSL, ApplyTint and ApplyTone on
 * copies. The tests therefore check which picture is filtered, at what size and with which
 * settings.
 */
#include "filters/PictureEdits.h"
#include "workspace/filterdialogs/FilterDialogs.h"
#include "workspace/filterdialogs/FilterPic.h"
#include "workspace/filterdialogs/FilterRoteAugen.h"

#include <gtest/gtest.h>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <memory>

namespace {

// A picture of many colours, so that every filter changes it.
QImage colourfulPicture(QSize size)
{
    // Red grows with x and green with y from 0 towards 255, and blue is (x + y) mod 256; for
    // example, at x = 450 of 900, red is 127.
    QImage picture(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), (x + y) % 256));
    return picture;
}

TEST(FilterDialogTest, EachDialogStartsAtItsDefaults)
{
    // Each case builds one dialog and lists, row by row, the slider mode and start position. The
    // tone dialog's fourth row is exponential and starts at 1, and the tint dialog starts at -80
    // and -40.
    struct Case {
        std::function<std::unique_ptr<TFilterDialog>()> make;
        std::vector<std::pair<TSliderMode, float>> rows;
    } cases[] = {
        {[] { return std::make_unique<TDlgFilterHKIG>(); }, {{smLinear, 0}, {smLinear, 0}, {smLinear, 0}, {smExpo, 1}}},
        {[] { return std::make_unique<TDlgFilterHSL>(); }, {{smLinear, 0}, {smLinear, 0}, {smLinear, 0}}},
        {[] { return std::make_unique<TDlgFilterSWCol>(); }, {{smLinear, -80}, {smLinear, -40}}},
    };
    for (const Case &c : cases) {
        const auto dialog = c.make();
        ASSERT_EQ(dialog->SliderCount(), int(c.rows.size()));
        for (int row = 0; row < dialog->SliderCount(); ++row) {
            EXPECT_EQ(dialog->Slider(row)->SliderMode(), c.rows[size_t(row)].first);
            EXPECT_EQ(dialog->Slider(row)->Position(), c.rows[size_t(row)].second);
            // Every slider starts with a change delay of 40, which is why the preview test sets it
            // to 0.
            EXPECT_EQ(dialog->Slider(row)->ChangeDelay(), 40);
        }
    }
}

class FilterPreviewTest : public ::testing::Test
{
protected:
    void waitForPreview(TFilterDialog &dialog)
    {
        // Waits up to five seconds for the next PreviewShown signal, and the assertion fails the
        // test if none comes.
        QSignalSpy shown(&dialog, &TFilterDialog::PreviewShown);
        ASSERT_TRUE(shown.wait(5000));
    }
    QImage picture = colourfulPicture({900, 600});
};

TEST_F(FilterPreviewTest, ThePreviewShowsTheNewestSettingFilteredAtPreviewSize)
{
    TDlgFilterHSL dialog;
    dialog.SetBitmap(picture, 0);
    waitForPreview(dialog);
    const QImage before = dialog.Before()->Picture();
    // The 900×600 picture is previewed at 300×200, a third of each side.
    EXPECT_EQ(before.size(), QSize(300, 200));
    EXPECT_EQ(dialog.After()->Picture(), before) << "neutral settings";

    // Without a delay every step asks for a preview; older ones give way to the newest.
    dialog.Slider(0)->SetChangeDelay(0);
    // Twelve positions from 5 to 60 are set, and only the last one, 60, has to appear in the
    // preview.
    for (int hue = 5; hue <= 60; hue += 5)
        dialog.Slider(0)->SetPosition(float(hue));
    waitForPreview(dialog);
    QImage expected = before.copy();
    ApplyHSL(expected, {60, 0, 0});
    EXPECT_EQ(dialog.After()->Picture(), expected);
    EXPECT_EQ(dialog.Before()->Picture(), before) << "the left side stays unfiltered";
}

TEST_F(FilterPreviewTest, ResetAndBlackAndWhiteOfTheTintDialog)
{
    TDlgFilterSWCol dialog;
    dialog.SetBitmap(picture, 0);
    waitForPreview(dialog);
    QImage tinted = dialog.Before()->Picture().copy();
    // Default tint settings are applied, because the tint dialog does not start neutral.
    ApplyTint(tinted, {});
    EXPECT_EQ(dialog.After()->Picture(), tinted) << "the tint shows from the start";

    dialog.Slider(0)->SetPosition(30);
    dialog.Slider(1)->SetPosition(70);
    // Reset returns both sliders to their start values.
    dialog.Reset();
    EXPECT_EQ(dialog.Slider(0)->Position(), -80);
    EXPECT_EQ(dialog.Slider(1)->Position(), -40);

    // BlackAndWhite sets the second slider to -100, and the preview then has equal red, green and
    // blue at the sampled points.
    dialog.BlackAndWhite();
    EXPECT_EQ(dialog.Slider(1)->Position(), -100);
    waitForPreview(dialog);
    const QImage grey = dialog.After()->Picture();
    for (const QPoint at : {QPoint(10, 10), QPoint(150, 100), QPoint(290, 190)}) {
        const QColor colour = grey.pixelColor(at);
        EXPECT_TRUE(colour.red() == colour.green() && colour.green() == colour.blue()) << at.x();
    }
}

TEST_F(FilterPreviewTest, OkFiltersTheUnturnedFullPictureOnce)
{
    TDlgFilterHKIG dialog;
    dialog.SetBitmap(picture, 90);
    // Turned by 90 the picture is 600×900, and its preview at a quarter is 150×225.
    EXPECT_EQ(dialog.Before()->Picture().size(), QSize(150, 225)) << "shown turned like the frame";
    dialog.Slider(0)->SetPosition(20);
    dialog.Slider(3)->SetPosition(1.5f);
    QImage expected = picture.copy();
    // The expected image is the unturned picture filtered with 20 and 1.5 from sliders 0 and 3;
    // Apply must change the passed picture in place.
    ApplyTone(expected, {20, 0, 0, 1.5f});
    dialog.Apply();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(picture, expected);
    // After Apply, the progress bar stands at 100.
    EXPECT_EQ(dialog.findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))->value(), 100);
}

// A red-eye dialog on a grey picture with red spots at (2, 2) and (20, 14).
class RedEyeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QImage picture(40, 30, QImage::Format_ARGB32);
        // A grey background with 5×5 red squares centred on the spots; the square at (2, 2)
        // reaches the corner at (0, 0).
        picture.fill(qRgb(90, 90, 90));
        for (const QPoint spot : {QPoint(2, 2), QPoint(20, 14)})
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    picture.setPixel(spot + QPoint(dx, dy), qRgb(200, 40, 60));
        original = picture;
        dialog.SetPicture(picture);
        dialog.resize(700, 560);
        dialog.show();
        // The dialog is shown and waited for so that the paint area has its place on screen before
        // mapToGlobal and the mouse events are used.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    QColor at(int x, int y) const { return dialog.WorkingCopy().pixelColor(x, y); }
    // Mouse events at any point of the paint area (QTest takes (0, 0) for its centre).
    void send(QEvent::Type type, QPoint point, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QWidget *area = dialog.PaintArea();
        // Moves carry no button of their own, while presses and releases name the left one. The
        // buttons argument is the state after the event, which is why releases pass NoButton.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(point), area->mapToGlobal(QPointF(point)), button, buttons, {});
        // sendEvent delivers the event at once, so the working copy can be checked right after
        // each call.
        QApplication::sendEvent(area, &event);
    }
    QImage original;
    TDlgRoteAugen dialog;
};

TEST_F(RedEyeDialogTest, AStrokeHalfOutsideThePictureChangesOnlyWhatLiesInside)
{
    dialog.SetTool(TDlgRoteAugen::Brush);
    dialog.SetBrushSize(9);
    // A brush of size 9 pressed at (0, 0) reaches past the left and top edges, yet the picture
    // size must stay 40×30.
    send(QEvent::MouseButtonPress, QPoint(0, 0));
    send(QEvent::MouseButtonRelease, QPoint(0, 0), Qt::NoButton);
    EXPECT_EQ(dialog.WorkingCopy().size(), original.size());
    // (40 + 60) / 2 gives the new red of 50.
    EXPECT_EQ(at(2, 2), QColor(50, 40, 60)) << "red becomes the mean of green and blue";
    EXPECT_EQ(at(20, 14), QColor(200, 40, 60)) << "a spot the brush did not touch";
    EXPECT_EQ(at(10, 10), QColor(90, 90, 90));
    EXPECT_EQ(dialog.StrokeCount(), 1);

    // The one stroke is undone and the original returns; a second undo returns false because no
    // stroke is left.
    EXPECT_TRUE(dialog.UndoStroke());
    EXPECT_EQ(dialog.WorkingCopy(), original);
    EXPECT_FALSE(dialog.UndoStroke());
}

TEST_F(RedEyeDialogTest, PaintingWhileTheButtonIsHeldIsOneStrokeThatCtrlZTakesBack)
{
    dialog.SetTool(TDlgRoteAugen::Brush);
    dialog.SetBrushSize(5);
    send(QEvent::MouseMove, QPoint(20, 8), Qt::NoButton);
    // A move without the button only places the outline: at size 5 and (20, 8) it is the 6×6
    // rectangle from (18, 6).
    EXPECT_EQ(dialog.OutlineRect(), QRect(18, 6, 6, 6)) << "the outline follows the mouse";
    EXPECT_EQ(at(20, 14), QColor(200, 40, 60)) << "no paint without the button";
    send(QEvent::MouseButtonPress, QPoint(12, 14));
    // Moves from x 13 to 22 with the button held make one stroke that covers the spot at (20, 14).
    for (int x = 13; x <= 22; ++x)
        send(QEvent::MouseMove, QPoint(x, 14));
    send(QEvent::MouseButtonRelease, QPoint(22, 14), Qt::NoButton);
    EXPECT_EQ(at(20, 14), QColor(50, 40, 60));
    EXPECT_EQ(at(2, 2), QColor(200, 40, 60));
    EXPECT_EQ(dialog.StrokeCount(), 1);

    // Ctrl+Z on the dialog takes the whole stroke back at once.
    QTest::keyClick(&dialog, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dialog.WorkingCopy(), original);
}

// A fast drag brings few mouse moves: the brush goes all along the way, not only where they came.
TEST_F(RedEyeDialogTest, AFastDragPaintsAllAlongTheWay)
{
    dialog.SetTool(TDlgRoteAugen::Brush);
    dialog.SetBrushSize(5);
    send(QEvent::MouseButtonPress, QPoint(8, 14));
    // The move jumps 24 pixels, from x 8 to 32. The checks cover x 18 to 22, where no mouse event
    // came.
    send(QEvent::MouseMove, QPoint(32, 14));
    send(QEvent::MouseButtonRelease, QPoint(32, 14), Qt::NoButton);
    for (int x = 18; x <= 22; ++x) {
        for (int y = 13; y <= 15; ++y)
            EXPECT_EQ(at(x, y), QColor(50, 40, 60)) << x << ", " << y;
    }
    EXPECT_EQ(at(2, 2), QColor(200, 40, 60));
    EXPECT_EQ(dialog.StrokeCount(), 1);
}

TEST_F(RedEyeDialogTest, TheHandZoomsOnClicksButNotWhenTheMouseMoved)
{
    QWidget *area = dialog.PaintArea();
    // With no tool chosen, a left click zooms to 1.5 and makes the 40×30 paint area 60×45; a right
    // click zooms back to 1.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FLOAT_EQ(dialog.Zoom(), 1.5f);
    EXPECT_EQ(area->size(), QSize(60, 45));
    QTest::mouseClick(area, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_FLOAT_EQ(dialog.Zoom(), 1);
    // Press and release three pixels apart count as a move, so the zoom stays at 1.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(13, 10));
    EXPECT_FLOAT_EQ(dialog.Zoom(), 1);
    EXPECT_EQ(dialog.WorkingCopy(), original) << "the hand never paints";

    // Ctrl and the wheel turned away from the user zoom in, as in the page view; without Ctrl the
    // wheel only scrolls.
    QWidget *viewport = dialog.ScrollBox()->viewport();
    // The first wheel event carries Ctrl and zooms to 1.5; the second has no modifier, so the zoom
    // stays at 1.5.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
        QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), {}, {0, 120}, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    EXPECT_FLOAT_EQ(dialog.Zoom(), 1.5f);
}

} // namespace
