/*
 * Keeps a fold shift in millimetres and shows it as the distance from kUsualShift, with the
 * direction in words of the user's language. The shift changes by kStep through the two arrow
 * buttons, or is set from a calibration run. SetShift is the one place that stores the shift and
 * refreshes the label, and the caller reads the result through Shift() after exec. The calibration
 * button saves the printer support's settings to a buffer, runs TKalibrierung, and then loads the
 * settings back.
 */
#include "workspace/printdialogs/DruckpositionKnick.h"

#include "printing/PrinterSupport.h"
#include "workspace/printdialogs/Kalibrierung.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The shift at which the printer puts the fold where it belongs.
constexpr float kUsualShift = -1.2f;
// Millimetres per click, matching the 0,1 mm the explanation text promises.
constexpr float kStep = 0.1f;

} // namespace

TDruckpositionKnickDlg::TDruckpositionKnickDlg(QWidget *parent)
    : QDialog(parent), TLocalizerForm(this), lblErklaerung(new QLabel(this)),
      lblStosskante(new QLabel(QStringLiteral("Stoßkante verschieben"), this)), lblVerschiebung(new QLabel(this)),
      BtnNachLinks(new QPushButton(QStringLiteral("<<"), this)), BtnNachRechts(new QPushButton(QStringLiteral(">>"), this)),
      BtnJustage(new QPushButton(QStringLiteral("Automatische Druckerjustage"), this))
{
    setWindowTitle(QStringLiteral("Bilder-Stoßkante"));
    lblErklaerung->setObjectName(QStringLiteral("lblErklaerung"));
    lblErklaerung->setText(QStringLiteral(
        "Liegt die Stoßkante der beiden Bilder eines gefalteten Bogens nicht genau auf dem Falz, verschieben "
        "Sie die Bilder hier in Schritten von 0,1 mm zur Seite, auf der die Kante liegen soll."));
    lblErklaerung->setWordWrap(true);
    lblStosskante->setObjectName(QStringLiteral("lblStosskante"));
    lblStosskante->setAlignment(Qt::AlignCenter);
    lblVerschiebung->setObjectName(QStringLiteral("lblVerschiebung"));
    lblVerschiebung->setAlignment(Qt::AlignCenter);
    lblVerschiebung->setMinimumWidth(160);
    BtnNachLinks->setObjectName(QStringLiteral("BtnNachLinks"));
    BtnNachRechts->setObjectName(QStringLiteral("BtnNachRechts"));
    // The left button raises the shift and the right one lowers it. DeviationText words a shift
    // above kUsualShift as "nach links", so the label follows the button pressed.
    connect(BtnNachLinks, &QPushButton::clicked, this, [this] { moveBy(kStep); });
    connect(BtnNachRechts, &QPushButton::clicked, this, [this] { moveBy(-kStep); });
    BtnJustage->setObjectName(QStringLiteral("BtnJustage"));
    connect(BtnJustage, &QPushButton::clicked, this, &TDruckpositionKnickDlg::calibrate);

    auto *buttons = OkCancelButtons(this);
    // OK only closes the dialog. The caller takes the value from Shift().
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *row = new QHBoxLayout;
    row->addWidget(BtnNachLinks);
    row->addWidget(lblVerschiebung, 1);
    row->addWidget(BtnNachRechts);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblErklaerung);
    layout->addSpacing(12);
    layout->addWidget(lblStosskante);
    layout->addLayout(row);
    layout->addWidget(BtnJustage, 0, Qt::AlignLeft);
    layout->addWidget(buttons);
    setMinimumWidth(380);
    InitLocalizerForm();
}

void TDruckpositionKnickDlg::RegisterStrings()
{
    RegisterString(QStringLiteral("%.1f mm nach links"));
    RegisterString(QStringLiteral("%.1f mm nach rechts"));
}

void TDruckpositionKnickDlg::AfterTranslate()
{
    // The label's wording comes from translated formats, so it is rebuilt after each translation.
    lblVerschiebung->setText(DeviationText());
}

void TDruckpositionKnickDlg::SetShift(float shift)
{
    // The value is not clamped; any float is stored and shown.
    m_shift = shift;
    lblVerschiebung->setText(DeviationText());
}

void TDruckpositionKnickDlg::moveBy(float millimetres)
{
    // Repeated float additions of 0.1 pile up rounding errors. This is why DeviationText tests for
    // zero with a tolerance instead of comparing exactly.
    SetShift(m_shift + millimetres);
}

// Measures the offset with the calibration sheets; the printer settings it changes are put back.
void TDruckpositionKnickDlg::calibrate()
{
    // A QBuffer without a given array writes into its own internal byte array. That array survives
    // close(), so it can be read back further down.
    QBuffer selection;
    selection.open(QIODevice::WriteOnly);
    PrinterSupport().SaveToStream(selection);
    TKalibrierung calibration(this);
    // The measured offset is negated to give the shift. If the calibration is cancelled, the shift
    // stays as it was.
    if (calibration.exec() == QDialog::Accepted)
        SetShift(-calibration.Offset());
    selection.close();
    // Reopening read-only starts reading at the beginning of what SaveToStream wrote.
    selection.open(QIODevice::ReadOnly);
    // The settings come back whether or not the calibration was accepted, undoing the copies,
    // paper and property changes the calibration made.
    PrinterSupport().LoadFromStream(selection);
}

QString TDruckpositionKnickDlg::DeviationText() const
{
    // Example: a shift of -1.0 gives 0.2, shown as "0,2 mm nach links"; a shift of -1.3 gives
    // -0.1, shown as "0,1 mm nach rechts".
    const float deviation = m_shift - kUsualShift;
    // Catches a value such as -1.2 + 0.1 - 0.1, which should be zero but may differ from it by
    // rounding.
    if (std::fabs(deviation) < 0.0001f)
        return QStringLiteral("0,0 mm");
    const QString format = TranslateString(deviation > 0 ? QStringLiteral("%.1f mm nach links") : QStringLiteral("%.1f mm nach rechts"));
    // The number with the user's own decimal separator.
    QString text = format;
    // Only the magnitude is put in, because the words of the format already give the direction.
    return text.replace(QLatin1String("%.1f"), QLocale().toString(std::fabs(deviation), 'f', 1));
}
