#pragma once

#include <QList>
#include <QString>

class TFBDocument;
class TFBElement;

// What a look over an album before printing or handing it to a print shop finds: what would print
// blurred, stay empty, be cut off or be cut away, and what only makes the file bigger. The command
// line's "check", the window before printing and exporting, and the picture panel's resolution
// light all judge by the functions here.

// The print resolution a picture should have, and the one below which it looks plainly blurred.
constexpr int GoodPrintResolution = 200;

enum class TResolutionRating { None, Poor, Low, Good };
// None for 0 (no picture), Poor below half the good resolution, Low below it, Good from it on.
TResolutionRating RateResolution(int resolution, int good = GoodPrintResolution);

// How near the trim edge text may come on pages printed with bleed, where the cut may stray.
constexpr float TrimSafetyMargin = 3.0f;

struct TPreflightOptions {
    int GoodResolution = GoodPrintResolution;
    float Bleed = 0; // millimetres on every side; the trim edge is checked only with bleed
};

enum class TPreflightKind {
    LowResolution, // a frame whose picture prints below the good resolution
    EmptyFrame,    // a frame without picture
    TextOverflow,  // text that does not fit its box
    NearTrimEdge,  // text within the safety margin of the trim edge on a page with bleed
    UnusedPicture, // a picture the album keeps that no element shows
};

struct TPreflightFinding {
    TPreflightKind Kind = TPreflightKind::EmptyFrame;
    int Page = -1;                 // from 0; -1 for a picture used nowhere
    TFBElement *Element = nullptr; // none for a picture used nowhere
    int Index = -1;                // the element's index in its page's list
    QString Name;                  // the picture's file name without folder, "#" and its number without one
    int Resolution = 0;            // for LowResolution
    int PictureId = -1;            // for LowResolution and UnusedPicture
};

// The findings in page order (each page's frames, then its texts), the pictures used nowhere last.
// Decodes no picture; lays out the texts it checks.
QList<TPreflightFinding> PreflightAlbum(TFBDocument &document, const TPreflightOptions &options = {});
