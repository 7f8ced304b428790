/*
 * Counts differing pixels after converting both images to one format, and decides a reference
 * check: rewrite the reference in update mode, pass on zero differences, or save the rendered
 * image and say why it failed.
 */
#include "ImageComparison.h"

#include <cstdlib>
#include <QFileInfo>

namespace ImageComparison {

namespace {

// All four channels, alpha included, must be within tolerance; with tolerance 2, red 100 against
// 103 alone makes the pixel differ.
bool channelsClose(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

QString actualPathFor(const QString &referencePath)
{
    const QFileInfo info(referencePath);
    // completeBaseName drops only the last suffix, so dir/grid.png gives dir/grid.actual.png.
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".actual.png");
}

} // namespace

qsizetype CountDifferentPixels(const QImage &a, const QImage &b, int tolerance)
{
    if (a.size() != b.size())
        return -1;
    // Converting both lets each scanline be read as QRgb whatever format the images were stored
    // in.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qsizetype different = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            different += channelsClose(p[col], q[col], tolerance) ? 0 : 1;
    }
    return different;
}

testing::AssertionResult MatchesReferenceImage(const QImage &actual, const QString &referencePath,
                                               int tolerance)
{
    // In update mode nothing is compared; the check passes whenever the reference could be
    // written.
    if (qEnvironmentVariableIntValue("DZ_UPDATE_REFERENCE_IMAGES") == 1) {
        if (!actual.save(referencePath, "PNG"))
            return testing::AssertionFailure() << "cannot write " << referencePath.toStdString();
        return testing::AssertionSuccess();
    }
    const QImage expected(referencePath);
    // A missing or unreadable reference also yields -1; the messages below tell it apart from a
    // size mismatch by testing isNull again.
    const qsizetype different = expected.isNull() ? -1 : CountDifferentPixels(actual, expected, tolerance);
    if (different == 0)
        return testing::AssertionSuccess();
    const QString actualPath = actualPathFor(referencePath);
    actual.save(actualPath, "PNG");
    testing::AssertionResult failure = testing::AssertionFailure();
    if (expected.isNull())
        failure << "no reference image " << referencePath.toStdString();
    else if (different < 0)
        failure << "size differs from " << referencePath.toStdString();
    else
        failure << different << " pixels differ by more than " << tolerance << " from "
                << referencePath.toStdString();
    return failure << "; the rendered image is in " << actualPath.toStdString();
}

} // namespace ImageComparison
