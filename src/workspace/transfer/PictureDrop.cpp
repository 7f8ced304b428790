/*
 * Carries out drops on the album: picture files onto a frame, a layout onto a page, and a colour
 * or another frame's picture onto a frame. The layout, colour and frame drops each record their
 * undo item through TUndoManager before changing the document, then set its Modified flag.
 * DropPictureFiles leaves the filling to FillFramesFromFiles and steers it through TFillHooks
 * callbacks: progress and undo before each file, undo removal on failure, waiting for decodes, and
 * the choice of the next frame. User-facing texts pass through tr, which registers them with the
 * localizer once before translating.
 */
#include "workspace/transfer/PictureDrop.h"

#include "document/ZereroduColor.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "localization/Infoausgabe.h"
#include "localization/Localize.h"
#include "platform/Error.h"
#include "workspace/history/UndoManager.h"

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

// These German texts are the keys handed to Translate; %1 and %2 are filled with counts through
// arg.
const char *const kDoNotFit = "%1 Bilder passen nicht. Seiten hinzufügen?";
const char *const kMostPages = "Das Album hat die größte Seitenzahl (%1 Seiten) erreicht.";
const char *const kPlaced = "%1 Bilder eingefügt, %2 passten nicht.";

QString tr(const char *text)
{
    // A function-local static is initialised once, on the first call, so all three texts are
    // registered before the first translation.
    static const bool registered = [] {
        for (const char *message : {kDoNotFit, kMostPages, kPlaced})
            RegisterString(QString::fromUtf8(message));
        return true;
    }();
    Q_UNUSED(registered);
    return Translate(QString::fromUtf8(text));
}

// Asks whether the album should grow by spreads for the pictures that do not fit, and adds them
// (the whole album one undo step). False when the user declines.
bool offerPages(QWidget *parent, TFBDocument &document, int missing)
{
    // Yes is the default button. Any other answer, closing the box included, leaves the album
    // unchanged.
    if (QMessageBox::question(parent, QApplication::applicationName(), tr(kDoNotFit).arg(missing),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return false;
    // All pages are recorded before the spreads are added, so one undo removes every added spread.
    TUndoManager::Instance().RecordAllPages(document);
    // When fewer frames could be added than were missing (say 5 missing, 3 added), the user is
    // told the page limit. True is still returned and the drop goes on.
    if (AddSpreadsForFrames(document, missing) < missing)
        QMessageBox::information(parent, QApplication::applicationName(), tr(kMostPages).arg(MostPages(document)));
    return true;
}

} // namespace

int DropPictureFiles(QWidget *parent, const QStringList &files, TFBPictureElement *frame,
                     const std::function<void(int, int)> &progress,
                     const std::function<void(TFBPictureElement &)> &shown)
{
    // The frame under the pointer takes the first file, hence the -1. With 6 files and 3 empty
    // frames after it, 6 - 1 - 3 = 2 are missing.
    const int missing = int(files.size()) - 1 - EmptyPictureElementsAfter(*frame);
    // The answer is not used here. When the user declines, the files that do not fit are simply
    // not placed, and the status line counts them.
    if (missing > 0)
        offerPages(parent, *frame->Document(), missing);
    QStringList failures;
    TFillHooks hooks;
    hooks.before = [&](int i, TFBPictureElement &target) {
        // Progress is reported only for several files; the undo item is recorded before the
        // picture goes into target.
        if (files.size() > 1)
            progress(i, int(files.size()));
        TUndoManager::Instance().RecordPictureInsert(target);
    };
    hooks.placed = shown;
    hooks.failed = [&](int, const EError &error) {
        // RemoveLast drops the item that before recorded for this file, so a failed file leaves no
        // empty undo step.
        TUndoManager::Instance().RemoveLast();
        failures.append(error.message());
    };
    hooks.wait = WaitWhileRepainting;
    // The frame under the pointer takes the first picture; the others go only to empty frames.
    hooks.next = NextEmptyPictureElement;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor covers the whole fill and is restored before any message box appears.
    const int placed = FillFramesFromFiles(files, frame, hooks);
    QGuiApplication::restoreOverrideCursor();
    if (files.size() > 1)
        ShowStatus(tr(kPlaced).arg(placed).arg(files.size() - failures.size() - placed));
    if (!failures.isEmpty())
        QMessageBox::warning(parent, QApplication::applicationName(), failures.join(QLatin1Char('\n')));
    return placed;
}

void WaitWhileRepainting(const QFuture<void> &decoding)
{
    // The local loop ends on finished. ExcludeUserInputEvents lets paint and timer events through
    // while clicks and keys wait.
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(decoding);
    // A decode already finished skips the loop, so no wait starts for a signal that is no longer
    // needed.
    if (!decoding.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void DropLayout(const TFBPageTemplate &layout, TFBPage &page)
{
    // The undo item covers the page's whole spread and is recorded before the layout is applied.
    TUndoManager::Instance().RecordLayout(*page.Document, page.SpreadOfPage());
    ApplyLayout(layout, page);
    page.Document->Modified = true;
}

bool DropColor(const TFBColor &color, TFBPictureElement &frame)
{
    uint32_t value = 0;
    // When GetColor fails, nothing is recorded and the frame keeps its content.
    if (!color.GetColor(value))
        return false;
    TUndoManager::Instance().RecordColor(frame);
    frame.SetSolidColor(value);
    frame.Document()->Modified = true;
    return true;
}

void DropFramePicture(TFBPictureElement &dragged, TFBPictureElement &target, bool copy)
{
    // A copy leaves the dragged frame unchanged, so only the target is recorded. A move exchanges
    // both frames' pictures, and the dragged frame then holds whatever the target held.
    if (copy) {
        TUndoManager::Instance().RecordPictureInsert(target);
        target.CopyPictureFrom(dragged);
    } else {
        TUndoManager::Instance().RecordPictureSwap(target, dragged);
        TFBPictureElement::SwapPictures(target, dragged);
    }
    target.Document()->Modified = true;
}
