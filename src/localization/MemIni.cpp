/*
 * Holds INI text in memory as sections of raw "key=value" lines, matched by the folded form of
 * section and key names, while original spelling and line order are kept for saving. Loading
 * decodes UTF-16 marked by a byte-order mark, or else Windows-1252, splits the lines and passes
 * each through addLine, which tracks the current section. Each section's firstOf maps a key to its
 * first line, so duplicate keys survive in the text but only the first is read or written.
 * m_sectionIndex maps names to positions in m_sections and is rebuilt whenever sections shift.
 */
#include "localization/MemIni.h"

#include "platform/Windows1252.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QStringDecoder>

QString DecodeIniText(const QByteArray &data)
{
    // A UTF-16 byte-order mark picks the byte order and is dropped; any other data is read as
    // Windows-1252.
    const bool littleEndian = data.startsWith("\xFF\xFE");
    if (littleEndian || data.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(littleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Default);
        return decoder.decode(data.mid(2));
    }
    return Windows1252::toUnicode(data);
}

QString TMyMemIniFile::keyOf(const QString &entry)
{
    // The key is everything before the first '='; a line without '=' is all key.
    const qsizetype separator = entry.indexOf(QLatin1Char('='));
    return separator < 0 ? entry : entry.left(separator);
}

void TMyMemIniFile::index(Section &section)
{
    section.firstOf.clear();
    // Walking backwards lets earlier lines overwrite later ones, so a duplicate key maps to its
    // first line.
    for (int i = int(section.entries.size()) - 1; i >= 0; --i)
        section.firstOf[folded(keyOf(section.entries[i]))] = i;
}

const TMyMemIniFile::Section *TMyMemIniFile::find(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(folded(name));
    // Points into m_sections; adding or removing sections can invalidate it.
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[*it];
}

TMyMemIniFile::Section &TMyMemIniFile::findOrAdd(const QString &name)
{
    const QString key = folded(name);
    const auto it = m_sectionIndex.constFind(key);
    if (it != m_sectionIndex.constEnd())
        return m_sections[*it];
    // A new section keeps its name as given; later lookups match its folded form.
    m_sectionIndex.insert(key, int(m_sections.size()));
    m_sections.append(Section{name, {}, {}});
    return m_sections.last();
}

QString TMyMemIniFile::ReadString(const QString &section, const QString &key,
                                  const QString &defaultValue) const
{
    const Section *found = find(section);
    if (!found)
        return defaultValue;
    const auto it = found->firstOf.constFind(folded(key));
    if (it == found->firstOf.constEnd())
        return defaultValue;
    const QString &entry = found->entries[*it];
    const qsizetype separator = entry.indexOf(QLatin1Char('='));
    // A line without '=' reads as empty text, not as the default.
    return separator < 0 ? QString() : entry.mid(separator + 1);
}

bool TMyMemIniFile::HasKey(const QString &section, const QString &key) const
{
    const Section *found = find(section);
    return found && found->firstOf.contains(folded(key));
}

void TMyMemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section &target = findOrAdd(section);
    const QString line = key + QLatin1Char('=') + value;
    const auto it = target.firstOf.constFind(folded(key));
    if (it != target.firstOf.constEnd()) {
        // Replaces only the first line with this key, now spelled as given; later duplicates stay.
        target.entries[*it] = line;
        return;
    }
    target.firstOf.insert(folded(key), int(target.entries.size()));
    target.entries.append(line);
}

QStringList TMyMemIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const Section *found = find(section)) {
        // Keys in file order, duplicates included.
        for (const QString &entry : found->entries)
            keys.append(keyOf(entry));
    }
    return keys;
}

QStringList TMyMemIniFile::ReadSections() const
{
    QStringList names;
    for (const Section &section : m_sections)
        names.append(section.name);
    return names;
}

QStringList TMyMemIniFile::ReadSectionValues(const QString &section) const
{
    const Section *found = find(section);
    return found ? found->entries : QStringList();
}

void TMyMemIniFile::EraseSection(const QString &section)
{
    const auto it = m_sectionIndex.constFind(folded(section));
    if (it == m_sectionIndex.constEnd())
        return;
    // Sections after the removed one move down, so the whole index is rebuilt.
    m_sections.removeAt(*it);
    m_sectionIndex.clear();
    for (int i = 0; i < m_sections.size(); ++i)
        m_sectionIndex.insert(folded(m_sections[i].name), i);
}

void TMyMemIniFile::DeleteKey(const QString &section, const QString &key)
{
    const auto it = m_sectionIndex.constFind(folded(section));
    if (it == m_sectionIndex.constEnd())
        return;
    Section &target = m_sections[*it];
    const auto entry = target.firstOf.constFind(folded(key));
    if (entry == target.firstOf.constEnd())
        return;
    // Only the first line with the key goes; re-indexing then exposes a later duplicate, if any.
    target.entries.removeAt(*entry);
    index(target);
}

void TMyMemIniFile::Clear()
{
    m_sections.clear();
    m_sectionIndex.clear();
}

void TMyMemIniFile::addLine(Section *&current, QStringView line)
{
    // Empty lines and ';' comments are dropped; nothing is trimmed, so an indented ';' line counts
    // as an entry.
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
        return;
    // A bracketed line opens or reopens a section; a repeated header adds lines to the earlier
    // one.
    if (line.size() >= 2 && line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
        current = &findOrAdd(line.mid(1, line.size() - 2).toString());
        return;
    }
    // Lines before the first header are dropped.
    if (!current)
        return;
    const QString entry = line.toString();
    const QString key = folded(keyOf(entry));
    // Duplicates are appended, but the index keeps pointing at the first.
    if (!current->firstOf.contains(key))
        current->firstOf.insert(key, int(current->entries.size()));
    current->entries.append(entry);
}

void TMyMemIniFile::addText(const QString &text)
{
    // Lines end with CRLF, LF or a lone CR.
    Section *current = nullptr;
    qsizetype start = 0;
    // Runs one past the end to flush a last line that has no line end.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        addLine(current, QStringView(text).mid(start, i - start));
        // Trace "a\r\nb": the CR at 1 ends "a", the LF is skipped, start becomes 3, and the end
        // flushes "b".
        if (i + 1 < text.size() && text[i] == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
}

void TMyMemIniFile::LoadFromData(const QByteArray &data)
{
    // Replaces everything; AddFromData alone merges into existing sections.
    Clear();
    AddFromData(data);
}

void TMyMemIniFile::LoadFromStream(QIODevice &stream)
{
    LoadFromData(stream.readAll());
}

void TMyMemIniFile::LoadFromFile(const QString &path)
{
    QFile file(path);
    // An unreadable file leaves the object empty, as an empty file would.
    if (file.open(QIODevice::ReadOnly))
        LoadFromStream(file);
    else
        Clear();
}

void TMyMemIniFile::AddFromData(const QByteArray &data)
{
    addText(DecodeIniText(data));
}

void TMyMemIniFile::AddFromStream(QIODevice &stream)
{
    AddFromData(stream.readAll());
}

QStringList TMyMemIniFile::lines() const
{
    QStringList result;
    for (const Section &section : m_sections) {
        result.append(QLatin1Char('[') + section.name + QLatin1Char(']'));
        result.append(section.entries);
        // A blank line follows each section.
        result.append(QString());
    }
    return result;
}

QByteArray TMyMemIniFile::SaveToData() const
{
    QByteArray data;
    for (const QString &line : lines())
        data += Windows1252::fromUnicode(line) + "\r\n";
    return data;
}

void TMyMemIniFile::SaveToStream(QIODevice &stream) const
{
    stream.write(SaveToData());
}

bool TMyMemIniFile::SaveToFile(const QString &path) const
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    return file.open(QIODevice::WriteOnly) && file.write(SaveToData()) >= 0 && file.commit();
}
