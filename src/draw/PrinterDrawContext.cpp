/*
 * Draws on the pages of a printer or PDF device. The constructor hands the device to the base
 * class, which begins a painter on it, and sets the target bounds to the device's whole page.
 * NewPage acts only on paged devices.
 */
#include "draw/PrinterDrawContext.h"

#include "draw/Alphablend.h"

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>

TPrinterDrawContext::TPrinterDrawContext(QPaintDevice &printer) : TDrawContext(printer), m_printer(printer)
{
    SetTargetBounds({0, 0, printer.width(), printer.height()});
}

TPrinterDrawContext::~TPrinterDrawContext() = default;

void TPrinterDrawContext::NewPage()
{
    if (auto *paged = dynamic_cast<QPagedPaintDevice *>(&m_printer))
        paged->newPage();
}

void TPrinterDrawContext::DrawBitmap(const QImage &bitmap, int left, int top, int right, int bottom)
{
    Canvas().save();
    // save and restore keep smoothing off for this one image only, so the stretched bitmap keeps
    // hard pixel edges.
    Canvas().setRenderHint(QPainter::SmoothPixmapTransform, false);
    Canvas().drawImage(QRect(left, top, right - left, bottom - top), OpaqueCopy(bitmap));
    Canvas().restore();
}
