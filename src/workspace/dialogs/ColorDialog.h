#pragma once

#include "document/ZereroduColor.h"

class QWidget;

// The colour choice over Qt's colour dialog. Its custom colours travel as text, one line
// "Color<n>=<hex 0xBBGGRR>" per custom colour slot of the dialog.
class TQtColorDialog : public TColorDialog
{
public:
    bool Execute(uint32_t &color, QString &customColors) override;

    // The dialog's custom colours from the text; lines that do not parse are skipped.
    static void SetCustomColors(const QString &text);
    static QString CustomColorsText();
};

// Makes Qt's colour dialog the one ChooseColor shows, for the rest of the run.
void InstallQtColorDialog();
