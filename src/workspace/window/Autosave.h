#pragma once

#include "document/AlbumSnapshot.h"
#include "document/Recovery.h"

#include <functional>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

class TFBDocument;

// Writes a recovery copy of the album while it has unsaved changes, every few minutes (the setting
// "AutosaveMinutes", 2 unless set; 0 turns it off). The album is captured on the user-interface
// thread (its small records copied, its pictures' bytes shared) and written on a worker thread, so
// the window does not freeze. Autosave never writes to the album's own file and never changes its
// Modified flag. A copy that cannot be written (disk full, read-only state folder) is reported once
// through failed() and tried again at the next turn; editing goes on.
class TAutosave : public QObject
{
    Q_OBJECT

public:
    // The album comes from document() at every turn: the window replaces it when it opens another.
    TAutosave(std::function<TFBDocument &()> document, QObject *parent = nullptr);
    // Waits for a copy being written; the run's folder goes with it (a clean end).
    ~TAutosave() override;

    // Milliseconds between two turns; 0 stops autosave.
    void SetInterval(int milliseconds);
    int Interval() const;
    // One turn now: writes a copy when the album has unsaved changes that no copy holds yet.
    void SaveNow();
    // The album was saved or closed without saving: the copy goes, also one still being written.
    void Discard();
    // A copy just restored becomes this run's copy.
    bool Adopt(TLeftCopy &copy);
    // Blocks until no copy is being written (for a clean end and for tests).
    void WaitForWriter();
    const TRecoveryRun &Run() const { return m_run; }

signals:
    void failed(const QString &message);
    void written();

private:
    void writerFinished();

    std::function<TFBDocument &()> m_document;
    TRecoveryRun m_run;
    QTimer m_timer;
    QFutureWatcher<QString> m_writer;
    // What the copy on disk (or the one being written) holds; compared to skip unchanged turns.
    TAlbumSnapshot m_lastSnapshot;
    bool m_hasCopy = false;
    bool m_writing = false;
    // Discard counts up; a writer started before a discard removes what it wrote.
    int m_generation = 0;
    int m_writerGeneration = 0;
    bool m_reportedFailure = false;
};
