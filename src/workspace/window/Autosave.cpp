/*
 * A timer calls SaveNow, which captures a snapshot of the album and hands it to a QtConcurrent
 * worker that writes it through m_run. writerFinished runs when the worker ends. m_writing allows
 * one writer at a time. m_lastSnapshot skips turns in which nothing changed. The generation
 * counters let Discard undo a write that is still running.
 */
#include "workspace/window/Autosave.h"

#include "document/ZereroduDocument.h"
#include "localization/ZQRegistry.h"
#include "platform/Error.h"

#include <QtConcurrent>

namespace {

constexpr int kDefaultMinutes = 2;

} // namespace

TAutosave::TAutosave(std::function<TFBDocument &()> document, QObject *parent)
    : QObject(parent), m_document(std::move(document))
{
    // A negative setting counts as 0, which SetInterval treats as off; 2 minutes gives 120000 ms.
    const int minutes = Settings().ReadInteger(QString(), QStringLiteral("AutosaveMinutes"), kDefaultMinutes);
    SetInterval(std::max(0, minutes) * 60000);
    connect(&m_timer, &QTimer::timeout, this, &TAutosave::SaveNow);
    connect(&m_writer, &QFutureWatcher<QString>::finished, this, &TAutosave::writerFinished);
}

TAutosave::~TAutosave()
{
    WaitForWriter();
}

void TAutosave::SetInterval(int milliseconds)
{
    m_timer.stop();
    if (milliseconds > 0) {
        m_timer.setInterval(milliseconds);
        m_timer.start();
    }
}

int TAutosave::Interval() const
{
    return m_timer.isActive() ? m_timer.interval() : 0;
}

void TAutosave::SaveNow()
{
    TFBDocument &document = m_document();
    if (!document.Modified || m_writing)
        return;
    TAlbumSnapshot snapshot = CaptureAlbum(document);
    // The album matches the copy already on disk, so no new write is needed.
    if (m_hasCopy && snapshot.SameAs(m_lastSnapshot))
        return;
    m_lastSnapshot = std::move(snapshot);
    m_writerGeneration = m_generation;
    m_writing = true;
    m_writer.setFuture(
        QtConcurrent::run([this, snapshot = m_lastSnapshot, path = document.FileName]() -> QString {
            try {
                m_run.WriteCopy(snapshot, path);
                return QString();
            } catch (const EError &error) {
                return error.message();
            }
        }));
}

void TAutosave::writerFinished()
{
    // WaitForWriter calls this directly. When the finished signal arrives afterwards, m_writing is
    // already false and nothing runs twice.
    if (!m_writing)
        return; // handled already by WaitForWriter
    m_writing = false;
    const QString error = m_writer.result();
    // Discard ran during the write, so the copy just written is removed and no signal is emitted.
    if (m_writerGeneration != m_generation) {
        m_run.RemoveCopy();
        return;
    }
    m_hasCopy = error.isEmpty();
    if (!m_hasCopy) {
        // Clearing the snapshot makes the next turn write again even if nothing changed, so a
        // failed copy is retried.
        m_lastSnapshot = TAlbumSnapshot();
        if (!m_reportedFailure)
            emit failed(error);
        m_reportedFailure = true;
        return;
    }
    m_reportedFailure = false;
    emit written();
}

void TAutosave::Discard()
{
    ++m_generation;
    m_hasCopy = false;
    m_lastSnapshot = TAlbumSnapshot();
    // While a write runs, removal waits for writerFinished, which then sees the changed
    // generation.
    if (!m_writing)
        m_run.RemoveCopy();
}

bool TAutosave::Adopt(TLeftCopy &copy)
{
    WaitForWriter();
    Discard();
    return m_run.Adopt(copy);
}

void TAutosave::WaitForWriter()
{
    if (!m_writing)
        return;
    m_writer.waitForFinished();
    writerFinished();
}
