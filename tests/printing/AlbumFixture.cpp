/*
 * Builds a five-page album for the printing tests. Each page's first picture frame gets a PNG of a
 * single colour written into m_dir, the first page also gets a shadowed RTF text, and the last
 * page gets a coloured background. TearDown clears the document and the shared picture manager.
 * Free helpers run external programs and read page sizes and rendered pages from a PDF with
 * pdfinfo and pdftoppm.
 */
#include "AlbumFixture.h"

#include "document/ZereroduDocumentHelper.h"
#include "pictures/BildManager.h"

#include <QProcess>
#include <QRegularExpression>
#include <cmath>

namespace {

constexpr int kPhotoBookA5 = 31;
const QColor kPictureColors[] = {Qt::red, Qt::green, Qt::yellow, Qt::magenta, Qt::cyan};

} // namespace

void AlbumFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    SetupDocument(doc, kPhotoBookA5, 5);
    // Page i gets colour i, so a rendered page can be matched to its picture.
    for (int i = 0; i < 5; ++i) {
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(kPictureColors[i]);
        const QString file = path(QStringLiteral("p%1.png").arg(i));
        ASSERT_TRUE(picture.save(file));
        // The page must already have a frame before Picture(0) is used.
        ASSERT_GT(doc.Pages.at(i)->Piclist.count(), 0);
        doc.Pages.at(i)->Picture(0)->SetPictureFile(file);
    }
    TFBPage &first = *doc.Pages.at(0);
    // The list takes over the element, and the pointer it returns is cast back to set the text's
    // fields.
    auto *text = static_cast<TFBTextElement *>(first.Elementlist.add(std::make_unique<TFBTextElement>(&first)));
    text->CenterX = 74;
    text->CenterY = 190;
    text->Width = 100;
    text->Height = 15;
    // \'fc and \'df are single code-page bytes, so the text runs through the Windows-1252
    // conversion.
    text->SetRTF(QStringLiteral("{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0\\fs40 Gr\\'fc\\'dfe vom Meer}"));
    text->SetHasShadow(true);
    doc.Pages.at(4)->Seitenfarbe = 0xFF0000; // blue
}

void AlbumFixture::TearDown()
{
    doc.Clear();
    // The picture manager is shared across tests, so it is cleared after each one.
    TBildmanager::Instance().Clear();
}

void AlbumFixture::emptyPagesFrom(int index)
{
    for (int i = index; i < doc.Pages.count(); ++i)
        emptyPage(i);
}

void AlbumFixture::emptyPage(int index)
{
    TFBPage &page = *doc.Pages.at(index);
    for (int k = 0; k < page.Piclist.count(); ++k)
        page.Picture(k)->ClearPicture();
    // Elements are removed from the front until the list is empty.
    while (!page.Elementlist.isEmpty())
        page.Elementlist.removeAt(0);
    page.Seitenfarbe = 0xFFFFFF;
}

QString programOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that times out after 30 s or fails only records a test failure; whatever it
    // printed is still returned.
    EXPECT_TRUE(process.waitForFinished(30000)) << qPrintable(program);
    EXPECT_EQ(process.exitCode(), 0) << qPrintable(program) << ": " << process.readAllStandardError().constData();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QList<QSize> pdfPageSizes(const QString &pdf)
{
    // The page range from 1 to 9999 makes pdfinfo print a size line for every page.
    const QString info = programOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                  QStringLiteral("-l"), QStringLiteral("9999"), pdf});
    static const QRegularExpression size(QStringLiteral("Page +\\d+ size: +([\\d.]+) x ([\\d.]+) pts"));
    QList<QSize> sizes;
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto match = it.next();
        // Points become millimetres at 72 points and 25.4 mm per inch: 595.28 points gives 210.
        sizes.append(QSize(int(std::lround(match.captured(1).toDouble() * 25.4 / 72)),
                           int(std::lround(match.captured(2).toDouble() * 25.4 / 72))));
    }
    return sizes;
}

QImage pdfPage(const QString &pdf, int page, int dpi)
{
    const QString number = QString::number(page);
    const QString base = pdf + QStringLiteral("-page");
    // -singlefile writes base.png with no page-number suffix, which is the file read back below.
    programOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), number,
                                               QStringLiteral("-l"), number, QStringLiteral("-singlefile"),
                                               QStringLiteral("-png"), pdf, base});
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}
