#pragma once

#include <QPoint>
#include <QRect>

class TDrawContext;
class TFBElement;
class TTransformation;

// The handles around the focused text or clip-art element: eight resize handles on the corners
// and edge middles and a rotation handle 12 pixels right of the right edge. The handles are drawn
// and hit-tested in device pixels, so they keep their size at every zoom and turn of the page.
//
// Every operation takes the view's transformation with the element's page placement applied; the
// tracker adds its own centre and angle. Drag() changes the tracker only; the caller copies the
// result onto the element (its width and height as absolute values).
class TTracker
{
public:
    enum { NoHandle = 0, RotateHandle = 9 };

    void LoadFrom(const TFBElement &element);
    // The element takes the tracker's centre, angle and (absolute) size.
    void ApplyTo(TFBElement &element) const;

    // Draws into device pixels of pixelRatio per pixel of the mouse (2 on a 2x screen), so that
    // the handles have the same size on the screen as where they are hit.
    void Draw(TDrawContext &ctx, qreal pixelRatio = 1) const;
    // The device area the handles cover.
    QRect HandlesRect(TTransformation &t) const;
    // The first handle, 1 to 9, within 4 pixels of the device point; NoHandle when none.
    int HandleAt(TTransformation &t, QPoint at) const;
    // Starts a drag on the handle under the point; false when there is none.
    bool StartDrag(TTransformation &t, QPoint at);
    // Resizes or rotates by the mouse moving from the last point to this one.
    void Drag(TTransformation &t, QPoint at);
    // The cursor number for hovering over the point; 0 when no handle is there.
    int HandleCursor(TTransformation &t, QPoint at) const;
    // The cursor number of the rotation snap step at this device distance from the centre.
    static int RotationCursor(float distance);
    // Width and height become absolute values once a drag ends.
    void EndDrag();

    float CenterX = 0;
    float CenterY = 0;
    float Width = 0;
    float Height = 0;
    float Angle = 0;
    int Handle = NoHandle;
    QPoint Last;
    bool Visible = false;

private:
    // With the rotate handle rotatePixels beyond the right edge.
    QPointF handlePoint(TTransformation &t, int handle, float rotatePixels = 12) const;
    void resize(TTransformation &t, QPoint at);
    void rotate(TTransformation &t, QPoint at);
};
