#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "platform/Error.h"
#include "render/DocDrawer.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"

#include <QDir>
#include <QImage>
#include <QSize>
#include <climits>

namespace {

constexpr int kDefaultWidth = 1600;
constexpr int kSmallestWidth = 100;
constexpr int kLargestWidth = 8000;

// The PNG is written beside the target and renamed over it, so a failed write keeps the old one.
void writeSpread(const TFBDocument &document, int spread, int width, bool thumbnails, const QString &path)
{
    const QImage picture =
        RenderSpreadPicture(document, spread, SpreadPictureSize(document, spread, width), thumbnails);
    WriteFileSafely(path, [&](QIODevice &device) {
        if (!picture.save(&device, "PNG"))
            throw EError(QStringLiteral("%1: the picture could not be written").arg(path));
    });
}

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
    const int width = args.number(QStringLiteral("--width"), kDefaultWidth, kSmallestWidth, kLargestWidth);
    const bool thumbnails = args.has(QStringLiteral("--thumbnails"));

    TFBDocument document;
    loadAlbumArgument(document, args.positional().first());
    const int count = document.SpreadCount();
    if (!all) {
        const int spread = args.number(QStringLiteral("--spread"), 0, 0, INT_MAX);
        if (spread >= count)
            throw UsageError{QStringLiteral("the album has no spread %1 (%2 spreads, counted from 0)").arg(spread).arg(count)};
        writeSpread(document, spread, width, thumbnails, output);
        return 0;
    }
    if (!QDir().mkpath(output))
        throw UsageError{QStringLiteral("%1: cannot make the folder").arg(output)};
    for (int spread = 0; spread < count; ++spread) {
        const QString name = QStringLiteral("spread-%1.png").arg(spread, 3, 10, QLatin1Char('0'));
        writeSpread(document, spread, width, thumbnails, QDir(output).filePath(name));
    }
    toolOut() << count << Qt::endl;
    return 0;
}
