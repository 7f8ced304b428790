#pragma once

#include <QStringList>

class TFBDocument;
class TFBElement;

// What the main window asks of the page view: its commands and its state for the enable rules.
// The page view implements it; until it is there the main window's commands that route to it
// do nothing.
class TPageViewCommands
{
public:
    virtual ~TPageViewCommands() = default;

    // Shows another album, from its first spread, without drawing yet.
    virtual void SetDocument(TFBDocument *document) = 0;
    virtual void CutSelection() = 0;
    virtual void CopySelection() = 0;
    virtual void PasteClipboard() = 0;
    virtual void DeleteSelection() = 0;
    virtual void ToggleOrientation() = 0;
    virtual void InsertTextElement() = 0;
    // Fills the focused frame, or else the first empty frame of the spread on show, and the frames
    // after it with the picture files, as a drop of the files there does.
    virtual void InsertPictureFiles(const QStringList &files) = 0;
    virtual bool CanInsertPicture() const = 0;

    virtual bool CanDelete() const = 0;
    virtual bool CanCopy() const = 0;
    virtual bool CanPaste() const = 0;
    virtual bool CanDuplicate() const = 0;

    virtual void SetZoom(double zoom) = 0;
    virtual void SetViewIndex(int spreadIndex) = 0;
    // The element the user works on; none clears the focus.
    virtual TFBElement *FocusedElement() const = 0;
    virtual void SetFocusedElement(TFBElement *element) = 0;
    // The album's pages changed (spreads inserted, deleted or moved): an element focused that is
    // no longer on the spread on show, or no longer in the album, loses the focus.
    virtual void PagesChanged() = 0;
    // Repaints at once.
    virtual void RepaintView() = 0;
    // Repaints only the element's area, when the window next paints.
    virtual void RepaintElement(TFBElement *element) = 0;
};

// What the main window asks of the pages panel.
class TPagesPanelCommands
{
public:
    virtual ~TPagesPanelCommands() = default;

    virtual void SetDocument(TFBDocument *document) = 0;
    // Rebuilds the list of spreads after the document's pages changed.
    virtual void Rebuild() = 0;
    virtual void SetCurrentView(int spreadIndex) = 0;
    virtual void RepaintPanel() = 0;
};
