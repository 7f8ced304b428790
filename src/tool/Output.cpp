/*
 * Sends the tool's results to a file or to standard output and shows progress on standard error.
 * writeOutput hands a QIODevice to a writer callback, through WriteFileSafely for a path or
 * through a QFile on stdout for "-", and turns a failed write into an EError naming the target.
 * TTerminalProgress rewrites one stderr line while stderr is a terminal.
 */
#include "tool/Output.h"

#include "document/AlbumFile.h"
#include "platform/Error.h"
#include "tool/Commands.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

EError writeError(const QString &target, const QString &reason)
{
    return EError(toolText("%1 kann nicht geschrieben werden: %2").arg(target, reason));
}

} // namespace

void writeOutput(const QString &path, const std::function<void(QIODevice &)> &write)
{
    if (path != QLatin1String("-")) {
        WriteFileSafely(path, write);
        return;
    }
    // Text still buffered in toolOut goes out before the raw bytes, so the two keep their order.
    toolOut().flush();
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        throw writeError(toolText("Standardausgabe"), out.errorString());
    // A writer's EError is passed on unless stdout itself has failed; in that case the check below
    // replaces it with an error naming standard output.
    try {
        write(out);
    } catch (const EError &) {
        // A writer that gave up because standard output failed: say that.
        if (out.error() == QFileDevice::NoError && !std::ferror(stdout))
            throw;
    }
    // Checks the QFile and flushes both it and the C stream, because out writes through stdout.
    if (out.error() != QFileDevice::NoError || !out.flush() || std::fflush(stdout) != 0 || std::ferror(stdout))
        throw writeError(toolText("Standardausgabe"), QString::fromLocal8Bit(std::strerror(errno)));
}

QByteArray pictureFormatOf(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    // "-" means PNG whatever follows; otherwise the lower-cased extension decides.
    if (path == QLatin1String("-") || extension == QLatin1String("png"))
        return "PNG";
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return "JPEG";
    throw UsageError{toolText("%1: unbekannte Dateiendung (erwartet: %2)").arg(path, QStringLiteral(".png, .jpg"))};
}

void expectPdfPath(const QString &path)
{
    if (path != QLatin1String("-") && QFileInfo(path).suffix().toLower() != QLatin1String("pdf"))
        throw UsageError{toolText("%1: unbekannte Dateiendung (erwartet: %2)").arg(path, QStringLiteral(".pdf"))};
}

bool standardOutputFailed()
{
    toolOut().flush();
    return toolOut().status() != QTextStream::Ok || std::fflush(stdout) != 0 || std::ferror(stdout);
}

TTerminalProgress::~TTerminalProgress()
{
    if (m_shown)
        std::fputs("\n", stderr);
}

void TTerminalProgress::show(const QString &format, int done, int total)
{
    showLine(format.arg(done).arg(total));
}

void TTerminalProgress::ShowStatus(const QString &text)
{
    showLine(text);
}

void TTerminalProgress::showLine(const QString &text)
{
    // Tested once per process; when stderr is a pipe or a file, no progress is shown.
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    if (!terminal)
        return;
    // Back to the line's start and clear it, so a shorter text leaves nothing behind.
    std::fprintf(stderr, "\r\033[K%s", qPrintable(text));
    std::fflush(stderr);
    // Lets the destructor end the line only when one was drawn.
    m_shown = true;
}
