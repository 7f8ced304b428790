/*
 * Embeds the fonts of PDF text as Type0 fonts, each with one subsetted CID font beneath it. Use
 * records each face once, matched by family, style name, weight and style. It reserves the face's
 * object number at once so that content can name the font, and it collects the glyphs used, the
 * character each stands for and each glyph's width in 1000ths of the em. Finish must come after
 * all text: for each face, write rebuilds a font file from its tables and subsets it with
 * HarfBuzz, keeping glyph numbers. It then writes the file stream, descriptor, CID font and
 * ToUnicode map, and fills the reserved Type0 object last.
 */
#include "printing/PdfFonts.h"

#include "platform/Error.h"
#include "printing/PdfWriter.h"

#include <algorithm>
#include <hb-subset.h>
#include <memory>
#include <QtEndian>

namespace {

// The tables a face is rebuilt from before subsetting: the outlines and what a reader needs.
const char *const kTrueTypeTables[] = {"cmap", "cvt ", "fpgm", "glyf", "head", "hhea", "hmtx",
                                       "loca", "maxp", "name", "OS/2", "post", "prep"};
// Faces without glyf outlines use this list, which has no loca, cvt, fpgm or prep.
const char *const kCffTables[] = {"CFF ", "cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2", "post"};

// Reads four tag bytes as the big-endian 32-bit value a table directory stores; the tag must have
// four bytes.
quint32 tagValue(const char *tag)
{
    return qFromBigEndian<quint32>(tag);
}

// The face as a font file of its own tables, from whatever file or collection it came from.
QByteArray fontFile(const QRawFont &font, bool cff)
{
    // Tables the face lacks are left out, so the directory lists only those actually read.
    std::vector<std::pair<const char *, QByteArray>> tables;
    for (const char *tag : cff ? std::vector<const char *>(std::begin(kCffTables), std::end(kCffTables))
                               : std::vector<const char *>(std::begin(kTrueTypeTables), std::end(kTrueTypeTables))) {
        QByteArray table = font.fontTable(tag);
        if (!table.isEmpty())
            tables.emplace_back(tag, std::move(table));
    }
    // The header fields follow from the largest power of two not above count. For 13 tables, power
    // is 8 and log is 3, giving searchRange 128 and rangeShift 13*16-128 = 80.
    const quint16 count = quint16(tables.size());
    quint16 power = 1, log = 0;
    while (power * 2 <= count)
        power *= 2, ++log;
    // The 12-byte header and 16 directory bytes per table come first, zero-filled. Each table's
    // offset is the file size at the moment it is appended.
    QByteArray file(12 + 16 * count, '\0');
    auto put32 = [&file](qsizetype at, quint32 v) { qToBigEndian(v, file.data() + at); };
    auto put16 = [&file](qsizetype at, quint16 v) { qToBigEndian(v, file.data() + at); };
    put32(0, cff ? tagValue("OTTO") : 0x00010000);
    put16(4, count);
    put16(6, quint16(power * 16));
    put16(8, log);
    put16(10, quint16(count * 16 - power * 16));
    for (quint16 i = 0; i < count; ++i) {
        const QByteArray &table = tables[i].second;
        const qsizetype record = 12 + 16 * i;
        put32(record, tagValue(tables[i].first));
        put32(record + 8, quint32(file.size()));
        put32(record + 12, quint32(table.size()));
        file += table;
        // Pads each table to a multiple of four bytes so the next offset stays aligned. A 10-byte
        // table gets (4-2)%4 = 2 zero bytes; a 12-byte one gets 0.
        file += QByteArray((4 - table.size() % 4) % 4, '\0');
    }
    return file;
}

// One overload per HarfBuzz handle type, so THbPointer releases each handle through its matching
// destroy call.
struct THbDeleter {
    void operator()(hb_blob_t *b) const { hb_blob_destroy(b); }
    void operator()(hb_face_t *f) const { hb_face_destroy(f); }
    void operator()(hb_subset_input_t *i) const { hb_subset_input_destroy(i); }
};
template <typename T> using THbPointer = std::unique_ptr<T, THbDeleter>;

// The glyphs of the font file (glyph numbers kept) and nothing else it needs not.
QByteArray subset(const QByteArray &file, const std::map<quint32, uint> &glyphs)
{
    // A read-only blob borrows file's bytes without copying them, so file must outlive the blob
    // and the face made from it.
    const THbPointer<hb_blob_t> blob(
        hb_blob_create(file.constData(), unsigned(file.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    const THbPointer<hb_face_t> face(hb_face_create(blob.get(), 0));
    const THbPointer<hb_subset_input_t> input(hb_subset_input_create_or_fail());
    // A failure to create the input or to subset returns an empty array, which write turns into an
    // error.
    if (!input)
        return QByteArray();
    hb_set_t *kept = hb_subset_input_glyph_set(input.get());
    // Glyph 0 is kept alongside the glyphs that were used.
    hb_set_add(kept, 0);
    for (const auto &glyph : glyphs)
        hb_set_add(kept, glyph.first);
    // Retaining glyph numbers keeps the numbers written in content and in the W array pointing at
    // the right outlines, so CIDs map to glyphs by identity.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
    const THbPointer<hb_face_t> result(hb_subset_or_fail(face.get(), input.get()));
    if (!result)
        return QByteArray();
    const THbPointer<hb_blob_t> out(hb_face_reference_blob(result.get()));
    unsigned length = 0;
    const char *data = hb_blob_get_data(out.get(), &length);
    // The data is copied into the QByteArray before out releases it.
    return QByteArray(data, qsizetype(length));
}

// Six capital letters that differ between subsets of the same face.
QByteArray subsetTag(const QRawFont &font, const std::map<quint32, uint> &glyphs)
{
    // Mixes the name hashes with each glyph number in map order, then emits six base-26 digits,
    // least significant first. A hash of 27 gives BBAAAA.
    size_t hash = qHash(font.familyName()) ^ qHash(font.styleName());
    for (const auto &glyph : glyphs)
        hash = hash * 31 + glyph.first;
    QByteArray tag;
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag += char('A' + hash % 26);
    return tag;
}

// Keeps the ASCII letters, digits and hyphens of family-style and drops everything else, so Book
// Face and Bold Italic give BookFace-BoldItalic.
QByteArray postScriptName(const QRawFont &font)
{
    QByteArray name;
    for (const QChar c : font.familyName() + QLatin1Char('-') + font.styleName()) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            name += char(c.unicode());
        else if (c == QLatin1Char('-'))
            name += '-';
    }
    return name;
}

// The widths array of the glyphs used, one entry each.
QByteArray widthsArray(const std::map<quint32, double> &widths)
{
    // Each glyph gets its own entry, made of its number followed by a one-element array holding
    // its width, rather than a shared range.
    QByteArray array = "[";
    for (const auto &width : widths)
        array += QByteArray::number(width.first) + " [" + Pdf::Number(width.second) + "] ";
    return array + "]";
}

QByteArray hex4(uint value)
{
    // Four upper-case hex digits, zero-padded: 65 gives 0041. A value above 0xFFFF keeps all its
    // digits.
    return QByteArray::number(value, 16).rightJustified(4, '0').toUpper();
}

// The characters each glyph stands for, for search and copy.
QByteArray toUnicodeMap(const std::map<quint32, uint> &glyphs)
{
    // Codes are two bytes, matching Identity-H. Glyphs above 0xFFFF, and glyphs whose character is
    // 0 (unknown), are left out of the map.
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<quint32, uint>> known;
    for (const auto &glyph : glyphs) {
        if (glyph.second != 0 && glyph.first <= 0xFFFF)
            known.emplace_back(glyph);
    }
    // Entries go in sections of at most 100, the limit of a bfchar block; 250 entries make
    // sections of 100, 100 and 50.
    for (size_t from = 0; from < known.size(); from += 100) {
        const size_t to = std::min(known.size(), from + 100);
        map += QByteArray::number(qsizetype(to - from)) + " beginbfchar\n";
        for (size_t i = from; i < to; ++i) {
            const char32_t c = known[i].second;
            QByteArray units;
            // A character beyond the BMP becomes a surrogate pair, so its destination holds two
            // four-digit units.
            for (const QChar unit : QString::fromUcs4(&c, 1))
                units += hex4(unit.unicode());
            map += "<" + hex4(known[i].first) + "> <" + units + ">\n";
        }
        map += "endbfchar\n";
    }
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

} // namespace

TPdfFonts::TPdfFonts(TPdfWriter &writer) : m_writer(writer) {}

bool TPdfFonts::HasColourGlyphs(const QRawFont &font)
{
    return !font.fontTable("CBDT").isEmpty() || !font.fontTable("sbix").isEmpty() || !font.fontTable("COLR").isEmpty();
}

int TPdfFonts::Use(const QRawFont &font, const QList<quint32> &glyphs, const QList<uint> &text)
{
    auto face = std::find_if(m_faces.begin(), m_faces.end(), [&font](const TFace &f) {
        return f.Font.familyName() == font.familyName() && f.Font.styleName() == font.styleName() &&
               f.Font.weight() == font.weight() && f.Font.style() == font.style();
    });
    if (face == m_faces.end()) {
        m_faces.push_back({font, m_writer.Reserve(), {}, {}});
        face = m_faces.end() - 1;
    }
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // Glyphs past the end of text get 0. A glyph first seen with 0 takes the first real
        // character that comes later, and a known character is never replaced.
        const uint character = i < text.size() ? text[i] : 0;
        auto [glyph, added] = face->Glyphs.emplace(glyphs[i], character);
        if (!added && glyph->second == 0)
            glyph->second = character;
        // emplace keeps the first width recorded for a glyph. An advance of 12 px at a 24 px size
        // gives 500.
        face->Widths.emplace(glyphs[i], advances[i].x() / font.pixelSize() * 1000);
    }
    return face->Object;
}

// Searches the faces by object number; an unknown font or glyph gives 0.
double TPdfFonts::Width(int font, quint32 glyph) const
{
    for (const TFace &face : m_faces) {
        if (face.Object == font) {
            const auto width = face.Widths.find(glyph);
            return width == face.Widths.end() ? 0 : width->second;
        }
    }
    return 0;
}

std::vector<int> TPdfFonts::Objects() const
{
    std::vector<int> objects;
    for (const TFace &face : m_faces)
        objects.push_back(face.Object);
    return objects;
}

// Each subset is built only from the glyphs gathered by Use so far.
void TPdfFonts::Finish()
{
    for (const TFace &face : m_faces)
        write(face);
}

void TPdfFonts::write(const TFace &face)
{
    const QRawFont &font = face.Font;
    // A face without glyf is treated as CFF. It gets an OTTO file, a FontFile3 stream with subtype
    // OpenType, and a CIDFontType0 without CIDToGIDMap.
    const bool cff = font.fontTable("glyf").isEmpty();
    const QByteArray file = subset(fontFile(font, cff), face.Glyphs);
    if (file.isEmpty())
        throw EError(QStringLiteral("PDF: the font %1 cannot be embedded").arg(font.familyName()));
    const QByteArray name = "/" + subsetTag(font, face.Glyphs) + "+" + postScriptName(font);
    // Metrics come in pixels at the font's pixel size; scale turns them into 1000-unit glyph
    // space. Boxes run y down, so bottom and top are negated to form the lower and upper bounds.
    const double scale = 1000.0 / font.pixelSize();
    const QRectF box = [&] {
        QRectF all;
        for (const auto &glyph : face.Glyphs)
            all |= font.boundingRect(glyph.first);
        return all;
    }();
    // Length1 gives the uncompressed size of the TrueType file.
    const int fontFileObject =
        cff ? m_writer.AddStream("/Subtype /OpenType /Filter /FlateDecode", Pdf::Deflate(file))
            : m_writer.AddStream("/Length1 " + QByteArray::number(file.size()) + " /Filter /FlateDecode",
                                 Pdf::Deflate(file));
    const int descriptor = m_writer.Add(
        "<< /Type /FontDescriptor /FontName " + name + " /Flags 4 /FontBBox [" + Pdf::Number(box.left() * scale) +
        " " + Pdf::Number(-box.bottom() * scale) + " " + Pdf::Number(box.right() * scale) + " " +
        Pdf::Number(-box.top() * scale) + "] /ItalicAngle 0 /Ascent " + Pdf::Number(font.ascent() * scale) +
        " /Descent " + Pdf::Number(-font.descent() * scale) + " /CapHeight " +
        Pdf::Number(font.capHeight() * scale) + " /StemV 80 " + (cff ? "/FontFile3 " : "/FontFile2 ") +
        Pdf::Ref(fontFileObject) + " >>");
    const int descendant = m_writer.Add(
        "<< /Type /Font /Subtype " + QByteArray(cff ? "/CIDFontType0" : "/CIDFontType2") + " /BaseFont " + name +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
        Pdf::Ref(descriptor) + " /DW 0 /W " + widthsArray(face.Widths) +
        (cff ? QByteArray() : QByteArray(" /CIDToGIDMap /Identity")) + " >>");
    const int toUnicode = m_writer.AddStream("/Filter /FlateDecode", Pdf::Deflate(toUnicodeMap(face.Glyphs)));
    // The reserved Type0 object is written last, once its descendant and ToUnicode stream exist to
    // be referenced.
    m_writer.Write(face.Object, "<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                                    " /Encoding /Identity-H /DescendantFonts [" + Pdf::Ref(descendant) +
                                    "] /ToUnicode " + Pdf::Ref(toUnicode) + " >>");
}
