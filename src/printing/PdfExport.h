#pragma once

#include <QString>

class TFBDocument;
class TPrintStatus;

struct TPdfExportOptions {
    // Pictures and composed elements are stored at no more than this resolution, as JPEG.
    int Dpi = 300;
    // The printed sheets with the fold layout instead of one PDF page per album page.
    bool Sheets = false;
    QString Title;
};

// Writes the album as a print-ready PDF: each album page at its trim size (or each sheet as the
// printer gets it), text as real text with its fonts embedded. The file is written beside the
// target and renamed over it, so a failure or a cancel leaves an existing file untouched; both
// raise an EError. Returns the number of PDF pages.
int ExportAlbumPdf(TFBDocument &doc, const QString &path, const TPdfExportOptions &options, TPrintStatus &status);
