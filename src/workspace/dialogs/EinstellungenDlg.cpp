/*
 * Edits, in megapixels, the largest picture size TBildmanager allows before reducing a picture. OK
 * writes the value to the settings and to the running TBildmanager; Cancel changes nothing.
 */
#include "workspace/dialogs/EinstellungenDlg.h"

#include "localization/ZQRegistry.h"
#include "pictures/BildManager.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The spin box's lowest and highest accepted values.
constexpr double kDefaultMegapixels = 3.87;
constexpr double kLargestMegapixels = 50;

} // namespace

TEinstellungenDlg::TEinstellungenDlg(QWidget *parent)
    : QDialog(parent), TLocalizerForm(this),
      lblMegapixel(Named(new QLabel(QStringLiteral("Größte Bildgröße in Megapixeln:"), this), "lblMegapixel")),
      edMegapixel(Named(new QDoubleSpinBox(this), "edMegapixel")),
      lblHinweis(Named(new QLabel(QStringLiteral("Größere Bilder werden beim Einfügen verkleinert. Wer in A4 oder "
                                                 "größer bei einer Druckerei drucken lässt, wählt 12 oder mehr."),
                                  this),
                       "lblHinweis"))
{
    setWindowTitle(QStringLiteral("Einstellungen"));
    edMegapixel->setRange(kDefaultMegapixels, kLargestMegapixels);
    edMegapixel->setDecimals(2);
    // The setting is shown in millions, so 12000000 shows as 12.00. A value outside 3.87 to 50 is
    // clamped by the spin box.
    edMegapixel->setValue(double(TBildmanager::ReductionLimitFromSettings()) / 1e6);
    lblMegapixel->setBuddy(edMegapixel);
    lblHinweis->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(lblMegapixel, edMegapixel);
    QDialogButtonBox *buttons = OkCancelButtons(this);
    // store() runs before accept(), and only on OK.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        store();
        accept();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblHinweis);
    layout->addWidget(buttons);
    InitLocalizerForm();
}

void TEinstellungenDlg::store()
{
    Settings().WriteFloat(QString(), QLatin1String(TBildmanager::ReductionLimitSetting), edMegapixel->value());
    // Read back through ReductionLimitFromSettings, so the running instance gets the limit the
    // same way a new start would.
    TBildmanager::Instance().ReductionLimit = TBildmanager::ReductionLimitFromSettings();
}
