/*
 * Implements the new subcommand: builds an album of a numbered document type, or the start
 * document for "start", and saves it to -o.
 */
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "tool/AlbumCommands.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"

#include <QDate>

// dazivevud-tool new --type CODE [--pages N] [--year Y] -o ALBUM.pmp
int runNewCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"--type", "--pages", "--year", "-o"});
    args.expectPositional(0, QStringLiteral("no file arguments; the album goes to -o"));
    const QString output = args.required(QStringLiteral("-o"));
    const QString type = args.required(QStringLiteral("--type"));

    TFBDocument document;
    // "start" takes no count, so --pages and --year are not read for it.
    if (type == QLatin1String("start")) {
        SetupStartDocument(document);
    } else {
        bool ok = false;
        const int code = type.toInt(&ok);
        if (!ok || !IsDocumentType(code))
            throw UsageError{QStringLiteral("unknown document type \"%1\" (see dazivevud-tool types)").arg(type)};
        // IsDocumentType was checked first, so this search is expected to find the entry for code.
        const DocumentTypeInfo &info =
            *std::find_if(DocumentTypes().begin(), DocumentTypes().end(), [code](const auto &t) { return t.code == code; });
        // A calendar type takes a year as its count (1 to 9999, defaulting to the current year).
        // Any other type takes a page count (0 to 10000, defaulting to the type's own).
        const int count = info.calendar ? args.number(QStringLiteral("--year"), QDate::currentDate().year(), 1, 9999)
                                        : args.number(QStringLiteral("--pages"), info.defaultCount, 0, 10000);
        SetupDocument(document, code, count);
    }
    saveAlbumArgument(document, output);
    return 0;
}
