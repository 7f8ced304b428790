/*
 * Lists the findings of the check before printing, one line each in the given order, and lets the
 * user continue or cancel. The texts are printf-style templates that also serve as translation
 * keys. AfterTranslate rebuilds the list from m_findings, so row i always shows m_findings[i], and
 * the click handler depends on that. Cancel is the default button.
 */
#include "workspace/printdialogs/Pruefung.h"

#include "localization/Format.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each template is both the translation key and the format string. Its placeholders must match, in
// count and order, the arguments FindingText passes.
const QString kLowResolution = QStringLiteral("Seite %d: Das Bild %s wird mit %d ppi gedruckt (weniger als %d).");
const QString kEmptyFrame = QStringLiteral("Seite %d: Ein Bildrahmen ist leer.");
const QString kTextOverflow = QStringLiteral("Seite %d: Ein Text passt nicht in sein Feld.");
const QString kNearTrimEdge = QStringLiteral("Seite %d: Ein Text liegt näher als %d mm am Beschnittrand.");
const QString kUnusedPicture = QStringLiteral("Das Bild %s wird nirgends verwendet.");

} // namespace

TDlgPruefung::TDlgPruefung(QWidget *parent, QList<TPreflightFinding> findings, const TPreflightOptions &options)
    : QDialog(parent), TLocalizerForm(this), m_findings(std::move(findings)), m_options(options),
      lblHinweis(Named(new QLabel(QStringLiteral("Vor dem Drucken ist Folgendes aufgefallen. Ein Klick auf eine "
                                                 "Zeile zeigt die Stelle."),
                                  this),
                       "lblHinweis")),
      lbFunde(Named(new QListWidget(this), "lbFunde")),
      btnFortfahren(Named(new QPushButton(QStringLiteral("Trotzdem fortfahren"), this), "btnFortfahren")),
      btnAbbrechen(Named(new QPushButton(QStringLiteral("Abbrechen"), this), "btnAbbrechen"))
{
    setWindowTitle(QStringLiteral("Prüfung vor dem Druck"));
    lblHinweis->setWordWrap(true);
    lbFunde->setMinimumSize(480, 200);
    connect(lbFunde, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The row is an index into m_findings, valid because the list holds exactly one line per
        // finding, in the same order.
        const TPreflightFinding &finding = m_findings.at(lbFunde->row(item));
        // Nothing happens when no handler is set or when the finding has no element, such as an
        // unused picture.
        if (ShowFinding && finding.Element)
            ShowFinding(finding);
    });
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(btnFortfahren, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnAbbrechen, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter therefore cancels instead of continuing.
    btnAbbrechen->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHinweis);
    layout->addWidget(lbFunde);
    layout->addWidget(buttons);
    InitLocalizerForm();
}

void TDlgPruefung::RegisterStrings()
{
    for (const QString &text : {kLowResolution, kEmptyFrame, kTextOverflow, kNearTrimEdge, kUnusedPicture})
        RegisterString(text);
}

void TDlgPruefung::AfterTranslate()
{
    // Cleared first, so that a language change replaces the lines instead of adding a second set.
    lbFunde->clear();
    for (const TPreflightFinding &finding : std::as_const(m_findings))
        lbFunde->addItem(FindingText(finding));
}

QString TDlgPruefung::FindingText(const TPreflightFinding &finding) const
{
    // Pages are counted from zero inside and from one in the text: Page 0 gives "Seite 1".
    const int page = finding.Page + 1;
    switch (finding.Kind) {
    case TPreflightKind::LowResolution:
        // Example: Page 2, Resolution 150 and GoodResolution 300 give "Seite 3: Das Bild … wird
        // mit 150 ppi gedruckt (weniger als 300)."
        return FormatText(TranslateString(kLowResolution), page, finding.Name, finding.Resolution,
                          m_options.GoodResolution);
    case TPreflightKind::EmptyFrame:
        return FormatText(TranslateString(kEmptyFrame), page);
    case TPreflightKind::TextOverflow:
        return FormatText(TranslateString(kTextOverflow), page);
    case TPreflightKind::NearTrimEdge:
        // The margin is cast to int for %d, so any fraction is dropped.
        return FormatText(TranslateString(kNearTrimEdge), page, int(TrimSafetyMargin));
    case TPreflightKind::UnusedPicture:
        // Falls through to the return below, which also covers any value outside the cases. This
        // text has no page number.
        break;
    }
    return FormatText(TranslateString(kUnusedPicture), finding.Name);
}
