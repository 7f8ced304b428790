#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// An INI file held in memory, as the language files are kept. It reads UTF-16 text with either
// byte-order mark and, without one, Windows-1252 text. Lines before the first section and lines
// starting with ";" are dropped; a section that appears twice continues the first. An entry is
// "key=value" with the key before the first "="; values are kept exactly as written (no
// trimming). Sections and keys compare without regard to case, and the first entry of a key wins.
class TMyMemIniFile
{
public:
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    bool HasKey(const QString &section, const QString &key) const;
    // Replaces the first entry of the key, or appends one; the section is created when missing.
    void WriteString(const QString &section, const QString &key, const QString &value);

    // The keys of the section's entries in order; empty for a missing section.
    QStringList ReadSection(const QString &section) const;
    // The section names in the order they were created.
    QStringList ReadSections() const;
    // The section's entry lines ("key=value").
    QStringList ReadSectionValues(const QString &section) const;

    void EraseSection(const QString &section);
    // Removes the first entry of the key.
    void DeleteKey(const QString &section, const QString &key);
    void Clear();

    // Clears, then parses the text.
    void LoadFromData(const QByteArray &data);
    void LoadFromStream(QIODevice &stream);
    // A missing or unreadable file gives an empty INI file.
    void LoadFromFile(const QString &path);
    // Parses the text and adds its entries to the existing sections, removing nothing.
    void AddFromData(const QByteArray &data);
    void AddFromStream(QIODevice &stream);

    // Windows-1252 text: each section's name in brackets, its entry lines and one empty line,
    // every line ending in CRLF.
    QByteArray SaveToData() const;
    void SaveToStream(QIODevice &stream) const;
    // Returns false when the file cannot be written.
    bool SaveToFile(const QString &path) const;

    // The lines as SaveToData writes them, without the encoding.
    QStringList lines() const;

private:
    struct Section {
        QString name;
        QStringList entries;         // the lines "key=value" as read
        QHash<QString, int> firstOf; // folded key -> index of its first entry
    };

    static QString keyOf(const QString &entry);
    static QString folded(const QString &text) { return text.toLower(); }
    static void index(Section &section);

    const Section *find(const QString &name) const;
    Section &findOrAdd(const QString &name);
    void addText(const QString &text);
    void addLine(Section *&current, QStringView line);

    QList<Section> m_sections;
    QHash<QString, int> m_sectionIndex; // folded name -> position in m_sections
};

// Decodes the bytes of a language file: UTF-16 with either byte-order mark, otherwise Windows-1252.
QString DecodeIniText(const QByteArray &data);
