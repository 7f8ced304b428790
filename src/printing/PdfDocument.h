#pragma once

#include "printing/PdfFonts.h"
#include "printing/PdfWriter.h"

#include <map>
#include <QByteArray>
#include <QHash>
#include <QRectF>
#include <QString>

class QImage;
class QIODevice;

// The boxes of a PDF page in points, measured from the lower left corner of its medium.
struct TPdfPageBoxes {
    QSizeF Media;
    QRectF Trim;
    QRectF Bleed;
};

// A PDF/X-4 document written as it is built: pictures go into the file when a page first places
// them, pages when they are done, and the fonts, the resources all pages share, the page tree,
// the sRGB output intent and the metadata at the end.
class TPdfDocument
{
public:
    TPdfDocument(QIODevice &target, const QString &title);

    TPdfFonts &Fonts() { return m_fonts; }
    // The resource name of an image of stored JPEG bytes, embedded as they are, once per picture.
    QByteArray JpegImage(const QByteArray &jpeg, QSize size);
    // The resource name of the image: a JPEG when it is opaque, else lossless with a soft mask;
    // once for each image (as QImage counts them: copies are one).
    QByteArray Image(const QImage &image);
    // The resource name of a graphics state that paints with these opacities (0..1).
    QByteArray Opacity(double fill, double stroke);
    static QByteArray FontName(int font) { return "/F" + QByteArray::number(font); }
    // Adds a page with its content stream, drawn with the shared resources.
    void AddPage(const TPdfPageBoxes &boxes, const QByteArray &content);
    // Writes the rest of the file; raises an EError when the sRGB profile cannot be read.
    void Finish();

private:
    QByteArray encodedImage(const QImage &image);
    QByteArray resources() const;
    QByteArray metadata(const QByteArray &date, const QByteArray &id) const;
    int outputIntent();

    TPdfWriter m_writer;
    TPdfFonts m_fonts;
    QString m_title;
    int m_resources;
    int m_pageTree;
    std::vector<int> m_pages;
    QByteArray m_fontEntries; // the fonts' resource entries, once they are written
    std::map<QByteArray, int> m_images;                  // by resource name
    QHash<const char *, QByteArray> m_jpegs;             // resource names by stored bytes
    QHash<qint64, QByteArray> m_bitmaps;                 // resource names by QImage::cacheKey
    std::map<std::pair<int, int>, QByteArray> m_opacities; // by opacities in thousandths
};
