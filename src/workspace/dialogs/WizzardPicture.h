#pragma once

#include "workspace/dialogs/DateiNeuWizzard.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// What a step of the new-document wizard shows of the album it makes: its first spreads as the
// page drawer draws them, with the program's sample photos in their frames, and a line that says
// the page count (a calendar's first month), the page size and whether it prints borderless.
struct TWizzardPreview {
    QImage Picture;
    QString Caption;
};

// The preview of the step at a size in device pixels (the picture's size on screen times the
// screen's pixel ratio). The album is made beside the one being edited, whose pictures stay as
// they are. Throws EError when the picture cannot be made.
TWizzardPreview MakeWizzardPreview(const TWizzardStep &step, QSize pixels, const TWizzardTranslate &tr);

// The sample photos the program carries for the previews, in their order.
QStringList WizzardSamplePhotos();
