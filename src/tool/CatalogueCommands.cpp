#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "tool/Arguments.h"
#include "tool/Commands.h"

// dazivevud-tool types: code, default page count (or "year" for calendars) and name, one per line.
int runTypesCommand(const QStringList &arguments)
{
    ToolArguments(arguments, {}).expectPositional(0, QStringLiteral("no arguments"));
    for (const DocumentTypeInfo &type : DocumentTypes()) {
        const QString count = type.calendar ? QStringLiteral("year") : QString::number(type.defaultCount);
        toolOut() << type.code << '\t' << count << '\t' << type.name << '\n';
    }
    toolOut().flush();
    return 0;
}

// dazivevud-tool layouts [--type CODE]: name, caption, families, style, panorama mark; the layouts
// a document of the type offers, in the order its layout list shows them.
int runLayoutsCommand(const QStringList &arguments)
{
    const ToolArguments args(arguments, {"--type"});
    args.expectPositional(0, QStringLiteral("no file arguments"));
    TOwningList<TFBPageTemplate> list;
    if (args.has(QStringLiteral("--type"))) {
        const int code = args.number(QStringLiteral("--type"), 0, 0, INT_MAX);
        if (!IsDocumentType(code))
            throw UsageError{QStringLiteral("unknown document type %1 (see dazivevud-tool types)").arg(code)};
        TFBDocument document;
        SetupDocument(document, code, 0);
        BuildLayoutList(list, document.Layouttypen, document.LayoutStil);
    } else {
        for (const auto &layout : LayoutCatalogue())
            list.add(layout->Clone());
    }
    for (const auto &layout : list) {
        toolOut() << layout->Name << '\t' << layout->Caption << '\t' << LayoutTypenToString(layout->LayoutTypes)
                  << '\t' << LayoutStilNames().value(layout->LayoutStil) << (layout->IsSpread ? "\tpanorama" : "")
                  << '\n';
    }
    toolOut().flush();
    return 0;
}
