#pragma once

#include <QString>
#include <cstdint>

class QIODevice;

// A named fill colour of the colour tool list; it travels as such when dragged. Color -1 stands
// for "Eigene Farbe": the user picks the colour when it is applied.
class TFBColor
{
public:
    TFBColor() = default;
    TFBColor(QString name, int32_t color) : Name(std::move(name)), Color(color) {}

    QString Name; // already translated
    int32_t Color = -1;

    // The colour this entry stands for; asks the user for "Eigene Farbe" (false if cancelled).
    bool GetColor(uint32_t &color) const;

    // Name length, name bytes, colour; all little-endian. Loading throws EError on a stream that
    // is cut short and then leaves the entry as it was.
    void SaveToStream(QIODevice &stream) const;
    void LoadFromStream(QIODevice &stream);
};

// The platform's colour dialog. The window program installs one; without one no colour is chosen.
class TColorDialog
{
public:
    virtual ~TColorDialog() = default;
    // Shows the dialog with the colour selected and the custom colours given as text (one
    // "name=hexvalue" line each). On confirmation sets the colour and the custom colours' text
    // and returns true; on cancellation changes nothing and returns false.
    virtual bool Execute(uint32_t &color, QString &customColors) = 0;

    static TColorDialog *Installed();
    static void Install(TColorDialog *dialog);
};

// Lets the user pick a colour, with the custom colours kept in the settings ("CustomColors",
// "Colors") and mirrored into the custom colour list. Returns whether the user confirmed.
bool ChooseColor(uint32_t &color);
