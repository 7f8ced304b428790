#pragma once

#include "draw/DrawContext.h"

class QImage;
class QPaintDevice;

// A draw context on the pages of a printer (or of a PDF document). It owns the painter on the
// device; the printing layer starts new pages through it while it lives. Elements that need alpha
// (text shadows) are composed in a bitmap first and handed over with DrawBitmap.
class TPrinterDrawContext : public TDrawContext
{
public:
    explicit TPrinterDrawContext(QPaintDevice &printer);
    ~TPrinterDrawContext() override;

    QPaintDevice &PrinterHandle() { return m_printer; }
    // Ends the page and starts the next one.
    virtual void NewPage();
    // Stretches all of the bitmap onto the device rectangle with a plain copy.
    void DrawBitmap(const QImage &bitmap, int left, int top, int right, int bottom);

private:
    QPaintDevice &m_printer;
};
