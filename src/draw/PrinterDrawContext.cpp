#include "draw/PrinterDrawContext.h"

#include "draw/Alphablend.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

TPrinterDrawContext::TPrinterDrawContext(QPaintDevice &printer) : TDrawContext(printer), m_printer(printer)
{
    SetTargetBounds({0, 0, printer.width(), printer.height()});
}

TPrinterDrawContext::~TPrinterDrawContext() = default;

void TPrinterDrawContext::DrawBitmap(const QImage &bitmap, int left, int top, int right, int bottom)
{
    const QImage pixels = BitmapStandIn ? BitmapStandIn(bitmap) : OpaqueCopy(bitmap);
    Canvas().save();
    Canvas().setRenderHint(QPainter::SmoothPixmapTransform, false);
    Canvas().drawImage(QRect(left, top, right - left, bottom - top), pixels);
    Canvas().restore();
}
