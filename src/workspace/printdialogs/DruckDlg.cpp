/*
 * Builds the print dialog around the shared printer state behind PrinterSupport(). Setup fills in
 * the hint, page range, fold shift and settings key before exec. exec saves the printer settings
 * to a buffer and reloads them unless the dialog is accepted, so choices made here or in the
 * properties dialog are undone on cancel. Choosing a printer either prepares the album printer and
 * shows its hint, or only selects the printer; it then refreshes the driver, port and comment
 * labels and reads that printer's stored fold shift. Afterwards the caller reads the pages, copies
 * and Shift.
 */
#include "workspace/printdialogs/DruckDlg.h"

#include "localization/ZQRegistry.h"
#include "printing/PrinterSupport.h"
#include "printing/ZereroduPrinter.h"
#include "workspace/printdialogs/DruckerEigenschaften.h"
#include "workspace/printdialogs/DruckpositionKnick.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TZQDruckDlg::TZQDruckDlg(QWidget *parent)
    : QDialog(parent), TLocalizerForm(this), cbDrucker(Named(new QComboBox(this), "cbDrucker")),
      BtnEigenschaften(Named(new QPushButton(QStringLiteral("&Eigenschaften"), this), "BtnEigenschaften")),
      lblTyp(Named(new QLabel(this), "lblTyp")), lblOrt(Named(new QLabel(this), "lblOrt")),
      lblKommentar(Named(new QLabel(this), "lblKommentar")),
      gbInfo(Named(new QGroupBox(QStringLiteral("Hinweis"), this), "gbInfo")),
      meInfo(Named(new QPlainTextEdit(gbInfo), "meInfo")),
      gbDruckbereich(Named(new QGroupBox(QStringLiteral("Druckbereich"), this), "gbDruckbereich")),
      rbAlle(Named(new QRadioButton(QStringLiteral("Alle"), gbDruckbereich), "rbAlle")),
      rbSeiten(Named(new QRadioButton(QStringLiteral("Seiten"), gbDruckbereich), "rbSeiten")),
      edVon(Named(new QLineEdit(gbDruckbereich), "edVon")), edBis(Named(new QLineEdit(gbDruckbereich), "edBis")),
      gbAnzahl(Named(new QGroupBox(QStringLiteral("Anzahl"), this), "gbAnzahl")),
      edAnzahl(Named(new QSpinBox(gbAnzahl), "edAnzahl")), frDruckposition(Named(new QFrame(this), "frDruckposition")),
      BtnDruckposition(Named(new QPushButton(QStringLiteral("Druckposition anpassen"), frDruckposition), "BtnDruckposition"))
{
    setWindowTitle(QStringLiteral("Drucken"));
    meInfo->setReadOnly(true);
    meInfo->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    rbAlle->setChecked(true);
    for (QLineEdit *edit : {edVon, edBis})
        edit->setValidator(new QIntValidator(0, 99999, edit));
    // Copies run from 1 to 1000 and default to 1.
    edAnzahl->setRange(1, 1000);
    edAnzahl->setValue(1);
    // The red frame two pixels around the button.
    frDruckposition->setStyleSheet(QStringLiteral("#frDruckposition { border: 2px solid red; }"));
    auto *frameLayout = new QVBoxLayout(frDruckposition);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    frameLayout->addWidget(BtnDruckposition);

    auto *printerRow = new QHBoxLayout;
    printerRow->addWidget(cbDrucker, 1);
    printerRow->addWidget(BtnEigenschaften);
    auto *printer = new QFormLayout;
    auto *lblDrucker = Named(new QLabel(QStringLiteral("Drucker:"), this), "lblDrucker");
    printer->addRow(lblDrucker, printerRow);
    printer->addRow(Named(new QLabel(QStringLiteral("Typ:"), this), "lblTypTitel"), lblTyp);
    printer->addRow(Named(new QLabel(QStringLiteral("Ort:"), this), "lblOrtTitel"), lblOrt);
    printer->addRow(Named(new QLabel(QStringLiteral("Kommentar:"), this), "lblKommentarTitel"), lblKommentar);

    (new QVBoxLayout(gbInfo))->addWidget(meInfo);
    auto *range = new QGridLayout(gbDruckbereich);
    range->addWidget(rbAlle, 0, 0, 1, 4);
    range->addWidget(rbSeiten, 1, 0);
    range->addWidget(Named(new QLabel(QStringLiteral("von:"), gbDruckbereich), "lblVon"), 1, 1);
    range->addWidget(edVon, 1, 2);
    range->addWidget(Named(new QLabel(QStringLiteral("bis:"), gbDruckbereich), "lblBis"), 1, 3);
    range->addWidget(edBis, 1, 4);
    (new QVBoxLayout(gbAnzahl))->addWidget(edAnzahl);
    auto *rangeAndCopies = new QHBoxLayout;
    rangeAndCopies->addWidget(gbDruckbereich, 3);
    rangeAndCopies->addWidget(gbAnzahl, 1);

    auto *buttons = OkCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(frDruckposition);
    bottom->addStretch();
    bottom->addWidget(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(printer);
    layout->addWidget(gbInfo);
    layout->addLayout(rangeAndCopies);
    layout->addLayout(bottom);
    setMinimumWidth(460);

    // The list is filled before the signal is connected. textActivated fires only on a user's
    // choice anyway, so setCurrentText in fillPrinters does not reach printerChanged.
    fillPrinters();
    connect(cbDrucker, &QComboBox::textActivated, this, &TZQDruckDlg::printerChanged);
    connect(BtnEigenschaften, &QPushButton::clicked, this, [this] {
        // The properties dialog runs modally inside this dialog's exec, so it falls within the
        // span that exec saves and restores.
        TDruckerEigenschaftenDlg properties(this);
        properties.exec();
    });
    // Typing in either page field selects "Seiten".
    connect(edVon, &QLineEdit::textEdited, this, [this] { rbSeiten->setChecked(true); });
    connect(edBis, &QLineEdit::textEdited, this, [this] { rbSeiten->setChecked(true); });
    // A page field left empty takes the other field's value; for example, emptying "von" while
    // "bis" holds 12 prints page 12 only.
    connect(edVon, &QLineEdit::editingFinished, this, [this] { rangeEdited(edVon, edBis); });
    connect(edBis, &QLineEdit::editingFinished, this, [this] { rangeEdited(edBis, edVon); });
    connect(BtnDruckposition, &QPushButton::clicked, this, [this] {
        TDruckpositionKnickDlg fold(this);
        // The fold dialog starts at the current shift; if it is cancelled, m_shift stays as it
        // was.
        fold.SetShift(m_shift);
        if (fold.exec() == QDialog::Accepted)
            m_shift = fold.Shift();
    });
    InitLocalizerForm();
}

void TZQDruckDlg::fillPrinters()
{
    // The current printer's name is read before the list is filled, so the combo box can select it
    // afterwards.
    const QString current = PrinterSupport().Printer().printerName();
    cbDrucker->addItems(PrinterSupport().InstalledPrinters());
    cbDrucker->setCurrentText(current);
    showPrinterLabels();
}

void TZQDruckDlg::showPrinterLabels()
{
    const TPrinterInfo info = PrinterSupport().GetPrinterInfo();
    lblTyp->setText(info.DriverName);
    lblOrt->setText(info.PortName);
    lblKommentar->setText(info.Comment);
}

void TZQDruckDlg::printerChanged(const QString &name)
{
    // With an album printer, the choice goes through it and its hint text replaces the shown hint;
    // without one, the printer is only selected.
    if (m_albumPrinter) {
        m_albumPrinter->ChoosePrinter(name);
        meInfo->setPlainText(m_albumPrinter->HintText());
    } else {
        PrinterSupport().SelectPrinter(name);
    }
    showPrinterLabels();
    // The value is read from the section settingsKey + '\\' + printer name under
    // "RandlosverschiebungY", with the current shift as the default. An empty key keeps the shift
    // unchanged.
    if (!m_settingsKey.isEmpty())
        m_shift = float(Settings().ReadFloat(m_settingsKey + QLatin1Char('\\') + name, QStringLiteral("RandlosverschiebungY"),
                                             m_shift));
}

void TZQDruckDlg::rangeEdited(QLineEdit *edit, QLineEdit *other)
{
    if (edit->text().isEmpty())
        edit->setText(other->text());
}

void TZQDruckDlg::Setup(const QString &hint, int lastPage, float shift, const QString &settingsKey, bool foldPosition)
{
    meInfo->setPlainText(hint);
    // An empty hint hides the whole group.
    gbInfo->setVisible(!hint.isEmpty());
    // The range defaults to 1..lastPage, while "Alle" stays selected as the constructor set it.
    edVon->setText(QStringLiteral("1"));
    edBis->setText(QString::number(lastPage));
    m_shift = shift;
    m_settingsKey = settingsKey;
    frDruckposition->setVisible(foldPosition);
    // The dialog is resized after the visibility changes, so it grows or shrinks to fit the shown
    // groups.
    adjustSize();
}

int TZQDruckDlg::exec()
{
    // An in-memory snapshot of the printer settings, taken before the user can change anything.
    QBuffer before;
    before.open(QIODevice::WriteOnly);
    PrinterSupport().SaveToStream(before);
    const int result = QDialog::exec();
    if (result != QDialog::Accepted) {
        // Closing and reopening read-only keeps the buffer's data and resets the position to 0, so
        // the load reads the snapshot from its start.
        before.close();
        before.open(QIODevice::ReadOnly);
        PrinterSupport().LoadFromStream(before);
    }
    return result;
}

bool TZQDruckDlg::AllPages() const
{
    return rbAlle->isChecked();
}

int TZQDruckDlg::FromPage() const
{
    // Empty or non-numeric text gives 0, since toInt returns 0 on failure.
    return edVon->text().toInt();
}

int TZQDruckDlg::ToPage() const
{
    return edBis->text().toInt();
}

int TZQDruckDlg::Copies() const
{
    // The spin box range keeps this between 1 and 1000.
    return edAnzahl->value();
}
