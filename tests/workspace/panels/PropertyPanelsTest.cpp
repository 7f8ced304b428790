/*
 * Drives the picture panel, the colour-area panel and the border dialog through their widgets and
 * checks what each action leaves in the album and in the undo history. Each fixture builds a
 * four-page album, fills it with two 640×480 photos made in a temporary directory, resets the
 * Modified flag, clears the shared undo manager and shows a host widget so the panels have real
 * geometry for mouse events. The undo manager and the picture manager are process-wide singletons.
 * For that reason the fixture clears the history at both ends, and teardown removes any edit
 * dialog a test registered, so no test sees another's steps or dialogs.
 */
#include "document/ZereroduColor.h"
#include "PageViewFixture.h"
#include "pictures/BildManager.h"
#include "workspace/common/ColorPopupButton.h"
#include "workspace/dialogs/BildRahmen.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/PictureCommands.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/panels/SubFormBild.h"
#include "workspace/panels/SubFormFarbFlaeche.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>

using namespace PageViewFixture;

namespace {

// A colour dialog that answers with a fixed colour, or cancels.
class TFakeColorDialog : public TColorDialog
{
public:
    // Counts each call and records the colour it was offered. With no answer set it leaves color
    // untouched and returns false, as a cancelled dialog would; otherwise it writes the answer
    // into color.
    bool Execute(uint32_t &color, QString &) override
    {
        ++shown;
        asked = color;
        if (!answer)
            return false;
        color = *answer;
        return true;
    }
    // Unset means cancel; a test sets it before the click that should succeed.
    std::optional<uint32_t> answer;
    // Stays unset until the first Execute, so a test can tell whether the dialog was opened at
    // all.
    std::optional<uint32_t> asked;
    int shown = 0;
};

// Colour areas keep their colour as a compressed picture: a component may be off by one or two.
testing::AssertionResult sameColor(uint32_t actual, uint32_t expected)
{
    // Compares the bytes at shifts 0, 8 and 16 and ignores the top byte: 0x336699 against 0x346598
    // passes with each byte off by 1, while a difference of 3 in any byte fails.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int(actual >> shift & 0xFF) - int(expected >> shift & 0xFF)) > 2)
            return testing::AssertionFailure() << Qt::hex << actual << " is not " << expected;
    return testing::AssertionSuccess();
}

class PropertyPanelsTest : public testing::Test
{
protected:
    PropertyPanelsTest()
    {
        // Whatever building the album did to the flag and the history is dropped, so each test
        // starts from Modified false and an empty undo stack.
        MakeAlbum(doc, kBookA5, 4);
        FillAlbum(doc, MakePhotos(dir, 2, QSize(640, 480)));
        doc.Modified = false;
        history().Clear();
        // Shown so panels parented to it are laid out, which handleCentre and the QTest mouse
        // events rely on.
        tab.resize(800, 168);
        tab.show();
    }
    ~PropertyPanelsTest() override
    {
        // Runs before the members are destroyed, so no step is left on the singleton that refers
        // to this fixture's frames once doc is gone.
        history().Clear();
        // Filter tests register edit dialogs on the picture-manager singleton; resetting both
        // kinds keeps the filter button disabled in later tests.
        for (const TPictureEdit kind : {TPictureEdit::Tone, TPictureEdit::HSL})
            TBildmanager::Instance().SetEditDialog(kind, {});
    }

    static TUndoManager &history() { return TUndoManager::Instance(); }
    // The cast is unchecked: callers must pick a slot that holds a picture element on an existing
    // page.
    TFBPictureElement *frame(int page, int index = 0) const
    {
        return static_cast<TFBPictureElement *>(doc.Pages.at(page)->Piclist.at(index));
    }
    // Returns the first pictureless element in page order, or nullptr if every frame holds a
    // picture; every element is cast, so the album must hold only picture elements.
    TFBPictureElement *emptyFrame() const
    {
        for (TFBPage *page : doc.Pages)
            for (TFBElement *element : page->Piclist)
                if (!static_cast<TFBPictureElement *>(element)->HasPicture())
                    return static_cast<TFBPictureElement *>(element);
        return nullptr;
    }
    // Rebuilds the style option the slider paints with, so the style reports the handle rectangle
    // at the current position; a press at its centre grabs the handle instead of paging.
    static QPoint handleCentre(QSlider *slider)
    {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        return slider->style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
            .center();
    }

    // Declared first, so it is destroyed last, after doc, the host widget and the panels of
    // derived fixtures.
    QTemporaryDir dir;
    TFBDocument doc;
    QWidget tab;
};

class PicturePanelTest : public PropertyPanelsTest
{
protected:
    TSFormBild panel{&tab};
};

TEST_F(PicturePanelTest, SliderShowsTheZoomRoundedWithinItsRange)
{
    // The position is the zoom times 100, rounded: 1.004 gives 100.4 and so 100, and 2.746 gives
    // 274.6 and so 275; 1.0 and 4.0 sit at the two ends of the 100–400 range.
    const std::pair<float, int> cases[] = {
        {1.0f, 100}, {1.5f, 150}, {1.004f, 100}, {2.746f, 275}, {4.0f, 400}};
    TFBPictureElement *photo = frame(1);
    for (const auto &[zoom, position] : cases) {
        photo->SetZoom(zoom);
        panel.ShowElement(photo);
        EXPECT_EQ(panel.ZoomSlider()->value(), position) << zoom;
    }
    EXPECT_EQ(panel.ZoomSlider()->minimum(), 100);
    EXPECT_EQ(panel.ZoomSlider()->maximum(), 400);
    EXPECT_EQ(panel.ZoomSlider()->pageStep(), 10);
    // Showing a frame only reads its zoom: putting that value into the slider must record no step
    // and leave the album unmodified.
    EXPECT_EQ(history().UndoCount(), 0);
    EXPECT_FALSE(doc.Modified);
}

TEST_F(PicturePanelTest, DraggingTheSliderZoomsTheLinkedFramesAsOneUndoStep)
{
    TFBPictureElement *left = frame(1), *right = frame(2);
    // Linking the two frames and propagating from the left one ties their zoom together, so a
    // change made through the panel must reach both.
    TFBPictureLink *link = doc.AddPictureLink();
    link->Add(left);
    link->Add(right);
    left->Propagate();
    left->SetZoom(1.5f);
    panel.ShowElement(left);
    ASSERT_EQ(panel.ZoomSlider()->value(), 150);

    QSlider *slider = panel.ZoomSlider();
    // The press opens one undo step; every value change before the release lands in it.
    QTest::mousePress(slider, Qt::LeftButton, {}, handleCentre(slider));
    slider->setValue(200); // the moves of the drag
    slider->setValue(275);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handleCentre(slider));
    // Lets any queued work from the release run before the checks.
    QCoreApplication::processEvents();

    // Slider value 275 becomes zoom 2.75 on both linked frames.
    EXPECT_FLOAT_EQ(left->Zoom(), 2.75f);
    EXPECT_FLOAT_EQ(right->Zoom(), 2.75f);
    EXPECT_TRUE(doc.Modified);
    ASSERT_EQ(history().UndoCount(), 1);

    // One undo restores 1.5 on both frames, so the whole drag and its spread to the link formed a
    // single step.
    history().Undo(doc);
    EXPECT_FLOAT_EQ(left->Zoom(), 1.5f);
    EXPECT_FLOAT_EQ(right->Zoom(), 1.5f);
}

TEST_F(PicturePanelTest, PressAndReleaseWithoutAMoveLeavesTheHistoryAsItWas)
{
    TFBPictureElement *photo = frame(1);
    history().RecordElementSizePos(*photo); // an earlier step that must stay the newest
    panel.ShowElement(photo);
    QSlider *slider = panel.ZoomSlider();
    QTest::mousePress(slider, Qt::LeftButton, {}, handleCentre(slider));
    EXPECT_EQ(history().UndoCount(), 2); // the press opened its step
    QTest::mouseRelease(slider, Qt::LeftButton, {}, handleCentre(slider));
    QCoreApplication::processEvents();

    // A release with no value change removes the step the press opened, leaving only the earlier
    // one on top.
    EXPECT_EQ(history().UndoCount(), 1);
    EXPECT_FLOAT_EQ(photo->Zoom(), 1.0f);
    EXPECT_FALSE(doc.Modified);
}

TEST_F(PicturePanelTest, WheelStepsJoinOneUndoStep)
{
    TFBPictureElement *photo = frame(1);
    panel.ShowElement(photo);
    for (const int position : {110, 120, 130})
        panel.ZoomSlider()->setValue(position); // as the wheel does, without a press
    // Value changes made outside a press merge into one step, so a single undo goes from 1.3 back
    // to 1.0.
    EXPECT_FLOAT_EQ(photo->Zoom(), 1.3f);
    ASSERT_EQ(history().UndoCount(), 1);
    history().Undo(doc);
    EXPECT_FLOAT_EQ(photo->Zoom(), 1.0f);
}

TEST_F(PicturePanelTest, ControlsDoNothingWithoutAPicture)
{
    TFBPictureElement *empty = emptyFrame();
    // Guards the assumption that filling the album left at least one frame empty.
    ASSERT_TRUE(empty);
    panel.ShowElement(empty);
    for (QWidget *control : std::initializer_list<QWidget *>{panel.ZoomSlider(), panel.RotateLeftButton(),
                                                             panel.RotateRightButton(), panel.FilterButton()})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(panel.ResolutionLabel()->text(), QString());
    EXPECT_EQ(panel.ResolutionLight()->Lamp(), TResolutionLight::Off);

    // With no frame shown, moving the slider touches neither the history nor the album.
    panel.ShowElement(nullptr);
    panel.ZoomSlider()->setValue(300);
    EXPECT_EQ(panel.ResolutionLight()->Lamp(), std::nullopt); // no frame: the light paints nothing
    EXPECT_EQ(history().UndoCount(), 0);
    EXPECT_FALSE(doc.Modified);
}

TEST_F(PicturePanelTest, TrafficLightFollowsTheResolutionThresholds)
{
    using L = TResolutionLight;
    // Boundaries: 0 is Off, 1–99 Red, 100–199 Yellow, 200 and up Green; the cases sit on each
    // edge.
    const std::pair<int, L::TLamp> cases[] = {{0, L::Off},      {1, L::Red},      {99, L::Red},
                                              {100, L::Yellow}, {199, L::Yellow}, {200, L::Green},
                                              {2400, L::Green}};
    for (const auto &[resolution, lamp] : cases)
        EXPECT_EQ(L::LampFor(resolution), lamp) << resolution;

    // The strip's tiles are in the same order: the lit lamp shows its colour.
    L light;
    // Sample points at x=8 inside the red, yellow and green tiles, top to bottom; they depend on
    // how the light lays out its strip.
    const QPoint red(8, 5), yellow(8, 16), green(8, 27);
    const auto lit = [&light](QPoint lamp) {
        const QColor c = light.grab().toImage().pixelColor(lamp);
        // A lit tile is taken to be strongly saturated and an unlit one to fall below 150.
        return c.saturation() > 150;
    };
    const std::tuple<int, QPoint, QColor> lamps[] = {
        {50, red, Qt::red}, {150, yellow, Qt::yellow}, {300, green, Qt::green}};
    for (const auto &[resolution, lamp, hue] : lamps) {
        light.SetResolution(resolution);
        // Hue distance wraps around the circle: hues 350 and 0 give turn 350, which the min with
        // 360 − turn folds to 10.
        const int turn = std::abs(light.grab().toImage().pixelColor(lamp).hue() - hue.hue());
        EXPECT_LE(std::min(turn, 360 - turn), 30) << resolution;
        // Summing the bools counts the lit tiles: exactly one for any positive resolution, none at
        // 0.
        EXPECT_EQ(lit(red) + lit(yellow) + lit(green), 1) << resolution;
    }
    light.SetResolution(0);
    EXPECT_EQ(lit(red) + lit(yellow) + lit(green), 0);
}

TEST_F(PicturePanelTest, ShowsTheFramesResolution)
{
    TFBPictureElement *photo = frame(1);
    panel.ShowElement(photo);
    const int resolution = photo->EffectiveResolution();
    ASSERT_GT(resolution, 0);
    EXPECT_EQ(panel.ResolutionLabel()->text(), QStringLiteral("%1 dpi").arg(resolution));
    EXPECT_EQ(panel.ResolutionLight()->Lamp(), TResolutionLight::LampFor(resolution));

    panel.ZoomSlider()->setValue(400); // a quarter of the pixels across the frame
    EXPECT_EQ(panel.ResolutionLabel()->text(), QStringLiteral("%1 dpi").arg(photo->EffectiveResolution()));
    // Requiring less than a third of the earlier value leaves room for rounding around the
    // expected quarter.
    EXPECT_LT(photo->EffectiveResolution(), resolution / 3);
}

TEST_F(PicturePanelTest, RotateButtonsTurnThePictureAsOneUndoStepEach)
{
    TFBPictureElement *photo = frame(1);
    panel.ShowElement(photo);
    // The size is read through the picture manager, so a quarter turn shows as width and height
    // swapped, for example 640×480 becoming 480×640.
    const QSize before = TBildmanager::Instance().GetBitmap(photo->RefIndex()).size();
    panel.RotateLeftButton()->click();
    EXPECT_EQ(TBildmanager::Instance().GetBitmap(photo->RefIndex()).size(), before.transposed());
    EXPECT_TRUE(doc.Modified);
    panel.RotateRightButton()->click();
    EXPECT_EQ(history().UndoCount(), 2);
    // Two undos, one for each click, bring back the original size.
    history().Undo(doc);
    history().Undo(doc);
    EXPECT_EQ(TBildmanager::Instance().GetBitmap(frame(1)->RefIndex()).size(), before);
}

TEST_F(PicturePanelTest, FilterEntriesAreThePageViewsCommandsAndDisabledWithoutADialog)
{
    // The view's focused element is the one its picture commands act on; the panel is then handed
    // those same commands.
    TFBMainView view(&doc);
    TFBPictureElement *photo = frame(1);
    view.SetFocusedElement(photo);
    panel.SetPictureCommands(view.PictureCommands());
    panel.ShowElement(photo);
    EXPECT_FALSE(panel.FilterButton()->isEnabled()); // no dialog yet
    bool confirm = true;
    // This Tone dialog inverts the image and returns confirm, so the test chooses between accept
    // and cancel.
    TBildmanager::Instance().SetEditDialog(TPictureEdit::Tone, [&confirm](QImage &picture, int) {
        picture.invertPixels();
        return confirm;
    });
    // Shown again so the button is re-evaluated now that a dialog exists.
    panel.ShowElement(photo);
    EXPECT_TRUE(panel.FilterButton()->isEnabled());
    panel.FilterButton()->click();
    QMenu *menu = panel.FilterMenu();
    // Four entries. The first is the very QAction of the view's Tone command and is enabled; the
    // second is disabled, since only Tone was given a dialog.
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[0], view.PictureCommands().Action(TPictureEdit::Tone));
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    menu->close();

    // The action is triggered directly, without the menu's event loop. An accepted dialog adds one
    // step and marks the album.
    menu->actions()[0]->trigger();
    EXPECT_EQ(history().UndoCount(), 1);
    EXPECT_TRUE(doc.Modified);
    confirm = false;
    menu->actions()[0]->trigger();
    EXPECT_EQ(history().UndoCount(), 1); // a cancelled dialog leaves no step
}

class ColorAreaPanelTest : public PropertyPanelsTest
{
protected:
    // Installs the fake for the panel; the destructor body uninstalls it before the member itself
    // is destroyed.
    ColorAreaPanelTest() { TColorDialog::Install(&dialog); }
    ~ColorAreaPanelTest() override { TColorDialog::Install(nullptr); }

    TFakeColorDialog dialog;
    TSFormFarbFlaeche panel{&tab};
};

TEST_F(ColorAreaPanelTest, ShowsAndChangesTheColourAsOneUndoStep)
{
    TFBPictureElement *area = frame(1);
    area->SetSolidColor(0x336699);
    // Reset after setting up the area, so only the panel's own actions count.
    doc.Modified = false;
    panel.ShowElement(area);
    // The stored colour is lossy, so the shown value is compared loosely here and then used as the
    // exact reference below.
    const uint32_t shown = panel.ShownColor();
    EXPECT_TRUE(sameColor(shown, 0x336699));
    // Component i shows byte i counted from the low end; for 0x0000FF, component 0 reads 255.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panel.ComponentText(i), QString::number(shown >> 8 * i & 0xFF));

    panel.ChangeColor(); // cancelled
    // Even a cancelled dialog must have been offered the colour the panel showed.
    EXPECT_EQ(dialog.asked, shown);
    EXPECT_EQ(history().UndoCount(), 0);
    EXPECT_FALSE(doc.Modified);

    // This time the dialog answers, and it is reached through the button rather than by calling
    // ChangeColor.
    dialog.answer = 0x0000FF;
    panel.ChangeButton()->click();
    EXPECT_EQ(panel.ShownColor(), 0x0000FFu);
    EXPECT_EQ(panel.ComponentText(0), QStringLiteral("255"));
    EXPECT_TRUE(sameColor(AreaColor(*area), 0x0000FF));
    EXPECT_TRUE(doc.Modified);
    ASSERT_EQ(history().UndoCount(), 1);
    history().Undo(doc);
    // Undo restores exactly the earlier stored colour, not just a near one.
    EXPECT_EQ(AreaColor(*frame(1)), shown);
}

TEST_F(PropertyPanelsTest, BorderDialogOffersNineWidthsAndSelectsTheFramesOwn)
{
    // Each known width selects its own entry. 0.3 matches none, so the list has no current item
    // (-1).
    const std::pair<float, int> cases[] = {{0, 0}, {0.18f, 1}, {0.35f, 3}, {1, 6}, {5, 8}, {0.3f, -1}};
    for (const auto &[width, selected] : cases) {
        frame(1)->SetBorderWidth(width);
        TBildRahmen dialog(*frame(1));
        QComboBox *list = dialog.WidthList();
        ASSERT_EQ(list->count(), 9);
        EXPECT_EQ(list->itemText(0), QStringLiteral("-ohne-"));
        // Entry 2 carries the WidthText of 0.25, so the list and the helper must format widths the
        // same way.
        EXPECT_EQ(list->itemText(2), TBildRahmen::WidthText(0.25f));
        EXPECT_EQ(list->currentIndex(), selected) << width;
    }
}

TEST_F(PropertyPanelsTest, BorderDialogGivesTheBorderAsOneUndoStep)
{
    TFBPictureElement *photo = frame(1);
    {
        // Each dialog is scoped so it is gone before the checks; accept() applies the chosen width
        // and colour.
        TBildRahmen dialog(*photo);
        // Entry 7 is the 2.0 width checked below.
        dialog.WidthList()->setCurrentIndex(7);
        dialog.ColorButton()->SetColor(0x0000FF);
        dialog.accept();
    }
    EXPECT_FLOAT_EQ(photo->BorderWidth(), 2.0f);
    EXPECT_EQ(photo->BorderColor(), 0x0000FFu);
    {
        TBildRahmen dialog(*photo);
        dialog.WidthList()->setCurrentIndex(-1);
        dialog.accept(); // nothing selected: no border
    }
    EXPECT_FLOAT_EQ(photo->BorderWidth(), 0.0f);
    // Clearing the border is its own step, which makes two in all.
    ASSERT_EQ(history().UndoCount(), 2);
    // One undo takes back only the second dialog and restores 2.0.
    history().Undo(doc);
    EXPECT_FLOAT_EQ(frame(1)->BorderWidth(), 2.0f);
}

} // namespace
