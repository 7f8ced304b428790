#pragma once

#include "document/ZereroduDocument.h"

#include <QString>

class QIODevice;

// A page layout: named frame boxes for a page, or for both pages of a spread when IsSpread is set
// (a panorama, one picture across the gutter). The boxes are picture frames without a page,
// drawn for a page of Width x Height millimetres; applying the layout scales them to the page.
// Layouts travel between windows in the stream form of SaveToStream.
class TFBPageTemplate
{
public:
    TFBElementList Frames;     // the single page, or the right page of a spread
    TFBElementList LeftFrames; // the left page of a spread; when empty, Frames serve both pages
    TFBLayoutTypen LayoutTypes;
    float Width = 0;
    float Height = 0;
    QString Caption;
    uint8_t LayoutStil = 0;
    bool IsSpread = false;
    QString Name;

    // Adds a box given by its top-left corner and size, unturned.
    void AddFrame(float left, float top, float width, float height);
    std::unique_ptr<TFBPageTemplate> Clone() const;

    // The stream form: Width, Height, Caption, IsSpread, LayoutTypes as text, LayoutStil and the
    // boxes of Frames and LeftFrames; Name does not travel. Loading throws EError on a stream that
    // is cut short or whose counts cannot be true, and then leaves the layout as it was.
    void SaveToStream(QIODevice &stream) const;
    void LoadFromStream(QIODevice &stream);
};

// The background colour of a layout's item in the layout list, by its style.
uint32_t LayoutListItemColor(uint8_t layoutStil);
