/*
 * Drives the status output through a view that records each request. Each progress text goes to
 * both the status line and the progress window, while a plain status text goes only to the status
 * line. An empty progress text clears the status line and closes the window. With the view
 * detached nothing is recorded. FormatText expands printf-style conversions.
 */
#include "localization/Infoausgabe.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <QStringList>

namespace {

// Records what the status output asked of the window.
class RecordingView : public TStatusView
{
public:
    void showStatusText(const QString &text) override { calls << QStringLiteral("status:") + text; }
    void showProgressWindow(const QString &text) override { calls << QStringLiteral("window:") + text; }
    void closeProgressWindow() override { calls << QStringLiteral("close"); }

    // Each call is prefixed with its kind, so a single list comparison checks both the order and
    // the content.
    QStringList calls;
};

TEST(StatusOutput, ARunOfProgressTextsEndsByClosingTheWindow)
{
    RecordingView view;
    StatusOutput().setView(&view);
    ShowProgress(QStringLiteral("Dokument wird geladen"));
    ShowProgressFmt(QStringLiteral("Drucke Seite %d von %d"), 2, 5);
    ShowStatus(QStringLiteral("Bereit"));
    ShowProgress(QString());
    // Detaches the view before it goes out of scope, so no later output reaches a destroyed
    // object.
    StatusOutput().setView(nullptr);

    EXPECT_EQ(view.calls, QStringList({"status:Dokument wird geladen", "window:Dokument wird geladen",
                                       "status:Drucke Seite 2 von 5", "window:Drucke Seite 2 von 5",
                                       "status:Bereit", "status:", "close"}));
}

TEST(StatusOutput, WithoutAWindowNothingIsShown)
{
    RecordingView view;
    StatusOutput().setView(&view);
    StatusOutput().setView(nullptr);
    ShowProgress(QStringLiteral("Bild wird geladen"));
    ShowStatus(QStringLiteral("Bereit"));
    EXPECT_TRUE(view.calls.isEmpty());
}

TEST(FormatText, PassesTextsAndNumbers)
{
    EXPECT_EQ(FormatText(QStringLiteral("%s: %d%% von %.2f mm"), QStringLiteral("Größe"), 50, 2.75),
              QStringLiteral("Größe: 50% von 2.75 mm"));
    // With no arguments, a '%' followed by a space passes through unchanged.
    EXPECT_EQ(FormatText(QStringLiteral("100% fertig")), QStringLiteral("100% fertig"));
}

} // namespace
