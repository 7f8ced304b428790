/*
 * Implements the filter subcommand, which parses one of --tone, --hsl or --bw into slider values
 * and applies that edit to one frame's picture. editFramePicture, which the red-eye command
 * shares, loads the album and finds the frame. It then stores the prepared edit settings with
 * TBildmanager and runs the frame's edit before saving to -o.
 */
#include "document/ZereroduDocument.h"
#include "filters/PictureEdits.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"

#include <climits>

// Applies an edit to the picture of the frame named by --page and --frame, as a confirmed
// editing dialog would, and writes the album to -o. The red-eye command shares it.
int editFramePicture(const ToolArguments &args, TPictureEdit kind, const TPictureEditDialog &edit)
{
    args.expectPositional(1, QStringLiteral("an album"));
    const QString output = args.required(QStringLiteral("-o"));
    // Requiring both here gives a usage error that names the missing option; without this,
    // number() below would quietly default to 0.
    args.required(QStringLiteral("--page"));
    args.required(QStringLiteral("--frame"));
    TFBDocument document;
    loadAlbumArgument(document, args.positional().first());
    const int pageIndex = args.number(QStringLiteral("--page"), 0, 0, INT_MAX);
    const int frameIndex = args.number(QStringLiteral("--frame"), 0, 0, INT_MAX);
    TFBPictureElement &frame = frameArgument(pageArgument(document, pageIndex), frameIndex);
    if (!frame.HasPicture())
        throw UsageError{QStringLiteral("frame %1 on page %2 has no picture").arg(frameIndex).arg(pageIndex)};
    // The settings are stored under kind on the shared TBildmanager before EditPicture(kind) is
    // called with the same kind.
    TBildmanager::Instance().SetEditDialog(kind, edit);
    frame.EditPicture(kind);
    saveAlbumArgument(document, output);
    return 0;
}

namespace {

TToneSliders toneArgument(const QString &text)
{
    // Four numbers, each within the slider range; the fourth is then checked again against the
    // narrower gamma range.
    const QList<double> values =
        parseNumberList(text, 4, kSliderMinimum, kSliderMaximum, QStringLiteral("--tone"));
    // The sliders hold single precision: "0.1" is the lowest gamma although 0.1 < 0.1f.
    const float gamma = float(values[3]);
    if (gamma < kGammaMinimum || gamma > kGammaMaximum)
        throw UsageError{QStringLiteral("--tone: gamma \"%1\" is not a number from %2 to %3")
                             .arg(values[3])
                             .arg(kGammaMinimum)
                             .arg(kGammaMaximum)};
    return {float(values[0]), float(values[1]), float(values[2]), gamma};
}

THSLSliders hslArgument(const QString &text)
{
    const QList<double> values =
        parseNumberList(text, 3, kSliderMinimum, kSliderMaximum, QStringLiteral("--hsl"));
    return {float(values[0]), float(values[1]), float(values[2])};
}

TTintSliders tintArgument(const QString &text)
{
    const QList<double> values =
        parseNumberList(text, 2, kSliderMinimum, kSliderMaximum, QStringLiteral("--bw"));
    return {float(values[0]), float(values[1])};
}

} // namespace

// dazivevud-tool filter ALBUM.pmp --page P --frame I (--tone B,C,I,G | --hsl H,S,L | --bw HUE,SAT) -o OUT.pmp
int runFilterCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"-o", "--page", "--frame", "--tone", "--hsl", "--bw"});
    // Counts the filter options given: --tone with --bw counts 2 and none counts 0, and both are
    // refused.
    const int filters = int(args.has(QStringLiteral("--tone"))) + int(args.has(QStringLiteral("--hsl"))) +
                        int(args.has(QStringLiteral("--bw")));
    if (filters != 1)
        throw UsageError{QStringLiteral("give exactly one of --tone, --hsl and --bw")};
    if (args.has(QStringLiteral("--tone")))
        return editFramePicture(args, TPictureEdit::Tone,
                                ConfirmedToneEdit(toneArgument(args.value(QStringLiteral("--tone")))));
    if (args.has(QStringLiteral("--hsl")))
        return editFramePicture(args, TPictureEdit::HSL,
                                ConfirmedHSLEdit(hslArgument(args.value(QStringLiteral("--hsl")))));
    // Reached only with --bw, because exactly one filter option is present.
    return editFramePicture(args, TPictureEdit::BlackWhite,
                            ConfirmedTintEdit(tintArgument(args.value(QStringLiteral("--bw")))));
}
