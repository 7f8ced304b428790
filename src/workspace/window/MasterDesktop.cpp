// The main window at home on the desktop: autosave and recovery after a crash, the recent albums
// of the file menu, and one editor per album (its lock, and a change on disk noticed at saving).

#include "document/AlbumFile.h"
#include "document/Recovery.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "localization/Infoausgabe.h"
#include "localization/ScreenLocale.h"
#include "platform/Error.h"
#include "workspace/history/UndoManager.h"
#include "workspace/window/Autosave.h"
#include "workspace/window/MainActions.h"
#include "workspace/window/Mainform.h"
#include "workspace/window/RecentAlbums.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Translated at each use; %1 is the file name, %2 the process and %3 the host holding the lock.
const QString kHeldElsewhere = QStringLiteral("Das Album „%1“ ist bereits geöffnet (Prozess %2 auf %3).");

// The untitled text stands in for an empty path.
QString albumName(const QString &path, const QString &untitled)
{
    return path.isEmpty() ? untitled : QFileInfo(path).fileName();
}

// "Das Album ... ist bereits geöffnet (Prozess ... auf ...)." in the language in force.
QString heldElsewhereText(const QString &translated, const QString &path, const TAlbumLock::Holder &holder)
{
    // The arguments fill %1, %2, %3 in turn.
    return translated.arg(QFileInfo(path).fileName()).arg(holder.pid).arg(holder.host);
}

} // namespace

// Registers every literal that the desktop code passes to TranslateString; each entry must match
// its literal exactly. fromUtf8 keeps the umlauts.
void TMaster::registerDesktopStrings()
{
    for (const char *text :
         {"Brevoni DazivEvud wurde nicht ordnungsgemäß beendet.",
          "Von dem Album „%1“ gibt es eine Wiederherstellungskopie vom %2.", "Wiederherstellen", "Verwerfen",
          "Die Wiederherstellungskopie des Albums „%1“ ist beschädigt und wird nicht geöffnet.",
          "Sie wurde beiseitegelegt: %1", "Automatische Sicherung fehlgeschlagen: %1",
          "Das Album „%1“ ist bereits geöffnet (Prozess %2 auf %3).",
          "Soll es schreibgeschützt geöffnet werden?", "Schreibgeschützt öffnen",
          "Das Album „%1“ wurde seit dem Öffnen von einem anderen Programm geändert.",
          "Soll es trotzdem überschrieben werden?", "schreibgeschützt",
          "Das Album „%1“ wird in einem anderen Fenster bearbeitet. Bitte wählen Sie einen anderen Namen.",
          "Das Album „%1“ konnte nicht gesperrt werden: ein zweites Fenster könnte es zugleich bearbeiten."})
        RegisterString(QString::fromUtf8(text));
}

void TMaster::createDesktopServices()
{
    // The autosave reads the album through this getter each time, so it always finds the album
    // m_document points to then.
    m_autosave = std::make_unique<TAutosave>([this]() -> TFBDocument & { return *m_document; });
    connect(m_autosave.get(), &TAutosave::failed, this, [this](const QString &message) {
        // A failed autosave is reported in the status bar, not in a box.
        ShowStatus(TranslateString(QStringLiteral("Automatische Sicherung fehlgeschlagen: %1")).arg(message));
    });
    m_recentMenu = new QMenu(QStringLiteral("Zuletzt geöffnet"), this);
    m_recentMenu->setObjectName(QStringLiteral("mnuZuletztGeoeffnet"));
    // The recent albums submenu sits directly above Save in the file menu.
    m_actions->mnuDatei->insertMenu(m_actions->mnuSpeichern, m_recentMenu);
    // The list is rebuilt each time the submenu opens, so it follows changes made elsewhere.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &TMaster::rebuildRecentMenu);
    rebuildRecentMenu();
}

// Albums whose file is gone stay listed, greyed out: a removable disk may come back.
void TMaster::rebuildRecentMenu()
{
    m_recentMenu->clear();
    const QStringList albums = RecentAlbums();
    for (int i = 0; i < albums.size(); ++i) {
        const QString &path = albums.at(i);
        QAction *action =
            m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        action->setToolTip(path);
        action->setStatusTip(path);
        action->setEnabled(QFileInfo(path).isFile());
        connect(action, &QAction::triggered, this, [this, path] { openRecentAlbum(path); });
    }
    // The submenu is disabled when no album is listed.
    m_recentMenu->menuAction()->setEnabled(!albums.isEmpty());
}

void TMaster::openRecentAlbum(const QString &path)
{
    if (!confirmUnsavedChanges())
        return;
    try {
        OpenAlbum(path);
    } catch (const EError &error) {
        showError(error.message());
    }
}

// Returns whether the open may go on and leaves the lock to take over in m_pendingLock and the
// read-only choice in m_pendingReadOnly. Only a refused read-only offer returns false; a folder
// that cannot be locked or a lock that failed still let the album open, the latter with a warning.
bool TMaster::claimAlbum(const QString &path)
{
    m_pendingReadOnly = false;
    if (m_restoring)
        return true; // a recovery copy: nobody else opens it
    m_pendingLock = std::make_unique<TAlbumLock>(path);
    // Reopening the album on show moves its own lock into the pending one, so TryLock never
    // reports the program's own lock as held by another.
    if (m_albumLock && TAlbumLock::LockPathFor(path) == TAlbumLock::LockPathFor(m_document->FileName)) {
        m_pendingLock = std::move(m_albumLock); // the album open now, opened again
        return true;
    }
    const TAlbumLock::Result result = m_pendingLock->TryLock();
    if (result == TAlbumLock::Locked)
        return true;
    if (result == TAlbumLock::NotPossible) {
        m_pendingLock.reset(); // a folder we may not write to: nobody can lock it, nobody is warned
        return true;
    }
    if (result == TAlbumLock::Failed) {
        m_pendingLock.reset();
        QMessageBox::warning(this, QApplication::applicationName(),
                             TranslateString(QStringLiteral("Das Album „%1“ konnte nicht gesperrt werden: ein "
                                                            "zweites Fenster könnte es zugleich bearbeiten."))
                                 .arg(QFileInfo(path).fileName()));
        return true;
    }
    // The holder is read before the pending lock is dropped; the user may open the album read-only
    // or cancel.
    const TAlbumLock::Holder holder = m_pendingLock->CurrentHolder();
    m_pendingLock.reset();
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(),
                    heldElsewhereText(TranslateString(kHeldElsewhere), path, holder) + QLatin1Char('\n') +
                        TranslateString(QStringLiteral("Soll es schreibgeschützt geöffnet werden?")),
                    QMessageBox::NoButton, this);
    QPushButton *readOnly =
        box.addButton(TranslateString(QStringLiteral("Schreibgeschützt öffnen")), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.exec();
    m_pendingReadOnly = box.clickedButton() == readOnly;
    return m_pendingReadOnly;
}

// A failed open keeps the album on show with its lock; the lock taken for the other file goes.
void TMaster::abandonClaim(const QString &path)
{
    // If claimAlbum took the lock of the album on show, it goes back to m_albumLock before the
    // pending one is dropped.
    if (!m_albumLock && TAlbumLock::LockPathFor(path) == TAlbumLock::LockPathFor(m_document->FileName))
        m_albumLock = std::move(m_pendingLock); // the album on show, opened again
    m_pendingLock.reset();
}

void TMaster::albumOpened(const QString &path)
{
    // A restored copy is locked and stamped by restoreCopy under the album's own name.
    if (m_restoring)
        return;
    m_albumLock = std::move(m_pendingLock);
    m_readOnly = m_pendingReadOnly;
    m_stampPath = path;
    // The stamp of the opened file is what checkSaveTarget later compares with the file on disk.
    m_stamp = TFileStamp::Of(path);
    m_autosave->Discard();
    AddRecentAlbum(path);
    rebuildRecentMenu();
    UpdateCaption();
}

void TMaster::albumSaved(const QString &path)
{
    // A save to the file it already locks keeps its lock; another file gets a new lock attempt,
    // and a failed attempt leaves the album without a lock and without a warning.
    if (!m_albumLock || TAlbumLock::LockPathFor(path) != TAlbumLock::LockPathFor(m_stampPath)) {
        m_albumLock = std::make_unique<TAlbumLock>(path);
        if (m_albumLock->TryLock() != TAlbumLock::Locked)
            m_albumLock.reset();
    }
    // Saved under its own name, the album is no longer read-only.
    m_readOnly = false;
    m_stampPath = path;
    m_stamp = TFileStamp::Of(path);
    m_autosave->Discard();
    AddRecentAlbum(path);
    rebuildRecentMenu();
}

void TMaster::albumReplaced()
{
    // A new album has no file: no lock, no stamp path and no autosave copy.
    m_albumLock.reset();
    m_readOnly = false;
    m_stampPath.clear();
    m_autosave->Discard();
}

QString TMaster::checkSaveTarget(const QString &path)
{
    // A path other than the stamped file is refused only when another copy of the program holds
    // its lock; in every other lock result the path is returned as is.
    if (path != m_stampPath) {
        // Another file: not over an album that another copy of the program has open.
        TAlbumLock probe(path);
        if (probe.TryLock() != TAlbumLock::HeldByOther)
            return path;
        showError(heldElsewhereText(TranslateString(kHeldElsewhere), path, probe.CurrentHolder()));
        return QString();
    }
    // Another copy of the program edits this album: ours goes elsewhere.
    if (m_readOnly) {
        QString other = askSavePath();
        // Asks again until the user picks a different file or cancels; paths are compared as
        // absolute paths.
        while (!other.isEmpty() && QFileInfo(other).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) {
            showError(TranslateString(QStringLiteral("Das Album „%1“ wird in einem anderen Fenster bearbeitet. "
                                                     "Bitte wählen Sie einen anderen Namen."))
                          .arg(QFileInfo(path).fileName()));
            other = askSavePath();
        }
        return other;
    }
    // An unchanged stamp means no other program wrote the file since it was opened or saved.
    if (TFileStamp::Of(path) == m_stamp)
        return path;
    const QString text =
        TranslateString(
            QStringLiteral("Das Album „%1“ wurde seit dem Öffnen von einem anderen Programm geändert."))
            .arg(QFileInfo(path).fileName()) +
        QLatin1Char('\n') + TranslateString(QStringLiteral("Soll es trotzdem überschrieben werden?"));
    // No is the default, so Enter or Escape keeps the file on disk and cancels the save.
    const auto answer = QMessageBox::warning(this, QApplication::applicationName(), text,
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes ? path : QString();
}

bool TMaster::OfferRecovery()
{
    // Each copy left by a run that did not end properly is handled in turn; the first one restored
    // ends the search and returns true.
    std::vector<TLeftCopy> copies = FindLeftCopies();
    const QString untitled = TranslateString(QStringLiteral("Unbenannt"));
    for (TLeftCopy &copy : copies) {
        const QString name = albumName(copy.albumPath, untitled);
        const auto reportDamaged = [&] {
            const QString aside = SetLeftCopyAside(copy);
            showError(TranslateString(QStringLiteral("Die Wiederherstellungskopie des Albums „%1“ ist "
                                                     "beschädigt und wird nicht geöffnet."))
                          .arg(name) +
                      QLatin1Char('\n') +
                      TranslateString(QStringLiteral("Sie wurde beiseitegelegt: %1")).arg(aside));
        };
        // A copy that is not whole is set aside with a message and never offered.
        if (!copy.whole) {
            reportDamaged();
            continue;
        }
        QMessageBox box(
            QMessageBox::Question, QApplication::applicationName(),
            TranslateString(QStringLiteral("Brevoni DazivEvud wurde nicht ordnungsgemäß beendet.")) +
                QLatin1Char('\n') +
                TranslateString(
                    QStringLiteral("Von dem Album „%1“ gibt es eine Wiederherstellungskopie vom %2."))
                    .arg(name, ScreenLocale().toString(copy.written, QLocale::ShortFormat)),
            QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("RecoveryPrompt"));
        QPushButton *restore =
            box.addButton(TranslateString(QStringLiteral("Wiederherstellen")), QMessageBox::AcceptRole);
        QPushButton *discard =
            box.addButton(TranslateString(QStringLiteral("Verwerfen")), QMessageBox::DestructiveRole);
        restore->setObjectName(QStringLiteral("Wiederherstellen"));
        discard->setObjectName(QStringLiteral("Verwerfen"));
        box.setDefaultButton(restore);
        box.exec();
        // Discard deletes the copy; a copy that fails to restore is set aside as damaged.
        if (box.clickedButton() == discard) {
            DiscardLeftCopy(copy);
            continue;
        }
        if (box.clickedButton() != restore)
            continue; // closed without an answer: offered again at the next start
        if (restoreCopy(copy))
            return true;
        reportDamaged();
    }
    return false;
}

bool TMaster::restoreCopy(TLeftCopy &copy)
{
    // While m_restoring is set, claimAlbum and albumOpened skip the lock and the recent list for
    // the copy's file.
    m_restoring = true;
    try {
        OpenAlbum(copy.copyPath);
    } catch (const EError &) {
        m_restoring = false;
        // A copy that fails to load leaves a fresh start album, unnamed and unmodified.
        SetupStartDocument(*m_document);
        m_document->Dokumentname.clear();
        showNewDocument();
        return false;
    }
    m_restoring = false;
    // An unsaved album under its own name: saving writes to the album, not to the copy.
    m_document->FileName = copy.albumPath;
    m_document->Modified = true;
    TUndoManager::Instance().ChangedOutsideHistory();
    UpdateCaption();
    // The lock is reset before claimAlbum, so claimAlbum cannot reuse it and locks the album's own
    // file afresh.
    m_albumLock.reset();
    m_readOnly = false;
    m_stampPath = copy.albumPath;
    m_stamp = TFileStamp::Of(copy.albumPath);
    if (!copy.albumPath.isEmpty()) {
        // Read-only when the album is held elsewhere, whether the user chose read-only or
        // cancelled; an unnamed album claims nothing.
        m_readOnly = !claimAlbum(copy.albumPath) || m_pendingReadOnly;
        m_albumLock = std::move(m_pendingLock);
    }
    // The autosave goes on from the restored copy.
    m_autosave->Adopt(copy);
    return true;
}
