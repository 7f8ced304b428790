/*
 * Runs the preflight check on one album and prints each finding, as a text line or as an indented
 * JSON array with --json. --dpi sets the resolution below which a picture is reported, from 72 to
 * 1200 and GoodPrintResolution by default. kindName, place, line and json turn one finding into
 * its kind name, place, message or object. The exit code is 0 with no findings and kFoundExitCode
 * otherwise.
 */
#include "document/Preflight.h"
#include "document/ZereroduDocument.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Lets scripts tell an album with findings from a clean run.
constexpr int kFoundExitCode = 1;
constexpr int kSmallestDpi = 72;
constexpr int kLargestDpi = 1200;

// UnusedPicture, and any value outside the listed cases, falls through to "unused-picture".
QString kindName(TPreflightKind kind)
{
    switch (kind) {
    case TPreflightKind::LowResolution:
        return QStringLiteral("low-resolution");
    case TPreflightKind::EmptyFrame:
        return QStringLiteral("empty-frame");
    case TPreflightKind::TextOverflow:
        return QStringLiteral("text-overflow");
    case TPreflightKind::NearTrimEdge:
        return QStringLiteral("near-trim-edge");
    case TPreflightKind::UnusedPicture:
        break;
    }
    return QStringLiteral("unused-picture");
}

// Frames are counted in their page's frames, texts in its elements, as --frame and "info" count them.
QString place(const TPreflightFinding &finding)
{
    // Pictures are placed by frame index, text findings by element index.
    const bool frame = finding.Kind == TPreflightKind::LowResolution || finding.Kind == TPreflightKind::EmptyFrame;
    return QStringLiteral("page %1, %2 %3").arg(finding.Page).arg(frame ? "frame" : "element").arg(finding.Index);
}

QString line(const TPreflightFinding &finding, const TPreflightOptions &options)
{
    switch (finding.Kind) {
    case TPreflightKind::LowResolution:
        // The threshold quoted is the --dpi value in force, not a fixed constant.
        return QStringLiteral("%1: %2 prints at %3 ppi (below %4)")
            .arg(place(finding), finding.Name)
            .arg(finding.Resolution)
            .arg(options.GoodResolution);
    case TPreflightKind::EmptyFrame:
        return QStringLiteral("%1: the frame is empty").arg(place(finding));
    case TPreflightKind::TextOverflow:
        return QStringLiteral("%1: the text does not fit its box").arg(place(finding));
    case TPreflightKind::NearTrimEdge:
        return QStringLiteral("%1: the text lies within %2 mm of the trim edge").arg(place(finding)).arg(TrimSafetyMargin);
    case TPreflightKind::UnusedPicture:
        break;
    }
    // Unused pictures belong to no page, so only the name is given.
    return QStringLiteral("%1: used nowhere").arg(finding.Name);
}

QJsonObject json(const TPreflightFinding &finding)
{
    QJsonObject object{{"kind", kindName(finding.Kind)}};
    // An unused picture carries its picture id instead of a page and index.
    if (finding.Kind == TPreflightKind::UnusedPicture) {
        object.insert("picture", finding.PictureId);
    } else {
        object.insert("page", finding.Page);
        const bool frame = finding.Kind == TPreflightKind::LowResolution || finding.Kind == TPreflightKind::EmptyFrame;
        object.insert(frame ? "frame" : "element", finding.Index);
    }
    // ppi appears only for low-resolution findings, name only when not empty.
    if (finding.Kind == TPreflightKind::LowResolution)
        object.insert("ppi", finding.Resolution);
    if (!finding.Name.isEmpty())
        object.insert("name", finding.Name);
    return object;
}

} // namespace

// dazivevud-tool check ALBUM.pmp [--dpi N] [--json]
int runCheckCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"--dpi"}, {"--json"});
    args.expectPositional(1, QStringLiteral("one album"));
    TPreflightOptions options;
    // A --dpi outside 72 to 1200 or not a whole number is a UsageError.
    options.GoodResolution = args.number(QStringLiteral("--dpi"), GoodPrintResolution, kSmallestDpi, kLargestDpi);

    TFBDocument document;
    // A damaged album is reported on stderr but still checked as far as it loaded.
    loadAlbumArgument(document, args.positional().first());
    const QList<TPreflightFinding> findings = PreflightAlbum(document, options);
    if (args.has(QStringLiteral("--json"))) {
        QJsonArray list;
        for (const TPreflightFinding &finding : findings)
            list.append(json(finding));
        // No findings print an empty JSON array.
        toolOut() << QJsonDocument(list).toJson(QJsonDocument::Indented);
    } else {
        for (const TPreflightFinding &finding : findings)
            toolOut() << line(finding, options) << '\n';
    }
    toolOut().flush();
    return findings.isEmpty() ? 0 : kFoundExitCode;
}
