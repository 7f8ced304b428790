#pragma once

#include <QString>

class TFBDocument;
class TPrintStatus;

struct TPdfExportOptions {
    // Pictures printed above 1.5 times this resolution and composed elements are stored at it.
    int Dpi = 300;
    // The printed sheets with the fold layout instead of one PDF page per album page.
    bool Sheets = false;
    QString Title;
    // Millimetres the pages extend beyond their trim on every side, for the cutting tolerance.
    float Bleed = 0;
    // Trim marks at the corners, outside the bleed.
    bool CropMarks = false;
};

// Writes the album as a print-ready PDF/X-4 file: each album page at its trim size (or each sheet
// as the printer gets it) with its bleed, the album's JPEGs placed as they are stored, text as real
// text in embedded font subsets. The file is written beside the target and renamed over it, so a
// failure or a cancel leaves an existing file untouched; both raise an EError (so does running out
// of memory). Returns the number of PDF pages.
int ExportAlbumPdf(TFBDocument &doc, const QString &path, const TPdfExportOptions &options, TPrintStatus &status);
