#pragma once

#include <map>
#include <QByteArray>
#include <QList>
#include <QRawFont>
#include <QString>
#include <vector>

class TPdfWriter;

// The fonts of a PDF: each face the pages use is embedded once, at the end, as a subset of the
// glyphs they use (named with a six-letter tag, as readers expect of subsets). Glyphs keep their
// numbers in the subset, so the pages select them by glyph number (Identity-H) and a ToUnicode
// map gives the text back for search and copy.
class TPdfFonts
{
public:
    explicit TPdfFonts(TPdfWriter &writer);

    // Whether the face draws glyphs in colours of their own (emoji): those go into a PDF as images.
    static bool HasColourGlyphs(const QRawFont &font);

    // Notes the glyphs as used, each with the text it stands for; returns the object number of
    // the face's font, whose widths (per 1000 units of its size) Width gives.
    int Use(const QRawFont &font, const QList<quint32> &glyphs, const QList<uint> &text);
    double Width(int font, quint32 glyph) const;
    // The object numbers of the fonts used.
    std::vector<int> Objects() const;
    // Writes every font used; raises an EError when a face cannot be subset.
    void Finish();

private:
    struct TFace {
        QRawFont Font;
        int Object = 0;
        std::map<quint32, uint> Glyphs; // what each glyph stands for (0 where unknown)
        std::map<quint32, double> Widths;
    };
    void write(const TFace &face);

    TPdfWriter &m_writer;
    std::vector<TFace> m_faces;
};
