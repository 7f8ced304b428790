#include "draw/Fontcache.h"

#include "platform/Windows1252.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace {

// Fonts without an em square (bitmap fonts) are measured at this height.
constexpr int kDefaultEmSize = 2048;

int roundToInt(qreal v)
{
    return RoundToInt(v);
}

QFont qtFont(const TFont &font, int pixelSize)
{
    QFont f(font.Name);
    f.setPixelSize(pixelSize);
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.StrikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

} // namespace

TFontInfo::TFontInfo(const TFont &font) : m_font(font)
{
    Measure();
}

float TFontInfo::CharAdvance(uint8_t code, float height) const
{
    return static_cast<float>(m_advanceWidths[code]) / static_cast<float>(m_emSize) * height;
}

char32_t CharacterAt(QStringView text, qsizetype i, int *units)
{
    const QChar c = text[i];
    const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    if (units)
        *units = pair ? 2 : 1;
    return pair ? QChar::surrogateToUcs4(c, text[i + 1]) : c.unicode();
}

TFont WithFace(const TFont &font, const QString &face)
{
    TFont copy = font;
    copy.Name = face;
    return copy;
}

int TFontInfo::Advance(QStringView text, qsizetype i) const
{
    const QChar c = text[i];
    const unsigned char code = Windows1252::fromUnicode(c);
    if (code != '?' || c == u'?')
        return m_advanceWidths[code];
    if (c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
        return 0;
    int units = 1;
    const char32_t character = CharacterAt(text, i, &units);
    const auto known = m_glyphAdvances.constFind(character);
    if (known != m_glyphAdvances.constEnd())
        return *known;
    const QString face = FallbackFace(text, i);
    const QRawFont *raw = &m_rawFont;
    if (!face.isEmpty()) {
        auto font = m_fallbackFonts.find(face);
        if (font == m_fallbackFonts.end()) {
            QRawFont fallback = QRawFont::fromFont(qtFont(WithFace(m_font, face), m_emSize));
            font = m_fallbackFonts.insert(face, fallback);
        }
        raw = &*font;
    }
    // As in the table, a character no face has a glyph for takes the width of the default glyph.
    const QList<quint32> glyphs = raw->glyphIndexesForString(text.mid(i, units).toString());
    const QList<QPointF> advances = raw->advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    const int advance = advances.isEmpty() ? m_advanceWidths['?'] : roundToInt(advances.first().x());
    m_glyphAdvances.insert(character, advance);
    return advance;
}

QString TFontInfo::FallbackFace(QStringView text, qsizetype i) const
{
    const char32_t character = CharacterAt(text, i);
    if (!m_rawFont.isValid() || character < 0x80 || m_rawFont.supportsCharacter(character))
        return QString();
    const auto known = m_fallbackFaces.constFind(character);
    if (known != m_fallbackFaces.constEnd())
        return *known;
    // Qt's text layout asks fontconfig for the face that fills in for the own one.
    QTextLayout layout(QString::fromUcs4(&character, 1), qtFont(m_font, 64));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Where no installed face has the character, Qt lays it with a box that no font file stands
    // behind (no character map, and a family list its familyName() reads past): the own face then
    // draws its default glyph.
    const QRawFont fallback = runs.isEmpty() ? QRawFont() : runs.first().rawFont();
    const bool isFace = fallback.isValid() && !fallback.fontTable("cmap").isEmpty();
    QString face = isFace ? fallback.familyName() : QString();
    if (face == m_rawFont.familyName())
        face.clear();
    m_fallbackFaces.insert(character, face);
    return face;
}

// The face is resolved the way the system's font configuration resolves it (a face that is not
// installed gets its metric-compatible substitute), then read at one em so that a pixel is a
// design unit.
void TFontInfo::Measure()
{
    QRawFont raw = QRawFont::fromFont(qtFont(m_font, kDefaultEmSize));
    if (!raw.isValid())
        return;
    const int unitsPerEm = roundToInt(raw.unitsPerEm());
    m_emSize = unitsPerEm > 0 ? unitsPerEm : kDefaultEmSize;
    raw.setPixelSize(m_emSize);
    m_rawFont = raw;

    QString codes(256, QChar(0));
    for (int code = 0; code < 256; ++code)
        codes[code] = Windows1252::toUnicode(static_cast<unsigned char>(code));
    QList<quint32> glyphs = raw.glyphIndexesForString(codes);
    // A code the font has no glyph for takes the width of its default glyph.
    glyphs.resize(256);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    for (int code = 0; code < 256 && code < advances.size(); ++code)
        m_advanceWidths[code] = roundToInt(advances[code].x());

    TTextMetric &tm = m_textMetrics;
    tm.Ascent = roundToInt(raw.ascent());
    tm.Descent = roundToInt(raw.descent());
    tm.Height = tm.Ascent + tm.Descent;
    tm.InternalLeading = std::max(0, tm.Height - m_emSize);
    tm.ExternalLeading = std::max(0, roundToInt(raw.leading()));
    tm.AveCharWidth = roundToInt(raw.averageCharWidth());
    tm.MaxCharWidth = roundToInt(raw.maxCharWidth());
    tm.Weight = m_font.Bold ? 700 : 400;
    tm.Italic = m_font.Italic;
    tm.Underlined = m_font.Underline;
    tm.StruckOut = m_font.StrikeOut;
}

const TFontInfo &TFontCache::GetFontInfo(const TFont &font)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const TFontInfo &info) {
        return info.Font().Name == font.Name && info.Font().SameStyle(font);
    });
    if (found != m_entries.end())
        return *found;
    return m_entries.emplace_front(font);
}

TFontCache &FontCache()
{
    // Never destroyed: its raw fonts belong to Qt's font machinery, which may be gone when
    // static objects are destroyed at exit.
    static TFontCache &cache = *new TFontCache;
    return cache;
}
