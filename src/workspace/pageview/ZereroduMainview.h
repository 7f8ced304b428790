#pragma once

#include "draw/Transformation.h"
#include "workspace/common/AccessibleCells.h"
#include "workspace/common/Spreads.h"
#include "workspace/common/ViewLinks.h"
#include "workspace/pageview/PaintWindow.h"
#include "workspace/pageview/Tracker.h"

#include <QImage>
#include <functional>
#include <memory>

class TFBDocument;
class TFBElement;
class TFBPage;
class TFBPictureElement;
class TMainViewMenu;
class TPictureCommands;
class TFBMainView;
struct TPointF;

// Sends the arrow keys and Delete of the view to its element editing.
void InstallEditKeys(TFBMainView &view);
// The name screen readers say for the element; number counts it among the elements of its kind
// on its spread, from 1 ("Foto 2 (Garten.jpg)", "Text: Sommerurlaub…").
QString AccessibleElementName(const TFBElement &element, int number);

// The page view: shows one spread of the album at a zoom between 1 and 8, scrolls over it,
// paints it with the page drawer into a back bitmap and hit-tests the mouse against pages and
// elements. It edits the album through its commands (insert text, delete, page insertion and
// deletion, orientation) and announces what changed through its signals; the main window passes
// them on to the other views.
class TFBMainView : public TPaintWindow, public TPageViewCommands, public TAccessibleCells
{
    Q_OBJECT

public:
    enum { HitPictures = 1, HitElements = 2, HitKalender = 4, HitAll = 7 };

    TFBMainView(TFBDocument *document, QWidget *parent = nullptr);
    ~TFBMainView() override;

    TFBDocument *Document() const { return m_doc; }
    void SetDocument(TFBDocument *document) override;
    int ViewIndex() const { return m_viewIndex; }
    float ZoomFactor() const { return m_zoomFactor; }
    TFBElement *FocusedElement() const override { return m_focusedElement; }
    TFBElement *ContextElement() const { return m_contextElement; }
    TFBPage *ContextPage() const { return m_contextPage; }
    const QImage &BackBitmap() const { return m_backBitmap; }
    TMainViewMenu &ContextMenu() const { return *m_menu; }
    // The picture filter commands on the focused frame, shared by every menu that offers them.
    TPictureCommands &PictureCommands() const { return *m_pictureCommands; }

    void SetViewIndex(int index) override;
    void SetZoom(double factor) override;
    // Zooms so that the album point under the client point (x, y) stays there where it can.
    void SetZoomAt(int x, int y, float factor);
    void SetupTransformation();
    // The view's mapping from spread millimetres to client pixels, the coordinates of the window
    // and the mouse.
    TTransformation &Transformation() { return m_transformation; }
    // The same onto the back bitmap, whose pixels are the screen's: on a high-density screen
    // several for one of the window's.
    void BitmapTransformation(TTransformation &t) const;

    void SetFocusedElement(TFBElement *element) override;
    void PagesChanged() override;
    // The topmost element of the kinds (HitPictures | HitElements | HitKalender) at the client point.
    TFBElement *ElementAt(int x, int y, int kinds);
    TFBPage *PageAt(int x, int y);
    // The elements of the spread on show in the order they are drawn: each page's photos,
    // calendars, then texts and clip-art, the left page first. Tab walks through them.
    QList<TFBElement *> ShownElements() const;
    // The element's box in client pixels (the viewport's), without the room of its handles.
    QRect ElementRect(TFBElement &element);
    void InvalidateElement(TFBElement *element);
    void ElementModified(TFBElement *element);

    void ToggleOrientation() override;
    void InsertTextElement() override;
    void InsertPictureFiles(const QStringList &files) override;
    bool CanInsertPicture() const override;
    void RemovePicture();
    void DeleteElement();
    void DeleteSelection() override;
    bool CanDelete() const override;
    bool CanCopy() const override;
    bool CanDuplicate() const override;
    // The clipboard: the focused element is copied as a self-contained block; a picture frame's
    // block pastes into the focused frame, a text or clip-art block onto the spread on show, and
    // picture files copied in a file manager fill the focused frame and the frames after it, and
    // a picture copied in another program goes into the focused frame.
    void CutSelection() override;
    void CopySelection() override;
    void PasteClipboard() override;
    bool CanPaste() const override;
    void RepaintView() override { viewport()->repaint(); }
    void RepaintElement(TFBElement *element) override;
    void RotateFocusedPicture(int direction);
    void InsertPages(bool after);
    void DeletePages();
    void PreviousPage();
    void NextPage();
    // Shows the spread and announces it; nothing for the spread on show or one that does not exist.
    void ShowSpread(int index);
    // Fills the frame and the ones after it with the files, one each, as a drop of files does,
    // with the progress shown in the view's message panel.
    void FillFramesFromFiles(const QStringList &files, TFBPictureElement *frame);

    // The element editing of the mouse, the wheel and the keys.
    const TTracker &Tracker() const { return m_tracker; }
    // Moves a text or clip-art element by (dx, dy) mm as one undo step; screen-aligned moves it as
    // seen on screen on a turned landscape page. In a book it may cross the spine.
    void MoveElementBy(TFBElement *element, bool screenAligned, float dx, float dy);
    // Zooms the photo under the client point by a wheel turn; false when no photo is there.
    bool WheelZoomPicture(QPoint at, int delta);
    // Arrow keys and Delete on the focused element; false for keys it leaves alone.
    bool EditKey(int key);

    // Screen readers hear the elements of the spread on show (ShownElements) as the view's cells.
    QString CellsName() const override;
    int CellCount() const override;
    QString CellName(int index) const override;
    QAccessible::Role CellRole(int index) const override;
    QRect CellRect(int index) const override;
    int CellAt(QPoint at) const override;
    int CurrentCell() const override;
    void SelectCell(int index) override;
    QWidget *CellWidget() const override;

signals:
    void OnSelectionChanged();
    void OnZoomChanged();
    // The view shows another spread after a command of its own.
    void ViewChanged(int index);
    void PageListChanged();
    void ElementChanged(TFBElement *element);
    void PageChanged(TFBPage *page);
    void SpreadChanged(int index);
    // Return or a double click on a text: the user wants to type into it.
    void EditTextRequested();

protected:
    void PaintContents(QPainter &painter) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct TViewPan {
        QPoint press;
        QPoint scroll;
        QPoint maximum;
    };

    void UpdateVirtualSize();
    bool CanScroll() const;
    void resizeBackBitmap();
    // Renews the area of the back bitmap, in its own pixels.
    void paintSpread(const QRect &pixels);
    // A width of n of the window's pixels in the back bitmap's.
    int bitmapPixels(int n) const;
    void paintMarks(class TDrawContext &ctx);
    void paintFocusOutline(class TDrawContext &ctx, const TFBElement &element);
    void paintTextOutlines(class TDrawContext &ctx, const TFBPage &page);
    void paintCoverMarker(class TDrawContext &ctx);
    void paintFocusRing(QPainter &painter);
    void paintOverflowMark(class TDrawContext &ctx, float halfHeight);
    // A paint that failed: the error is logged, and shown once for the album on show.
    void paintFailed(const std::exception &error);
    // Whether the element is one of the spread on show; the element is looked for, not read,
    // as it may be gone.
    bool spreadHolds(const TFBElement *element) const;
    QRect elementRect(TFBElement &element);
    // A part of the element, in its own coordinates centred on the origin.
    QRect elementRect(TFBElement &element, const TRectF &area);
    void showContextMenu(const QPoint &position);
    // Lets go of the shadows held while texts were typed: the texts with a shadow are drawn
    // again here and announced as changed, so that the pages panel draws them again too.
    void releaseShadows();
    TFBPictureElement *focusedPicture() const;
    // The focused frame, else the first empty frame of the spread on show.
    TFBPictureElement *pictureTarget() const;
    TFBPage *textTargetPage() const;

    TFBDocument *m_doc;
    QImage m_backBitmap;
    TTransformation m_transformation;
    int m_viewIndex = 0;
    float m_zoomFactor = 1;
    TFBElement *m_focusedElement = nullptr;
    std::unique_ptr<TViewPan> m_viewPan;
    TPictureCommands *m_pictureCommands; // a child of the view
    std::unique_ptr<TMainViewMenu> m_menu;
    TFBElement *m_contextElement = nullptr;
    TFBPage *m_contextPage = nullptr;
    bool m_paintErrorShown = false;

    // The mouse gesture in progress: installed at the press, run and removed at the release.
    // A press of the mouse on an element until its release. Its undo item is recorded at the first
    // move, so a click that moves nothing leaves the history (and the redo list) as it was.
    struct TGesture {
        std::function<void()> begin;
        std::function<void(QPoint)> move;
        std::function<void(bool moved)> up;
        bool moved = false;
    };
    void pressLeft(QPoint at);
    void startMove(TFBElement *element, QPoint at);
    void startTrackerDrag(TFBElement *element);
    void startPan(TFBPictureElement *frame, QPoint at);
    bool runGestureMove(QPoint at);
    bool endGesture();
    void hoverCursor(QPoint at, Qt::KeyboardModifiers modifiers);
    void setViewCursor(const QCursor &cursor);
    // The transformation with the element's page placed, for the tracker.
    template <class F> auto onPage(const TFBPage *page, F f);
    void syncTracker();
    void invalidateTracker();
    void paintTracker(class TDrawContext &ctx);
    QRegion elementRegion(TFBElement &element);
    QRegion pictureRegion(TFBPictureElement &frame);
    // Paints the region at once, as a gesture wants its element to follow the mouse.
    void repaintNow(const QRegion &region);

    TTracker m_tracker;
    std::unique_ptr<TGesture> m_gesture;

    // Drops, and the message panel that shows the progress of files dropped.
    TFBPictureElement *frameAt(const class QDropEvent &event);
    bool canDrop(const class QDropEvent &event);
    void dropFiles(const QStringList &files, TFBPictureElement &frame);
    void dropClipart(const QString &file, TFBPage &page, QPoint at);
    void dropLayout(const class TFBPageTemplate &layout, TFBPage &page);
    void dropColor(const class TFBColor &color, TFBPictureElement &frame);
    void dropFrame(TFBPictureElement &dragged, TFBPictureElement &target, bool copy);
    void pasteFromClipboard();
    void showProgress(const QString &text, int step, int total);
    class QProgressBar *m_messagePanel = nullptr;
    // Started by every change typed into a text; the shadows are made again when it runs out.
    class QTimer *m_shadowPause;
};
