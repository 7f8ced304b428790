#include "document/AlbumFile.h"
#include "document/AlbumPreview.h"
#include "draw/Alphablend.h"
#include "document/ZereroduDocument.h"
#include "platform/Error.h"
#include "render/DocDrawer.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"
#include "tool/Output.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QSize>
#include <QThread>
#include <QtConcurrent>
#include <climits>
#include <deque>

namespace {

constexpr int kDefaultWidth = 1600;
constexpr int kSmallestWidth = 100;
constexpr int kLargestWidth = 8000;
// zlib's quickest level: compressing takes most of the time of writing a spread, and the slower
// levels make the files only a few per cent smaller.
constexpr int kPngQuality = 85; // zlib level 1
// The album's own JPEG quality.
constexpr int kJpegQuality = 90;
// The sizes file managers ask thumbnails in (normal 128, large 256, x-large 512, xx-large 1024).
constexpr int kDefaultThumbnailSize = 256;
constexpr int kSmallestThumbnail = 16;
constexpr int kLargestThumbnail = 2048;

QImage spreadPicture(const TFBDocument &document, int spread, int width, bool thumbnails)
{
    return OpaqueCopy(
        RenderSpreadPicture(document, spread, SpreadPictureSize(document, spread, width), thumbnails));
}

// Writes the picture in the format (PNG or JPEG) beside the target and renames it over it, so a
// failed write keeps the old one; "-" is standard output. Gives the error's message, or nothing
// when it was written; it runs on other threads as well.
QString writePicture(const QImage &picture, const QString &path, const QByteArray &format = "PNG")
{
    try {
        writeOutput(path, [&](QIODevice &device) {
            const int quality = format == "JPEG" ? kJpegQuality : kPngQuality;
            if (!picture.save(&device, format.constData(), quality))
                throw EError(QStringLiteral("%1: the picture could not be written").arg(path));
        });
    } catch (const EError &e) {
        return e.message();
    }
    return {};
}

// The pictures being written while the next spread is drawn, oldest first.
class TPngWriters
{
public:
    ~TPngWriters() { waitUntilAtMost(0); }

    void write(const QImage &picture, const QString &path)
    {
        m_writing.push_back(QtConcurrent::run([picture, path] { return writePicture(picture, path); }));
        waitUntilAtMost(std::max(1, QThread::idealThreadCount() - 1));
    }

    // Waits for every picture and raises the first error.
    void finish()
    {
        waitUntilAtMost(0);
        if (!m_error.isEmpty())
            throw EError(m_error);
    }

private:
    void waitUntilAtMost(int count)
    {
        while (int(m_writing.size()) > count) {
            const QString error = m_writing.front().result();
            m_writing.pop_front();
            if (m_error.isEmpty())
                m_error = error;
        }
    }

    std::deque<QFuture<QString>> m_writing;
    QString m_error;
};

} // namespace

// dazivevud-tool render ALBUM.pmp (--spread N -o OUT.png | --all -o FOLDER) [--width PX] [--thumbnails]
int runRenderCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"--spread", "--width", "-o"}, {"--all", "--thumbnails"});
    args.expectPositional(1, QStringLiteral("one album"));
    const QString output = args.required(QStringLiteral("-o"));
    const bool all = args.has(QStringLiteral("--all"));
    if (all == args.has(QStringLiteral("--spread")))
        throw UsageError{QStringLiteral("give either --spread N or --all")};
    const QByteArray format = all ? QByteArray("PNG") : pictureFormatOf(output);
    const int width = args.number(QStringLiteral("--width"), kDefaultWidth, kSmallestWidth, kLargestWidth);
    const bool thumbnails = args.has(QStringLiteral("--thumbnails"));

    TFBDocument document;
    loadAlbumArgument(document, args.positional().first());
    const int count = document.SpreadCount();
    if (!all) {
        const int spread = args.number(QStringLiteral("--spread"), 0, 0, INT_MAX);
        if (spread >= count)
            throw UsageError{QStringLiteral("the album has no spread %1 (%2 spreads, counted from 0)").arg(spread).arg(count)};
        const QString error = writePicture(spreadPicture(document, spread, width, thumbnails), output, format);
        if (!error.isEmpty())
            throw EError(error);
        return 0;
    }
    if (!QDir().mkpath(output))
        throw UsageError{QStringLiteral("%1: cannot make the folder").arg(output)};
    TPngWriters writers;
    TTerminalProgress progress;
    for (int spread = 0; spread < count; ++spread) {
        progress.show(toolText("Doppelseite %1 von %2"), spread + 1, count);
        const QString name = QStringLiteral("spread-%1.png").arg(spread, 3, 10, QLatin1Char('0'));
        writers.write(spreadPicture(document, spread, width, thumbnails), QDir(output).filePath(name));
    }
    writers.finish();
    toolOut() << QStringLiteral("wrote %1 spread(s) to %2").arg(count).arg(output) << Qt::endl;
    return 0;
}

// The first spread within a square of the size, drawn from the pictures' thumbnails; only the
// pictures that spread shows are read from the album and decoded.
// dazivevud-tool thumbnail ALBUM.pmp OUT.png [--size N]
int runThumbnailCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"--size"});
    args.expectPositional(2, QStringLiteral("an album and the picture to write"));
    const int size = args.number(QStringLiteral("--size"), kDefaultThumbnailSize, kSmallestThumbnail, kLargestThumbnail);
    const QString album = args.positional().at(0);
    if (!QFileInfo(album).isFile())
        throw UsageError{QStringLiteral("%1: no such album").arg(album)};
    TFBDocument document;
    LoadAlbumForSpread(document, album, 0);
    QSize picture = SpreadPictureSize(document, 0, size);
    if (picture.height() > size)
        picture = SpreadPictureSize(document, 0, std::max(1, size * picture.width() / picture.height()));
    const QString error = writePicture(OpaqueCopy(RenderSpreadPicture(document, 0, picture, true)), args.positional().at(1));
    if (!error.isEmpty())
        throw EError(error);
    return 0;
}
