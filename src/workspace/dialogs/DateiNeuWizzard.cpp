#include "workspace/dialogs/DateiNeuWizzard.h"

#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"

namespace {

constexpr int kWizzardPages = 24;

TWizzardStep *addStep(TWizzardStep &parent, const QString &caption, const QString &picture, int action)
{
    TWizzardStep *step = parent.AddChild();
    step->Caption = caption;
    step->Picture = picture;
    step->Action = action;
    return step;
}

} // namespace

TWizzardStep *TWizzardStep::AddChild()
{
    Children.push_back(std::make_unique<TWizzardStep>(this));
    return Children.back().get();
}

int TWizzardStep::IndexOf(const TWizzardStep *child) const
{
    for (int i = 0; i < ChildCount(); ++i)
        if (Child(i) == child)
            return i;
    return -1;
}

std::unique_ptr<TWizzardStep> BuildWizzardTree(const TWizzardTranslate &tr)
{
    auto root = std::make_unique<TWizzardStep>();
    root->Heading = tr(QStringLiteral("Wählen Sie Ihr Format"));
    const QString chooseLayout = tr(QStringLiteral("Wählen Sie Ihr Grundlayout"));

    const QString a5 = QStringLiteral("DazivEvud A5");
    TWizzardStep *margins = addStep(*root, a5, QStringLiteral("WIZ_PHOTOBOOK_8_5_TRADITION"), 0);
    margins->Heading = a5 + QStringLiteral(" - ") + chooseLayout;
    addStep(*margins, tr(QStringLiteral("Tradition")), QStringLiteral("WIZ_PHOTOBOOK_8_5_TRADITION"), 31);
    addStep(*margins, tr(QStringLiteral("Horizon")), QStringLiteral("WIZ_PHOTOBOOK_8_5_HORIZON"), 32);
    addStep(*margins, tr(QStringLiteral("Verticon")), QStringLiteral("WIZ_PHOTOBOOK_8_5_VERTICON"), 33);

    const QString borderless = a5 + QLatin1Char(' ') + tr(QStringLiteral("Randlos"));
    TWizzardStep *full = addStep(*root, borderless, QStringLiteral("WIZ_PHOTOBOOK_8_5_FULLSIZE_R"), 0);
    full->Heading = borderless + QStringLiteral(" - ") + chooseLayout;
    addStep(*full, tr(QStringLiteral("Fullsize")), QStringLiteral("WIZ_PHOTOBOOK_8_5_FULLSIZE_R"), 44);
    addStep(*full, tr(QStringLiteral("Tradition")), QStringLiteral("WIZ_PHOTOBOOK_8_5_TRADITION_R"), 41);
    addStep(*full, tr(QStringLiteral("Horizon")), QStringLiteral("WIZ_PHOTOBOOK_8_5_HORIZON_R"), 42);
    addStep(*full, tr(QStringLiteral("Verticon")), QStringLiteral("WIZ_PHOTOBOOK_8_5_VERTICON_R"), 43);
    return root;
}

bool RunWizzardAction(TFBDocument &document, int action, const TWizzardTranslate &tr)
{
    QString style;
    switch (action) {
    case 31:
    case 41:
        style = QStringLiteral("- Tradition");
        break;
    case 32:
    case 42:
        style = QStringLiteral("- Horizon");
        break;
    case 33:
    case 43:
        style = QStringLiteral("- Verticon");
        break;
    case 44:
        style = QStringLiteral("– ") + tr(QStringLiteral("Fullsize"));
        break;
    default:
        return false;
    }
    SetupDocument(document, action, kWizzardPages);
    document.Dokumentname = QStringLiteral("DazivEvud A5 ") + style;
    return true;
}
