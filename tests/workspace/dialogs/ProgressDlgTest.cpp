/*
 * Tests the progress window opened by ShowProgress and ShowProgressFmt while a
 * TMainWindowStatusView exists for a main window. A run of non-empty texts reuses one window,
 * copies the text to the status bar and disables the main window. An empty text closes the window,
 * enables the main window again and clears the status. progressWindows finds open windows among
 * the application's top-level widgets, because the tests have no other handle on them.
 */
#include "workspace/dialogs/ProgressDlg.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

namespace {

class ProgressDlgTest : public testing::Test
{
protected:
    static QList<TProgressDlg *> progressWindows()
    {
        QList<TProgressDlg *> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<TProgressDlg *>(widget))
                windows.append(window);
        }
        return windows;
    }

    QMainWindow mainWindow;
};

TEST_F(ProgressDlgTest, ARunOfTextsShowsOneWindowUntilTheEmptyText)
{
    TMainWindowStatusView view(&mainWindow);
    mainWindow.show();
    ShowProgress(QStringLiteral("Dokument wird geladen"));
    // The text is formatted in printf style, so 2 gives the text checked below.
    ShowProgressFmt(QStringLiteral("Bild %d wird geladen"), 2);

    ASSERT_EQ(progressWindows().size(), 1);
    TProgressDlg *window = progressWindows().first();
    EXPECT_EQ(window->text(), QStringLiteral("Bild 2 wird geladen"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(mainWindow.statusBar()->currentMessage(), QStringLiteral("Bild 2 wird geladen"));

    // ShowStatus changes only the status bar, not the progress window's text.
    ShowStatus(QStringLiteral("Bereit"));
    EXPECT_EQ(window->text(), QStringLiteral("Bild 2 wird geladen"));
    EXPECT_EQ(mainWindow.statusBar()->currentMessage(), QStringLiteral("Bereit"));

    ShowProgress(QString());
    EXPECT_TRUE(progressWindows().isEmpty());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(mainWindow.statusBar()->currentMessage().isEmpty());
}

TEST_F(ProgressDlgTest, TheWindowIsSmallFixedOnTopAndCannotBeClosedByTheUser)
{
    TMainWindowStatusView view(&mainWindow);
    ShowProgress(QStringLiteral("Drucke Seite 1 von 3"));
    ASSERT_EQ(progressWindows().size(), 1);
    TProgressDlg *window = progressWindows().first();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fortschritt"));
    EXPECT_EQ(window->size(), QSize(273, 98));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    const QLabel *label = window->findChild<QLabel *>(QStringLiteral("lText"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(8, 12, 257, 69));
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);

    // close() returns false and the window stays, so only the empty text below closes it.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ShowProgress(QString());
}

TEST_F(ProgressDlgTest, WithoutTheViewNothingIsShownAndNothingIsLeftOpen)
{
    {
        TMainWindowStatusView view(&mainWindow);
        ShowProgress(QStringLiteral("Bilder werden gespeichert"));
        EXPECT_EQ(progressWindows().size(), 1);
    }
    // Destroying the view closes its window and enables the main window. Later ShowProgress calls
    // then do nothing and leave the last status message in place.
    EXPECT_TRUE(progressWindows().isEmpty());
    EXPECT_TRUE(mainWindow.isEnabled());
    ShowProgress(QStringLiteral("Bilder werden geladen"));
    EXPECT_TRUE(progressWindows().isEmpty());
    EXPECT_EQ(mainWindow.statusBar()->currentMessage(), QStringLiteral("Bilder werden gespeichert"));
}

TEST_F(ProgressDlgTest, TheCaptionComesFromTheLanguage)
{
    // Language 2 is set before the view is made, so the caption comes from it. Applying language
    // file 0 at the end restores the default caption for later tests.
    Localizer().SetLanguage(2);
    TMainWindowStatusView view(&mainWindow);
    ShowProgress(QStringLiteral("Loading"));
    ASSERT_EQ(progressWindows().size(), 1);
    EXPECT_EQ(progressWindows().first()->windowTitle(), QStringLiteral("Progression"));
    ShowProgress(QString());
    Localizer().ApplyLanguageFile(0, {});
}

} // namespace
