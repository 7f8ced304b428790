#pragma once

class TFBPage;
class TPrinterDrawContext;
class TPrintStatus;

// How the pages of an album go to paper (or into a print-ready file).
//
// A page's background is a filled rectangle. In a PDF a frame showing a stored JPEG as it is gets
// that JPEG placed; every other picture frame, and every element that must be laid over what lies
// beneath it (text with a shadow, clip-art), is composed first in a bitmap at no more than MaxDpi
// together with everything under it on the page, and copied onto the device; other elements go
// straight to the device as vectors and text. The context's transformation maps page millimetres
// to the device.
struct TPagePrintOptions {
    int MaxDpi = 365;
    // For files that people read on screen: text with a shadow is drawn as text over its composed
    // bitmap, which then holds only the shadow and what lies beneath, so the text stays sharp,
    // selectable and searchable.
    bool TextOverComposed = false;
};

// The smallest whole factor that brings dpi down to at most maxDpi: 600 → 2, 720 → 2, 1200 → 4.
int ReductionFactor(int dpi, int maxDpi);

// Prints the page; stops between elements when status says the job was cancelled.
void PrintPage(TFBPage &page, TPrinterDrawContext &ctx, const TPagePrintOptions &options, TPrintStatus &status);
