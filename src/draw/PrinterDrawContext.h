#pragma once

#include "draw/DrawContext.h"

#include <functional>

class QByteArray;
class QImage;
class QPaintDevice;
class QSize;

// A draw context on a printer page (a QPrinter, or a QPdfWriter for print-ready files). It owns the
// painter on the device; the printing layer starts new pages on the device while it lives. Elements
// that need alpha (text shadows) are composed in a bitmap first and handed over with DrawBitmap.
class TPrinterDrawContext : public TDrawContext
{
public:
    explicit TPrinterDrawContext(QPaintDevice &printer);
    ~TPrinterDrawContext() override;

    QPaintDevice &PrinterHandle() { return m_printer; }
    // Stretches all of the bitmap onto the device rectangle with a plain copy.
    void DrawBitmap(const QImage &bitmap, int left, int top, int right, int bottom);

    // When set, DrawBitmap hands each bitmap to it and draws what it returns in the bitmap's place
    // (a file writer that puts the bitmaps in itself afterwards).
    std::function<QImage(const QImage &)> BitmapStandIn;
    // When set, a picture stored as a JPEG that the page shows as it stands may be handed over
    // undecoded: it returns what to draw in the JPEG's place (a file writer that embeds the bytes
    // as they are). The JPEG's size is its pixel size.
    std::function<QImage(const QByteArray &jpeg, QSize size)> JpegStandIn;
    // When set, the bitmaps composed for DrawBitmap (Format_ARGB32, their pixels undefined) come
    // from it: a writer that hands back the memory of the bitmaps it is done with.
    std::function<QImage(QSize size)> NewBitmap;

private:
    QPaintDevice &m_printer;
};
