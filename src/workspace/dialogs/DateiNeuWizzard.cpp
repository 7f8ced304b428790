/*
 * Builds the tree of TWizzardStep choices that the new-document wizard walks, and builds a chosen
 * leaf into a document. The root lists the two DazivEvud A5 formats, the calendar and the formats
 * from otherFormats(); each format lists choices whose Action is a document type code. A calendar
 * variant gets its year list, and each year its month list, only when first opened, through
 * MakeChildren and EnsureChildren. RunWizzardAction looks the leaf's code up in DocumentTypes()
 * and sets up the document from it.
 */
#include "workspace/dialogs/DateiNeuWizzard.h"

#include "calendar/Kalender.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"

#include <algorithm>

namespace {

// The years a calendar can start in; 1900 to 2100 gives 201 year choices.
constexpr int kFirstYear = 1900;
constexpr int kLastYear = 2100;

// A choice of a format: its caption (a text of the wizard's section) and the type it builds.
struct TChoice {
    const char *caption;
    int action;
};

// A format of the first list after the two of DazivEvud A5, the question its choices answer and
// the choices.
struct TFormat {
    const char *caption;
    const char *question;
    std::vector<TChoice> choices;
};

const char *const kChooseLayout = "Wählen Sie Ihr Grundlayout";
const char *const kChooseVariant = "Wählen Sie Ihre Ausführung";

const TFormat kCalendars = {"Kalender",
                            "Wählen Sie die Gestaltung",
                            {{"A4 hoch, Bild unten", 61},
                             {"A4 hoch, Bild oben", 62},
                             {"A4 hoch, großes Bild", 63},
                             {"A4 hoch, Tage am Rand", 64},
                             {"A5 quer, Bild links", 71},
                             {"A5 quer, sieben Bilder", 72},
                             {"A5 quer, Bild oben", 73}}};

// The other formats, as people look for them: photo books, single prints, then the rest.
const std::vector<TFormat> &otherFormats()
{
    // Built once on first use and kept for the rest of the run.
    static const std::vector<TFormat> formats = {
        {"Fotobuch 16 × 21", kChooseLayout, {{"Tradition", 51}, {"Horizon", 52}, {"Verticon", 53}}},
        {"Fotobuch 21 × 21", kChooseLayout, {{"Mit Rand", 120}, {"Randlos", 121}}},
        {"Kleine Fotobücher",
         kChooseVariant,
         {{"Fotobuch 16 × 10", 11},
          {"Fotobuch 10 × 15", 101},
          {"Fotobuch 15 × 11", 130},
          {"Fotobuch 15 × 11 schmal", 131},
          {"Taschenbuch randlos", 1},
          {"Taschenbuch mit Rand", 2}}},
        {"Einzelbilder",
         kChooseVariant,
         {{"10 × 15", 21}, {"13 × 18", 22}, {"Zwei 10 × 15 auf A4", 102}, {"Vier 9 × 13 auf A4", 103}}},
        {"A4-Seiten und Etiketten",
         kChooseVariant,
         {{"DIN A4 mit Rand", 81}, {"DIN A4 randlos", 82}, {"Flaschenetiketten", 104}}},
    };
    return formats;
}

TWizzardStep *addStep(TWizzardStep &parent, const QString &caption, int action)
{
    TWizzardStep *step = parent.AddChild();
    step->Caption = caption;
    step->Action = action;
    return step;
}

// A step that lists the choices under the heading "<caption> - <question>".
TWizzardStep *addFormat(TWizzardStep &parent, const QString &caption, const QString &question)
{
    TWizzardStep *step = addStep(parent, caption, 0);
    // For example, "Kalender - Wählen Sie die Gestaltung".
    step->Heading = caption + QStringLiteral(" - ") + question;
    return step;
}

void addChoices(TWizzardStep &format, const std::vector<TChoice> &choices, const TWizzardTranslate &tr)
{
    for (const TChoice &choice : choices)
        addStep(format, tr(QString::fromUtf8(choice.caption)), choice.action);
    // The format takes its first choice's type, so its preview shows that choice. The choices must
    // not be empty, since Child uses at().
    format.Action = format.Child(0)->Action;
}

// The twelve months a calendar of the year may start with, January first.
void addMonths(TWizzardStep &year, const TWizzardTranslate &tr)
{
    year.Heading = tr(QStringLiteral("Kalender")) + QLatin1Char(' ') + QString::number(year.Year) +
                   QStringLiteral(" - ") + tr(QStringLiteral("Wählen Sie den ersten Monat"));
    for (int month = 1; month <= 12; ++month) {
        // Each month keeps the year's Action and Year and adds a FirstMonth from 1 to 12;
        // MonthName gives the caption.
        TWizzardStep *step = addStep(year, MonthName(month), year.Action);
        step->Year = year.Year;
        step->FirstMonth = month;
    }
}

void addYears(TWizzardStep &variant, const TWizzardTranslate &tr)
{
    for (int year = kFirstYear; year <= kLastYear; ++year) {
        TWizzardStep *step = addStep(variant, QString::number(year), variant.Action);
        step->Year = year;
        // tr is copied into the lambda, so the months can be made after BuildWizzardTree has
        // returned. Each year makes them only when it is opened.
        step->MakeChildren = [tr](TWizzardStep &self) { addMonths(self, tr); };
    }
    // The variant's Year, which is the year passed to BuildWizzardTree, becomes the preselected
    // row; for example, a Year of 1950 gives row 50.
    variant.Preselected = variant.Year - kFirstYear;
}

void addCalendars(TWizzardStep &root, const TWizzardTranslate &tr, int year)
{
    const QString calendar = tr(QString::fromUtf8(kCalendars.caption));
    TWizzardStep *format = addFormat(root, calendar, tr(QString::fromUtf8(kCalendars.question)));
    addChoices(*format, kCalendars.choices, tr);
    // The format also carries the year, so its preview key matches that of its first variant.
    format->Year = year;
    const QString chooseYear = tr(QStringLiteral("Wählen Sie das Jahr"));
    for (const auto &variant : format->Children) {
        variant->Year = year;
        // For example, "Kalender A4 hoch, Bild unten - Wählen Sie das Jahr" in German.
        variant->Heading = calendar + QLatin1Char(' ') + variant->Caption + QStringLiteral(" - ") + chooseYear;
        // The years are made on first use, since each variant has 201 of them with twelve months
        // each.
        variant->MakeChildren = [tr](TWizzardStep &self) { addYears(self, tr); };
    }
}

// The name of a DazivEvud A5 book, after its layout; empty for other types.
QString a5Name(int action, const TWizzardTranslate &tr)
{
    const QString a5 = QStringLiteral("DazivEvud A5 ");
    // Codes 31 to 33 and 41 to 43 share the layout names, 44 takes the translated word, and any
    // other code gives an empty name.
    switch (action) {
    case 31:
    case 41:
        return a5 + QStringLiteral("- Tradition");
    case 32:
    case 42:
        return a5 + QStringLiteral("- Horizon");
    case 33:
    case 43:
        return a5 + QStringLiteral("- Verticon");
    case 44:
        return a5 + QStringLiteral("– ") + tr(QStringLiteral("Fullsize"));
    default:
        return {};
    }
}

} // namespace

TWizzardStep *TWizzardStep::AddChild()
{
    // The child points back to this step as its Parent, and the vector owns it.
    Children.push_back(std::make_unique<TWizzardStep>(this));
    return Children.back().get();
}

void TWizzardStep::EnsureChildren()
{
    if (!MakeChildren)
        return;
    // Moved out and cleared before the call, so HasChildren no longer counts on it and a second
    // call does nothing.
    const auto make = std::move(MakeChildren);
    MakeChildren = nullptr;
    make(*this);
}

int TWizzardStep::IndexOf(const TWizzardStep *child) const
{
    for (int i = 0; i < ChildCount(); ++i)
        if (Child(i) == child)
            return i;
    // -1 when the step is not a child of this one.
    return -1;
}

std::unique_ptr<TWizzardStep> BuildWizzardTree(const TWizzardTranslate &tr, int calendarYear)
{
    auto root = std::make_unique<TWizzardStep>();
    root->Heading = tr(QStringLiteral("Wählen Sie Ihr Format"));
    const QString chooseLayout = tr(QString::fromUtf8(kChooseLayout));

    // The A5 caption itself is not translated; only "Randlos" in the second A5 format is.
    const QString a5 = QStringLiteral("DazivEvud A5");
    addChoices(*addFormat(*root, a5, chooseLayout),
               {{"Tradition", 31}, {"Horizon", 32}, {"Verticon", 33}}, tr);
    addChoices(*addFormat(*root, a5 + QLatin1Char(' ') + tr(QStringLiteral("Randlos")), chooseLayout),
               {{"Fullsize", 44}, {"Tradition", 41}, {"Horizon", 42}, {"Verticon", 43}}, tr);
    // An out-of-range year is clamped; for example, 2150 becomes 2100.
    addCalendars(*root, tr, std::clamp(calendarYear, kFirstYear, kLastYear));
    for (const TFormat &format : otherFormats()) {
        TWizzardStep *step =
            addFormat(*root, tr(QString::fromUtf8(format.caption)), tr(QString::fromUtf8(format.question)));
        addChoices(*step, format.choices, tr);
    }
    // The root takes the first format's type, which is the first A5 layout.
    root->Action = root->Child(0)->Action;
    return root;
}

bool RunWizzardAction(TFBDocument &document, const TWizzardStep &step, const TWizzardTranslate &tr)
{
    const QList<DocumentTypeInfo> &types = DocumentTypes();
    const auto type = std::find_if(types.begin(), types.end(),
                                   [&step](const DocumentTypeInfo &info) { return info.code == step.Action; });
    // A code missing from DocumentTypes() returns false before the document is touched.
    if (type == types.end())
        return false;
    // Calendars are set up from the step's Year and FirstMonth, other types from the type's
    // defaultCount.
    if (type->calendar)
        SetupCalendarDocument(document, step.Action, step.Year, step.FirstMonth);
    else
        SetupDocument(document, step.Action, type->defaultCount);
    // Only the A5 codes rename the document; other types leave Dokumentname as the setup left it.
    if (const QString name = a5Name(step.Action, tr); !name.isEmpty())
        document.Dokumentname = name;
    return true;
}
