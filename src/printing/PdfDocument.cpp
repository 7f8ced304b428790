/*
 * Writes a PDF/X-4 file through m_writer as it is built. The object numbers of the page tree and
 * of the resource dictionary that all pages share are reserved at construction, so each page can
 * point to them early. Pictures are embedded when JpegImage or Image first sees them. Finish then
 * fills the reserved objects and adds the metadata, output intent, catalog and info. Finish must
 * follow every AddPage and every resource request, since it lists only what was asked for until
 * then.
 */
#include "printing/PdfDocument.h"

#include "localization/Localize.h"
#include "pictures/PictureCodec.h"
#include "platform/Error.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QUuid>

namespace {

// Where Debian's packages put an sRGB profile (icc-profiles-free, colord-data).
const char *const kSrgbProfiles[] = {"/usr/share/color/icc/sRGB.icc", "/usr/share/color/icc/colord/sRGB.icc"};

// Returns the contents of the first candidate profile that opens for reading; when none does,
// raises an EError whose translated message names the first path.
QByteArray srgbProfile()
{
    for (const char *path : kSrgbProfiles) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    static const QString key = [] {
        const QString missingProfile = QStringLiteral("Das sRGB-Farbprofil für die PDF-Datei fehlt (%1).");
        RegisterString(missingProfile);
        return missingProfile;
    }();
    throw EError(Translate(key).arg(QString::fromLatin1(kSrgbProfiles[0])));
}

// A PDF rectangle array [left bottom right top]: the rectangle is in points with y up, so its
// top() is the lower edge, and 595 by 842 at the origin gives [0 0 595 842].
QByteArray box(const QRectF &r)
{
    return "[" + Pdf::Number(r.left()) + " " + Pdf::Number(r.top()) + " " + Pdf::Number(r.right()) + " " +
           Pdf::Number(r.bottom()) + "]";
}

// An image without an alpha channel counts as opaque at once; otherwise every pixel is checked,
// and a single alpha below 255 makes it translucent. Rows are read as QRgb, so it expects a 32-bit
// format, which encodedImage converts to first.
bool isOpaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return true;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) != 255)
                return false;
        }
    }
    return true;
}

// The title goes into the XMP packet as element text, so markup characters are escaped before
// UTF-8 encoding.
QByteArray xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

} // namespace

// Members initialise in declaration order, so m_writer exists before m_fonts and before the two
// reservations that use it.
TPdfDocument::TPdfDocument(QIODevice &target, const QString &title)
    : m_writer(target), m_fonts(m_writer), m_title(title), m_resources(m_writer.Reserve()),
      m_pageTree(m_writer.Reserve())
{
}

QByteArray TPdfDocument::JpegImage(const QByteArray &jpeg, QSize size)
{
    // The key is the address of the bytes, not their content: shared copies of one QByteArray are
    // embedded once, while an equal buffer elsewhere is embedded again. operator[] inserts an
    // empty name on first sight, and an empty name marks the image as not yet written.
    QByteArray &name = m_jpegs[jpeg.constData()];
    if (name.isEmpty()) {
        const int object = m_writer.AddStream("/Type /XObject /Subtype /Image /Width " +
                                                  QByteArray::number(size.width()) + " /Height " +
                                                  QByteArray::number(size.height()) +
                                                  " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                                              jpeg);
        // The resource name comes from the object number, e.g. object 12 becomes /Im12, and
        // m_images keeps the pair for the resource dictionary.
        name = "/Im" + QByteArray::number(object);
        m_images[name] = object;
    }
    return name;
}

QByteArray TPdfDocument::Image(const QImage &image)
{
    // Copies of a QImage share its cacheKey until one of them is changed, so they reuse one
    // embedded object.
    QByteArray &known = m_bitmaps[image.cacheKey()];
    if (known.isEmpty())
        known = encodedImage(image);
    return known;
}

QByteArray TPdfDocument::encodedImage(const QImage &image)
{
    // ARGB32 is unpremultiplied, so the colour bytes go out straight, as a soft mask beside them
    // expects.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const QByteArray size =
        " /Width " + QByteArray::number(pixels.width()) + " /Height " + QByteArray::number(pixels.height());
    int object = 0;
    if (isOpaque(pixels)) {
        const QByteArray jpeg = encodeJpeg(pixels, StoredJpegQuality);
        if (jpeg.isEmpty())
            throw std::bad_alloc();
        object = m_writer.AddStream(
            "/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
            jpeg);
    } else {
        // Translucent pixels are split into an interleaved RGB plane and a separate alpha plane,
        // both deflated. The alpha is written first as a gray image so that the colour image can
        // name it as its /SMask.
        QByteArray rgb, alpha;
        rgb.reserve(qsizetype(pixels.width()) * pixels.height() * 3);
        alpha.reserve(qsizetype(pixels.width()) * pixels.height());
        for (int y = 0; y < pixels.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                rgb += char(qRed(row[x])), rgb += char(qGreen(row[x])), rgb += char(qBlue(row[x]));
                alpha += char(qAlpha(row[x]));
            }
        }
        const int mask = m_writer.AddStream(
            "/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
            Pdf::Deflate(alpha));
        object = m_writer.AddStream("/Type /XObject /Subtype /Image" + size +
                                        " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /SMask " +
                                        Pdf::Ref(mask),
                                    Pdf::Deflate(rgb));
    }
    const QByteArray name = "/Im" + QByteArray::number(object);
    m_images[name] = object;
    return name;
}

QByteArray TPdfDocument::Opacity(double fill, double stroke)
{
    // Opacities are keyed in thousandths, so 0.5 and 1 become (500, 1000), and values that round
    // alike share one state.
    const std::pair<int, int> key(qRound(fill * 1000), qRound(stroke * 1000));
    QByteArray &name = m_opacities[key];
    if (name.isEmpty())
        name = "/GS" + QByteArray::number(qsizetype(m_opacities.size()));
    return name;
}

void TPdfDocument::AddPage(const TPdfPageBoxes &boxes, const QByteArray &content)
{
    // Each page gets its own deflated content stream. The page dictionary points to the shared
    // resources and the page tree by their reserved numbers, puts the media box at the origin and
    // declares an RGB transparency group for blending.
    const int stream = m_writer.AddStream("/Filter /FlateDecode", Pdf::Deflate(content));
    m_pages.push_back(m_writer.Add("<< /Type /Page /Parent " + Pdf::Ref(m_pageTree) + " /MediaBox " +
                                   box(QRectF(QPointF(0, 0), boxes.Media)) + " /BleedBox " + box(boxes.Bleed) +
                                   " /TrimBox " + box(boxes.Trim) + " /Resources " + Pdf::Ref(m_resources) +
                                   " /Group << /S /Transparency /CS /DeviceRGB >> /Contents " + Pdf::Ref(stream) +
                                   " >>"));
}

QByteArray TPdfDocument::resources() const
{
    // Fonts come from m_fontEntries, which Finish fills beforehand; every image and opacity state
    // requested so far is listed, so any page can use any of them.
    QByteArray fonts, images, states;
    for (const auto &[name, object] : m_images)
        images += name + " " + Pdf::Ref(object) + " ";
    for (const auto &[key, name] : m_opacities)
        states += name + " << /Type /ExtGState /ca " + Pdf::Number(key.first / 1000.0) + " /CA " +
                  Pdf::Number(key.second / 1000.0) + " >> ";
    return "<< /ProcSet [/PDF /Text /ImageB /ImageC] /XObject << " + images + ">> /ExtGState << " + states +
           ">> /Font << " + m_fontEntries + ">> >>";
}

int TPdfDocument::outputIntent()
{
    // The profile has three components (/N 3). Reading it can raise an error, and this happens
    // before the catalog is written.
    const int profile = m_writer.AddStream("/N 3 /Filter /FlateDecode", Pdf::Deflate(srgbProfile()));
    return m_writer.Add("<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (sRGB IEC61966-2.1) "
                        "/RegistryName (http://www.color.org) /Info (sRGB IEC61966-2.1) /DestOutputProfile " +
                        Pdf::Ref(profile) + " >>");
}

QByteArray TPdfDocument::metadata(const QByteArray &date, const QByteArray &id) const
{
    // The 16-byte MD5 file ID, read as a UUID, serves as both the document ID and the instance ID.
    const QByteArray uuid = QUuid::fromRfc4122(id.first(16)).toString(QUuid::WithoutBraces).toLatin1();
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
           "xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\">\n"
           "<dc:format>application/pdf</dc:format>\n"
           "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
           xmlEscaped(m_title) +
           "</rdf:li></rdf:Alt></dc:title>\n"
           "<xmp:CreateDate>" + date + "</xmp:CreateDate><xmp:ModifyDate>" + date +
           "</xmp:ModifyDate><xmp:MetadataDate>" + date +
           "</xmp:MetadataDate>\n<xmp:CreatorTool>Brevoni DazivEvud</xmp:CreatorTool>\n"
           "<pdf:Producer>Brevoni DazivEvud</pdf:Producer><pdf:Trapped>False</pdf:Trapped>\n"
           "<xmpMM:DocumentID>uuid:" + uuid + "</xmpMM:DocumentID><xmpMM:InstanceID>uuid:" + uuid +
           "</xmpMM:InstanceID><xmpMM:VersionID>1</xmpMM:VersionID><xmpMM:RenditionClass>default</xmpMM:RenditionClass>\n"
           "<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>\n"
           "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

void TPdfDocument::Finish()
{
    // Fonts are finished first so that their object numbers are known for the resource entries
    // that follow.
    m_fonts.Finish();
    for (const int font : m_fonts.Objects())
        m_fontEntries += FontName(font) + " " + Pdf::Ref(font) + " ";
    m_writer.Write(m_resources, resources());
    QByteArray kids;
    for (const int page : m_pages)
        kids += Pdf::Ref(page) + " ";
    m_writer.Write(m_pageTree, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                   QByteArray::number(qsizetype(m_pages.size())) + " >>");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray xmpDate = now.toString(Qt::ISODate).toLatin1();
    const QByteArray pdfDate = "(D:" + now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)";
    // The file ID hashes the title, the time, the page count and a random UUID, so two exports of
    // the same album still differ.
    const QByteArray id = QCryptographicHash::hash(m_title.toUtf8() + xmpDate + QByteArray::number(qsizetype(m_pages.size())) +
                                                       QUuid::createUuid().toRfc4122(),
                                                   QCryptographicHash::Md5);
    const int metadataObject = m_writer.AddStream("/Type /Metadata /Subtype /XML", metadata(xmpDate, id));
    const int intent = outputIntent();
    const int catalog = m_writer.Add("<< /Type /Catalog /Pages " + Pdf::Ref(m_pageTree) + " /Metadata " +
                                     Pdf::Ref(metadataObject) + " /OutputIntents [" + Pdf::Ref(intent) + "] >>");
    const int info = m_writer.Add("<< /Title " + Pdf::Text(m_title) +
                                  " /Creator (Brevoni DazivEvud) /Producer (Brevoni DazivEvud) /CreationDate " + pdfDate +
                                  " /ModDate " + pdfDate + " /Trapped /False /GTS_PDFXVersion (PDF/X-4) >>");
    m_writer.Finish(catalog, info, id);
}
