#pragma once

#include <QStringList>
#include <functional>

class QWidget;
class TFBColor;
class TFBPage;
class TFBPageTemplate;
class TFBPictureElement;

// Files dropped on a frame: they fill it and the frames after it, each frame's picture-insert undo
// item recorded before its picture goes in. progress(i, n) runs before file i when there are
// several, shown(frame) after a picture is in. Files that do not decode are left out (their undo
// item with them) and named together in one message over parent once the others are in. Returns
// how many pictures were placed.
int DropPictureFiles(QWidget *parent, const QStringList &files, TFBPictureElement *frame,
                     const std::function<void(int, int)> &progress,
                     const std::function<void(TFBPictureElement &)> &shown);

// A layout dropped on a page: applied to it as one undo step of its spread.
void DropLayout(const TFBPageTemplate &layout, TFBPage &page);
// A colour dropped on a frame makes it a colour area, as one undo step. A custom colour is asked
// for first; false when the user cancels that, and nothing changes.
bool DropColor(const TFBColor &color, TFBPictureElement &frame);
// A frame's picture dragged onto another frame: copied there, or the two frames exchange their
// pictures; one undo step.
void DropFramePicture(TFBPictureElement &dragged, TFBPictureElement &target, bool copy);
