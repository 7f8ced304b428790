#pragma once

#include "filters/HSLUtil.h"
#include "filters/PixPinsel.h"
#include "workspace/common/LocalizerForm.h"

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <vector>

class QScrollArea;
class QToolButton;
class TRedEyeArea;

// Red-eye removal: the user paints over red eyes with a small round brush, on a copy of the
// picture shown at zoom steps in a scrollable view. With the hand the picture is dragged, a
// click zooms in (left) or out (right), Ctrl and the wheel zoom too (turned away: in). With the brush, every pixel
// under it whose hue is red loses its red excess while the button is held; Ctrl+Z takes the last
// stroke back. OK keeps the edited copy (WorkingCopy), Cancel drops it.
class TDlgRoteAugen : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    enum TTool { Hand, Brush };

    explicit TDlgRoteAugen(QWidget *parent = nullptr);
    ~TDlgRoteAugen() override;

    // Takes a copy of the picture to work on; the caller keeps its own.
    void SetPicture(const QImage &picture);
    const QImage &WorkingCopy() const { return m_work; }

    float Zoom() const { return m_zoom; }
    TTool Tool() const { return m_tool; }
    void SetTool(TTool tool);
    int BrushSize() const { return m_brushSize; }
    void SetBrushSize(int size);
    // Zooms one step about a point of the visible area.
    void ZoomAbout(QPoint pointInVisibleArea, bool zoomIn);
    // Takes back the newest stroke; false when there is none.
    bool UndoStroke();
    int StrokeCount() const { return int(m_strokes.size()); }

    QWidget *PaintArea() const;
    QScrollArea *ScrollBox() const { return sb; }
    // The outline's box in paint-area pixels; empty while it is hidden.
    QRect OutlineRect() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TRedEyeArea;

    // One stroke's pixels before it, to take it back.
    struct TStrokeUndo {
        QRect area;
        QImage pixels;
    };
    struct TMouseRecord {
        QPoint position;  // in the paint area
        QPoint inVisible; // relative to the visible area
        QPoint scroll;
    };

    QPoint scrollPosition() const;
    void setScrollPosition(QPoint scroll);
    TMouseRecord record(QPoint position) const;
    void mousePressed(QMouseEvent *event);
    void mouseMoved(QMouseEvent *event);
    void mouseReleased(QMouseEvent *event);
    void stroke(QPoint position);
    void strokeTo(QPoint position);
    void finishStroke();
    void moveOutline(QPoint position);
    void hideOutlineOutside();
    void paintArea(QPainter &painter, const QRect &update) const;
    QToolButton *addToolButton(const char *name, const QString &caption, int tag);

    QScrollArea *sb;
    TRedEyeArea *pb;
    QToolButton *BtnDrag;
    QToolButton *BtnRedEye;
    QToolButton *BtnPinsel1;
    QToolButton *BtnPinsel3;
    QToolButton *BtnPinsel5;
    QTimer Timer1;

    QImage m_work;
    float m_zoom = 1;
    TTool m_tool = Hand;
    int m_brushSize = 5;
    QPoint m_outline{-1000, -1000};
    TMouseRecord m_down;
    bool m_painting = false;
    QPoint m_lastDab; // where the brush was laid last while painting, in view coordinates
    QImage m_beforeStroke; // the working copy when the stroke began (shared until it changes)
    QRect m_strokeArea;
    std::vector<TStrokeUndo> m_strokes;
    TRGBHSL m_probe{RGBColor(0, 0, 0)};
    TPixPinsel m_brush{5, 5};
};
