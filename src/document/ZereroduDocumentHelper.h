#pragma once

#include "document/ZereroduPageTemplate.h"

#include <functional>
#include <QFuture>
#include <QList>
#include <QString>

class EError;

class TFBColor;
class TKalenderData;

// The document types an album can start from, the catalogue of page layouts and the list of
// named fill colours.
//
// A document type is an integer code; SetupDocument resets the document and gives it the type's
// page size, paper, print setting, spread mode, layout families and shadow settings, and creates
// its pages with their frames and calendar blocks.

struct DocumentTypeInfo {
    int code;
    QString name;     // the Dokumentname before translation
    int defaultCount; // pages to create, or for calendars the year (0: the current year)
    bool calendar;
};

// Every document type, in code order.
const QList<DocumentTypeInfo> &DocumentTypes();
bool IsDocumentType(int code);

// Sets the document up as the type of the code with count pages (for calendar codes count is the
// year). A count of 0 or less creates no pages. Throws EError for a code that is no type.
void SetupDocument(TFBDocument &document, int code, int count);
// SetupDocument of a calendar code that starts in the month (1 to 12) of the year instead of in
// January: its twelve pages show the months from there on, running into the next year.
void SetupCalendarDocument(TFBDocument &document, int code, int year, int firstMonth);
// The empty start document: one borderless A4 page, no name.
void SetupStartDocument(TFBDocument &document);
// The document's name for the title strip: a type name of the catalogue, stored in whichever
// language the program showed when the album was made, in the current language; any other name
// as stored.
QString DocumentTitle(const TFBDocument &document);

// All layouts in catalogue order, built on first use.
const TOwningList<TFBPageTemplate> &LayoutCatalogue();
// The first layout of the catalogue with the name, compared without regard to case; none if absent.
const TFBPageTemplate *FindLayout(const QString &name);
// Fills the list with copies of the layouts of the families, the style's layouts first; captions
// say "Pleine page" for "Fullsize" when the user interface is French.
void BuildLayoutList(TOwningList<TFBPageTemplate> &list, const TFBLayoutTypen &types, uint8_t style);

// Arranges the picture frames of the page after the layout, keeping their pictures in order.
// A panorama layout on a page with a partner page in its spread arranges both pages and links
// their first frames, so the left frame's picture runs across the gutter.
void ApplyLayout(const TFBPageTemplate &layout, TFBPage &page);

// What the caller of FillFramesFromFiles does around each file: before(i, frame) runs before file i
// goes into its frame (for undo and progress), placed(frame) after its picture is in. A file that
// does not decode throws EError, unless failed is set: then failed(i, error) runs, the frame stays
// as it was and waits for the next file. wait(decoding) runs when the next file is still being
// decoded and returns once it is done (a window keeps repainting meanwhile); without it the
// calling thread blocks.
struct TFillHooks {
    std::function<void(int, TFBPictureElement &)> before;
    std::function<void(TFBPictureElement &)> placed;
    std::function<void(int, const EError &)> failed;
    std::function<void(const QFuture<void> &)> wait;
    // The frame the file after the one in frame goes to; NextPictureElement when not set.
    std::function<TFBPictureElement *(const TFBPictureElement &)> next;
};

// The most pages an album of its kind can have: a calendar its twelve months, a book 100 pages
// (what a binding holds), any other album 250 pages.
int MostPages(const TFBDocument &document);
// Adds spreads after the album's last inner spread, each a copy of that spread's layout with empty
// frames, until they hold at least frames frames or the album has its most pages. Returns the
// number of frames added.
int AddSpreadsForFrames(TFBDocument &document, int frames);

// The first frame after this one in document order that shows nothing (neither picture nor
// colour); none when there is none.
TFBPictureElement *NextEmptyPictureElement(const TFBPictureElement &frame);
// The frames after this one that show nothing.
int EmptyPictureElementsAfter(const TFBPictureElement &frame);

// Gives the files to the frame and the frames after it (NextPictureElement), one file each, the
// way a drop of several picture files on a frame does: a single print with one frame and no
// calendar turns after its picture, and a picture on a landscape page is turned a quarter to stand
// upright on screen. The files are read, decoded and turned on the global thread pool a few ahead
// of the frame being filled; they go into the album one after the other on the calling thread, in order.
// Returns how many pictures were placed.
int FillFramesFromFiles(const QStringList &files, TFBPictureElement *frame, const TFillHooks &hooks = {});

// Resets the calendar properties and gives them the look of a calendar document's preset
// ('A' to 'G') and the layout typ (0 grid of weeks, 1 horizontal, 2 vertical).
void ApplyCalendarPreset(TKalenderData &data, char preset, int typ);

// The named fill colours of the colour tool list, names translated.
void FillColorList(TOwningList<TFBColor> &list);
