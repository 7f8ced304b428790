#pragma once

#include "datafile/DataFile.h"

// The text attributes a newly placed text element starts with: the text panel applies them to an
// element whose IsNew flag is set and then clears the flag. One instance for the whole program.
class TDefaultWerte
{
public:
    static TDefaultWerte &Instance();

    TFontData Font = DefaultFont();
    bool HasShadow = true;

private:
    static TFontData DefaultFont()
    {
        TFontData font;
        font.Name = QStringLiteral("Arial");
        font.Size = 12;
        font.Style = 0;
        return font;
    }
};
