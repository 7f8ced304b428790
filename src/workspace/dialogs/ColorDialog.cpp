/*
 * Wraps QColorDialog as the program's colour chooser and carries its custom colour slots to and
 * from a text with one line per slot.
 */
#include "workspace/dialogs/ColorDialog.h"

#include "workspace/common/ColorRef.h"

#include <QApplication>
#include <QColorDialog>

namespace {

QString hexColor(const QColor &color)
{
    // Six uppercase hex digits padded with zeros; for example, 0xFF gives "0000FF".
    return QString::number(QColorToColorRef(color), 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

} // namespace

void TQtColorDialog::SetCustomColors(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The n-th non-empty line fills slot n, whatever number its key names. Extra lines are
    // ignored, and a line that does not parse leaves its slot as it was.
    for (int i = 0; i < lines.size() && i < QColorDialog::customCount(); ++i) {
        bool ok = false;
        const uint value = lines[i].section(QLatin1Char('='), 1).trimmed().toUInt(&ok, 16);
        if (ok)
            QColorDialog::setCustomColor(i, ColorRefToQColor(value));
    }
}

QString TQtColorDialog::CustomColorsText()
{
    QStringList lines;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        lines.append(QStringLiteral("Color%1=%2").arg(i).arg(hexColor(QColorDialog::customColor(i))));
    return lines.join(QLatin1Char('\n'));
}

bool TQtColorDialog::Execute(uint32_t &color, QString &customColors)
{
    SetCustomColors(customColors);
    QColorDialog dialog(ColorRefToQColor(color), QApplication::activeWindow());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // On cancel, both color and customColors stay unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    color = QColorToColorRef(dialog.selectedColor());
    customColors = CustomColorsText();
    return true;
}

void InstallQtColorDialog()
{
    // Static, so the pointer handed to Install stays valid until the program ends.
    static TQtColorDialog dialog;
    TColorDialog::Install(&dialog);
}
