/*
 * Lets the user set the border colour and width of one picture frame element, which the dialog
 * holds by reference. The constructor builds the form, and the localizer fills the width list
 * through AfterTranslate. accept() first records the frame's border with the undo manager, then
 * writes the selected width and colour to the frame, so cancelling leaves the frame unchanged.
 */
#include "workspace/dialogs/BildRahmen.h"

#include "document/ZereroduDocument.h"
#include "workspace/common/ColorPopupButton.h"
#include "workspace/history/UndoManager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

TBildRahmen::TBildRahmen(TFBPictureElement &frame, QWidget *parent)
    : QDialog(parent), TLocalizerForm(this), m_frame(frame), btnFarbe(new TZQColorPopupButton(this)),
      cbDicke(new QComboBox(this))
{
    setObjectName(QStringLiteral("BildRahmen"));
    setWindowTitle(QStringLiteral("Bildrahmen"));
    btnFarbe->setObjectName(QStringLiteral("btnFarbe"));
    btnFarbe->SetColorButtonStyle(TColorButtonStyle::cbsColor);
    btnFarbe->SetColor(frame.BorderColor());
    cbDicke->setObjectName(QStringLiteral("cbDicke"));
    cbDicke->setMinimumWidth(160);

    auto *lblFarbe = new QLabel(QStringLiteral("Farbe:"), this);
    lblFarbe->setObjectName(QStringLiteral("lblFarbe"));
    auto *lblDicke = new QLabel(QStringLiteral("Dicke:"), this);
    lblDicke->setObjectName(QStringLiteral("lblDicke"));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnAbbrechen"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *form = new QFormLayout(this);
    form->addRow(lblFarbe, btnFarbe);
    form->addRow(lblDicke, cbDicke);
    form->addRow(buttons);
    form->setSizeConstraint(QLayout::SetFixedSize);
    InitLocalizerForm();
}

QString TBildRahmen::WidthText(float width)
{
    // Two decimals in the current locale, so the list and the lookup in AfterTranslate format a
    // width the same way; for example, 0.35 gives "0,35 mm" in a German locale.
    return QLocale().toString(width, 'f', 2) + QStringLiteral(" mm");
}

void TBildRahmen::RegisterStrings()
{
    RegisterString(QStringLiteral("ohne"));
}

// The list is rebuilt in the new language, keeping the selection; at the first translation it
// selects the frame's width.
void TBildRahmen::AfterTranslate()
{
    // -2 marks the first fill, when the list is still empty. -1 cannot serve as the marker,
    // because it is a valid current index meaning "no selection" and must be kept as such.
    const int selected = cbDicke->count() ? cbDicke->currentIndex() : -2;
    cbDicke->clear();
    for (const float width : kWidths)
        cbDicke->addItem(width == 0 ? QStringLiteral("-") + TranslateString(QStringLiteral("ohne")) +
                                          QStringLiteral("-")
                                    : WidthText(width));
    if (selected != -2) {
        cbDicke->setCurrentIndex(selected);
        return;
    }
    // A frame without a border selects "-ohne-"; a width the list lacks selects nothing.
    const QString current = WidthText(m_frame.BorderWidth());
    // Index 0 is the no-border entry. Any other width is matched by its text; for example, 0.5
    // gives "0,50 mm", which is row 4.
    const int match = m_frame.BorderWidth() == 0 ? 0 : cbDicke->findText(current, Qt::MatchExactly);
    cbDicke->setCurrentIndex(match);
}

float TBildRahmen::SelectedWidth() const
{
    const int index = cbDicke->currentIndex();
    // A list with no selection counts as no border.
    return index < 0 ? 0.0f : kWidths[size_t(index)];
}

void TBildRahmen::accept()
{
    // Recorded before the changes, so the undo step holds the old border.
    TUndoManager::Instance().RecordBorder(m_frame);
    m_frame.SetBorderWidth(SelectedWidth());
    m_frame.SetBorderColor(btnFarbe->Color());
    QDialog::accept();
}
