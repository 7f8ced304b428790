// The commands of the main window's menus and toolbar.

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "localization/Infoausgabe.h"
#include "localization/ZQRegistry.h"
#include "workspace/AboutDlg.h"
#include "workspace/Autosave.h"
#include "workspace/DateiNeuDlg.h"
#include "workspace/Mainform.h"
#include "workspace/MainActions.h"
#include "workspace/Multicaster.h"
#include "workspace/PageBar.h"
#include "workspace/ToolArea.h"
#include "workspace/ViewLinks.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextEdit>

namespace {

// The waiting cursor for the scope.
class BusyCursor
{
public:
    // Override cursors stack, so each constructor call is paired with exactly one restore in the
    // destructor. The destructor also runs when an exception leaves the scope, as when LoadAlbum
    // throws in OpenAlbum.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Returns null when no widget has focus or the focused widget is not a QTextEdit. The edit
// commands try this editor first and fall back to the page view.
QTextEdit *focusedEditor()
{
    return qobject_cast<QTextEdit *>(QApplication::focusWidget());
}

} // namespace

// Dereferences m_actions and m_pageBar, so both must exist before this runs. The on helper only
// takes void member functions. SaveAlbum returns bool, so its actions get a lambda that drops the
// result.
void TMaster::connectCommands()
{
    TMainActions &a = *m_actions;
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
    // close() goes through closeEvent, so quitting from the menu still asks about unsaved changes.
    connect(a.mnuBeenden, &QAction::triggered, this, &QWidget::close);
    for (QAction *action : {a.mnuRueckgaengig, a.tbRueckgaengig})
        on(action, &TMaster::Undo);
    on(a.mnuAusschneiden, &TMaster::CutCommand);
    on(a.mnuKopieren, &TMaster::CopyCommand);
    on(a.mnuEinfuegen, &TMaster::PasteCommand);
    on(a.tbEntfernen, &TMaster::DeleteCommand);
    on(a.tbAusrichtung, &TMaster::OrientationCommand);
    on(a.tbText, &TMaster::InsertTextCommand);
    on(a.tbBilderschatten, &TMaster::TogglePictureShadows);
    on(a.mnuUeber, &TMaster::ShowAbout);
    // frameSize() minus size() is the thickness of the window frame, so the outer window, frame
    // included, ends up 800x600. With a 16x39 frame the client area is resized to 784x561.
    connect(a.mnu800x600, &QAction::triggered, this, [this] { resize(QSize(800, 600) - (frameSize() - size())); });
    connect(a.mnu1024x768, &QAction::triggered, this, [this] { resize(QSize(1024, 768) - (frameSize() - size())); });
    for (QAction *action : a.languageActions())
        connect(action, &QAction::triggered, this, [this, action] { SelectLanguage(action->data().toInt()); });
    // Visibility is recomputed each time the menu opens, so the menu lists only the languages the
    // localizer reports as available at that moment.
    connect(a.mnuSprache, &QMenu::aboutToShow, this, [this] {
        for (QAction *action : m_actions->languageActions())
            action->setVisible(Localizer().IsLanguageAvailable(action->data().toInt()));
    });
    connect(a.mnuBearbeiten, &QMenu::aboutToShow, this,
            [this] { m_actions->mnuRueckgaengig->setEnabled(editorFocused() || canUndo()); });
    connect(qApp, &QApplication::focusChanged, this, [this] {
        updateEditActions();
        m_actions->tbRueckgaengig->setEnabled(true);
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
    connect(&m_idle, &QTimer::timeout, this,
            [this] { m_actions->tbRueckgaengig->setEnabled(editorFocused() || canUndo()); });
    // Installed on the application, the filter sees the events of every widget, not only those of
    // this window.
    qApp->installEventFilter(this);
}

// Always passes the event on to the base filter and never consumes it itself.
bool TMaster::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_idle.isActive() && isUserEvent(event->type()))
        m_idle.start();
    return QMainWindow::eventFilter(watched, event);
}

bool TMaster::isUserEvent(int type)
{
    return type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease || type == QEvent::FocusIn;
}

bool TMaster::editorFocused() const
{
    return focusedEditor() != nullptr;
}

bool TMaster::canUndo() const
{
    // The undo list is not kept yet: nothing can be undone.
    return false;
}

// Cut depends on CanCopy, like Copy. Duplizieren is enabled only when no text editor has focus.
void TMaster::updateEditActions()
{
    const bool editor = editorFocused();
    m_actions->mnuKopieren->setEnabled(editor || (m_pageView && m_pageView->CanCopy()));
    m_actions->mnuAusschneiden->setEnabled(editor || (m_pageView && m_pageView->CanCopy()));
    m_actions->mnuEinfuegen->setEnabled(editor || (m_pageView && m_pageView->CanPaste()));
    m_actions->mnuDuplizieren->setEnabled(!editor && m_pageView && m_pageView->CanDuplicate());
    m_actions->tbEntfernen->setEnabled(m_pageView && m_pageView->CanDelete());
}

// Returns true when the caller may go on and drop the album. Yes gives the outcome of the save, No
// gives true. Cancel, or closing the box, gives false.
bool TMaster::confirmUnsavedChanges()
{
    if (!m_document->Modified)
        return true;
    const QString text = TranslateString(QStringLiteral("Das aktuelle Album ist noch nicht gespeichert.")) +
                         QLatin1Char('\n') + TranslateString(QStringLiteral("Soll es jetzt gespeichert werden?"));
    const auto answer = QMessageBox::question(this, QApplication::applicationName(), text,
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return SaveAlbum(); // a cancelled or failed save keeps the unsaved album
    return answer == QMessageBox::No;
}

// An empty string means the dialog was cancelled or returned no file. Every caller treats an empty
// string as "stop".
QString TMaster::askSavePath()
{
    if (SaveDialog->exec() != QDialog::Accepted || SaveDialog->selectedFiles().isEmpty())
        return QString();
    return SaveDialog->selectedFiles().constFirst();
}

void TMaster::showError(const QString &text)
{
    QMessageBox::critical(this, QApplication::applicationName(), text);
}

// The focused element is cleared while the wizard runs. It is restored only when the wizard
// neither built a new album nor switched to opening one.
void TMaster::NewAlbum()
{
    if (!confirmUnsavedChanges())
        return;
    TFBElement *focused = m_pageView ? m_pageView->FocusedElement() : nullptr;
    if (m_pageView)
        m_pageView->SetFocusedElement(nullptr);
    TDateiNeuDlg wizard(this);
    const int result = wizard.Execute(*m_document);
    if (result == TDateiNeuDlg::kBuilt) {
        showNewDocument();
    } else if (result == TDateiNeuDlg::kOpenInstead) {
        OpenAlbumCommand();
    } else if (m_pageView) {
        m_pageView->SetFocusedElement(focused);
    }
}

// Modified is cleared after the views and panels are refreshed, so the new album starts unmodified
// whatever those steps set.
void TMaster::showNewDocument()
{
    albumReplaced();
    m_document->FileName.clear();
    spreadChange(nullptr, 0);
    RefreshLayoutList();
    if (m_pagesPanel)
        m_pagesPanel->Rebuild();
    UpdateCaption();
    m_document->Modified = false;
    m_titleBar->setText(m_document->Dokumentname);
    UpdatePropertyTabs();
}

// The question about unsaved changes comes before the file dialog. Load errors of type EError end
// in a message box rather than leaving this command.
void TMaster::OpenAlbumCommand()
{
    if (!confirmUnsavedChanges())
        return;
    if (OpenDialog->exec() != QDialog::Accepted || OpenDialog->selectedFiles().isEmpty())
        return;
    try {
        OpenAlbum(OpenDialog->selectedFiles().constFirst());
    } catch (const EError &error) {
        showError(error.message());
    }
}

// When claimAlbum refuses the path, nothing is changed. FileName is cleared before loading, so
// after a failed load a later save asks for a path instead of writing over the file that failed.
void TMaster::OpenAlbum(const QString &path)
{
    if (!claimAlbum(path))
        return;
    if (m_pageView)
        m_pageView->SetFocusedElement(nullptr);
    const BusyCursor busy;
    m_document->FileName.clear();
    const auto showAlbum = [this] {
        UpdateCaption();
        m_titleBar->setText(m_document->Dokumentname);
        spreadChange(nullptr, 0);
        if (m_pagesPanel)
            m_pagesPanel->Rebuild();
        RefreshLayoutList();
        UpdatePropertyTabs();
    };
    try {
        LoadAlbum(*m_document, path);
    } catch (...) {
        m_document->FileName.clear();
        showAlbum(); // the views show what was read before the failure
        throw;
    }
    showAlbum();
    ShowStatus(TranslateString(QStringLiteral("Fertig")));
    ShowStatus(QString());
    m_document->Modified = false;
    albumOpened(path);
}

// Takes the album's own path, or else asks for one. checkSaveTarget may still turn the path empty,
// which ends with false. FileName, the caption and Modified change only after a successful write.
bool TMaster::SaveAlbum()
{
    QString path = m_document->FileName;
    if (path.isEmpty())
        path = askSavePath();
    if (!path.isEmpty())
        path = checkSaveTarget(path);
    if (path.isEmpty())
        return false;
    try {
        const BusyCursor busy;
        ::SaveAlbum(*m_document, path);
    } catch (const EError &error) {
        showError(error.message());
        return false;
    }
    m_document->FileName = path;
    UpdateCaption();
    m_document->Modified = false;
    albumSaved(path);
    return true;
}

// Setting FileName first makes SaveAlbum skip its own dialog. If the save fails, the old path
// comes back: for example, an album from a.pmp saved as b.pmp to a failing target keeps a.pmp.
void TMaster::SaveAlbumAs()
{
    const QString path = askSavePath();
    if (path.isEmpty())
        return;
    const QString previous = m_document->FileName;
    m_document->FileName = path;
    if (!SaveAlbum())
        m_document->FileName = previous;
}

void TMaster::PrintAlbum()
{
    QMessageBox::information(this, QApplication::applicationName(),
                             TranslateString(QStringLiteral("Das Drucken ist in dieser Version noch nicht möglich.")));
}

// The printer is local to this call, so the settings chosen in the dialog are not kept after it
// returns.
void TMaster::PrinterSetup()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.exec();
}

// Only a focused text editor can undo. Anywhere else the command just beeps.
void TMaster::Undo()
{
    if (QTextEdit *editor = focusedEditor())
        editor->undo();
    else
        QApplication::beep();
}

void TMaster::CutCommand()
{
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
    if (m_pageView)
        m_pageView->DeleteSelection();
}

// Besides the page view, the pages panel is repainted too.
void TMaster::OrientationCommand()
{
    if (!m_pageView)
        return;
    m_pageView->ToggleOrientation();
    if (m_pagesPanel)
        m_pagesPanel->RepaintPanel();
}

void TMaster::InsertTextCommand()
{
    if (m_pageView)
        m_pageView->InsertTextElement();
}

// The shadows are a matter of looks: the toggle leaves the album's modified state alone.
void TMaster::TogglePictureShadows()
{
    m_document->PicturesHaveShadows = !m_document->PicturesHaveShadows;
    updateShadowButton();
    if (m_pageView)
        m_pageView->RepaintView();
}

// On the first spread the index stays 0, but the change is still sent to the Multicaster.
void TMaster::PageBack()
{
    Multicaster().NotifyViewChanged(this, m_viewIndex > 0 ? m_viewIndex - 1 : m_viewIndex);
}

// With 5 spreads, index 4 stays 4. With no spreads, SpreadCount() - 1 is -1, so hasNext is false
// and the index is passed on unchanged.
void TMaster::PageForward()
{
    const bool hasNext = m_viewIndex < m_document->SpreadCount() - 1;
    Multicaster().NotifyViewChanged(this, hasNext ? m_viewIndex + 1 : m_viewIndex);
}

// The position is a percentage: 150 sets the view's zoom to 1.5.
void TMaster::SetZoomPosition(int position)
{
    m_pageBar->setZoomPosition(position);
    if (m_pageView)
        m_pageView->SetZoom(position / 100.0);
}

// The setting is written only after SetLanguage succeeds, because a throw skips the write.
void TMaster::SelectLanguage(int language)
{
    try {
        Localizer().SetLanguage(language);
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

// The autosave is discarded only when the window really closes. If the user cancels, the window
// stays open and the autosave is kept.
void TMaster::closeEvent(QCloseEvent *event)
{
    if (confirmUnsavedChanges()) {
        m_autosave->Discard();
        event->accept();
    } else {
        event->ignore();
    }
}
