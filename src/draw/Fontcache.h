#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <QHash>
#include <QRawFont>
#include <QString>

// A logical font as the document and the rich text describe it: face name, size in points, style,
// colour (0x00BBGGRR) and character set.
struct TFont {
    QString Name = QStringLiteral("Arial");
    float Size = 8;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    uint32_t Color = 0;
    int Charset = 1;

    bool operator==(const TFont &) const = default;
    bool SameStyle(const TFont &other) const
    {
        return Bold == other.Bold && Italic == other.Italic && Underline == other.Underline &&
               StrikeOut == other.StrikeOut;
    }
};

// Vertical and width metrics of a font at one height, in the unit of that height (design units in
// the font cache, pixels on a device).
struct TTextMetric {
    int Height = 0; // Ascent + Descent
    int Ascent = 0;
    int Descent = 0;
    int InternalLeading = 0; // Height - em size
    int ExternalLeading = 0; // extra gap the font asks for between lines
    int AveCharWidth = 0;
    int MaxCharWidth = 0;
    int Weight = 400;
    bool Italic = false;
    bool Underlined = false;
    bool StruckOut = false;
};

// The design metrics of one face and style, measured once at a height of one em square so that
// one pixel is one design unit. Widths scale linearly with the height asked for, which keeps text
// the same on screen and paper whatever the device's hinting does.
class TFontInfo
{
public:
    explicit TFontInfo(const TFont &font);

    const TFont &Font() const { return m_font; }
    int EmSize() const { return m_emSize; }
    // Advance of each Windows-1252 code 0..255 in design units.
    const std::array<int, 256> &AdvanceWidths() const { return m_advanceWidths; }
    const TTextMetric &TextMetrics() const { return m_textMetrics; }

    // The advance of one character code in whatever unit height is given.
    float CharAdvance(uint8_t code, float height) const;
    // The advance in design units of the character at index i of the text: from the table where
    // Windows-1252 holds the character, otherwise from the glyph of the face that draws it (see
    // FallbackFace). A surrogate pair is one character; its second half takes no room.
    int Advance(QStringView text, qsizetype i) const;
    // The face that draws the character at index i: empty for the font's own face, otherwise the
    // face the system's font configuration chooses because the own face has no glyph for it
    // (Greek in a Latin-only face, Chinese, emoji).
    QString FallbackFace(QStringView text, qsizetype i) const;

private:
    void Measure();

    TFont m_font;
    int m_emSize = 2048;
    std::array<int, 256> m_advanceWidths{};
    TTextMetric m_textMetrics;
    QRawFont m_rawFont;                           // at one em
    mutable QHash<char32_t, int> m_glyphAdvances; // characters outside the table, once measured
    mutable QHash<char32_t, QString> m_fallbackFaces;
    mutable QHash<QString, QRawFont> m_fallbackFonts; // at the own face's em
};

// The character (a surrogate pair joined) that starts at index i, and how many UTF-16 units it takes.
char32_t CharacterAt(QStringView text, qsizetype i, int *units = nullptr);
// A copy of the font with another face.
TFont WithFace(const TFont &font, const QString &face);

// The program-wide cache of design metrics, one entry per face name (case-sensitive) and style.
// Size, colour and character set do not make a new entry. User-interface thread only.
class TFontCache
{
public:
    // The entry for the font's face and style, measured on first use. The cache keeps ownership.
    const TFontInfo &GetFontInfo(const TFont &font);
    int Count() const { return static_cast<int>(m_entries.size()); }

private:
    std::list<TFontInfo> m_entries; // most recently created first
};

TFontCache &FontCache();
