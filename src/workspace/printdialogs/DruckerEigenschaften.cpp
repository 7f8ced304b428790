/*
 * Shows the current printer's paper sizes and three option lists (paper type, quality, tray), and
 * on OK writes the choices into the printer support. The constructor builds the form and fills the
 * paper list once. fillOptions runs from AfterTranslate, so the option boxes are rebuilt whenever
 * the localizer translates, and each box keeps its current pick across a rebuild. apply runs only
 * from the OK handler, just before accept, so Cancel changes nothing in the printer support.
 */
#include "workspace/printdialogs/DruckerEigenschaften.h"

#include "localization/Localize.h"
#include "printing/PrinterSupport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The options that fillOptions and apply go through, in this order. Each one needs its own box in
// optionBox.
constexpr TPrinterOption kOptions[] = {TPrinterOption::MediaType, TPrinterOption::Quality, TPrinterOption::MediaSource};

} // namespace

TDruckerEigenschaftenDlg::TDruckerEigenschaftenDlg(QWidget *parent)
    : QDialog(parent), TLocalizerForm(this), cbPapierformat(Named(new QComboBox(this), "cbPapierformat")),
      cbPapierart(Named(new QComboBox(this), "cbPapierart")), cbQualitaet(Named(new QComboBox(this), "cbQualitaet")),
      cbZufuhr(Named(new QComboBox(this), "cbZufuhr"))
{
    setWindowTitle(QStringLiteral("Druckereigenschaften"));
    auto *form = new QFormLayout;
    form->addRow(Named(new QLabel(QStringLiteral("Papierformat:"), this), "lblPapierformat"), cbPapierformat);
    form->addRow(Named(new QLabel(QStringLiteral("Papierart:"), this), "lblPapierart"), cbPapierart);
    form->addRow(Named(new QLabel(QStringLiteral("Druckqualität:"), this), "lblQualitaet"), cbQualitaet);
    form->addRow(Named(new QLabel(QStringLiteral("Papierzufuhr:"), this), "lblZufuhr"), cbZufuhr);

    auto *buttons = OkCancelButtons(this);
    // apply comes before accept, so the printer support already holds the choices when exec
    // returns Accepted.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(380);
    // The paper list is filled only here. Its names come from the printer, not from translated
    // strings, so AfterTranslate leaves it alone.
    fillPapers();
    InitLocalizerForm();
}

void TDruckerEigenschaftenDlg::RegisterStrings()
{
    RegisterString(QStringLiteral("Standard des Druckers"));
}

// The option boxes begin with the printer's default, whose name follows the language.
void TDruckerEigenschaftenDlg::AfterTranslate()
{
    fillOptions();
}

void TDruckerEigenschaftenDlg::fillPapers()
{
    TPrinterSupport &support = PrinterSupport();
    support.LoadPaperList();
    // This key preselects the matching paper. When no paper matches, the box stays on its first
    // entry, which becomes current when it is added to the empty box.
    const QString current = support.Printer().pageLayout().pageSize().key();
    for (const TPaperInfo &paper : support.Papers()) {
        cbPapierformat->addItem(paper.Name, paper.Key);
        if (paper.Key == current)
            cbPapierformat->setCurrentIndex(cbPapierformat->count() - 1);
    }
    // With one paper or none there is nothing to choose.
    cbPapierformat->setEnabled(cbPapierformat->count() > 1);
}

void TDruckerEigenschaftenDlg::fillOptions()
{
    const TPrinterSupport &support = PrinterSupport();
    for (const TPrinterOption option : kOptions) {
        QComboBox *box = optionBox(option);
        // On the first fill the box is empty, so the pick comes from the printer support's current
        // setting. On later fills, after a language change, the user's unsaved pick is kept.
        const QString chosen = box->count() > 0 ? box->currentData().toString() : support.Option(option);
        box->clear();
        // Empty data marks the printer's default. apply passes this empty string on to SetOption.
        box->addItem(TranslateString(QStringLiteral("Standard des Druckers")), QString());
        for (const TPrinterChoice &choice : support.Choices(option))
            box->addItem(choice.Name, choice.Value);
        // findData gives -1 when the pick is not among the printer's choices. For example, a
        // stored value the printer no longer offers gives -1, and max turns it into 0, the default
        // entry.
        box->setCurrentIndex(std::max(0, box->findData(chosen)));
        // More than one entry means at least one real choice besides the default.
        box->setEnabled(box->count() > 1);
    }
}

void TDruckerEigenschaftenDlg::apply()
{
    TPrinterSupport &support = PrinterSupport();
    const QString key = cbPapierformat->currentData().toString();
    for (const TPaperInfo &paper : support.Papers()) {
        // The size is set only when the chosen key differs from the printer's current page size.
        // Pressing OK without touching the paper therefore leaves a size set elsewhere as it is.
        if (paper.Key == key && key != support.Printer().pageLayout().pageSize().key()) {
            support.SetPaperSize(paper.Width / 10.0f, paper.Height / 10.0f);
            support.SetBorderless(paper.Borderless());
        }
    }
    // Every option is written, including the empty string for the printer's default.
    for (const TPrinterOption option : kOptions)
        support.SetOption(option, optionBox(option)->currentData().toString());
}

QComboBox *TDruckerEigenschaftenDlg::optionBox(TPrinterOption option) const
{
    switch (option) {
    case TPrinterOption::MediaType:
        return cbPapierart;
    case TPrinterOption::Quality:
        return cbQualitaet;
    case TPrinterOption::MediaSource:
        return cbZufuhr;
    }
    // Reached only with a value outside the three enumerators handled above.
    return cbPapierart;
}
