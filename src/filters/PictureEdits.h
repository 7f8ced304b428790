#pragma once

#include "filters/PictureFilter.h"
#include "pictures/BildManager.h"

#include <QList>
#include <QPoint>

// The settings of the picture-editing dialogs in the units of their sliders, how they become the
// filters' arguments, and edits that apply them to a picture as a confirmed dialog does. The
// edits plug into the picture manager's editing hook (TBildmanager::SetEditDialog) where no
// window is shown, as in the command-line tool.
//
// Linear sliders run from -100 to 100; the gamma slider from 0.1 to 10.

constexpr float kSliderMinimum = -100;
constexpr float kSliderMaximum = 100;
constexpr float kGammaMinimum = 0.1f;
constexpr float kGammaMaximum = 10;

// Brightness, contrast, intensity and gamma; the neutral setting changes nothing.
struct TToneSliders {
    float brightness = 0;
    float contrast = 0;
    float intensity = 0;
    float gamma = 1;
};

// Hue, saturation and lightness shifts.
struct THSLSliders {
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
};

// Black-and-white with a tint; the dialog starts at a warm brown (hue 0.1, saturation 0.3).
struct TTintSliders {
    float hue = -80;
    float saturation = -40;
};

void ApplyTone(QImage &picture, const TToneSliders &sliders, const TFilterProgressEvent &progress = {});
void ApplyHSL(QImage &picture, const THSLSliders &sliders, const TFilterProgressEvent &progress = {});
void ApplyTint(QImage &picture, const TTintSliders &sliders, const TFilterProgressEvent &progress = {});

// Edits confirmed with these settings, for TBildmanager::SetEditDialog.
TPictureEditDialog ConfirmedToneEdit(const TToneSliders &sliders);
TPictureEditDialog ConfirmedHSLEdit(const THSLSliders &sliders);
TPictureEditDialog ConfirmedTintEdit(const TTintSliders &sliders);
// Red-eye strokes with a round brush of brushSize pixels centred on each position (pixels of the
// picture as the dialog shows it, turned like the frame's page). A position outside the picture
// raises EError before anything changes.
TPictureEditDialog ConfirmedRedEyeEdit(const QList<QPoint> &positions, int brushSize);
