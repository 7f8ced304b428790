#pragma once

// The spread the view benchmarks draw: a book spread with four photos of about 3.8 megapixels
// (2400 x 1600) and a shadowed text.

#include "document/ZereroduDocument.h"
#include "workspace/pageview/ZereroduMainview.h"

#include <QCoreApplication>

#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

inline QString makePhoto(const QTemporaryDir &dir, int index)
{
    QImage photo(2400, 1600, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 2400, 1600);
    sky.setColorAt(0, QColor::fromHsv(index * 80, 140, 250));
    sky.setColorAt(1, QColor::fromHsv(index * 80 + 30, 200, 90));
    painter.fillRect(photo.rect(), sky);
    painter.end();
    const QString file = dir.filePath(QStringLiteral("photo%1.jpg").arg(index));
    photo.save(file, "JPEG", 90);
    return file;
}

// Two frames on each page of the spread, one above the other, and a text on the left page.
inline void fillSpread(TFBDocument &doc, int spread, const QTemporaryDir &dir)
{
    int photo = 0;
    for (TFBPage *page : {doc.LeftPage(spread), doc.RightPage(spread)}) {
        page->Piclist.clear();
        for (int row = 0; row < 2; ++row) {
            auto frame = std::make_unique<TFBPictureElement>(page);
            frame->Width = doc.PageWidth - 20;
            frame->Height = doc.PageHeight / 2 - 20;
            frame->CenterX = doc.PageWidth / 2;
            frame->CenterY = doc.PageHeight / 4 + row * doc.PageHeight / 2;
            frame->SetPictureFile(makePhoto(dir, photo++));
            page->Piclist.add(std::move(frame));
        }
    }
    auto text = std::make_unique<TFBTextElement>(doc.LeftPage(spread));
    text->SetRTF(
        QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs56 Sommer am Meer\\par}"));
    text->SetHasShadow(true);
    text->Width = doc.PageWidth * 0.6f;
    text->Height = 20;
    text->CenterX = doc.PageWidth / 2;
    text->CenterY = doc.PageHeight / 2;
    doc.LeftPage(spread)->Elementlist.add(std::move(text));
    doc.SetShadows(true);
}

// Shows the spread in the view with a client area of exactly 1600 x 1000 and paints it once, which
// decodes the photos.
inline void showSpread(TFBMainView &view, int spread)
{
    view.resize(1600, 1000);
    view.show();
    QCoreApplication::processEvents();
    view.resize(view.size() + QSize(1600, 1000) - view.viewport()->size());
    QCoreApplication::processEvents();
    view.SetViewIndex(spread);
    view.viewport()->repaint();
}
