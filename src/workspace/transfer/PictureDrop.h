#pragma once

#include <QFuture>
#include <QStringList>
#include <functional>

class QWidget;
class TFBColor;
class TFBPage;
class TFBPageTemplate;
class TFBPictureElement;

// Files dropped on a frame: the first replaces the frame's picture, the others go to the empty
// frames after it; each frame's picture-insert undo item is recorded before its picture goes in.
// When there are more files than such frames, the user is asked whether spreads should be added
// for them (one undo step). progress(i, n) runs before file i when there are several, shown(frame)
// after a picture is in. Files that do not decode are left out (their undo item with them) and
// named together in one message over parent once the others are in; the status bar says how many
// were placed and how many did not fit. Returns how many pictures were placed.
int DropPictureFiles(QWidget *parent, const QStringList &files, TFBPictureElement *frame,
                     const std::function<void(int, int)> &progress,
                     const std::function<void(TFBPictureElement &)> &shown);

// Waits for a decode of a fill while the window repaints; what the user does waits.
void WaitWhileRepainting(const QFuture<void> &decoding);

// A layout dropped on a page: applied to it as one undo step of its spread.
void DropLayout(const TFBPageTemplate &layout, TFBPage &page);
// A colour dropped on a frame makes it a colour area, as one undo step. A custom colour is asked
// for first; false when the user cancels that, and nothing changes.
bool DropColor(const TFBColor &color, TFBPictureElement &frame);
// A frame's picture dragged onto another frame: copied there, or the two frames exchange their
// pictures; one undo step.
void DropFramePicture(TFBPictureElement &dragged, TFBPictureElement &target, bool copy);
