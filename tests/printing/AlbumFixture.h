#pragma once

#include "document/ZereroduDocument.h"

#include <QImage>
#include <QSizeF>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// An A5 photo book (pages 148.5 × 210 mm, printed two to an A4 sheet) of five pages, each with a
// picture of one colour: red, green, yellow, magenta, cyan. Page 1 holds a shadowed text as well
// ("Grüße vom Meer"), page 5 has a blue background.
class AlbumFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Empties every page from index on (they stay in the album).
    void emptyPagesFrom(int index);
    void emptyPage(int index);

    TFBDocument doc;

private:
    QTemporaryDir m_dir;
};

// What a program printed on stdout; fails the test when it does not run or fails.
QString programOutput(const QString &program, const QStringList &arguments);
// The page sizes of a PDF in millimetres, rounded to whole millimetres, in page order.
QList<QSize> pdfPageSizes(const QString &pdf);
// One page (from 1) of a PDF rasterized at dpi.
QImage pdfPage(const QString &pdf, int page, int dpi);
