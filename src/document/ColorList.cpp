/*
 * Keeps 32 colour slots, with -1 for an empty one, and the program-wide list behind them, which is
 * made and loaded from the data folder on first use and written back only once made. Loading packs
 * the colours that parse into the first slots in file order, and saving writes only filled slots.
 * A gap between colours therefore closes after saving and loading again: a colour in slot 1 with
 * slot 0 empty comes back in slot 0.
 */
#include "document/ColorList.h"

#include "document/AlbumFile.h"
#include "localization/ZQRegistry.h"
#include "platform/Error.h"

#include <QFile>
#include <QTextStream>
#include <memory>

namespace {

std::unique_ptr<TColorList> g_customColors;

const QString kFileName = QStringLiteral("custcolo.dat");

// "$00ff8040" and the other hexadecimal forms a line may use ("0x...", "#..."), or decimal.
bool parseColorLine(QString line, int32_t *color)
{
    line = line.trimmed();
    bool ok = false;
    qlonglong value = -1;
    if (line.startsWith(QLatin1Char('$')) || line.startsWith(QLatin1Char('#')))
        value = line.mid(1).toLongLong(&ok, 16);
    else if (line.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = line.mid(2).toLongLong(&ok, 16);
    else
        value = line.toLongLong(&ok, 10);
    // Negative values and values above 0x7FFFFFFF are refused, so -1 never enters a slot from a
    // file; "$00ff8040" gives 16744512.
    if (!ok || value < 0 || value > 0x7FFFFFFF)
        return false;
    *color = int32_t(value);
    return true;
}

} // namespace

TColorList::TColorList()
{
    Clear();
}

int TColorList::Count() const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](int32_t color) { return color != -1; }));
}

void TColorList::Clear()
{
    m_slots.fill(-1);
}

int TColorList::Add(int32_t color, int preferredSlot)
{
    // A colour already held returns its slot, so adding it twice takes one slot.
    for (int slot = 0; slot < kSlots; ++slot) {
        if (m_slots[slot] == color)
            return slot;
    }
    for (int slot = 0; slot < kSlots; ++slot) {
        if (m_slots[slot] == -1) {
            m_slots[slot] = color;
            return slot;
        }
    }
    // With all 32 slots full the preferred slot is overwritten, clamped into range: 40 becomes 31.
    const int slot = std::clamp(preferredSlot, 0, kSlots - 1);
    m_slots[slot] = color;
    return slot;
}

void TColorList::LoadFromFile(const QString &path)
{
    Clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    int slot = 0;
    // The slot advances only on a parsed line, and reading stops after 32 colours.
    while (slot < kSlots && !in.atEnd()) {
        int32_t color = -1;
        if (parseColorLine(in.readLine(), &color))
            m_slots[slot++] = color;
    }
}

void TColorList::SaveToFile(const QString &path) const
{
    QByteArray text;
    for (int32_t color : m_slots) {
        if (color != -1)
            text += QStringLiteral("$%1\r\n").arg(uint32_t(color), 8, 16, QLatin1Char('0')).toLatin1();
    }
    WriteFileSafely(path, [&text](QIODevice &device) {
        if (device.write(text) != text.size())
            throw EError(device.errorString());
    });
}

void TColorList::RefreshFromCustomColors(const QString &text)
{
    Clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const qsizetype equals = lines[i].indexOf(QLatin1Char('='));
        bool ok = false;
        const qlonglong value = lines[i].mid(equals + 1).trimmed().toLongLong(&ok, 16);
        // A line without '=' is refused by equals >= 0 even when the whole line parses; the line's
        // index is the preferred slot.
        if (equals >= 0 && ok && value >= 0 && value <= 0x7FFFFFFF)
            Add(int32_t(value), i);
    }
}

TColorList &CustomColorList()
{
    if (!g_customColors) {
        g_customColors = std::make_unique<TColorList>();
        g_customColors->LoadFromFile(DataFile(kFileName));
    }
    return *g_customColors;
}

void SaveCustomColorList()
{
    if (g_customColors)
        g_customColors->SaveToFile(DataFile(kFileName));
}
