#pragma once

#include <QBuffer>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

class TCustomDataFile;
class TFBDocument;
class TFBElement;
class TFBTextElement;
class TFBPage;
class TFBPictureElement;
class TMemoryDataFile;

// One step of the edit history: the state an edit is about to change, captured in an in-memory
// data file with the album's own keys just before the edit. An item never points into the album;
// it finds its elements and pages again by their indices.
//
// Undo and redo use the same items: before an item is undone, Inverse() captures the state the
// undo is about to overwrite as another item, and undoing that one puts the edit back. An item
// whose element or page is no longer there changes nothing (Inverse() gives none).
class TUndoItem
{
public:
    TUndoItem();
    virtual ~TUndoItem();
    TUndoItem(const TUndoItem &) = delete;
    TUndoItem &operator=(const TUndoItem &) = delete;

    // An item capturing what Undo() would overwrite now; none when this item finds nothing to undo.
    virtual std::unique_ptr<TUndoItem> Inverse(TFBDocument &doc) = 0;
    virtual void Undo(TFBDocument &doc) = 0;
    // An inverse takes the spread and the focus of the item it was made from.
    virtual void TakeUIState(TCustomDataFile &from);

    TCustomDataFile &Data();
    // Bytes of captured state.
    qint64 Size() const { return m_buffer.size(); }

private:
    QBuffer m_buffer;
    std::unique_ptr<TMemoryDataFile> m_data;
};

// The edit history: undo and redo lists of items, the newest last. Every edit records its item
// through one of the Record... calls before it changes the album; a new edit clears the redo list.
// Both lists together keep at most MemoryLimit() bytes of captured state; past that the oldest
// items go. The main window sets the two UI-state hooks, which store and bring back the spread
// shown and the focused element with each item, and the hook that tells it the lists changed.
//
// Saving keeps the history and marks the place of the saved album in it: undo and redo set the
// album's Modified flag, which is clear exactly when they arrive back at that place.
class TUndoManager
{
public:
    TUndoManager();
    ~TUndoManager();

    // The program's one history, created on first use.
    static TUndoManager &Instance();

    std::function<void(TCustomDataFile &, const QString &)> StoreUIState;
    std::function<void(TCustomDataFile &, const QString &)> RestoreUIState;
    // Called after every change of the lists, so that the undo and redo commands follow them.
    std::function<void()> HistoryChanged;

    // Picture items: the frame's properties and its picture, before a picture goes in (files,
    // paste), a colour is chosen, the picture is removed, turned or filtered.
    void RecordPictureInsert(const TFBPictureElement &frame);
    void RecordColor(const TFBPictureElement &frame);
    void RecordPictureDelete(const TFBPictureElement &frame);
    void RecordPictureRotate(const TFBPictureElement &frame);
    void RecordPictureFilter(const TFBPictureElement &frame);
    void RecordBorder(const TFBPictureElement &frame);
    // With merge, nothing is recorded when the newest item is a zoom/pan item of the same frame
    // and the newest edit, with nothing undone or saved since.
    void RecordZoomPan(const TFBPictureElement &frame, bool merge);
    void RecordPictureSwap(const TFBPictureElement &target, const TFBPictureElement &dragged);
    void RecordPageInsert(int newSpread);
    void RecordPageMove(int from, int to);
    void RecordPageDelete(const TFBDocument &doc, int spread);
    void RecordLayout(const TFBDocument &doc, int spread);
    // Every page, for an edit that changes many pages at once (filling the album).
    void RecordAllPages(const TFBDocument &doc);
    void RecordOrientation(const TFBDocument &doc, int spread);
    void RecordElementSizePos(const TFBElement &element);
    // Adds the element's page and index after a move to the newest size/position item.
    void CompleteElementSizePos(const TFBElement &element);
    void RecordElementInsert(const TFBElement &element);
    // The shadow and the alignments of a text.
    void RecordTextAttributes(const TFBTextElement &text);
    void RecordElementDelete(const TFBElement &element);
    void RecordCalendarProperties(const TFBElement &calendar);
    // Every calendar's year, before the year of all of them is set.
    void RecordCalendarYear(const TFBDocument &doc);
    void RecordCalendarPropertiesForAll(const TFBDocument &doc);
    void RecordPageBackground(const TFBPage &page);
    // The album's holidays and birthdays, before one of them is added, changed or removed.
    void RecordSpecialDays(const TFBDocument &doc);

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // Undoes the newest item that still finds its target; items that find nothing are dropped.
    void Undo(TFBDocument &doc);
    void Redo(TFBDocument &doc);
    // Drops the newest item (a cancelled dialog's) and brings back the redo steps its recording ended.
    void RemoveLast();
    // Empties the lists: the album as it is now counts as unmodified (new, opened).
    void Clear();
    // The album as it is now was saved.
    void MarkSaved();
    // An edit the history does not take back (typing in a text, the picture shadows): from now
    // on no undo or redo leads back to the saved album.
    void ChangedOutsideHistory();

    int UndoCount() const { return int(m_undo.size()); }
    int RedoCount() const { return int(m_redo.size()); }
    qint64 MemoryUsed() const { return m_used; }
    qint64 MemoryLimit() const { return m_limit; }
    void SetMemoryLimit(qint64 bytes);

    static constexpr qint64 kDefaultMemoryLimit = qint64(1) << 30;

private:
    using TItems = std::deque<std::unique_ptr<TUndoItem>>;

    void record(std::unique_ptr<TUndoItem> item);
    void push(TItems &list, std::unique_ptr<TUndoItem> item);
    // The newest undo item is the newest edit: nothing was undone or saved after it.
    bool newestIsLatestEdit() const;
    std::unique_ptr<TUndoItem> pop(TItems &list);
    // Takes items from `from` until one applies; its inverse goes onto `to`.
    void step(TFBDocument &doc, TItems &from, TItems &to);
    // Drops the oldest items while the captured state is above the limit; never `newest`.
    void keepWithinLimit(const TUndoItem *newest);
    void changed() const;

    static constexpr int kNotSaved = -1;

    TItems m_undo;
    TItems m_redo;
    // The saved album's place: the number of undo items that lead back from it to the oldest
    // state kept; kNotSaved when no undo or redo leads there.
    int m_saved = 0;
    // The redo steps the newest recording ended, until the next step or recording, and how far
    // into them the saved album lay (0: not among them): RemoveLast brings them back.
    TItems m_ended;
    int m_savedInEnded = 0;
    qint64 m_used = 0;
    qint64 m_limit = kDefaultMemoryLimit;
};
