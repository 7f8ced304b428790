/*
 * Shows one spread of the document and turns mouse, key and focus events into selection, panning,
 * paging and edits. The view keeps the document, the shown spread index and the focused element.
 * Changing the spread or the document drops the focus and context-menu pointers and rebuilds the
 * transformation through SetupTransformation before repainting. Edits go through TUndoManager,
 * repaint the element's area, call ElementModified and set the document's Modified flag, and
 * signals tell other panes about selection, page and spread changes. The picture commands and the
 * context menu are built on this view in the constructor.
 */
#include "workspace/pageview/ZereroduMainview.h"

#include "document/ZereroduDocument.h"
#include "localization/Localize.h"
#include "workspace/history/UndoManager.h"
#include "workspace/pageview/PictureCommands.h"
#include "workspace/pageview/ZereroduMainviewMenu.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

namespace {

// How long a text's shadow stays as it was after the last key: making it again costs several
// times what typing a character does.
constexpr std::chrono::milliseconds kShadowPause{250};

} // namespace

TFBMainView::TFBMainView(TFBDocument *document, QWidget *parent)
    : TPaintWindow(parent), m_doc(document), m_pictureCommands(new TPictureCommands(*this)),
      m_menu(std::make_unique<TMainViewMenu>(*this)), m_shadowPause(new QTimer(this))
{
    // Single-shot: releaseShadows runs once, kShadowPause after the timer was last started.
    m_shadowPause->setSingleShot(true);
    m_shadowPause->setInterval(kShadowPause);
    connect(m_shadowPause, &QTimer::timeout, this, &TFBMainView::releaseShadows);
    setFocusPolicy(Qt::StrongFocus);
    // Lets moves without a pressed button reach mouseMoveEvent, which sets hover cursors.
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    resizeBackBitmap();
    SetupTransformation();
    InstallEditKeys(*this);
    InstallAccessibleCells();
}

TFBMainView::~TFBMainView() = default;

void TFBMainView::SetDocument(TFBDocument *document)
{
    m_shadowPause->stop(); // the texts it was for are gone with their album
    // These point into the old document, so they are cleared before it is replaced. The spread
    // index returns to 0 before the transformation is rebuilt.
    m_focusedElement = nullptr;
    m_contextElement = nullptr;
    m_contextPage = nullptr;
    m_paintErrorShown = false;
    m_doc = document;
    m_viewIndex = 0;
    SetupTransformation();
    viewport()->update();
}

void TFBMainView::SetViewIndex(int index)
{
    if (index == m_viewIndex)
        return;
    // Focus is dropped while the old spread is still set, so the old element's area is invalidated
    // with the transformation it was drawn with.
    SetFocusedElement(nullptr);
    m_viewIndex = index;
    SetupTransformation();
    viewport()->update();
}

void TFBMainView::SetFocusedElement(TFBElement *element)
{
    if (element == m_focusedElement) {
        // The same element only refreshes the tracker, with no repaint or signal.
        syncTracker();
        return;
    }
    // The old area is invalidated before the pointer changes and the new area after, so both the
    // previous and the new highlight are repainted.
    InvalidateElement(m_focusedElement);
    m_focusedElement = element;
    syncTracker();
    InvalidateElement(m_focusedElement);
    AnnounceCurrentCell(this);
    emit OnSelectionChanged();
}

void TFBMainView::PagesChanged()
{
    // The context menu was for the pages as they were.
    m_contextElement = nullptr;
    m_contextPage = nullptr;
    // Focus survives only if the element is still on the shown spread. Otherwise it is dropped and
    // the whole viewport is repainted rather than the element's area.
    if (!m_focusedElement || spreadHolds(m_focusedElement))
        return;
    m_focusedElement = nullptr;
    syncTracker();
    viewport()->update();
    emit OnSelectionChanged();
}

bool TFBMainView::spreadHolds(const TFBElement *element) const
{
    // Expects a document. Missing pages of the spread are skipped, and the element is found by
    // pointer.
    const TFBPage *left = m_doc->LeftPage(m_viewIndex);
    const TFBPage *right = m_doc->RightPage(m_viewIndex);
    for (const TFBPage *page : {left, right}) {
        if (!page)
            continue;
        for (const TFBElementList *list : {&page->Piclist, &page->Elementlist, &page->Kalenderlist}) {
            if (list->indexOf(element) >= 0)
                return true;
        }
    }
    return false;
}

void TFBMainView::ElementModified(TFBElement *element)
{
    if (!element)
        return;
    emit ElementChanged(element);
    m_doc->Modified = true;
}

TFBPictureElement *TFBMainView::focusedPicture() const
{
    return dynamic_cast<TFBPictureElement *>(m_focusedElement);
}

TFBPictureElement *TFBMainView::pictureTarget() const
{
    // Without a focused picture frame, the first empty frame in ShownElements order is the target,
    // left page first.
    if (TFBPictureElement *focused = focusedPicture())
        return focused;
    for (TFBElement *element : ShownElements()) {
        auto *frame = dynamic_cast<TFBPictureElement *>(element);
        if (frame && !frame->HasPicture())
            return frame;
    }
    return nullptr;
}

void TFBMainView::InsertPictureFiles(const QStringList &files)
{
    if (TFBPictureElement *frame = pictureTarget(); frame && !files.isEmpty())
        FillFramesFromFiles(files, frame);
}

bool TFBMainView::CanInsertPicture() const
{
    return pictureTarget() != nullptr;
}

void TFBMainView::ToggleOrientation()
{
    // Recorded before the flip. The orientation toggles between 0 and 1, and the transformation is
    // rebuilt for the new layout.
    TUndoManager::Instance().RecordOrientation(*m_doc, m_viewIndex);
    m_doc->Modified = true;
    m_doc->SetSpreadOrientation(m_viewIndex, m_doc->SpreadOrientation(m_viewIndex) ? 0 : 1);
    SetupTransformation();
    viewport()->update();
}

TFBPage *TFBMainView::textTargetPage() const
{
    if (TFBPage *left = m_doc->LeftPage(m_viewIndex))
        return left;
    return m_doc->RightPage(m_viewIndex);
}

void TFBMainView::InsertTextElement()
{
    TFBPage *page = textTargetPage();
    if (!page)
        return;
    auto text = std::make_unique<TFBTextElement>(page);
    text->SetHasShadow(true);
    text->IsNew = true;
    // Centred on the page, 20 high and 60 per cent of the page width, e.g. 126 on a page 210 wide.
    // A page with orientation 1 uses 60 per cent of the height instead and takes the negative
    // landscape angle.
    text->Height = 20;
    text->CenterX = m_doc->PageWidth / 2;
    text->CenterY = m_doc->PageHeight / 2;
    if (page->Seitenausrichtung == 1) {
        text->Width = 0.6f * m_doc->PageHeight;
        text->Angle = -m_doc->ScreenQuerformatWinkel;
    } else {
        text->Width = 0.6f * m_doc->PageWidth;
    }
    TFBElement *element = page->Elementlist.add(std::move(text));
    // Recorded only once the element is in the page's list.
    TUndoManager::Instance().RecordElementInsert(*element);
    InvalidateElement(element);
    ElementModified(element);
    SetFocusedElement(element);
    m_doc->Modified = true;
}

void TFBMainView::RemovePicture()
{
    TFBPictureElement *frame = focusedPicture();
    if (!frame)
        return;
    // An empty frame records nothing, but ClearPicture still runs. OnSelectionChanged follows
    // because CanDelete and CanCopy depend on whether the frame holds a picture.
    if (frame->HasPicture())
        TUndoManager::Instance().RecordPictureDelete(*frame);
    frame->ClearPicture();
    InvalidateElement(frame);
    ElementModified(frame);
    emit OnSelectionChanged();
    m_doc->Modified = true;
}

void TFBMainView::DeleteElement()
{
    TFBElement *element = m_focusedElement;
    // Only sizeable elements are deleted. The area is invalidated and the undo item taken while
    // the element is still on its page. Focus is cleared before removal, and the page is read
    // beforehand for the signal.
    if (!dynamic_cast<TFBSizeableElement *>(element))
        return;
    InvalidateElement(element);
    TUndoManager::Instance().RecordElementDelete(*element);
    SetFocusedElement(nullptr);
    TFBPage *page = element->Page;
    page->Elementlist.remove(element);
    emit PageChanged(page);
    m_doc->Modified = true;
}

void TFBMainView::DeleteSelection()
{
    // A focused picture frame loses its picture; the frame itself stays.
    if (focusedPicture())
        RemovePicture();
    else if (dynamic_cast<TFBSizeableElement *>(m_focusedElement))
        DeleteElement();
}

bool TFBMainView::CanDelete() const
{
    // Calendar elements and empty picture frames give false; any other focused element gives true.
    if (!m_focusedElement || dynamic_cast<TFBKalenderElement *>(m_focusedElement))
        return false;
    const TFBPictureElement *frame = focusedPicture();
    return !frame || frame->HasPicture();
}

bool TFBMainView::CanCopy() const
{
    if (!m_focusedElement || dynamic_cast<TFBKalenderElement *>(m_focusedElement))
        return false;
    const TFBPictureElement *frame = focusedPicture();
    return !frame || frame->HasPicture();
}

bool TFBMainView::CanDuplicate() const
{
    return dynamic_cast<TFBSizeableElement *>(m_focusedElement) != nullptr;
}

void TFBMainView::RotateFocusedPicture(int direction)
{
    TFBPictureElement *frame = focusedPicture();
    if (!frame || !frame->HasPicture())
        return;
    TUndoManager::Instance().RecordPictureRotate(*frame);
    frame->RotatePicture(direction);
    InvalidateElement(frame);
    ElementModified(frame);
}

void TFBMainView::InsertPages(bool after)
{
    if (!m_doc->CanInsertSpread(m_viewIndex, after))
        return;
    // The new spread goes in at the current index or at the one after it. Inserting after moves
    // the view to that next index; inserting before leaves the index unchanged.
    TUndoManager::Instance().RecordPageInsert(after ? m_viewIndex + 1 : m_viewIndex);
    m_doc->InsertSpread(after ? m_viewIndex + 1 : m_viewIndex, m_viewIndex);
    m_doc->Modified = true;
    if (after)
        SetViewIndex(m_viewIndex + 1);
    emit PageListChanged();
    emit ViewChanged(m_viewIndex);
    viewport()->update();
}

void TFBMainView::DeletePages()
{
    // Nothing changes when the spread may not be deleted or the user does not confirm. The undo
    // item is taken before deletion.
    if (!m_doc->CanDeleteSpread(m_viewIndex) || !ConfirmSpreadDeletion(this, *m_doc))
        return;
    TUndoManager::Instance().RecordPageDelete(*m_doc, m_viewIndex);
    SetFocusedElement(nullptr);
    m_doc->DeleteSpread(m_viewIndex);
    // Deleting the last spread leaves the view on the new last one rather than on nothing.
    const int last = std::max(0, m_doc->SpreadCount() - 1);
    // Example: if four spreads remain, the last is 3, and a view index of 4 moves there.
    const bool moved = m_viewIndex > last;
    if (moved)
        SetViewIndex(last);
    emit PageListChanged();
    if (moved)
        emit ViewChanged(m_viewIndex);
    SetupTransformation();
    viewport()->update();
}

void TFBMainView::ShowSpread(int index)
{
    // The current index and indices out of range are ignored, so paging at either end does nothing
    // and ViewChanged is emitted only on a real move.
    if (index == m_viewIndex || index < 0 || index >= m_doc->SpreadCount())
        return;
    SetViewIndex(index);
    emit ViewChanged(m_viewIndex);
}

void TFBMainView::PreviousPage()
{
    ShowSpread(m_viewIndex - 1);
}

void TFBMainView::NextPage()
{
    ShowSpread(m_viewIndex + 1);
}

void TFBMainView::showContextMenu(const QPoint &position)
{
    // Focus moves to the element under the point, or is cleared over an empty spot, before
    // Configure, so the menu reflects it.
    m_contextElement = ElementAt(position.x(), position.y(), HitAll);
    m_contextPage = PageAt(position.x(), position.y());
    SetFocusedElement(m_contextElement);
    m_menu->Configure();
    m_menu->Menu().popup(viewport()->mapToGlobal(position));
}

void TFBMainView::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        showContextMenu(at);
        return;
    }
    // The right button wins over Shift. The middle button, or any button with Shift, pans while
    // the view can scroll; the press point, the scroll positions and their maxima are kept for the
    // moves.
    const bool panGesture = event->button() == Qt::MiddleButton || (event->modifiers() & Qt::ShiftModifier);
    if (panGesture && CanScroll()) {
        m_viewPan = std::make_unique<TViewPan>(
            TViewPan{at, QPoint(HorzScrollPos(), VertScrollPos()), QPoint(HorzScrollMax(), VertScrollMax())});
        viewport()->setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (event->button() == Qt::LeftButton)
        pressLeft(at);
}

void TFBMainView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // A running gesture takes the move first. Without a pan, only the hover cursor is updated.
    if (runGestureMove(at))
        return;
    if (!m_viewPan) {
        hoverCursor(at, event->modifiers());
        return;
    }
    const TViewPan &pan = *m_viewPan;
    // Scrolls by the mouse's travel, against its direction, clamped. Example: a press at x 100,
    // now at 130, from scroll 50 gives 20. An axis with maximum 0 is left alone.
    if (pan.maximum.x() > 0)
        SetHorzScrollPos(std::clamp(pan.scroll.x() + pan.press.x() - at.x(), 0, pan.maximum.x()));
    if (pan.maximum.y() > 0)
        SetVertScrollPos(std::clamp(pan.scroll.y() + pan.press.y() - at.y(), 0, pan.maximum.y()));
    SetupTransformation();
    viewport()->update();
}

// A double click on a text lets the user type into it.
void TFBMainView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    TFBElement *element = ElementAt(at.x(), at.y(), HitElements);
    // Only a left double click on the text that is already focused asks for editing; anything else
    // goes to the base class.
    if (event->button() == Qt::LeftButton && element && element == m_focusedElement &&
        dynamic_cast<TFBTextElement *>(element))
        emit EditTextRequested();
    else
        TPaintWindow::mouseDoubleClickEvent(event);
}

void TFBMainView::mouseReleaseEvent(QMouseEvent *)
{
    // The end of a gesture takes the release. Otherwise any pan ends and the cursor returns to the
    // arrow.
    if (endGesture())
        return;
    if (m_viewPan) {
        m_viewPan.reset();
        viewport()->setCursor(Qt::ArrowCursor);
    }
}

// Page Up and Page Down page through the spreads instead of scrolling the view, Home and End go to
// the first and the last.
void TFBMainView::keyPressEvent(QKeyEvent *event)
{
    // Any modifier other than keypad leaves the key to the base class, so Ctrl+Page Down, for one,
    // is not handled here.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        TPaintWindow::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageUp:
        PreviousPage();
        break;
    case Qt::Key_PageDown:
        NextPage();
        break;
    case Qt::Key_Home:
        ShowSpread(0);
        break;
    case Qt::Key_End:
        ShowSpread(m_doc->SpreadCount() - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter edits only a focused text; otherwise the key goes to the base class.
        if (!dynamic_cast<TFBTextElement *>(m_focusedElement)) {
            TPaintWindow::keyPressEvent(event);
            return;
        }
        emit EditTextRequested();
        break;
    default:
        TPaintWindow::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool TFBMainView::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab walk through the elements of the spread; past the last (or before the
    // first) they go on to the next control, and the element stays selected.
    const QList<TFBElement *> elements = ShownElements();
    const qsizetype at = elements.indexOf(m_focusedElement);
    // Without a focused element in the list, Tab starts at the first and Shift+Tab at the last.
    // With three elements, Tab from the third gives 3, which is out of range, so focus leaves the
    // view.
    const qsizetype to = at < 0 ? (next ? 0 : elements.size() - 1) : at + (next ? 1 : -1);
    if (to < 0 || to >= elements.size())
        return TPaintWindow::focusNextPrevChild(next);
    SetFocusedElement(elements.at(to));
    return true;
}

// The focus ring is drawn by the view itself: the spread covers the whole viewport.
void TFBMainView::focusInEvent(QFocusEvent *event)
{
    TPaintWindow::focusInEvent(event);
    viewport()->update();
    AnnounceCurrentCell(this);
}

void TFBMainView::focusOutEvent(QFocusEvent *event)
{
    TPaintWindow::focusOutEvent(event);
    viewport()->update();
}

QList<TFBElement *> TFBMainView::ShownElements() const
{
    QList<TFBElement *> elements;
    if (!m_doc)
        return elements;
    TFBPage *left = m_doc->LeftPage(m_viewIndex);
    TFBPage *right = m_doc->RightPage(m_viewIndex);
    // A spread whose right page is its left page lists that page once.
    for (TFBPage *page : {left, right == left ? nullptr : right}) {
        if (!page)
            continue;
        // Within each page the order is picture frames, then calendars, then other elements;
        // pictureTarget and Tab follow this order.
        for (TFBElementList *list : {&page->Piclist, &page->Kalenderlist, &page->Elementlist})
            for (const auto &element : *list)
                elements << &*element;
    }
    return elements;
}
