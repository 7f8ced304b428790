// The accessible tree a screen reader walks: the page view with the elements of the spread on
// show, the pages panel with its spreads, and names for the controls that show no text.

#include "PageViewFixture.h"
#include "pictures/BildManager.h"
#include "workspace/pageview/PageBar.h"
#include "workspace/pageview/ZereroduMainview.h"
#include "workspace/pagespanel/SubformSeiten.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QToolButton>

using namespace PageViewFixture;

namespace {

// Collects the accessible name of each child, in the order of the children's indices.
QStringList childNames(QAccessibleInterface &parent)
{
    QStringList names;
    for (int i = 0; i < parent.childCount(); ++i)
        names << parent.child(i)->text(QAccessible::Name);
    return names;
}

// A book whose second spread shows two photos on the left page and a text on the right, in a
// window with the view and one more control after it.
class AccessibilityTest : public ::testing::Test
{
protected:
    // The window holds the view and, after it, a line edit, so that the Tab key has a control to
    // go on to. The text is added through the view so that it joins the spread on show; focus is
    // taken off it afterwards, so that no element starts out selected.
    void SetUp() override
    {
        MakeAlbum(doc, kBookA5, 4);
        FillAlbum(doc, MakePhotos(dir, 12, {120, 90}));
        window.resize(1000, 600);
        auto *layout = new QHBoxLayout(&window);
        view = new TFBMainView(&doc);
        layout->addWidget(view, 1);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
        // Focus and Tab are only tested reliably once the window is really active; the test stops
        // here if it never becomes so.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        view->ShowSpread(1);
        view->setFocus();
        view->SetFocusedElement(nullptr);
        view->InsertTextElement();
        text = view->FocusedElement();
        // The text is long enough for its accessible name to be cut short with an ellipsis.
        static_cast<TFBTextElement *>(text)->SetRTF(
            QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Sommerurlaub am Gardasee 2024\\par}"));
        view->SetFocusedElement(nullptr);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The view is deleted before the window, and the picture manager is cleared because it is
        // a single shared instance whose pictures would otherwise stay for the next test.
        delete view;
        TBildmanager::Instance().Clear();
    }
    QAccessibleInterface &viewInterface() { return *QAccessible::queryAccessibleInterface(view); }

    QTemporaryDir dir;
    TFBDocument doc;
    QWidget window;
    TFBMainView *view = nullptr;
    // This initialiser uses window, which is declared before this member and so is already built
    // when it runs.
    QLineEdit *after = new QLineEdit(&window);
    TFBElement *text = nullptr;
};

TEST_F(AccessibilityTest, ThePageViewListsTheElementsOfTheSpreadByName)
{
    QAccessibleInterface &tree = viewInterface();
    EXPECT_EQ(tree.text(QAccessible::Name), QStringLiteral("Seitenansicht"));
    const QStringList names = childNames(tree);
    // There is one accessible child per element on show, in the same order as ShownElements.
    ASSERT_EQ(names.size(), view->ShownElements().size());
    ASSERT_GE(names.size(), 2);
    EXPECT_TRUE(names.first().startsWith(QStringLiteral("Foto 1 (photo"))) << qPrintable(names.join('|'));
    EXPECT_TRUE(names.first().endsWith(QStringLiteral(".jpg)")));
    const int textIndex = int(view->ShownElements().indexOf(text));
    // The name is the text's start, cut short and ended with an ellipsis.
    EXPECT_EQ(names.value(textIndex), QStringLiteral("Text: Sommerurlaub am Gardasee…"));
    EXPECT_EQ(tree.child(textIndex)->role(), QAccessible::StaticText);
    EXPECT_EQ(tree.child(0)->role(), QAccessible::Graphic);

    // Each child's rectangle is where its element is on the screen, and hit-tests back to it.
    for (int i = 0; i < tree.childCount(); ++i) {
        QAccessibleInterface *child = tree.child(i);
        // Element centres are in viewport coordinates, while accessible rectangles are in screen
        // coordinates, so the centre is mapped to global coordinates first.
        const QPoint centre = view->viewport()->mapToGlobal(ElementCentre(*view, *view->ShownElements().at(i)));
        EXPECT_TRUE(child->rect().contains(centre)) << qPrintable(child->text(QAccessible::Name));
        EXPECT_EQ(tree.indexOfChild(child), i);
    }
    // childAt takes screen coordinates too and must find the same child whose rectangle was asked
    // for.
    EXPECT_EQ(tree.childAt(tree.child(0)->rect().center().x(), tree.child(0)->rect().center().y()), tree.child(0));
}

TEST_F(AccessibilityTest, FocusAndSelectionFollowTheViewAndTheActionSelects)
{
    QAccessibleInterface &tree = viewInterface();
    const int last = int(view->ShownElements().indexOf(text));
    ASSERT_GT(last, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ElementCentre(*view, *text));
    ASSERT_EQ(view->FocusedElement(), text);
    EXPECT_TRUE(tree.child(last)->state().selected);
    EXPECT_TRUE(tree.child(last)->state().focused);
    EXPECT_FALSE(tree.child(0)->state().selected);
    EXPECT_EQ(tree.focusChild(), tree.child(last));

    QAccessibleActionInterface *action = tree.child(0)->actionInterface();
    ASSERT_NE(action, nullptr);
    // The accessible focus action selects the element in the view and takes the selection from the
    // text.
    action->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(view->FocusedElement(), view->ShownElements().first());
    EXPECT_TRUE(tree.child(0)->state().selected);
    EXPECT_FALSE(tree.child(last)->state().selected);
}

TEST_F(AccessibilityTest, TabWalksThroughTheElementsAndThenLeavesTheView)
{
    const QList<TFBElement *> elements = view->ShownElements();
    view->setFocus();
    // Each Tab moves to the next element in the order of ShownElements while the keyboard focus
    // stays in the view.
    for (TFBElement *element : elements) {
        QTest::keyClick(view, Qt::Key_Tab);
        EXPECT_EQ(view->FocusedElement(), element);
        EXPECT_TRUE(view->hasFocus());
    }
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus()) << "past the last element Tab goes on to the next control";
    EXPECT_EQ(view->FocusedElement(), elements.last()) << "and the element stays selected";

    view->setFocus();
    QTest::keyClick(view, Qt::Key_Backtab);
    // From the last element Backtab goes one element back.
    EXPECT_EQ(view->FocusedElement(), elements.at(elements.size() - 2));
}

TEST_F(AccessibilityTest, ThePagesPanelListsTheSpreadsAndSelectsOne)
{
    TSFormSeiten panel;
    panel.resize(800, 150);
    panel.SetDocument(&doc);
    panel.show();
    QAccessibleInterface &tree = *QAccessible::queryAccessibleInterface(&panel);
    EXPECT_EQ(tree.text(QAccessible::Name), QStringLiteral("Seiten"));
    ASSERT_EQ(tree.childCount(), doc.SpreadCount());
    for (int i = 0; i < doc.SpreadCount(); ++i)
        EXPECT_EQ(tree.child(i)->text(QAccessible::Name), doc.SpreadCaption(i));
    // The press action on a spread's child selects that spread in the panel.
    tree.child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(panel.CurrentView(), 2);
    EXPECT_TRUE(tree.child(2)->state().selected);
}

TEST(AccessibleNamesTest, ControlsWithoutTextAreNamed)
{
    TPageBar bar;
    // Only tool buttons and sliders are checked, since these show no text of their own.
    for (QWidget *control : bar.findChildren<QWidget *>()) {
        if (qobject_cast<QToolButton *>(control) || qobject_cast<QSlider *>(control)) {
            EXPECT_FALSE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty())
                << qPrintable(control->objectName());
        }
    }
}

} // namespace
