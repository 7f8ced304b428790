#pragma once

#include "document/ZereroduDocumentHelper.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QStringList>

class TFBDocument;
class TFBPictureElement;

// Filling a whole album with pictures: in the order they were taken, each page laid out with the
// layout of the album's kind whose frames fit the shapes of its pictures, spreads added as needed.

// A picture to place: its file, its upright size (invalid when the header cannot be read) and
// when it was taken (EXIF DateTimeOriginal, else the file's time).
struct TFillPicture {
    QString Path;
    QSize Size;
    QDateTime Taken;
};

// The files with their sizes and capture times, in order of capture time; files taken at the same
// time keep their order.
QList<TFillPicture> PicturesByCaptureTime(const QStringList &files);

// The share of a picture's area that a frame cuts away when the picture fills it (0 to 1).
double CroppedShare(QSizeF picture, QSizeF frame);

struct TAutoFillResult {
    int Placed = 0;
    int NoRoom = 0;       // pictures left out because the album reached its most pages
    int SpreadsAdded = 0;
};

// Lays out the pages of the album that hold nothing yet, in order, for the pictures and fills them
// (FillFramesFromFiles with the hooks; a file that does not decode leaves its frame to the next).
// Spreads are added after the last inner spread while pictures are left, up to MostPages.
TAutoFillResult AutoFillAlbum(TFBDocument &document, const QList<TFillPicture> &pictures, TFillHooks hooks = {});
