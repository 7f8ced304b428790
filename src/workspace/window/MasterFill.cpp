/*
 * Lets the user pick picture files and places them into the open album through AutoFillAlbum, in
 * the order PicturesByCaptureTime gives them. Before the fill, the page view's focus is cleared
 * and all pages are recorded with the undo manager. During the fill, hooks show progress per
 * picture and collect the messages of pictures that failed to load. Afterwards the panels are
 * rebuilt and repainted, and the status line gives the counts. The collected messages are then
 * shown together in one warning.
 */
#include "document/AutoFill.h"
#include "document/ZereroduDocument.h"
#include "localization/Infoausgabe.h"
#include "localization/Localize.h"
#include "platform/Error.h"
#include "workspace/browser/ThumbnailListview.h"
#include "workspace/browser/ToolArea.h"
#include "workspace/common/ViewLinks.h"
#include "workspace/history/UndoManager.h"
#include "workspace/transfer/PictureDrop.h"
#include "workspace/window/Mainform.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

const char *const kFillCaption = "Album füllen";
const char *const kPictureFiles = "Bilder (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff)";
const char *const kLoading = "Bild %d von %d wird geladen";
const char *const kFilled = "%1 Bilder in der Reihenfolge der Aufnahme eingefügt, %2 Doppelseiten hinzugefügt.";
const char *const kNoRoom = "Das Album hat die größte Seitenzahl (%1 Seiten) erreicht: %2 Bilder haben keinen Platz mehr.";

QString fillText(const char *text)
{
    // The static's initializer runs only on the first call, so all five texts are registered once,
    // whichever text is asked for first.
    static const bool registered = [] {
        for (const char *message : {kFillCaption, kPictureFiles, kLoading, kFilled, kNoRoom})
            RegisterString(QString::fromUtf8(message));
        return true;
    }();
    Q_UNUSED(registered);
    return Translate(QString::fromUtf8(text));
}

} // namespace

void TMaster::FillAlbumCommand()
{
    const QStringList files = QFileDialog::getOpenFileNames(this, fillText(kFillCaption),
                                                            m_toolArea->pictureTree()->selectedFolder(),
                                                            fillText(kPictureFiles));
    FillAlbum(files);
}

void TMaster::FillAlbum(const QStringList &files)
{
    // A cancelled dialog gives an empty list, and then nothing is recorded for undo and nothing
    // changes.
    if (files.isEmpty())
        return;
    QStringList failures;
    TFillHooks hooks;
    // The hook's index is shown plus one: with 3 files, index 0 reads as picture 1 of 3.
    hooks.before = [n = int(files.size())](int i, TFBPictureElement &) {
        ShowProgressStep(FormatText(fillText(kLoading), i + 1, n), i, n);
    };
    hooks.failed = [&failures](int, const EError &error) { failures.append(error.message()); };
    hooks.wait = WaitWhileRepainting;
    if (m_pageView)
        m_pageView->SetFocusedElement(nullptr);
    // The pages are recorded before the fill changes them, so what is recorded is the album as it
    // was before the first picture was placed.
    TUndoManager::Instance().RecordAllPages(*m_document);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const TAutoFillResult result = AutoFillAlbum(*m_document, PicturesByCaptureTime(files), hooks);
    QGuiApplication::restoreOverrideCursor();
    ShowProgress(QString());
    if (m_pagesPanel)
        m_pagesPanel->Rebuild();
    if (m_pageView)
        m_pageView->RepaintView();
    UpdatePageLabel();
    showModifiedState();
    ShowStatus(fillText(kFilled).arg(result.Placed).arg(result.SpreadsAdded));
    // The no-room message is put before the load errors, so the warning shows it first, with each
    // message on its own line.
    if (result.NoRoom > 0)
        failures.prepend(fillText(kNoRoom).arg(MostPages(*m_document)).arg(result.NoRoom));
    if (!failures.isEmpty())
        QMessageBox::warning(this, fillText(kFillCaption), failures.join(QLatin1Char('\n')));
}
