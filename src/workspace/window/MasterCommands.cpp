// The commands of the main window's menus and toolbar.

#include "document/AlbumFile.h"
#include "document/AlbumSwap.h"
#include "document/Preflight.h"
#include "document/ZereroduDocument.h"
#include "localization/Infoausgabe.h"
#include "localization/Localize.h"
#include "localization/ZQRegistry.h"
#include "printing/PdfExport.h"
#include "printing/PrinterSupport.h"
#include "printing/SheetPrinter.h"
#include "printing/ZereroduPrinter.h"
#include "workspace/browser/ThumbnailListview.h"
#include "workspace/browser/ToolArea.h"
#include "workspace/common/Cursors.h"
#include "workspace/common/Multicaster.h"
#include "workspace/common/ViewLinks.h"
#include "workspace/dialogs/AboutDlg.h"
#include "workspace/dialogs/DateiNeuDlg.h"
#include "workspace/dialogs/EinstellungenDlg.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/PageBar.h"
#include "workspace/panels/SFormDlgRTFText.h"
#include "workspace/printdialogs/DruckAbbrechen.h"
#include "workspace/printdialogs/DruckDlg.h"
#include "workspace/printdialogs/Pruefung.h"
#include "workspace/window/Autosave.h"
#include "workspace/window/MainActions.h"
#include "workspace/window/Mainform.h"
#include "workspace/window/RecentAlbums.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTextEdit>
#include <optional>

namespace {

// Millimetres a PDF for a print shop reaches beyond the cut.
constexpr float kPrintShopBleed = 3;

// Settings key, read and written by askAlbumPath in the settings' unnamed section, under which the
// folder of the last file chosen in any album or PDF dialog is kept.
const QString kAlbumFolder = QStringLiteral("AlbumFolder");

// Writes the album at path; a write-protected file only once the user agrees. Returns the
// warning of a save that succeeded, nothing when the user kept the file.
std::optional<QString> writeAlbum(QWidget *window, TFBDocument &document, const QString &path)
{
    // Both save attempts share this lambda, so each one shows the busy cursor only while it writes
    // and not while the question below is open.
    const auto write = [&](TWriteProtection protection) {
        const BusyCursor busy;
        return SaveAlbum(document, path, protection);
    };
    try {
        // The first attempt refuses a write-protected file and signals it with EWriteProtected;
        // any other EError is not caught here and reaches the caller, which in SaveAlbum shows it
        // and reports a failed save.
        return write(TWriteProtection::Refuse);
    } catch (const EWriteProtected &error) {
        // The same literal is registered and then translated, so the two must stay identical.
        RegisterString(QStringLiteral("Soll sie trotzdem überschrieben werden?"));
        const QString question =
            error.message() + QLatin1Char('\n') + Translate(QStringLiteral("Soll sie trotzdem überschrieben werden?"));
        // No is the default button, so Enter or Escape keeps the file; any answer but Yes returns
        // nullopt, which SaveAlbum takes as a save that did not happen.
        if (QMessageBox::warning(window, QApplication::applicationName(), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return std::nullopt;
    }
    // Reached either after the user agreed to overwrite or never at all; an exception thrown by
    // this second attempt passes to the caller.
    return write(TWriteProtection::Replace);
}

// Null when no widget has focus or the focused widget is not a QTextEdit; edit and undo commands
// use this to choose between the text editor and the page view.
QTextEdit *focusedEditor()
{
    return qobject_cast<QTextEdit *>(QApplication::focusWidget());
}

// Undo and redo go to the focused text editor while it has a step of its own, then to the album.
QTextEdit *editorCanUndo()
{
    // A focused editor with nothing left to undo yields null, so Undo and updateUndoActions fall
    // through to the album history, e.g. after the editor's own steps are used up.
    QTextEdit *editor = focusedEditor();
    return editor && editor->document()->isUndoAvailable() ? editor : nullptr;
}

// Mirrors editorCanUndo for redo.
QTextEdit *editorCanRedo()
{
    QTextEdit *editor = focusedEditor();
    return editor && editor->document()->isRedoAvailable() ? editor : nullptr;
}

// The one message after an album loaded with damage.
const QString kLoadDamageMessage =
    QStringLiteral("Das Album ist beschädigt und wurde nur geladen, soweit es lesbar ist: %1 Bilder und %2 "
                   "Seiten sind betroffen. Beim ersten Speichern wählen Sie einen Namen, damit das Original "
                   "erhalten bleibt.");

// An album cut short, or naming more than it holds, may still have lost no picture and no page.
const QString kIncompleteMessage =
    QStringLiteral("Das Album ist beschädigt und wurde nur geladen, soweit es lesbar ist: Die Datei ist "
                   "unvollständig, doch kein Bild und keine Seite ist davon betroffen. Beim ersten Speichern "
                   "wählen Sie einen Namen, damit das Original erhalten bleibt.");

// Chooses between the two texts. For example, 2 undecodable pictures and 1 affected page give the
// first text with %1 = 2 and %2 = 1; zero pictures and an empty page list give the second text,
// which has no numbers.
QString loadDamageMessage(const TLoadDamage &damage)
{
    // The comma expression in the static initializer runs once, on the first call, and registers
    // both texts before either is translated; the bool only holds that one-time step.
    static const bool registered = (RegisterString(kLoadDamageMessage), RegisterString(kIncompleteMessage), true);
    Q_UNUSED(registered);
    // The callers call this only when LoadDamage.Any() holds, so this branch covers damage that
    // names no picture and no page.
    if (damage.UndecodablePictures == 0 && damage.Pages.empty())
        return Translate(kIncompleteMessage);
    return Translate(kLoadDamageMessage).arg(damage.UndecodablePictures).arg(int(damage.Pages.size()));
}

// The message, with what the picture decoders said as its details.
void showLoadDamage(QWidget *parent, const TLoadDamage &damage)
{
    // Modal; the decoders' messages, one per line, go into the box's details and not into the main
    // text.
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), loadDamageMessage(damage),
                    QMessageBox::Ok, parent);
    box.setDetailedText(damage.Messages.join(QLatin1Char('\n')));
    box.exec();
}

} // namespace

// Connects every menu and toolbar action and the page bar to its command, sets up the idle timer
// and the application-wide event filter, and finally brings the undo buttons to the current state.
// Menu items and toolbar buttons that share a command are connected in loops.
void TMaster::connectCommands()
{
    TMainActions &a = *m_actions;
    // Connects an action to a member command without arguments; the bool that triggered carries is
    // dropped, and the member pointer is captured by value.
    const auto on = [this](QAction *action, void (TMaster::*command)()) {
        connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
    };
    for (QAction *action : {a.mnuNeu, a.tbNeu})
        on(action, &TMaster::NewAlbum);
    for (QAction *action : {a.mnuOeffnen, a.tbOeffnen})
        on(action, &TMaster::OpenAlbumCommand);
    for (QAction *action : {a.mnuSpeichern, a.tbSpeichern})
        connect(action, &QAction::triggered, this, [this] { SaveAlbum(); });
    on(a.mnuSpeichernUnter, &TMaster::SaveAlbumAs);
    for (QAction *action : {a.mnuDrucken, a.tbDrucken})
        on(action, &TMaster::PrintAlbum);
    on(a.mnuDruckereinrichtung, &TMaster::PrinterSetup);
    on(a.mnuAlsPdfExportieren, &TMaster::ExportPdf);
    on(a.mnuAlbumFuellen, &TMaster::FillAlbumCommand);
    // The picture list asks for the album to be filled through its own signal, connected straight
    // to FillAlbum, beside the menu's FillAlbumCommand.
    connect(m_toolArea->pictureList(), &TThumbnailListview::FillAlbumRequested, this, &TMaster::FillAlbum);
    // Quit goes through close(), so closeEvent still asks about unsaved changes.
    connect(a.mnuBeenden, &QAction::triggered, this, &QWidget::close);
    for (QAction *action : {a.mnuRueckgaengig, a.tbRueckgaengig})
        on(action, &TMaster::Undo);
    for (QAction *action : {a.mnuWiederholen, a.tbWiederholen})
        on(action, &TMaster::Redo);
    // Clears the history and installs the callbacks through which the history stores and restores
    // the window's state and updates the buttons.
    connectHistory();
    on(a.mnuAusschneiden, &TMaster::CutCommand);
    on(a.mnuKopieren, &TMaster::CopyCommand);
    on(a.mnuEinfuegen, &TMaster::PasteCommand);
    on(a.tbEntfernen, &TMaster::DeleteCommand);
    on(a.tbAusrichtung, &TMaster::OrientationCommand);
    for (QAction *action : {a.tbText, a.mnuTextEinfuegen})
        on(action, &TMaster::InsertTextCommand);
    on(a.mnuBildEinfuegen, &TMaster::InsertPictureCommand);
    on(a.tbBilderschatten, &TMaster::TogglePictureShadows);
    on(a.mnuUeber, &TMaster::ShowAbout);
    on(a.mnuEinstellungen, &TMaster::ShowSettings);
    // resize sets the client area, so the frame decoration (frameSize() minus size()) is
    // subtracted to make the whole window that size; e.g. a 16x39 decoration gives a client area
    // of 784x561.
    connect(a.mnu800x600, &QAction::triggered, this, [this] { resize(QSize(800, 600) - (frameSize() - size())); });
    connect(a.mnu1024x768, &QAction::triggered, this, [this] { resize(QSize(1024, 768) - (frameSize() - size())); });
    // Each language action carries its language number in data(), and SelectLanguage receives it.
    for (QAction *action : a.languageActions())
        connect(action, &QAction::triggered, this, [this, action] { SelectLanguage(action->data().toInt()); });
    // Visibility is worked out each time the menu opens, so only languages the localizer reports
    // as available are offered.
    connect(a.mnuSprache, &QMenu::aboutToShow, this, [this] {
        for (QAction *action : m_actions->languageActions())
            action->setVisible(Localizer().IsLanguageAvailable(action->data().toInt()));
    });
    // The edit menu checks the undo and redo state each time it opens, so the items are current
    // when shown.
    connect(a.mnuBearbeiten, &QMenu::aboutToShow, this, &TMaster::updateUndoActions);
    // A change of focus changes which target, the text editor or the page view, the edit and undo
    // commands go to.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        updateEditActions();
        updateUndoActions();
    });
    connect(m_pageBar, &TPageBar::pageBack, this, &TMaster::PageBack);
    connect(m_pageBar, &TPageBar::pageForward, this, &TMaster::PageForward);
    connect(m_pageBar, &TPageBar::zoomChanged, this, &TMaster::SetZoomPosition);
    connect(a.mnuVergroessern, &QAction::triggered, m_pageBar, &TPageBar::zoomIn);
    connect(a.mnuVerkleinern, &QAction::triggered, m_pageBar, &TPageBar::zoomOut);
    connect(a.mnuGanzeSeite, &QAction::triggered, m_pageBar, &TPageBar::zoomToFit);
    // Idle handling: the undo button follows the state once the events of a step are done.
    m_idle.setInterval(0);
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        updateUndoActions();
        showModifiedState();
    });
    // An application-wide filter lets user events in every widget, not only this window, start the
    // idle timer.
    qApp->installEventFilter(this);
    updateUndoActions();
}

bool TMaster::eventFilter(QObject *watched, QEvent *event)
{
    // Starting the timer only when it is idle merges a burst of events into one update; the event
    // is then passed on to QMainWindow's own filter, so nothing is withheld here.
    if (!m_idle.isActive() && isUserEvent(event->type()))
        m_idle.start();
    return QMainWindow::eventFilter(watched, event);
}

bool TMaster::isUserEvent(int type)
{
    // Four event types count as the end of a user step: a released mouse button or key, a focus
    // change and a drop.
    return type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease || type == QEvent::FocusIn ||
           type == QEvent::Drop;
}

bool TMaster::editorFocused() const
{
    return focusedEditor() != nullptr;
}

// Only the album history; a focused text editor's own steps are checked by editorCanUndo.
bool TMaster::canUndo() const
{
    return TUndoManager::Instance().CanUndo();
}

// Undo and redo are offered only when there is something to undo or redo, by the menu, the
// shortcuts and the buttons; a focused text editor has its own.
void TMaster::updateUndoActions()
{
    // Each action is enabled when either the editor or the album has a step, the same order that
    // Undo and Redo follow when they run.
    const bool undo = editorCanUndo() || canUndo();
    const bool redo = editorCanRedo() || TUndoManager::Instance().CanRedo();
    m_actions->mnuRueckgaengig->setEnabled(undo);
    m_actions->tbRueckgaengig->setEnabled(undo);
    m_actions->mnuWiederholen->setEnabled(redo);
    m_actions->tbWiederholen->setEnabled(redo);
}

// With a text editor focused, cut, copy and paste are always enabled and duplicate never is;
// delete and insert picture depend only on the page view. m_pageView may be null, which disables
// everything but the editor's commands.
void TMaster::updateEditActions()
{
    const bool editor = editorFocused();
    m_actions->mnuKopieren->setEnabled(editor || (m_pageView && m_pageView->CanCopy()));
    m_actions->mnuAusschneiden->setEnabled(editor || (m_pageView && m_pageView->CanCopy()));
    m_actions->mnuEinfuegen->setEnabled(editor || (m_pageView && m_pageView->CanPaste()));
    m_actions->mnuDuplizieren->setEnabled(!editor && m_pageView && m_pageView->CanDuplicate());
    m_actions->tbEntfernen->setEnabled(m_pageView && m_pageView->CanDelete());
    m_actions->mnuBildEinfuegen->setEnabled(m_pageView && m_pageView->CanInsertPicture());
}

bool TMaster::confirmUnsavedChanges()
{
    // An unmodified album needs no question and lets the caller go on.
    if (!m_document->Modified)
        return true;
    const QString text = TranslateString(QStringLiteral("Das aktuelle Album ist noch nicht gespeichert.")) +
                         QLatin1Char('\n') + TranslateString(QStringLiteral("Soll es jetzt gespeichert werden?"));
    const auto answer = QMessageBox::question(this, QApplication::applicationName(), text,
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Yes continues only if the save really ended with a written file.
    if (answer == QMessageBox::Yes)
        return SaveAlbum(); // a cancelled or failed save keeps the unsaved album
    // No lets the caller discard the changes; Cancel or a closed box returns false and stops the
    // caller.
    return answer == QMessageBox::No;
}

QString TMaster::askSavePath()
{
    // A new album proposes the translated "Unbenannt" with the .pmp suffix; a named one proposes
    // its own file name, e.g. "Urlaub.pmp".
    const QString name = m_document->FileName.isEmpty()
                             ? TranslateString(QStringLiteral("Unbenannt")) + QStringLiteral(".pmp")
                             : QFileInfo(m_document->FileName).fileName();
    // SaveDialog is the shared save dialog; askAlbumPath sets its folder.
    return askAlbumPath(*SaveDialog, name);
}

// The album dialogs start in the folder of the album on show, else in the folder last used,
// else in the documents folder; the folder of a chosen file is remembered.
QString TMaster::askAlbumPath(QFileDialog &dialog, const QString &proposedName)
{
    // Empty when no folder was ever remembered; then the documents folder or the home folder is
    // used.
    const QString last = Settings().ReadString(QString(), kAlbumFolder, QString());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Order of preference: the folder of the album on show, then the remembered folder if it still
    // exists, then the documents folder if it exists, else the home folder.
    if (!m_document->FileName.isEmpty())
        dialog.setDirectory(QFileInfo(m_document->FileName).absolutePath());
    else if (!last.isEmpty() && QFileInfo(last).isDir())
        dialog.setDirectory(last);
    else
        dialog.setDirectory(QFileInfo(documents).isDir() ? documents : QDir::homePath());
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    // A cancelled dialog or an empty selection returns an empty string, which every caller takes
    // as cancel; the folder is remembered only after an accepted choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString path = dialog.selectedFiles().constFirst();
    // The folder is stored for the open, save and PDF dialogs alike.
    Settings().WriteString(QString(), kAlbumFolder, QFileInfo(path).absolutePath());
    return path;
}

void TMaster::showError(const QString &text)
{
    QMessageBox::critical(this, QApplication::applicationName(), text);
}

// The focused element is cleared while the wizard works on the document and put back only when the
// wizard ends with none of its three results, i.e. when it is cancelled.
void TMaster::NewAlbum()
{
    if (!confirmUnsavedChanges())
        return;
    TFBElement *focused = m_pageView ? m_pageView->FocusedElement() : nullptr;
    if (m_pageView)
        m_pageView->SetFocusedElement(nullptr);
    TDateiNeuDlg wizard(this, RecentAlbums());
    // The wizard builds the new album in *m_document itself; kBuilt only tells the window to show
    // it.
    const int result = wizard.Execute(*m_document);
    if (result == TDateiNeuDlg::kBuilt) {
        showNewDocument();
    } else if (result == TDateiNeuDlg::kOpenInstead) {
        // Opening from the wizard asks about unsaved changes in OpenAlbumCommand again.
        OpenAlbumCommand();
    } else if (result == TDateiNeuDlg::kOpenRecent) {
        // openRecentAlbum runs the same unsaved-changes check before opening.
        openRecentAlbum(wizard.ChosenAlbum());
    } else if (m_pageView) {
        m_pageView->SetFocusedElement(focused);
    }
}

// Shows the album the wizard built as a new, unnamed and unmodified one: the lock and autosave
// copy of the old file go first, then the name and the history, then the views show the first
// spread.
void TMaster::showNewDocument()
{
    albumReplaced();
    m_document->FileName.clear();
    TUndoManager::Instance().Clear();
    spreadChange(nullptr, 0);
    RefreshLayoutList();
    if (m_pagesPanel)
        m_pagesPanel->Rebuild();
    // Modified is reset only after the views and lists have been refreshed.
    m_document->Modified = false;
    UpdateCaption();
    UpdatePropertyTabs();
}

// Any EError from opening is shown here; the album on show then stays.
void TMaster::OpenAlbumCommand()
{
    if (!confirmUnsavedChanges())
        return;
    const QString path = askAlbumPath(*OpenDialog, QString());
    if (path.isEmpty())
        return;
    try {
        OpenAlbum(path);
    } catch (const EError &error) {
        showError(error.message());
    }
}

// claimAlbum decides whether the file may be opened and holds its lock pending; a failed load
// gives the claim up and rethrows, and only a load that succeeded hands the lock over through
// albumOpened.
void TMaster::OpenAlbum(const QString &path)
{
    // False only when the album is held elsewhere and the user declined to open it read-only;
    // nothing is shown then.
    if (!claimAlbum(path))
        return;
    const BusyCursor busy;
    {
        // The views keep the album on show until the other one has loaded; meanwhile its pictures
        // are set aside, so the views that draw them must not draw.
        const QList<QWidget *> drawing{m_pageViewWidget, dynamic_cast<QWidget *>(m_pagesPanel)};
        // Both views stop drawing before the load starts.
        for (QWidget *view : drawing)
            view->setUpdatesEnabled(false);
        // The guard turns drawing back on whether the load ends normally or by an exception.
        const auto thaw = qScopeGuard([&drawing] {
            for (QWidget *view : drawing)
                view->setUpdatesEnabled(true);
        });
        try {
            // The callback points the page view and the pages panel at the loaded album; it runs
            // inside ReplaceByAlbumFile while drawing is still off.
            ReplaceByAlbumFile(m_document, path, [this](TFBDocument &album) {
                if (m_pageView)
                    m_pageView->SetDocument(&album);
                if (m_pagesPanel)
                    m_pagesPanel->SetDocument(&album);
            });
        } catch (...) {
            // Before the exception passes on, the pending lock is given up or, for the album on
            // show, handed back.
            abandonClaim(path);
            throw;
        }
    }
    // A loaded album starts with an empty history, unmodified, on its first spread.
    TUndoManager::Instance().Clear();
    m_document->Modified = false;
    UpdateCaption();
    spreadChange(nullptr, 0);
    if (m_pagesPanel)
        m_pagesPanel->Rebuild();
    RefreshLayoutList();
    UpdatePropertyTabs();
    ShowStatus(TranslateString(QStringLiteral("Fertig")));
    ShowStatus(QString());
    // Takes over the pending lock and the file's stamp before any damage message is shown.
    albumOpened(path);
    if (m_document->LoadDamage.Any())
        showLoadDamage(this, m_document->LoadDamage);
}

void TMaster::reportLateDamage()
{
    // Warns only when NoteLateDamage returns true and damage is recorded; unlike showLoadDamage
    // this box has no details.
    if (m_document->NoteLateDamage() && m_document->LoadDamage.Any())
        QMessageBox::warning(this, QApplication::applicationName(), loadDamageMessage(m_document->LoadDamage));
}

// Returns true only when the album was written. The target is the album's name, or a name asked
// for when there is none or the album was loaded damaged; checkSaveTarget may then redirect or
// cancel. Afterwards the name, the lock and the stamp follow the written file.
bool TMaster::SaveAlbum()
{
    QString path = m_document->FileName;
    // A damaged album never replaces its original unasked.
    if (path.isEmpty() || m_document->LoadDamage.Any())
        path = askSavePath();
    // checkSaveTarget returns an empty string when the save is not to happen.
    if (!path.isEmpty())
        path = checkSaveTarget(path);
    if (path.isEmpty())
        return false;
    std::optional<QString> warning;
    try {
        warning = writeAlbum(this, *m_document, path);
    } catch (const EError &error) {
        showError(error.message());
        return false;
    }
    // nullopt means the user kept a write-protected file; nothing has changed.
    if (!warning)
        return false;
    m_document->FileName = path;
    // MarkSaved is called before Modified is cleared and albumSaved updates the lock and the
    // stamp.
    TUndoManager::Instance().MarkSaved();
    // Once written under a chosen name the album counts as whole, so the next save goes straight
    // to its file without asking.
    m_document->LoadDamage = {};
    m_document->Modified = false;
    albumSaved(path);
    UpdateCaption();
    // An empty warning means a save without remarks; a non-empty one is shown only after the
    // caption has been updated.
    if (!warning->isEmpty())
        QMessageBox::warning(this, QApplication::applicationName(), *warning);
    return true;
}

// Sets the chosen name and clears the damage so that SaveAlbum neither asks again nor falls back
// to the old name; checkSaveTarget still checks the new path.
void TMaster::SaveAlbumAs()
{
    const QString path = askSavePath();
    if (path.isEmpty())
        return;
    const QString previous = m_document->FileName;
    // std::exchange returns the old damage and leaves the album's record empty.
    const TLoadDamage damage = std::exchange(m_document->LoadDamage, {}); // the name is chosen now
    m_document->FileName = path;
    // A cancelled or failed save puts back both the old name and the damage, e.g. an unnamed album
    // stays unnamed.
    if (!SaveAlbum()) {
        m_document->FileName = previous;
        m_document->LoadDamage = damage;
    }
}

void TMaster::PrintAlbum()
{
    RegisterString(QStringLiteral("Es ist kein Drucker eingerichtet."));
    // 0 means no page has content, so nothing is printed.
    const int lastPage = LastPageWithContent(*m_document);
    if (lastPage == 0) {
        QMessageBox::information(this, QApplication::applicationName(), NothingToPrintMessage());
        return;
    }
    TPrinterSupport &support = PrinterSupport();
    // Checks run in order: content, installed printers, preflight; the print dialog opens only
    // after all three pass.
    if (support.InstalledPrinters().isEmpty()) {
        showError(TranslateString(QStringLiteral("Es ist kein Drucker eingerichtet.")));
        return;
    }
    if (!preflightAccepted())
        return;
    // Warnings the printer support raises while printing appear as boxes over this window.
    support.Warn = [this](const QString &text) { QMessageBox::warning(this, QApplication::applicationName(), text); };
    TZereroduPrinter printer(*m_document);
    printer.PreparePrinter();
    TZQDruckDlg dialog(this);
    // Borderless is offered only when the album asks for it and DocType is not 0.
    dialog.Setup(printer.HintText(), lastPage, printer.Shift, printer.SettingsKey(),
                 m_document->PrintBorderless && m_document->DocType != 0);
    dialog.SetAlbumPrinter(&printer);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Either every page or the range chosen in the dialog.
    printer.Range = dialog.AllPages() ? TPrintRange::All(*m_document)
                                      : TPrintRange::Pages(*m_document, dialog.FromPage(), dialog.ToPage());
    try {
        // Settings are remembered only after the copies and the shift were accepted; an EError
        // from any of these steps or from the job is shown and ends printing.
        printer.SetCopies(dialog.Copies());
        printer.Shift = dialog.Shift();
        printer.RememberSettings();
        TDlgDruckAbbrechen status(this);
        printer.PrintJob(status);
    } catch (const EError &error) {
        showError(error.message());
    }
}

bool TMaster::preflightAccepted()
{
    // The same default options go to the check and to its dialog.
    const TPreflightOptions options;
    QList<TPreflightFinding> findings = PreflightAlbum(*m_document, options);
    // No findings: go on without any dialog.
    if (findings.isEmpty())
        return true;
    TDlgPruefung dialog(this, std::move(findings), options);
    // The dialog can jump to the element of a finding; only an accepted dialog lets printing or
    // export go on.
    dialog.ShowFinding = [this](const TPreflightFinding &finding) { showElement(finding.Element); };
    return dialog.exec() == QDialog::Accepted;
}

// Goes to the element's spread and focuses it.
void TMaster::showElement(TFBElement *element)
{
    // The element must be on a page; its page index is turned into a spread index.
    spreadChange(nullptr, m_document->SpreadOfPage(element->Page->Index()));
    if (m_pageView)
        m_pageView->SetFocusedElement(element);
}

// The printer the next print job uses, with the printing system's own dialog.
void TMaster::PrinterSetup()
{
    // The dialog edits the printer object that PrinterSupport holds.
    QPrintDialog dialog(&PrinterSupport().Printer(), this);
    dialog.exec();
}

// Writes the album as a print-ready PDF, its pages at trim size, beside the album by default.
void TMaster::ExportPdf()
{
    if (!preflightAccepted())
        return;
    RegisterString(QStringLiteral("Als PDF exportieren"));
    RegisterString(QStringLiteral("PDF-Dokumente (*.pdf)"));
    const QString caption = TranslateString(QStringLiteral("Als PDF exportieren"));
    const QFileInfo album(m_document->FileName);
    // The PDF takes the album's base name, e.g. "Urlaub.pmp" gives "Urlaub" and proposes
    // "Urlaub.pdf"; an unnamed album uses the translated "Unbenannt".
    const QString name = album.fileName().isEmpty() ? TranslateString(QStringLiteral("Unbenannt")) : album.completeBaseName();
    QFileDialog dialog(this, caption, QString(),
                       TranslateString(QStringLiteral("PDF-Dokumente (*.pdf)")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // A print shop cuts the pages: it wants the pages to reach 3 mm beyond the cut.
    RegisterString(QStringLiteral("Mit 3 mm Beschnittzugabe für eine Druckerei"));
    // The checkbox can only be added to Qt's own dialog, so the native one is turned off.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Owned by the dialog; still read after the dialog closes, which is fine since the dialog
    // lives to the end of this method.
    auto *bleed = new QCheckBox(TranslateString(QStringLiteral("Mit 3 mm Beschnittzugabe für eine Druckerei")), &dialog);
    // Placed in a new row under the dialog's controls, spanning all columns; if the layout is not
    // a grid the box is not shown and stays unchecked.
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(bleed, grid->rowCount(), 0, 1, grid->columnCount());
    // askAlbumPath starts in the album's folder, which puts the PDF beside the album by default.
    const QString path = askAlbumPath(dialog, name + QStringLiteral(".pdf"));
    if (path.isEmpty())
        return;
    TPdfExportOptions options;
    options.Title = name;
    // Bleed is kPrintShopBleed (3 mm) when checked, else 0.
    options.Bleed = bleed->isChecked() ? kPrintShopBleed : 0;
    TDlgDruckAbbrechen status(this);
    status.setWindowTitle(caption);
    try {
        ExportAlbumPdf(*m_document, path, options, status);
    } catch (const EError &error) {
        // An error after the user cancelled in the status dialog is not shown.
        if (!status.Cancelled())
            showError(error.message());
    }
}

void TMaster::Undo()
{
    // The focused editor first, then the album history, else a beep, in the same order in which
    // updateUndoActions enables the action.
    if (QTextEdit *editor = editorCanUndo())
        editor->undo();
    else if (canUndo())
        stepHistory(&TUndoManager::Undo);
    else
        QApplication::beep();
}

void TMaster::Redo()
{
    // Mirrors Undo.
    if (QTextEdit *editor = editorCanRedo())
        editor->redo();
    else if (TUndoManager::Instance().CanRedo())
        stepHistory(&TUndoManager::Redo);
    else
        QApplication::beep();
}

void TMaster::connectHistory()
{
    TUndoManager &history = TUndoManager::Instance();
    // Clears the history before it gets the window's callbacks.
    history.Clear();
    // The history keeps the window's state with each step and hands it back on undo and redo
    // through these callbacks.
    history.StoreUIState = [this](TCustomDataFile &file, const QString &section) { StoreUIState(file, section); };
    history.RestoreUIState = [this](TCustomDataFile &file, const QString &section) { RestoreUIState(file, section); };
    // Each change of the history updates the undo and redo buttons.
    history.HistoryChanged = [this] { updateUndoActions(); };
}

// Undo and redo bring back the spread and the focus of the step; the views follow the album.
void TMaster::stepHistory(void (TUndoManager::*step)(TFBDocument &))
{
    // The focus is cleared before the step changes the album; the restored window state may set it
    // again.
    if (m_pageView)
        m_pageView->SetFocusedElement(nullptr);
    (TUndoManager::Instance().*step)(*m_document);
    // The text panel shows the text again as the step left it.
    if (m_textPanel)
        m_textPanel->ShowElement(nullptr);
    // After the step the pages panel, page view, page label and property tabs are brought up to
    // date with the album.
    if (m_pagesPanel)
        m_pagesPanel->Rebuild();
    if (m_pageView)
        m_pageView->RepaintView();
    UpdatePageLabel();
    UpdatePropertyTabs();
    showModifiedState();
}

void TMaster::CutCommand()
{
    // A focused text editor takes cut, copy and paste first, whatever the page view's selection.
    if (QTextEdit *editor = focusedEditor())
        editor->cut();
    else if (m_pageView)
        m_pageView->CutSelection();
}

void TMaster::CopyCommand()
{
    if (QTextEdit *editor = focusedEditor())
        editor->copy();
    else if (m_pageView)
        m_pageView->CopySelection();
}

void TMaster::PasteCommand()
{
    if (QTextEdit *editor = focusedEditor())
        editor->paste();
    else if (m_pageView)
        m_pageView->PasteClipboard();
}

void TMaster::DeleteCommand()
{
    // Deleting works only on the page view's selection.
    if (m_pageView)
        m_pageView->DeleteSelection();
}

void TMaster::OrientationCommand()
{
    if (!m_pageView)
        return;
    m_pageView->ToggleOrientation();
    // The pages panel is repainted as well, after the page view's change.
    if (m_pagesPanel)
        m_pagesPanel->RepaintPanel();
}

void TMaster::InsertTextCommand()
{
    if (!m_pageView)
        return;
    m_pageView->InsertTextElement();
    // After inserting, the focus moves to the text editor.
    focusTextEditor();
}

// Photos without the mouse: chosen in a file dialog, they fill the focused frame (or the first
// empty one of the spread) and the frames after it.
void TMaster::InsertPictureCommand()
{
    // Does nothing when the page view cannot take a picture, the same check that enables the menu
    // item.
    if (!m_pageView || !m_pageView->CanInsertPicture())
        return;
    const QString filter = TranslateString(QStringLiteral("Bilder")) +
                           QStringLiteral(" (*.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff *.webp)");
    // A cancelled dialog returns an empty list, which is still handed on.
    const QStringList files = QFileDialog::getOpenFileNames(
        this, TranslateString(QStringLiteral("Bild einfügen")),
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), filter);
    m_pageView->InsertPictureFiles(files);
}

// The shadows are stored in the album and printed with it: a change to keep or to ask about.
void TMaster::TogglePictureShadows()
{
    // Toggled outside the undo history: the album is marked modified and the history told through
    // ChangedOutsideHistory.
    m_document->PicturesHaveShadows = !m_document->PicturesHaveShadows;
    m_document->Modified = true;
    TUndoManager::Instance().ChangedOutsideHistory();
    showModifiedState();
    updateShadowButton();
    if (m_pageView)
        m_pageView->RepaintView();
}

void TMaster::PageBack()
{
    // Clamps at the first spread; the change goes through the multicaster with this window as the
    // sender, not straight to the view.
    Multicaster().NotifyViewChanged(this, m_viewIndex > 0 ? m_viewIndex - 1 : m_viewIndex);
}

void TMaster::PageForward()
{
    // The last index is SpreadCount() - 1, e.g. 5 spreads and index 4 notify 4 again.
    const bool hasNext = m_viewIndex < m_document->SpreadCount() - 1;
    Multicaster().NotifyViewChanged(this, hasNext ? m_viewIndex + 1 : m_viewIndex);
}

void TMaster::SetZoomPosition(int position)
{
    m_pageBar->setZoomPosition(position);
    // Percent to factor: 150 gives 1.5.
    if (m_pageView)
        m_pageView->SetZoom(position / 100.0);
}

void TMaster::SelectLanguage(int language)
{
    try {
        Localizer().SetLanguage(language);
        // Stored only after SetLanguage succeeded.
        Settings().WriteInteger(QString(), QStringLiteral("Sprache"), language);
    } catch (const EError &error) {
        showError(error.message());
        AfterTranslate(); // the radio mark goes back to the language in force
    }
}

void TMaster::ShowAbout()
{
    TAboutDlg about(this);
    about.exec();
}

void TMaster::ShowSettings()
{
    TEinstellungenDlg settings(this);
    settings.exec();
}

void TMaster::closeEvent(QCloseEvent *event)
{
    // A disabled window waits for what runs (the start, a long operation), which needs it.
    if (isEnabled() && confirmUnsavedChanges()) {
        // On a confirmed close the autosave copy is dropped.
        m_autosave->Discard();
        event->accept();
    } else {
        event->ignore();
    }
}
