/*
 * Defines the entries of the colour tool list, their little-endian stream form, and the route to
 * the colour dialog. One dialog is installed globally, and ChooseColor runs it with the custom
 * colours read from the settings and written back afterwards. GetColor returns a fixed colour at
 * once and calls ChooseColor only for the "Eigene Farbe" entry.
 */
#include "document/ZereroduColor.h"

#include "document/ColorList.h"
#include "localization/ZQRegistry.h"
#include "platform/Error.h"
#include "platform/Windows1252.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// Not owned here. Install replaces it, and null means no colour can be chosen.
TColorDialog *g_colorDialog = nullptr;

const QString kCustomColorsSection = QStringLiteral("CustomColors");
const QString kColorsValue = QStringLiteral("Colors");

} // namespace

bool TFBColor::GetColor(uint32_t &color) const
{
    if (Color >= 0) {
        color = uint32_t(Color);
        return true;
    }
    // The dialog opens on 0xFFFFFF. The caller's colour stays untouched when it is cancelled or no
    // dialog is installed.
    uint32_t chosen = 0xFFFFFF;
    if (!ChooseColor(chosen))
        return false;
    color = chosen;
    return true;
}

void TFBColor::SaveToStream(QIODevice &stream) const
{
    QDataStream out(&stream);
    out.setByteOrder(QDataStream::LittleEndian);
    const QByteArray name = Windows1252::fromUnicode(Name);
    // The length counts bytes after Windows-1252 encoding, not characters.
    out << qint32(name.size());
    out.writeRawData(name.constData(), int(name.size()));
    out << qint32(Color);
}

void TFBColor::LoadFromStream(QIODevice &stream)
{
    QDataStream in(&stream);
    in.setByteOrder(QDataStream::LittleEndian);
    qint32 length = 0;
    in >> length;
    // The length is checked against the bytes left before anything is allocated, so a corrupt
    // length cannot allocate a huge buffer. Example: a length of 1000 with 12 bytes left throws.
    if (in.status() != QDataStream::Ok || length < 0 || length > stream.bytesAvailable())
        throw EError(QStringLiteral("Ungültige Farbe"));
    QByteArray name(length, Qt::Uninitialized);
    qint32 color = 0;
    if (in.readRawData(name.data(), length) != length || (in >> color).status() != QDataStream::Ok)
        throw EError(QStringLiteral("Ungültige Farbe"));
    // Name and Color change only after both reads have succeeded.
    Name = Windows1252::toUnicode(name);
    Color = color;
}

TColorDialog *TColorDialog::Installed()
{
    return g_colorDialog;
}

void TColorDialog::Install(TColorDialog *dialog)
{
    g_colorDialog = dialog;
}

bool ChooseColor(uint32_t &color)
{
    TColorDialog *dialog = TColorDialog::Installed();
    if (!dialog)
        return false;
    QString customColors = Settings().ReadString(kCustomColorsSection, kColorsValue, QString());
    // The list is refreshed before the dialog opens, so it matches the settings even if the user
    // cancels.
    CustomColorList().RefreshFromCustomColors(customColors);
    uint32_t chosen = color;
    if (!dialog->Execute(chosen, customColors))
        return false;
    color = chosen;
    // Only a confirmed choice writes the dialog's custom colours back and mirrors them into the
    // list again.
    Settings().WriteString(kCustomColorsSection, kColorsValue, customColors);
    CustomColorList().RefreshFromCustomColors(customColors);
    return true;
}
