/*
 * Keeps the album's undo and redo history. Each edit is captured as a TUndoItem that writes what
 * it needs (page and element indices, saved properties, picture bytes) into its own in-memory data
 * file; items find their targets again by those indices, not by pointer. A step pops an item, asks
 * it first for its Inverse, an item capturing the same target as it is now, then applies it and
 * pushes the inverse onto the other list, so redo undoes an inverse. The manager counts item sizes
 * against a memory limit and tracks the undo depth at which the document was saved, from which
 * Modified follows.
 */
#include "workspace/history/UndoManager.h"

#include "calendar/Kalender.h"
#include "datafile/DataFile.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"

#include <algorithm>
#include <set>
#include <typeinfo>

namespace {

// Keys and section names shared by the items' data files. kUIState is the section handed to the
// StoreUIState and RestoreUIState hooks.
const QString kUIState = QStringLiteral("UIState");
const QString kPageIndex = QStringLiteral("PageIndex");
const QString kPicIndex = QStringLiteral("PicIndex");
const QString kElemIndex = QStringLiteral("ElemIndex");
const QString kKalIndex = QStringLiteral("KalIndex");
const QString kPicElement = QStringLiteral("PicElement");
const QString kBild = QStringLiteral("Bild");
const QString kElement = QStringLiteral("Element");
const QString kKalender = QStringLiteral("Kalender");
const QString kViewIndex = QStringLiteral("ViewIndex");
const QString kAnzahl = QStringLiteral("Anzahl");

TBildmanager &Pictures()
{
    return TBildmanager::Instance();
}

// Bounds-checked lookups: an index outside the list gives nullptr, which the items treat as a
// target that no longer exists and skip.
TFBPage *pageAt(const TFBDocument &doc, int index)
{
    return index >= 0 && index < doc.Pages.count() ? doc.Pages.at(index) : nullptr;
}

TFBElement *listItem(const TFBElementList &list, int index)
{
    return index >= 0 && index < list.count() ? list.at(index) : nullptr;
}

TFBPictureElement *frameAt(const TFBDocument &doc, int page, int index)
{
    const TFBPage *p = pageAt(doc, page);
    return p ? static_cast<TFBPictureElement *>(listItem(p->Piclist, index)) : nullptr;
}

TFBElement *sizeableAt(const TFBDocument &doc, int page, int index)
{
    const TFBPage *p = pageAt(doc, page);
    return p ? listItem(p->Elementlist, index) : nullptr;
}

TFBKalenderElement *calendarAt(const TFBDocument &doc, int page, int index)
{
    const TFBPage *p = pageAt(doc, page);
    return p ? static_cast<TFBKalenderElement *>(listItem(p->Kalenderlist, index)) : nullptr;
}

// Only frames and clip-art yield a picture number here; any other element gives -1.
int pictureOf(const TFBElement &element)
{
    if (const auto *frame = dynamic_cast<const TFBPictureElement *>(&element))
        return frame->RefIndex();
    if (const auto *clipart = dynamic_cast<const TFBClipartElement *>(&element))
        return clipart->RefIndex();
    return -1;
}

// The stored bytes of the element's picture, when it has one, go into the section.
void savePicture(TCustomDataFile &file, const QString &section, const TFBElement &element)
{
    if (const int id = pictureOf(element); id != -1)
        Pictures().SaveEntryFull(file, section, id);
}

void setPicture(TFBElement &element, int id)
{
    if (auto *frame = dynamic_cast<TFBPictureElement *>(&element))
        frame->SetRefIndex(id);
    else if (auto *clipart = dynamic_cast<TFBClipartElement *>(&element))
        clipart->SetRefIndex(id);
}

// An element just loaded from a capture holds the number its picture had then, without a
// reference of its own. It gives that number up (counting it once first when it still exists, so
// the store stays balanced), and then takes the entry holding the captured bytes: an equal entry
// still in the store, else a new one. The number is not used after it was given up: a new entry
// may be handed the same number.
void reattachPicture(TFBElement &element, TCustomDataFile &file, const QString &section)
{
    const int recorded = pictureOf(element);
    if (recorded == -1)
        return;
    // Find guards the AddRef: an entry that no longer exists has no count to balance.
    if (Pictures().Find(recorded))
        Pictures().AddRef(recorded);
    setPicture(element, -1);
    // A section without a PicWidth of 0 or more is taken as holding no captured picture, and the
    // element then stays at -1.
    if (file.ReadInteger(section, QStringLiteral("PicWidth"), -1) >= 0)
        setPicture(element, Pictures().FindOrAddFromDataFile(file, section));
}

// The pictures of the elements hold one reference more for the scope, so that a picture an
// element gives up and takes back is shared again instead of being decoded anew.
class THeldPictures
{
public:
    void hold(const TFBElement &element)
    {
        if (const int id = pictureOf(element); id != -1) {
            // Each hold adds one reference and records the id, so the destructor releases exactly
            // as many; an id held twice is released twice.
            Pictures().AddRef(id);
            m_ids.push_back(id);
        }
    }
    void hold(const TFBPage &page)
    {
        for (const TFBElementList *list : {&page.Piclist, &page.Elementlist}) {
            for (TFBElement *element : *list)
                hold(*element);
        }
    }
    // The release runs when the scope ends, after the body of Undo has loaded and reattached the
    // captured pictures.
    ~THeldPictures()
    {
        for (const int id : m_ids)
            Pictures().Release(id);
    }

private:
    std::vector<int> m_ids;
};

void copyUIState(TCustomDataFile &from, TCustomDataFile &to)
{
    // The value -99 marks that no UI state was stored; nothing is copied then.
    const int view = from.ReadInteger(kUIState, kViewIndex, -99);
    if (view == -99)
        return;
    to.WriteInteger(kUIState, kViewIndex, view);
    // The focus details are copied only when a focused element was recorded.
    if (!from.ReadBool(kUIState, QStringLiteral("HasFocusedElement"), false))
        return;
    to.WriteBool(kUIState, QStringLiteral("HasFocusedElement"), true);
    to.WriteString(kUIState, QStringLiteral("Focustyp"), from.ReadString(kUIState, QStringLiteral("Focustyp"), {}));
    to.WriteInteger(kUIState, kPageIndex, from.ReadInteger(kUIState, kPageIndex, -1));
    to.WriteInteger(kUIState, QStringLiteral("ElementIndex"), from.ReadInteger(kUIState, QStringLiteral("ElementIndex"), -1));
}

// --- Picture items ----------------------------------------------------------------------------

// A frame's properties and picture; undoing puts both back (linked frames follow).
class TUndoPictureState : public TUndoItem
{
public:
    explicit TUndoPictureState(const TFBPictureElement &frame)
    {
        Data().WriteInteger({}, kPageIndex, frame.Page->Index());
        Data().WriteInteger({}, kPicIndex, frame.IndexInPage());
        frame.SaveToDataFile(Data(), kPicElement);
        savePicture(Data(), kBild, frame);
    }

    // The order of steps matters. The current picture is held, the frame is cleared, then the
    // capture is loaded and its picture reattached. When the captured bytes equal the held
    // picture, that entry is still alive and is shared instead of being added again.
    void Undo(TFBDocument &doc) override
    {
        TFBPictureElement *frame = target(doc);
        if (!frame)
            return;
        THeldPictures held;
        held.hold(*frame);
        frame->ClearPicture();
        frame->LoadFromDataFile(Data(), kPicElement);
        reattachPicture(*frame, Data(), kBild);
        // Propagate runs after the picture is reattached, so linked frames receive the restored
        // state.
        frame->Propagate();
    }

protected:
    TFBPictureElement *target(const TFBDocument &doc)
    {
        return frameAt(doc, Data().ReadInteger({}, kPageIndex, -1), Data().ReadInteger({}, kPicIndex, -1));
    }
    // The inverse has this item's own kind and captures the frame as it is now, before Undo
    // changes it.
    template <class Kind> std::unique_ptr<TUndoItem> inverseAs(TFBDocument &doc)
    {
        const TFBPictureElement *frame = target(doc);
        return frame ? std::make_unique<Kind>(*frame) : nullptr;
    }
};

// Each kind's Inverse builds an item of that same kind, so undoing and redoing a rotation keeps a
// TUndoBildDrehen in both lists.
template <class Self> class TUndoPictureKind : public TUndoPictureState
{
public:
    using TUndoPictureState::TUndoPictureState;
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override { return inverseAs<Self>(doc); }
};

// The five kinds differ only in their type; they capture and restore the same frame state.
class TUndoBildEinfuegen final : public TUndoPictureKind<TUndoBildEinfuegen>
{
    using TUndoPictureKind::TUndoPictureKind;
};
class TUndoFarbeEinfuegen final : public TUndoPictureKind<TUndoFarbeEinfuegen>
{
    using TUndoPictureKind::TUndoPictureKind;
};
class TUndoBildLoeschen final : public TUndoPictureKind<TUndoBildLoeschen>
{
    using TUndoPictureKind::TUndoPictureKind;
};
class TUndoBildDrehen final : public TUndoPictureKind<TUndoBildDrehen>
{
    using TUndoPictureKind::TUndoPictureKind;
};
class TUndoBildFilter final : public TUndoPictureKind<TUndoBildFilter>
{
    using TUndoPictureKind::TUndoPictureKind;
};

// Base of the items that find one frame by "PageIndex" and "PicIndex".
class TUndoFrameItem : public TUndoItem
{
protected:
    explicit TUndoFrameItem(const TFBPictureElement &frame)
    {
        Data().WriteInteger({}, kPageIndex, frame.Page->Index());
        Data().WriteInteger({}, kPicIndex, frame.IndexInPage());
    }
    TFBPictureElement *target(const TFBDocument &doc)
    {
        return frameAt(doc, Data().ReadInteger({}, kPageIndex, -1), Data().ReadInteger({}, kPicIndex, -1));
    }
};

class TUndoBildRahmen final : public TUndoFrameItem
{
public:
    explicit TUndoBildRahmen(const TFBPictureElement &frame) : TUndoFrameItem(frame)
    {
        // The colour is stored as a signed 32-bit value and cast back to uint32_t on undo, so
        // colours with the top bit set survive the round trip.
        Data().WriteInteger({}, QStringLiteral("BorderColor"), qint32(frame.BorderColor()));
        Data().WriteFloat({}, QStringLiteral("BorderWidth"), frame.BorderWidth());
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        const TFBPictureElement *frame = target(doc);
        return frame ? std::make_unique<TUndoBildRahmen>(*frame) : nullptr;
    }
    void Undo(TFBDocument &doc) override
    {
        if (TFBPictureElement *frame = target(doc)) {
            // The defaults are the frame's current values, so a missing key leaves that property
            // unchanged.
            const qint32 colour = Data().ReadInteger({}, QStringLiteral("BorderColor"), qint32(frame->BorderColor()));
            frame->SetBorderColor(uint32_t(colour));
            frame->SetBorderWidth(float(Data().ReadFloat({}, QStringLiteral("BorderWidth"), frame->BorderWidth())));
        }
    }
};

class TUndoBildZoomPan final : public TUndoFrameItem
{
public:
    explicit TUndoBildZoomPan(const TFBPictureElement &frame) : TUndoFrameItem(frame)
    {
        Data().WriteFloat({}, QStringLiteral("Zoom"), frame.Zoom());
        Data().WriteFloat({}, QStringLiteral("OffsetX"), frame.OffsetX());
        Data().WriteFloat({}, QStringLiteral("OffsetY"), frame.OffsetY());
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        const TFBPictureElement *frame = target(doc);
        return frame ? std::make_unique<TUndoBildZoomPan>(*frame) : nullptr;
    }
    void Undo(TFBDocument &doc) override
    {
        if (TFBPictureElement *frame = target(doc)) {
            // When a key is missing, the defaults are zoom 1 and offsets 0.5.
            frame->SetZoom(float(Data().ReadFloat({}, QStringLiteral("Zoom"), 1)));
            frame->SetOffsetX(float(Data().ReadFloat({}, QStringLiteral("OffsetX"), 0.5)));
            frame->SetOffsetY(float(Data().ReadFloat({}, QStringLiteral("OffsetY"), 0.5)));
        }
    }
    // RecordZoomPan uses this to fold a run of zoom and pan edits on the same frame into one step.
    bool IsFor(const TFBDocument &doc, const TFBPictureElement &frame) { return target(doc) == &frame; }
};

class TUndoBildAustauschen final : public TUndoItem
{
public:
    // The Src keys hold the drop target frame and the Dest keys the dragged one.
    TUndoBildAustauschen(const TFBPictureElement &target, const TFBPictureElement &dragged)
    {
        Data().WriteInteger({}, QStringLiteral("SrcPageIndex"), target.Page->Index());
        Data().WriteInteger({}, QStringLiteral("SrcPicIndex"), target.IndexInPage());
        Data().WriteInteger({}, QStringLiteral("DestPageIndex"), dragged.Page->Index());
        Data().WriteInteger({}, QStringLiteral("DestPicIndex"), dragged.IndexInPage());
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        // Swapping the pictures again undoes a swap, so the inverse is a swap of the same two
        // frames.
        const auto [a, b] = frames(doc);
        return a && b ? std::make_unique<TUndoBildAustauschen>(*a, *b) : nullptr;
    }
    void Undo(TFBDocument &doc) override
    {
        if (const auto [a, b] = frames(doc); a && b)
            TFBPictureElement::SwapPictures(*a, *b);
    }

private:
    std::pair<TFBPictureElement *, TFBPictureElement *> frames(const TFBDocument &doc)
    {
        const auto read = [this](const char *key) { return Data().ReadInteger({}, QLatin1String(key), -1); };
        return {frameAt(doc, read("SrcPageIndex"), read("SrcPicIndex")),
                frameAt(doc, read("DestPageIndex"), read("DestPicIndex"))};
    }
};

// --- Page items -------------------------------------------------------------------------------

// A page with its pictures, captured under the name and loaded back with its pictures.
void capturePage(TCustomDataFile &data, const TFBPage &page, const QString &name)
{
    // Section names derive from name: "Left" gives "LeftPics/0", "LeftCliparts/2" and so on.
    // restorePage reads with the same scheme, so both walk the lists in the same order. Elements
    // without a picture write no picture section.
    page.SaveToDataFile(data, name);
    for (int i = 0; i < page.Piclist.count(); ++i)
        savePicture(data, name + QStringLiteral("Pics/%1").arg(i), *page.Piclist.at(i));
    // Clip-art keeps its picture in the store as frames do; it is captured the same way.
    for (int i = 0; i < page.Elementlist.count(); ++i)
        savePicture(data, name + QStringLiteral("Cliparts/%1").arg(i), *page.Elementlist.at(i));
}

void restorePage(TCustomDataFile &data, TFBPage &page, const QString &name)
{
    page.LoadFromDataFile(data, name);
    // An element whose section holds no captured picture ends up with none (see reattachPicture).
    for (int i = 0; i < page.Piclist.count(); ++i)
        reattachPicture(*page.Piclist.at(i), data, name + QStringLiteral("Pics/%1").arg(i));
    for (int i = 0; i < page.Elementlist.count(); ++i)
        reattachPicture(*page.Elementlist.at(i), data, name + QStringLiteral("Cliparts/%1").arg(i));
}

// The picture links that touch one of the pages (all of them without pages).
void captureLinks(TCustomDataFile &data, const TFBDocument &doc, const std::set<const TFBPage *> &pages)
{
    // Saved links are numbered densely (PicLink0, PicLink1, ...) over the saved ones only, so
    // restoreLinks can loop up to PictureLinkCount. A link is saved when any of its frames lies on
    // one of the given pages.
    int saved = 0;
    for (const TFBPictureLink *link : doc.PictureLinks) {
        const bool touches = pages.empty() || std::any_of(link->Elements.begin(), link->Elements.end(),
                                                          [&](const TFBPictureElement *e) { return pages.count(e->Page); });
        if (touches)
            link->SaveToDataFile(data, QStringLiteral("PicLink%1").arg(saved++));
    }
    data.WriteInteger({}, QStringLiteral("PictureLinkCount"), saved);
}

void restoreLinks(TCustomDataFile &data, TFBDocument &doc)
{
    const int count = data.ReadInteger({}, QStringLiteral("PictureLinkCount"), 0);
    for (int n = 0; n < count; ++n) {
        // Each link is added to the document and then loaded; one that loads with a Count of 0 is
        // removed again.
        TFBPictureLink *link = doc.AddPictureLink();
        link->LoadFromDataFile(data, QStringLiteral("PicLink%1").arg(n));
        if (link->Count() == 0)
            doc.PictureLinks.remove(link);
    }
}

// A whole spread: its pages, their pictures and the picture links that touch them.
class TSpreadCapture : public TUndoItem
{
public:
    TSpreadCapture(const TFBDocument &doc, int spread)
    {
        // Left and right can be the same page; such a page is captured once, under "Left", and
        // only HasLeftPage is set.
        Data().WriteInteger({}, kViewIndex, spread);
        TFBPage *left = doc.LeftPage(spread);
        TFBPage *right = doc.RightPage(spread);
        if (left)
            savePage(*left, QStringLiteral("HasLeftPage"), QStringLiteral("Left"));
        if (right && right != left)
            savePage(*right, QStringLiteral("HasRightPage"), QStringLiteral("Right"));
        // Only the links with a frame on these pages are captured.
        captureLinks(Data(), doc, {left, right});
    }

protected:
    // This is -1 when the capture has no spread, which canInsert rejects.
    int spread() { return Data().ReadInteger({}, kViewIndex, -1); }
    bool hasLeft() { return Data().ReadBool({}, QStringLiteral("HasLeftPage"), false); }
    bool hasRight() { return Data().ReadBool({}, QStringLiteral("HasRightPage"), false); }

    // Loads the page from the capture and gives its elements their captured pictures.
    void loadPage(TFBPage &page, const QString &name) { restorePage(Data(), page, name); }
    void recreateLinks(TFBDocument &doc) { restoreLinks(Data(), doc); }

private:
    void savePage(const TFBPage &page, const QString &flag, const QString &name)
    {
        Data().WriteBool({}, flag, true);
        capturePage(Data(), page, name);
    }
};

// Every page of the album with its pictures and links: an edit of many pages at once (a fill that
// adds spreads) is undone in one step.
class TUndoAllPages final : public TUndoItem
{
public:
    // Captures each page under "Page0", "Page1", ... and, since the page set is empty, every
    // picture link.
    explicit TUndoAllPages(const TFBDocument &doc)
    {
        Data().WriteInteger({}, QStringLiteral("PageCount"), doc.Pages.count());
        for (int i = 0; i < doc.Pages.count(); ++i)
            capturePage(Data(), *doc.Pages.at(i), QStringLiteral("Page%1").arg(i));
        captureLinks(Data(), doc, {});
    }
    // The inverse is a full capture of the document as it is now.
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override { return std::make_unique<TUndoAllPages>(doc); }
    void Undo(TFBDocument &doc) override
    {
        // All current pictures are held before the pages go, so a picture shared by old and
        // restored pages is taken over instead of decoded anew; the hold ends with Undo.
        THeldPictures held;
        for (const TFBPage *page : doc.Pages)
            held.hold(*page);
        // The links are cleared with the pages because they list frames of those pages;
        // restoreLinks rebuilds them once every page exists again.
        doc.PictureLinks.clear();
        doc.Pages.clear();
        const int count = Data().ReadInteger({}, QStringLiteral("PageCount"), 0);
        for (int i = 0; i < count; ++i) {
            // Pages are appended in capture order, so the page at index i is loaded from "Page"
            // followed by i.
            TFBPage *page = doc.Pages.insert(doc.Pages.count(), std::make_unique<TFBPage>(&doc));
            restorePage(Data(), *page, QStringLiteral("Page%1").arg(i));
        }
        restoreLinks(Data(), doc);
    }
};

class TUndoSeiteEinfuegen final : public TUndoItem
{
public:
    // Records only the new spread's index; undoing calls DeleteSpread for that index.
    explicit TUndoSeiteEinfuegen(int newSpread) { Data().WriteInteger({}, QStringLiteral("NewPageIndex"), newSpread); }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override;
    void Undo(TFBDocument &doc) override
    {
        // An index outside the current spreads leaves the document unchanged.
        if (valid(doc))
            doc.DeleteSpread(index());
    }

private:
    int index() { return Data().ReadInteger({}, QStringLiteral("NewPageIndex"), -1); }
    bool valid(const TFBDocument &doc) { return index() >= 0 && index() < doc.SpreadCount(); }
};

class TUndoSeiteLoeschen final : public TSpreadCapture
{
public:
    using TSpreadCapture::TSpreadCapture;
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        // The inverse of putting the spread back is a page insert at the same spread, and that
        // item's Inverse captures the spread again.
        return canInsert(doc) ? std::make_unique<TUndoSeiteEinfuegen>(spread()) : nullptr;
    }
    void Undo(TFBDocument &doc) override
    {
        if (!canInsert(doc))
            return;
        const int v = spread();
        // Both indices are taken before anything is inserted, and the left page goes in before the
        // right one.
        const int leftIndex = doc.LeftPageIndex(v);
        const int rightIndex = doc.RightPageIndex(v);
        if (hasLeft())
            insertPage(doc, leftIndex, QStringLiteral("Left"));
        if (hasRight())
            insertPage(doc, rightIndex, QStringLiteral("Right"));
        recreateLinks(doc);
    }

private:
    bool canInsert(const TFBDocument &doc)
    {
        const int at = doc.LeftPageIndex(spread());
        // at may equal Pages.count(), so putting the spread back at the end of the album is
        // allowed.
        return spread() >= 0 && (hasLeft() || hasRight()) && at >= 0 && at <= doc.Pages.count();
    }
    void insertPage(TFBDocument &doc, int index, const QString &name)
    {
        // The clamp keeps the insert position inside the list even when the recorded index lies
        // past the end.
        TFBPage *page = doc.Pages.insert(std::clamp(index, 0, doc.Pages.count()),
                                         std::make_unique<TFBPage>(&doc));
        loadPage(*page, name);
    }
};

std::unique_ptr<TUndoItem> TUndoSeiteEinfuegen::Inverse(TFBDocument &doc)
{
    return valid(doc) ? std::make_unique<TUndoSeiteLoeschen>(doc, index()) : nullptr;
}

// Captures a spread's pages before a layout is applied. Undo loads the capture over the page
// objects that are there now instead of inserting new pages.
class TUndoLayoutEinfuegen final : public TSpreadCapture
{
public:
    using TSpreadCapture::TSpreadCapture;
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        return matches(doc) ? std::make_unique<TUndoLayoutEinfuegen>(doc, spread()) : nullptr;
    }
    void Undo(TFBDocument &doc) override
    {
        if (!matches(doc))
            return;
        // Only the sides the capture has are reloaded.
        TFBPage *left = hasLeft() ? doc.LeftPage(spread()) : nullptr;
        TFBPage *right = hasRight() ? doc.RightPage(spread()) : nullptr;
        THeldPictures held;
        for (TFBPage *page : {left, right}) {
            if (page)
                held.hold(*page);
        }
        if (left)
            loadPage(*left, QStringLiteral("Left"));
        if (right)
            loadPage(*right, QStringLiteral("Right"));
        // The links captured with the spread are added back after both pages are loaded.
        recreateLinks(doc);
    }

private:
    // The spread still has the pages the capture has.
    bool matches(const TFBDocument &doc)
    {
        // This is also false when the capture has neither page, so such an item yields no inverse,
        // and the manager drops it.
        return (!hasLeft() || doc.LeftPage(spread())) && (!hasRight() || doc.RightPage(spread())) &&
               (hasLeft() || hasRight());
    }
};

class TUndoSeiteVerschieben final : public TUndoItem
{
public:
    // Undoing moves the spread from its destination back to its source, and the inverse is the
    // same move with the two indices swapped.
    TUndoSeiteVerschieben(int from, int to)
    {
        Data().WriteInteger({}, QStringLiteral("SrcIndex"), from);
        Data().WriteInteger({}, QStringLiteral("DestIndex"), to);
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        return valid(doc) ? std::make_unique<TUndoSeiteVerschieben>(dest(), src()) : nullptr;
    }
    void Undo(TFBDocument &doc) override
    {
        if (valid(doc))
            doc.MoveSpread(dest(), src());
    }

private:
    int src() { return Data().ReadInteger({}, QStringLiteral("SrcIndex"), -1); }
    int dest() { return Data().ReadInteger({}, QStringLiteral("DestIndex"), -1); }
    bool valid(const TFBDocument &doc)
    {
        // Both indices must lie inside the current spreads.
        return src() >= 0 && dest() >= 0 && src() < doc.SpreadCount() && dest() < doc.SpreadCount();
    }
};

// The orientation of a spread's pages.
class TUndoSeitenausrichtung final : public TUndoItem
{
public:
    // Each side's orientation is stored only when the spread has that page. On undo, a missing key
    // leaves the page's present value.
    TUndoSeitenausrichtung(const TFBDocument &doc, int spread)
    {
        Data().WriteInteger({}, kViewIndex, spread);
        if (const TFBPage *left = doc.LeftPage(spread))
            Data().WriteInteger({}, QStringLiteral("Left"), left->Seitenausrichtung);
        if (const TFBPage *right = doc.RightPage(spread))
            Data().WriteInteger({}, QStringLiteral("Right"), right->Seitenausrichtung);
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        // The spread index read here defaults to 0 when the key is missing.
        return spread() < doc.SpreadCount() ? std::make_unique<TUndoSeitenausrichtung>(doc, spread()) : nullptr;
    }
    void Undo(TFBDocument &doc) override
    {
        if (spread() >= doc.SpreadCount())
            return;
        if (TFBPage *left = doc.LeftPage(spread()))
            left->Seitenausrichtung = uint8_t(Data().ReadInteger({}, QStringLiteral("Left"), left->Seitenausrichtung));
        if (TFBPage *right = doc.RightPage(spread()))
            right->Seitenausrichtung = uint8_t(Data().ReadInteger({}, QStringLiteral("Right"), right->Seitenausrichtung));
    }

private:
    int spread() { return Data().ReadInteger({}, kViewIndex, 0); }
};

class TUndoSeitenhintergrund final : public TUndoItem
{
public:
    explicit TUndoSeitenhintergrund(const TFBPage &page)
    {
        Data().WriteInteger({}, kPageIndex, page.Index());
        // The colour is stored through qint32; when the key is missing, the -1 read back becomes a
        // uint32_t with all bits set.
        Data().WriteInteger({}, QStringLiteral("Color"), qint32(page.Seitenfarbe));
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        const TFBPage *page = pageAt(doc, Data().ReadInteger({}, kPageIndex, -1));
        return page ? std::make_unique<TUndoSeitenhintergrund>(*page) : nullptr;
    }
    void Undo(TFBDocument &doc) override
    {
        if (TFBPage *page = pageAt(doc, Data().ReadInteger({}, kPageIndex, -1)))
            page->Seitenfarbe = uint32_t(Data().ReadInteger({}, QStringLiteral("Color"), -1));
    }
};

// --- Element items ----------------------------------------------------------------------------

class TUndoElementSizePos final : public TUndoItem
{
public:
    // Saves the whole element, but undo restores only its page, its list position and its
    // geometry.
    explicit TUndoElementSizePos(const TFBElement &element)
    {
        Data().WriteInteger({}, kPageIndex, element.Page->Index());
        Data().WriteInteger({}, kElemIndex, element.IndexInPage());
        element.SaveToDataFile(Data(), kElement);
    }
    // The inverse starts where this item's element is now and records where undoing puts it.
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        const TFBElement *element = current(doc);
        if (!element)
            return nullptr;
        // The new item's home is where the element is now. Its Dest keys name this item's home,
        // where this undo puts the element, so the inverse finds the element after this step.
        auto inverse = std::make_unique<TUndoElementSizePos>(*element);
        inverse->Data().WriteInteger({}, QStringLiteral("DestPageIndex"), read(kPageIndex));
        inverse->Data().WriteInteger({}, QStringLiteral("DestElemIndex"), read(kElemIndex));
        return inverse;
    }
    // Undoing this item puts its element back at its own place: the focus goes there.
    void TakeUIState(TCustomDataFile &from) override
    {
        // The base TakeUIState copies the recorded focus. This one writes a focus on this item's
        // own page and element index instead, with the focus type "Sizeable".
        const int view = from.ReadInteger(kUIState, kViewIndex, -99);
        if (view == -99)
            return;
        Data().WriteInteger(kUIState, kViewIndex, view);
        Data().WriteBool(kUIState, QStringLiteral("HasFocusedElement"), true);
        Data().WriteString(kUIState, QStringLiteral("Focustyp"), QStringLiteral("Sizeable"));
        Data().WriteInteger(kUIState, kPageIndex, read(kPageIndex));
        Data().WriteInteger(kUIState, QStringLiteral("ElementIndex"), read(kElemIndex));
    }
    void Undo(TFBDocument &doc) override
    {
        TFBElement *element = current(doc);
        TFBPage *home = pageAt(doc, read(kPageIndex));
        if (!element || !home)
            return;
        // The element moves across pages first and is then reordered within its home list.
        if (element->Page != home)
            doc.MoveElementToPage(element, home);
        TFBElementList &list = home->Elementlist;
        // The target index is clamped into the list: a recorded index 7 in a list of 4 puts the
        // element last, at 3. The list is not empty here, since it holds the element.
        list.move(list.indexOf(element), std::clamp(read(kElemIndex), 0, list.count() - 1));
        // Only the geometry changes under this item; the element's picture and text stay.
        element->CenterX = float(Data().ReadFloat(kElement, QStringLiteral("CenterX"), element->CenterX));
        element->CenterY = float(Data().ReadFloat(kElement, QStringLiteral("CenterY"), element->CenterY));
        element->Width = float(Data().ReadFloat(kElement, QStringLiteral("Width"), element->Width));
        element->Height = float(Data().ReadFloat(kElement, QStringLiteral("Height"), element->Height));
        element->Angle = float(Data().ReadFloat(kElement, QStringLiteral("Angle"), element->Angle));
    }

private:
    int read(const QString &key) { return Data().ReadInteger({}, key, -1); }
    // The element where the edit left it: at its completed place after a move, else where it was.
    TFBElement *current(const TFBDocument &doc)
    {
        // The Dest keys are written by CompleteElementSizePos after a move, or by Inverse. Without
        // them the element is looked up at its recorded place.
        const int destPage = read(QStringLiteral("DestPageIndex"));
        if (destPage < 0)
            return sizeableAt(doc, read(kPageIndex), read(kElemIndex));
        return sizeableAt(doc, destPage, read(QStringLiteral("DestElemIndex")));
    }
};

class TUndoElementEinfuegen final : public TUndoItem
{
public:
    // Delegates to the index form, which the delete item's Inverse also uses for an element that
    // undo has not inserted yet.
    explicit TUndoElementEinfuegen(const TFBElement &element) : TUndoElementEinfuegen(element.Page->Index(), element.IndexInPage()) {}
    TUndoElementEinfuegen(int page, int index)
    {
        Data().WriteInteger({}, kPageIndex, page);
        Data().WriteInteger({}, kElemIndex, index);
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override;
    void Undo(TFBDocument &doc) override
    {
        // The element at the recorded place is removed from its page's Elementlist.
        if (TFBElement *element = target(doc))
            element->Page->Elementlist.remove(element);
    }

private:
    TFBElement *target(const TFBDocument &doc)
    {
        return sizeableAt(doc, Data().ReadInteger({}, kPageIndex, -1), Data().ReadInteger({}, kElemIndex, -1));
    }
};

class TUndoElementLoeschen final : public TUndoItem
{
public:
    explicit TUndoElementLoeschen(const TFBElement &element)
    {
        Data().WriteInteger({}, kPageIndex, element.Page->Index());
        Data().WriteInteger({}, kElemIndex, element.IndexInPage());
        element.SaveToDataFile(Data(), kElement);
        // A deleted clip-art gives up its picture; the item keeps a copy to bring it back.
        savePicture(Data(), kBild, element);
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        TFBPage *page = pageAt(doc, pageIndex());
        // There is no inverse when the page is gone, or when the capture holds no class name and
        // the read falls back to the marker string.
        if (!page || className() == QLatin1String("##gg##"))
            return nullptr;
        // The inverse removes the element that this undo is about to insert at insertionIndex.
        return std::make_unique<TUndoElementEinfuegen>(pageIndex(), insertionIndex(*page));
    }
    void Undo(TFBDocument &doc) override
    {
        TFBPage *page = pageAt(doc, pageIndex());
        if (!page)
            return;
        // CreateElement builds an element of the captured class for the page. Nothing is inserted
        // when it returns none, or when ListOn names a list other than Elementlist for that kind.
        std::unique_ptr<TFBElement> element = CreateElement(className(), page);
        if (!element || element->ListOn(*page) != &page->Elementlist)
            return;
        element->LoadFromDataFile(Data(), kElement);
        // The picture is reattached before the element enters the list.
        reattachPicture(*element, Data(), kBild);
        page->Elementlist.insert(insertionIndex(*page), std::move(element));
    }

private:
    int pageIndex() { return Data().ReadInteger({}, kPageIndex, -1); }
    QString className() { return Data().ReadString(kElement, QStringLiteral("Classname"), QStringLiteral("##gg##")); }
    int insertionIndex(const TFBPage &page)
    {
        // The index is clamped to 0..count, so a recorded index past the end appends the element.
        return std::clamp(Data().ReadInteger({}, kElemIndex, 0), 0, page.Elementlist.count());
    }
};

std::unique_ptr<TUndoItem> TUndoElementEinfuegen::Inverse(TFBDocument &doc)
{
    const TFBElement *element = target(doc);
    return element ? std::make_unique<TUndoElementLoeschen>(*element) : nullptr;
}

// --- Calendar items ---------------------------------------------------------------------------

class TUndoKalenderEigenschaften final : public TUndoItem
{
public:
    // Finds the calendar by page and Kalenderlist index; undo loads every saved property back onto
    // it.
    explicit TUndoKalenderEigenschaften(const TFBElement &calendar)
    {
        Data().WriteInteger({}, kPageIndex, calendar.Page->Index());
        Data().WriteInteger({}, kKalIndex, calendar.IndexInPage());
        calendar.SaveToDataFile(Data(), kKalender);
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        const TFBElement *calendar = target(doc);
        return calendar ? std::make_unique<TUndoKalenderEigenschaften>(*calendar) : nullptr;
    }
    void Undo(TFBDocument &doc) override
    {
        if (TFBElement *calendar = target(doc))
            calendar->LoadFromDataFile(Data(), kKalender);
    }

private:
    TFBElement *target(const TFBDocument &doc)
    {
        return calendarAt(doc, Data().ReadInteger({}, kPageIndex, -1), Data().ReadInteger({}, kKalIndex, -1));
    }
};

// An item that captures something of every calendar of the album, each in a section of its own
// with the calendar's page and index.
class TUndoAllCalendars : public TUndoItem
{
protected:
    using Save = std::function<void(const TFBKalenderElement &, const QString &section)>;
    using Load = std::function<void(TFBKalenderElement &, const QString &section)>;

    void captureAll(const TFBDocument &doc, const Save &save)
    {
        // Sections are numbered data0, data1, ... across all pages, in page order. Each section
        // stores its calendar's page and list index, and the total goes under kAnzahl.
        int n = 0;
        for (const TFBPage *page : doc.Pages) {
            for (int i = 0; i < page->Kalenderlist.count(); ++i, ++n) {
                const QString section = QStringLiteral("data%1").arg(n);
                Data().WriteInteger(section, kPageIndex, page->Index());
                Data().WriteInteger(section, kKalIndex, i);
                save(*static_cast<const TFBKalenderElement *>(page->Kalenderlist.at(i)), section);
            }
        }
        Data().WriteInteger({}, kAnzahl, n);
    }
    void restoreAll(const TFBDocument &doc, const Load &load)
    {
        const int count = Data().ReadInteger({}, kAnzahl, 0);
        for (int n = 0; n < count; ++n) {
            const QString section = QStringLiteral("data%1").arg(n);
            // A calendar no longer at its recorded place is skipped, and the others are still
            // restored.
            if (TFBKalenderElement *calendar = calendarAt(doc, Data().ReadInteger(section, kPageIndex, -1),
                                                          Data().ReadInteger(section, kKalIndex, -1)))
                load(*calendar, section);
        }
    }
};

class TUndoKalenderEigenschaftenFuerAlle final : public TUndoAllCalendars
{
public:
    explicit TUndoKalenderEigenschaftenFuerAlle(const TFBDocument &doc)
    {
        captureAll(doc, [this](const TFBKalenderElement &calendar, const QString &section) {
            calendar.SaveToDataFile(Data(), section);
        });
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        return std::make_unique<TUndoKalenderEigenschaftenFuerAlle>(doc);
    }
    void Undo(TFBDocument &doc) override
    {
        restoreAll(doc, [this](TFBKalenderElement &calendar, const QString &section) {
            calendar.LoadFromDataFile(Data(), section);
        });
    }
};

// Every calendar's year, so that undoing a change of the year gives each calendar back its own.
class TUndoKalenderJahrSetzen final : public TUndoAllCalendars
{
public:
    explicit TUndoKalenderJahrSetzen(const TFBDocument &doc)
    {
        captureAll(doc, [this](const TFBKalenderElement &calendar, const QString &section) {
            // Only the year is stored for each calendar.
            Data().WriteInteger(section, kJahr, calendar.KalenderData->Jahr());
        });
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        return std::make_unique<TUndoKalenderJahrSetzen>(doc);
    }
    void Undo(TFBDocument &doc) override
    {
        restoreAll(doc, [this](TFBKalenderElement &calendar, const QString &section) {
            // -1 means the section holds no year, and that calendar keeps its current year.
            if (const int year = Data().ReadInteger(section, kJahr, -1); year != -1)
                calendar.KalenderData->SetJahr(year);
        });
    }

private:
    static inline const QString kJahr = QStringLiteral("Jahr");
};

class TUndoSondertage final : public TUndoItem
{
public:
    explicit TUndoSondertage(const TFBDocument &doc)
    {
        // Both lists are captured whole. Undo clears each one before loading it, so entries added
        // since the capture do not remain.
        doc.Feiertage.SaveToDataFile(Data(), kFeiertage);
        doc.Geburtstage.SaveToDataFile(Data(), kGeburtstage);
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override { return std::make_unique<TUndoSondertage>(doc); }
    void Undo(TFBDocument &doc) override
    {
        doc.Feiertage.Clear();
        doc.Feiertage.LoadFromDataFile(Data(), kFeiertage);
        doc.Geburtstage.Clear();
        doc.Geburtstage.LoadFromDataFile(Data(), kGeburtstage);
    }

private:
    static inline const QString kFeiertage = QStringLiteral("Feiertage");
    static inline const QString kGeburtstage = QStringLiteral("Geburtstage");
};

} // namespace

// --- TUndoItem --------------------------------------------------------------------------------

TUndoItem::TUndoItem() : m_data(std::make_unique<TMemoryDataFile>(&m_buffer))
{
}

TUndoItem::~TUndoItem() = default;

// The default copies the view and focus from the item being undone into this inverse, so stepping
// back over the inverse restores the same view.
void TUndoItem::TakeUIState(TCustomDataFile &from)
{
    copyUIState(from, Data());
}

TCustomDataFile &TUndoItem::Data()
{
    return *m_data;
}

// --- TUndoManager -----------------------------------------------------------------------------

TUndoManager::TUndoManager() = default;
TUndoManager::~TUndoManager() = default;

TUndoManager &TUndoManager::Instance()
{
    // A function-local static: one manager for the whole program, created on first use.
    static TUndoManager manager;
    return manager;
}

// Like the other item constructors, this captures the frame as it is at the call, which is the
// state that Undo later puts back.
void TUndoManager::RecordPictureInsert(const TFBPictureElement &frame)
{
    record(std::make_unique<TUndoBildEinfuegen>(frame));
}

void TUndoManager::RecordColor(const TFBPictureElement &frame)
{
    record(std::make_unique<TUndoFarbeEinfuegen>(frame));
}

void TUndoManager::RecordPictureDelete(const TFBPictureElement &frame)
{
    record(std::make_unique<TUndoBildLoeschen>(frame));
}

void TUndoManager::RecordPictureRotate(const TFBPictureElement &frame)
{
    record(std::make_unique<TUndoBildDrehen>(frame));
}

void TUndoManager::RecordPictureFilter(const TFBPictureElement &frame)
{
    record(std::make_unique<TUndoBildFilter>(frame));
}

void TUndoManager::RecordBorder(const TFBPictureElement &frame)
{
    record(std::make_unique<TUndoBildRahmen>(frame));
}

void TUndoManager::RecordZoomPan(const TFBPictureElement &frame, bool merge)
{
    // The newest item is reused when merging is asked for, that item is the latest edit, it is a
    // zoom/pan item and it addresses this same frame. Its capture already holds the state before
    // the whole gesture, so nothing new is recorded.
    if (merge && newestIsLatestEdit() && typeid(*m_undo.back()) == typeid(TUndoBildZoomPan) &&
        frame.Document() && static_cast<TUndoBildZoomPan &>(*m_undo.back()).IsFor(*frame.Document(), frame))
        return;
    record(std::make_unique<TUndoBildZoomPan>(frame));
}

void TUndoManager::RecordPictureSwap(const TFBPictureElement &target, const TFBPictureElement &dragged)
{
    record(std::make_unique<TUndoBildAustauschen>(target, dragged));
}

void TUndoManager::RecordPageInsert(int newSpread)
{
    record(std::make_unique<TUndoSeiteEinfuegen>(newSpread));
}

void TUndoManager::RecordPageMove(int from, int to)
{
    record(std::make_unique<TUndoSeiteVerschieben>(from, to));
}

void TUndoManager::RecordPageDelete(const TFBDocument &doc, int spread)
{
    record(std::make_unique<TUndoSeiteLoeschen>(doc, spread));
}

void TUndoManager::RecordAllPages(const TFBDocument &doc)
{
    record(std::make_unique<TUndoAllPages>(doc));
}

void TUndoManager::RecordLayout(const TFBDocument &doc, int spread)
{
    record(std::make_unique<TUndoLayoutEinfuegen>(doc, spread));
}

void TUndoManager::RecordOrientation(const TFBDocument &doc, int spread)
{
    record(std::make_unique<TUndoSeitenausrichtung>(doc, spread));
}

// The shadow and the alignments of a text; its words and their formatting are the editor's to undo.
class TUndoTextAttributes final : public TUndoItem
{
public:
    explicit TUndoTextAttributes(const TFBTextElement &text)
    {
        Data().WriteInteger({}, kPageIndex, text.Page->Index());
        Data().WriteInteger({}, kElemIndex, text.IndexInPage());
        Data().WriteBool({}, QStringLiteral("HasShadow"), text.HasShadow());
        Data().WriteInteger({}, QStringLiteral("HorzAlign"), text.HorzAlign);
        Data().WriteInteger({}, QStringLiteral("VertAlign"), text.VertAlign);
    }
    std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) override
    {
        const TFBTextElement *text = target(doc);
        return text ? std::make_unique<TUndoTextAttributes>(*text) : nullptr;
    }
    void Undo(TFBDocument &doc) override
    {
        TFBTextElement *text = target(doc);
        if (!text)
            return;
        text->SetHasShadow(Data().ReadBool({}, QStringLiteral("HasShadow"), text->HasShadow()));
        // Stored alignments are clamped, horizontal to 0..3 and vertical to 0..2.
        text->HorzAlign = uint8_t(std::clamp(Data().ReadInteger({}, QStringLiteral("HorzAlign"), 0), 0, 3));
        text->VertAlign = uint8_t(std::clamp(Data().ReadInteger({}, QStringLiteral("VertAlign"), 0), 0, 2));
        // ShadowDirty is set after the shadow flag and the alignments change.
        text->ShadowDirty = true;
    }

private:
    TFBTextElement *target(const TFBDocument &doc)
    {
        const TFBPage *page = pageAt(doc, Data().ReadInteger({}, kPageIndex, -1));
        const int index = Data().ReadInteger({}, kElemIndex, -1);
        if (!page || index < 0 || index >= page->Elementlist.count())
            return nullptr;
        // dynamic_cast gives nullptr when the element at that place is not a text, and the item
        // then does nothing.
        return dynamic_cast<TFBTextElement *>(page->Elementlist.at(index));
    }
};

void TUndoManager::RecordTextAttributes(const TFBTextElement &text)
{
    record(std::make_unique<TUndoTextAttributes>(text));
}

void TUndoManager::RecordElementSizePos(const TFBElement &element)
{
    record(std::make_unique<TUndoElementSizePos>(element));
}

void TUndoManager::CompleteElementSizePos(const TFBElement &element)
{
    // Adds Dest keys to the newest item only when it is a size/position item, so that undo finds
    // an element that moved to another page or index. Otherwise the call does nothing.
    if (m_undo.empty() || typeid(*m_undo.back()) != typeid(TUndoElementSizePos) || !element.Page)
        return;
    TUndoItem &item = *m_undo.back();
    // The item's size is taken out and added back, because writing the keys can change it and
    // m_used must match.
    m_used -= item.Size();
    item.Data().WriteInteger({}, QStringLiteral("DestPageIndex"), element.Page->Index());
    item.Data().WriteInteger({}, QStringLiteral("DestElemIndex"), element.IndexInPage());
    m_used += item.Size();
}

void TUndoManager::RecordElementInsert(const TFBElement &element)
{
    record(std::make_unique<TUndoElementEinfuegen>(element));
}

void TUndoManager::RecordElementDelete(const TFBElement &element)
{
    record(std::make_unique<TUndoElementLoeschen>(element));
}

void TUndoManager::RecordCalendarProperties(const TFBElement &calendar)
{
    record(std::make_unique<TUndoKalenderEigenschaften>(calendar));
}

void TUndoManager::RecordCalendarYear(const TFBDocument &doc)
{
    record(std::make_unique<TUndoKalenderJahrSetzen>(doc));
}

void TUndoManager::RecordCalendarPropertiesForAll(const TFBDocument &doc)
{
    record(std::make_unique<TUndoKalenderEigenschaftenFuerAlle>(doc));
}

void TUndoManager::RecordPageBackground(const TFBPage &page)
{
    record(std::make_unique<TUndoSeitenhintergrund>(page));
}

void TUndoManager::RecordSpecialDays(const TFBDocument &doc)
{
    record(std::make_unique<TUndoSondertage>(doc));
}

void TUndoManager::record(std::unique_ptr<TUndoItem> item)
{
    // The hook supplied by the caller writes the current view into the item before anything else.
    if (StoreUIState)
        StoreUIState(item->Data(), kUIState);
    // m_saved counts undo depth, so a value above the undo count is a position in the redo list.
    // That offset is kept in m_savedInEnded and m_saved is cleared, because a new edit makes that
    // state unreachable. Example: 3 undo items, saved at 5, gives an offset of 2.
    const int undone = int(m_undo.size());
    m_savedInEnded = m_saved > undone ? m_saved - undone : 0;
    if (m_savedInEnded > 0)
        m_saved = kNotSaved;
    // The redo list is parked in m_ended rather than freed, and its sizes leave m_used, so
    // RemoveLast can bring it back.
    m_ended = std::move(m_redo);
    m_redo.clear();
    for (const auto &ended : m_ended)
        m_used -= ended->Size();
    push(m_undo, std::move(item));
    changed();
}

bool TUndoManager::newestIsLatestEdit() const
{
    // True when the newest undo item is the latest edit: no undone step waits in redo, and the
    // document was not saved right after that item.
    return !m_undo.empty() && m_redo.empty() && m_saved != int(m_undo.size());
}

void TUndoManager::changed() const
{
    if (HistoryChanged)
        HistoryChanged();
}

void TUndoManager::push(TItems &list, std::unique_ptr<TUndoItem> item)
{
    // The size is added before the limit check, so the new item counts toward the limit.
    m_used += item->Size();
    list.push_back(std::move(item));
    // The item just pushed is passed as the newest and is never dropped by this check.
    keepWithinLimit(list.back().get());
}

std::unique_ptr<TUndoItem> TUndoManager::pop(TItems &list)
{
    std::unique_ptr<TUndoItem> item = std::move(list.back());
    list.pop_back();
    m_used -= item->Size();
    return item;
}

void TUndoManager::keepWithinLimit(const TUndoItem *newest)
{
    // The oldest undo steps go first, then the redo steps farthest ahead; the newest step stays.
    while (m_used > m_limit) {
        // The undo list is used while it has an item other than the newest, otherwise the redo
        // list. The loop stops when that list is empty or only the newest item is left.
        const bool oldestUndo = !m_undo.empty() && m_undo.front().get() != newest;
        TItems &list = oldestUndo ? m_undo : m_redo;
        if (list.empty() || list.front().get() == newest)
            return;
        m_used -= list.front()->Size();
        list.pop_front();
        // The oldest state or the one farthest ahead goes with its item.
        if (oldestUndo)
            m_saved = m_saved > 0 ? m_saved - 1 : kNotSaved;
        else if (m_saved > int(m_undo.size() + m_redo.size()))
            m_saved = kNotSaved;
    }
}

void TUndoManager::SetMemoryLimit(qint64 bytes)
{
    m_limit = bytes;
    // With nullptr no item is protected, so a low limit may drop every item.
    keepWithinLimit(nullptr);
}

void TUndoManager::step(TFBDocument &doc, TItems &from, TItems &to)
{
    // Once a step has run, the redo items parked by record can no longer be brought back by
    // RemoveLast.
    m_ended.clear();
    while (!from.empty()) {
        std::unique_ptr<TUndoItem> item = pop(from);
        // The inverse is captured before Undo changes the document.
        std::unique_ptr<TUndoItem> inverse = item->Inverse(doc);
        if (!inverse) {
            // The item is dropped; it changed nothing, so the states on either side of it are one.
            if (m_saved > int(m_undo.size()))
                --m_saved;
            continue;
        }
        inverse->TakeUIState(item->Data());
        item->Undo(doc);
        push(to, std::move(inverse));
        // Modified follows from the depths: the document matches its saved state exactly when the
        // undo depth equals m_saved.
        doc.Modified = m_saved != int(m_undo.size());
        // The view is restored from the item just applied, which holds the UI state recorded with
        // it or given by TakeUIState.
        if (RestoreUIState)
            RestoreUIState(item->Data(), kUIState);
        return;
    }
}

void TUndoManager::Undo(TFBDocument &doc)
{
    step(doc, m_undo, m_redo);
    changed();
}

void TUndoManager::Redo(TFBDocument &doc)
{
    step(doc, m_redo, m_undo);
    changed();
}

void TUndoManager::RemoveLast()
{
    // Takes back the newest record. If no step has run since, the redo list parked by record
    // returns with its sizes, along with any save position it held.
    if (!m_undo.empty())
        pop(m_undo);
    if (m_redo.empty()) {
        for (const auto &ended : m_ended)
            m_used += ended->Size();
        m_redo = std::move(m_ended);
        if (m_savedInEnded > 0)
            m_saved = int(m_undo.size()) + m_savedInEnded;
    }
    m_ended.clear();
    m_savedInEnded = 0;
    // The returned redo items count against the limit again and may be trimmed.
    keepWithinLimit(nullptr);
    changed();
}

void TUndoManager::Clear()
{
    m_undo.clear();
    m_redo.clear();
    m_ended.clear();
    // An empty history counts as saved at depth 0.
    m_saved = 0;
    m_used = 0;
    changed();
}

void TUndoManager::MarkSaved()
{
    // The current undo depth becomes the saved state.
    m_saved = int(m_undo.size());
}

void TUndoManager::ChangedOutsideHistory()
{
    // No depth matches the document any more, so no undo or redo step can mark it unmodified.
    m_saved = kNotSaved;
}
