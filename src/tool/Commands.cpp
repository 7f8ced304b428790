/*
 * Holds the table of subcommands the tool dispatches by name, each entry pairing a name and a
 * usage synopsis with the function that runs it. toolOut gives one shared text stream on standard
 * output that the commands write their reports through. toolText translates a German message into
 * the user's language, registering the tool's fixed texts with the localization the first time any
 * text is asked for.
 */
#include "tool/Commands.h"

#include "localization/Localize.h"

// Declared here rather than in a header; each is defined in its own command file and is reached
// from the table below.
int runInfoCommand(const QStringList &arguments);
int runTypesCommand(const QStringList &arguments);
int runLayoutsCommand(const QStringList &arguments);
int runNewCommand(const QStringList &arguments);
int runFillCommand(const QStringList &arguments);
int runLayoutCommand(const QStringList &arguments);
int runFilterCommand(const QStringList &arguments);
int runRedeyeCommand(const QStringList &arguments);
int runRenderCommand(const QStringList &arguments);
int runExportCommand(const QStringList &arguments);
int runPrintCommand(const QStringList &arguments);
int runThumbnailCommand(const QStringList &arguments);
int runCheckCommand(const QStringList &arguments);
int runHolidaysCommand(const QStringList &arguments);

const QList<ToolCommand> &toolCommands()
{
    // A function-local static, built on the first call and then returned by reference. The order
    // of this list is the order in which the commands are listed, and each synopsis is the text
    // that follows the command's name.
    static const QList<ToolCommand> commands = {
        {"info", "ALBUM.pmp   print the whole album as JSON", runInfoCommand},
        {"types", "                  list the document types (code, pages, name)", runTypesCommand},
        {"layouts", "[--type CODE]   list the page layouts (of a document type)", runLayoutsCommand},
        {"new", "--type CODE|start [--pages N] [--year Y] -o ALBUM.pmp   make a new album", runNewCommand},
        {"fill", "ALBUM.pmp PICTURE... -o OUT.pmp [--page P --frame I | --auto]   fill frames with pictures (--auto: "
                 "lay out the empty pages for them in the order they were taken, adding spreads)",
         runFillCommand},
        {"layout", "ALBUM.pmp --page P --layout NAME -o OUT.pmp   apply a page layout", runLayoutCommand},
        {"filter", "ALBUM.pmp --page P --frame I (--tone B,C,I,G | --hsl H,S,L | --bw HUE,SAT) -o OUT.pmp   filter a picture",
         runFilterCommand},
        {"redeye", "ALBUM.pmp --page P --frame I --at X,Y[;X,Y...] [--brush 3|5|9] -o OUT.pmp   remove red eyes",
         runRedeyeCommand},
        {"render", "ALBUM.pmp (--spread N -o OUT.png|OUT.jpg|- | --all -o FOLDER) [--width PX] [--thumbnails]   draw spreads as pictures",
         runRenderCommand},
        {"export", "ALBUM.pmp -o OUT.pdf [--dpi N] [--sheets] [--bleed MM] [--crop-marks]   write a print-ready PDF/X-4 (pages at trim size, or the printed sheets)",
         runExportCommand},
        {"check", "ALBUM.pmp [--dpi N] [--json]   list what would print badly: pictures below N ppi (200), empty frames, text that does not fit, pictures used nowhere (pages and frames counted from 0); exit code 1 when anything is found",
         runCheckCommand},
        {"print", "ALBUM.pmp [--printer NAME] [--pages A-B] [--copies N]   print the album (two pages of a book to a sheet)",
         runPrintCommand},
        {"thumbnail", "ALBUM.pmp OUT.png [--size N]   the first spread as a file manager's thumbnail (N pixels at most)",
         runThumbnailCommand},
        {"holidays",
         "ALBUM.pmp (--list | --import FILE.ics [--as auto|holidays|birthdays] -o OUT.pmp | --country DE[-BY]|AT|CH|GB|US "
         "[--year Y] -o OUT.pmp)   list the special days, take them from a calendar file, add public holidays",
         runHolidaysCommand},
    };
    return commands;
}

QTextStream &toolOut()
{
    // One stream for the tool's standard output, so text from different commands buffers in one
    // place. Code that writes to stdout directly must flush it first, as writeOutput and
    // standardOutputFailed do.
    static QTextStream out(stdout);
    return out;
}

namespace {

void registerToolTexts()
{
    // Registers each fixed German text with the localization so that Translate can look it up.
    // Texts with %1 placeholders are registered unfilled and filled by callers after translation,
    // so a translation may move the placeholders.
    for (const char *text :
         {"Aufruf:", "Anweisungen:", "Optionen:", "diese Hilfe zeigen", "die Version des Programms zeigen",
          "keine Anweisung angegeben (siehe --help)", "unbekannte Anweisung „%1“ (siehe --help)",
          "unbekannte Option %1", "%1 braucht einen Wert", "%1 fehlt",
          "%1 muss eine ganze Zahl von %2 bis %3 sein, nicht „%4“", "%1 kann nicht geschrieben werden: %2",
          "Standardausgabe", "%1: unbekannte Dateiendung (erwartet: %2)", "Bild %1 von %2",
          "Doppelseite %1 von %2"})
        RegisterString(text);
}

} // namespace

QString toolText(const char *german)
{
    // The comma expression runs registerToolTexts exactly once, on the first call, under the
    // thread-safe initialization of a function-local static; the bool itself is never read.
    static const bool registered = (registerToolTexts(), true);
    Q_UNUSED(registered);
    return Translate(QString::fromUtf8(german));
}
