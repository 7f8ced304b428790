#pragma once

#include <array>
#include <cstdint>

class TFBPictureElement;
enum class TPictureEdit;

// The edits of a frame's picture that both the page view's context menu and the picture panel
// offer, so that each runs the same code from either place. Each records its undo item before it
// changes the frame; the caller repaints and announces the change.

struct TPictureEditEntry {
    const char *caption; // German, translated by the caller
    TPictureEdit kind;
};
// The filter entries in menu order: tone, hue/saturation/lightness, black-and-white, red-eye.
const std::array<TPictureEditEntry, 4> &PictureEditEntries();
// Whether the entry can do something for the frame: it holds a movable picture and the edit has
// its dialog.
bool CanEditPicture(const TFBPictureElement &frame, TPictureEdit kind);
// Runs the edit's dialog on the frame's picture; a cancelled dialog leaves no undo item. Returns
// whether the picture changed.
bool EditFramePicture(TFBPictureElement &frame, TPictureEdit kind);

// The colour of a colour area: the colour of its picture's first pixel; white without a picture.
uint32_t AreaColor(const TFBPictureElement &frame);
// Gives the colour area the colour, as one undo step.
void SetAreaColor(TFBPictureElement &frame, uint32_t color);
