#pragma once

#include "calendar/KalenderBesondereTage.h"
#include "draw/ShadowBitmap.h"
#include "draw/VectorLib.h"
#include "pictures/BildManager.h"
#include "richtext/RTFDrawer.h"

#include <bitset>
#include <functional>
#include <memory>
#include <set>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class TCustomDataFile;
class TDrawContext;
class TKalenderData;
class TTransformation;
class TFBDocument;
struct TDeferredRecord;
class TFBPage;
class TFBPictureLink;
class TFBElementList;
class TItemBudget;
enum class TPictureEdit;

// The layout families whose page layouts the user may apply to an album; an album keeps the set
// of families its document type allows.
enum TFBLayoutTyp {
    ltPhotoBook86,
    ltPhotoBook85,
    ltPhotoBook46,
    ltPhotoBooklet43,
    ltSingles10x15,
    ltPhotoBook88,
    ltPhotoBook85Randlos,
    ltDINA4,
    ltDINA4Randlos,
    ltSingles13x18,
    ltPhotoBookPro,
    ltPhotoBookProRandlos,
    ltPhotobook10x15A,
    ltPhotobook10x15B,
};
constexpr int kLayoutTypCount = 14;
using TFBLayoutTypen = std::bitset<kLayoutTypCount>;

// "[ltDINA4,ltSingles13x18]": the member names in ascending order.
QString LayoutTypenToString(const TFBLayoutTypen &set);
// Reads the names one by one; an unknown name ends the list, keeping the members read so far.
TFBLayoutTypen LayoutTypenFromString(const QString &text);

// Names of the layout styles an album's `LayoutStil` indexes ("None", "Tradition", ...).
const QStringList &LayoutStilNames();
// Names of the print layouts an album's `PrintSetting` indexes; the printer keeps its settings
// per name.
const QStringList &PrintSettingNames();
constexpr int kPrintSettingKalenderA4 = 7;
constexpr int kPrintSettingKalenderA5 = 8;

// Something placed on a page: a box of Width x Height millimetres centred on (CenterX, CenterY)
// and turned clockwise by Angle degrees about its centre. The page's lists own their elements;
// the subclasses add what they show.
class TFBElement
{
public:
    explicit TFBElement(TFBPage *page);
    virtual ~TFBElement();
    TFBElement(const TFBElement &) = delete;
    TFBElement &operator=(const TFBElement &) = delete;

    // The exact class name an album stores in "Classname".
    virtual QString ClassName() const { return QStringLiteral("TFBElement"); }
    virtual void SaveToDataFile(TCustomDataFile &file, const QString &section) const;
    virtual void LoadFromDataFile(TCustomDataFile &file, const QString &section);
    virtual void SaveForClipboard(TCustomDataFile &file, const QString &section) const;
    virtual void LoadForClipboard(TCustomDataFile &file, const QString &section);
    virtual bool HasShadow() const { return false; }
    // (x, y) in element coordinates: relative to the centre, unrotated.
    virtual bool HitTest(float x, float y) const;
    // Draws the element in page millimetres; with thumbnail, pictures draw from their thumbnails.
    virtual void Draw(TDrawContext &, bool /*thumbnail*/) {}

    // The list of a page that holds elements of this class; none for the bare base class.
    virtual TFBElementList *ListOn(TFBPage &) const { return nullptr; }
    // The element's index in that list of its page, -1 when it is not there.
    int IndexInPage() const;

    TFBDocument *Document() const;
    float Left() const { return CenterX - Width / 2; }
    float Right() const { return CenterX + Width / 2; }
    float Top() const { return CenterY - Height / 2; }
    float Bottom() const { return CenterY + Height / 2; }
    // The axis-parallel rectangle around the turned box, in page millimetres.
    TRectF BoundingRect() const;
    // Width and height of BoundingRect().
    TPointF RotatedSize() const;

    TFBPage *Page = nullptr;
    float CenterX = 0;
    float CenterY = 0;
    float Width = 0;
    float Height = 0;
    float Angle = 0;

protected:
    void SaveGeometry(TCustomDataFile &file, const QString &section) const;
    void LoadGeometry(TCustomDataFile &file, const QString &section);
};

// A picture frame: shows the part of a picture-manager entry chosen by Zoom and the offsets,
// optionally with a border. Frames of one TFBPictureLink show one picture across their common box.
// A colour area is a frame holding a one-colour picture.
class TFBPictureElement : public TFBElement
{
public:
    explicit TFBPictureElement(TFBPage *page);
    ~TFBPictureElement() override;

    QString ClassName() const override { return QStringLiteral("TFBPictureElement"); }
    void SaveToDataFile(TCustomDataFile &file, const QString &section) const override;
    void LoadFromDataFile(TCustomDataFile &file, const QString &section) override;
    void SaveForClipboard(TCustomDataFile &file, const QString &section) const override;
    void LoadForClipboard(TCustomDataFile &file, const QString &section) override;
    bool HasShadow() const override { return true; }
    TFBElementList *ListOn(TFBPage &page) const override;
    void Draw(TDrawContext &ctx, bool thumbnail) override;

    bool CanZoomAndTrack() const { return m_canZoomAndTrack; }
    TFBPictureLink *Link() const { return m_link; }
    float BorderWidth() const { return m_borderWidth; }
    uint32_t BorderColor() const { return m_borderColor; }
    float Zoom() const { return m_zoom; }
    float OffsetX() const { return m_offsetX; }
    float OffsetY() const { return m_offsetY; }
    int RefIndex() const { return m_refIndex; }
    bool HasPicture() const { return m_refIndex != -1; }

    // The setters clamp (zoom to [1, 4], offsets to [0, 1]) and pass the value on to the link.
    void SetZoom(float zoom);
    void SetOffsetX(float offset);
    void SetOffsetY(float offset);
    void SetBorderWidth(float width);
    void SetBorderColor(uint32_t color);
    void SetCanZoomAndTrack(bool can);

    // Takes a reference to r before releasing the old picture, so r may be the current one.
    void SetRefIndex(int refIndex);
    void ClearPicture();
    // Throws EError, the frame unchanged, when the file is missing or does not decode.
    void SetPictureFile(const QString &path);
    // The same with a file decoded ahead (TBildmanager::PrepareFile).
    void SetPictureFile(TBildmanager::TPreparedFile file);
    // A colour area: the frame shows a one-colour picture.
    void SetSolidColor(uint32_t color);
    void CopyPictureFrom(const TFBPictureElement &other);
    // Exchanges the pictures and crops of two frames; borders stay.
    static void SwapPictures(TFBPictureElement &a, TFBPictureElement &b);

    // The picture's pixels the frame shows (its thumbnail's with preview); empty without picture.
    TRect SourceRect(bool preview) const;
    // Whether Draw covers the whole frame with an opaque picture (its thumbnail with preview).
    bool ShowsOpaquePicture(bool preview) const;
    // Dots per inch of the shown part at the frame's print size; 0 without picture.
    int EffectiveResolution() const;
    // The angle the page is shown at on screen: editing dialogs show the picture turned by it.
    int ScreenRotation() const;
    // The frame after this one in document order, for filling frames one after another.
    TFBPictureElement *NextPictureElement() const;
    // direction 0: a quarter turn clockwise, 1: a half turn, 2: a quarter turn counter-clockwise.
    void RotatePicture(int direction);
    // Runs the picture manager's editing dialog of the kind; returns whether it was confirmed.
    bool EditPicture(TPictureEdit kind);

    // Gives the frame's picture and crop to the other members of its link.
    void Propagate();

private:
    friend class TFBPictureLink;
    void SavePictureSettings(TCustomDataFile &file, const QString &section) const;
    // Makes the picture the frame's own, so an edit changes only this frame and its link.
    void MakePictureUnique();
    // Takes the reference to the file's new picture, or throws when it did not decode.
    void takeFile(int picture, const QString &path);
    // The part of a picture of this size that the frame shows.
    TRect sourceRectIn(QSize pictureSize) const;

    bool m_canZoomAndTrack = false;
    TFBPictureLink *m_link = nullptr;
    float m_borderWidth = 0;
    uint32_t m_borderColor = 0;
    float m_zoom = 1;
    float m_offsetY = 0.5f;
    float m_offsetX = 0.5f;
    int m_refIndex = -1;
};

// Base of the freely sized elements on a page (text and clip-art).
class TFBSizeableElement : public TFBElement
{
public:
    using TFBElement::TFBElement;
    QString ClassName() const override { return QStringLiteral("TFBSizeableElement"); }
    void SaveForClipboard(TCustomDataFile &file, const QString &section) const override;
    void LoadForClipboard(TCustomDataFile &file, const QString &section) override;
    TFBElementList *ListOn(TFBPage &page) const override;

protected:
    // Whether the element's page is the left page of its spread; a paste chooses its page by it.
    bool IsOnLeftPage() const;
};

// A box of rich text. The RTF is kept as it was typed; the drawing side lays it out.
class TFBTextElement : public TFBSizeableElement
{
public:
    explicit TFBTextElement(TFBPage *page);

    QString ClassName() const override { return QStringLiteral("TFBTextElement"); }
    void SaveToDataFile(TCustomDataFile &file, const QString &section) const override;
    void LoadFromDataFile(TCustomDataFile &file, const QString &section) override;
    void SaveForClipboard(TCustomDataFile &file, const QString &section) const override;
    void LoadForClipboard(TCustomDataFile &file, const QString &section) override;
    bool HasShadow() const override { return m_hasShadow; }

    const QString &RTF() const { return m_rtf; }
    // A new text makes the shadow stale.
    void SetRTF(const QString &rtf);
    void SetHasShadow(bool hasShadow);

    // The element size the shadow was made for; a different size or ShadowDirty remakes it.
    float ShadowWidth = 0;
    float ShadowHeight = 0;
    bool ShadowDirty = true;
    float ShadowBitmapWidth = 0;
    float ShadowBitmapHeight = 0;
    uint8_t HorzAlign = 0; // 0 left, 1 centre, 2 right, 3 justified
    uint8_t VertAlign = 0; // 0 top, 1 centre, 2 bottom
    // Set for a text just placed; the text panel gives it the default text attributes.
    bool IsNew = false;
    // While set, a drawing context that shows held shadows draws a changed text over the shadow
    // made for the text before it rather than over a new one (a new box size or alignment still
    // makes a new one): the page view holds the shadow while the user types and lets go after a
    // pause. Every other context makes the shadow of the text as it is.
    bool ShadowOnHold = false;

    void Draw(TDrawContext &ctx, bool thumbnail) override;
    // Whether the text is taller than its box, so that its last lines are not drawn.
    bool Overflows() { return Drawer().Overflows(Width, Height); }
    // The shadow without the text over it (nothing for a text without shadow).
    void DrawShadowOnly(TDrawContext &ctx);
    // Where the shadow of an unturned text darkens the page, in page millimetres (made anew when
    // stale); an empty rectangle for a text without shadow or without ink.
    TRectF ShadowInkBounds();
    // Where an unturned text with a shadow puts ink on the page, its letters and their shadow (the
    // letters lie where their shadow lies, moved back by its offset); empty as ShadowInkBounds is.
    TRectF InkBounds();
    // The text without its shadow, clipped to the box.
    void DrawTextOnly(TDrawContext &ctx);
    // Renders the soft shadow mask of the text (150 dpi); Draw does so whenever it is stale.
    void RebuildShadow();
    // The text laid out for drawing; it reads RTF() again whenever that changed.
    TRTFDrawer &Drawer();
    // The part of the element, in its own coordinates centred on the origin, that drawing it
    // shows differently since the text was last laid out (the text read again and laid out for
    // its width, the shadow included); an all-zero rectangle when nothing changed.
    TRectF ChangedArea();
    std::unique_ptr<TShadowBitmap> ShadowBitmap; // while the text has a shadow and was drawn

private:
    // Whether the text or its shadow reaches into the context's clip.
    bool reachesClip(TDrawContext &ctx) const;
    // Makes the shadow mask anew when it is stale; held shows the one made before while it is held.
    void makeShadowCurrent(bool held);
    void drawShadow(TDrawContext &ctx);
    void SaveText(TCustomDataFile &file, const QString &section) const;
    void LoadText(TCustomDataFile &file, const QString &section);

    QString m_rtf;
    bool m_hasShadow = false;
    TRTFDrawer m_drawer;
    uint8_t m_shadowHorzAlign = 0; // the alignment the shadow mask was made for
    uint8_t m_shadowVertAlign = 0;
    // The box as ChangedArea last saw it.
    struct TShownBox {
        float Width = 0;
        float Height = 0;
        uint8_t HorzAlign = 0;
        uint8_t VertAlign = 0;
        bool HasShadow = false;
        bool operator==(const TShownBox &) const = default;
    };
    TShownBox m_shownBox;
};

// A picture placed freely on a page; transparent pixels of the picture are not part of it.
class TFBClipartElement : public TFBSizeableElement
{
public:
    explicit TFBClipartElement(TFBPage *page);
    ~TFBClipartElement() override;

    QString ClassName() const override { return QStringLiteral("TFBClipartElement"); }
    void SaveToDataFile(TCustomDataFile &file, const QString &section) const override;
    void LoadFromDataFile(TCustomDataFile &file, const QString &section) override;
    void SaveForClipboard(TCustomDataFile &file, const QString &section) const override;
    void LoadForClipboard(TCustomDataFile &file, const QString &section) override;
    bool HasShadow() const override { return true; }
    // Points over pixels with alpha of 128 or less miss.
    bool HitTest(float x, float y) const override;
    void Draw(TDrawContext &ctx, bool thumbnail) override;

    int RefIndex() const { return m_refIndex; }
    void SetRefIndex(int refIndex);
    // Takes the picture and sizes the element to fit a quarter page, keeping the centre.
    void SetClipartFile(const QString &path);

private:
    int m_refIndex = -1;
};

// A calendar block: one month of one year, drawn as its properties say.
class TFBKalenderElement : public TFBElement
{
public:
    explicit TFBKalenderElement(TFBPage *page);
    ~TFBKalenderElement() override;

    QString ClassName() const override { return QStringLiteral("TFBKalenderElement"); }
    void SaveToDataFile(TCustomDataFile &file, const QString &section) const override;
    void LoadFromDataFile(TCustomDataFile &file, const QString &section) override;
    void SaveForClipboard(TCustomDataFile &file, const QString &section) const override;
    void LoadForClipboard(TCustomDataFile &file, const QString &section) override;
    TFBElementList *ListOn(TFBPage &page) const override;
    // Always upright: a calendar is not turned by Angle.
    void Draw(TDrawContext &ctx, bool thumbnail) override;

    const std::unique_ptr<TKalenderData> KalenderData;
};

// The element of the class named as an album stores it, made on the page (not yet in a list);
// none for an unknown name.
std::unique_ptr<TFBElement> CreateElement(const QString &className, TFBPage *page);

// A list that owns its items and frees what it deletes.
template <class T> class TOwningList
{
public:
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    T *at(int index) const { return m_items.at(size_t(index)).get(); }
    T *first() const { return at(0); }
    T *last() const { return at(count() - 1); }
    int indexOf(const T *item) const
    {
        for (int i = 0; i < count(); ++i) {
            if (at(i) == item)
                return i;
        }
        return -1;
    }
    T *add(std::unique_ptr<T> item) { return insert(count(), std::move(item)); }
    T *insert(int index, std::unique_ptr<T> item)
    {
        return m_items.insert(m_items.begin() + index, std::move(item))->get();
    }
    // Unlinks the item without freeing it.
    std::unique_ptr<T> takeAt(int index)
    {
        std::unique_ptr<T> item = std::move(m_items.at(size_t(index)));
        m_items.erase(m_items.begin() + index);
        return item;
    }
    void removeAt(int index) { takeAt(index); }
    void remove(const T *item)
    {
        if (const int index = indexOf(item); index >= 0)
            removeAt(index);
    }
    void move(int from, int to) { insert(to, takeAt(from)); }
    // Frees the items last to first; an item freed may look at the list meanwhile.
    void clear()
    {
        while (!m_items.empty())
            takeAt(count() - 1);
    }

    // Walking a list yields each item as a plain pointer that also reads like the owning
    // pointer: for (TFBElement *element : list) and for (const auto &element : list) both work.
    class Item
    {
    public:
        explicit Item(T *item) : m_item(item) {}
        operator T *() const { return m_item; }
        T *get() const { return m_item; }
        T *operator->() const { return m_item; }
        T &operator*() const { return *m_item; }

    private:
        T *m_item;
    };
    class Iterator
    {
    public:
        using Base = typename std::vector<std::unique_ptr<T>>::const_iterator;
        explicit Iterator(Base base) : m_base(base) {}
        Item operator*() const { return Item(m_base->get()); }
        Iterator &operator++()
        {
            ++m_base;
            return *this;
        }
        bool operator==(const Iterator &) const = default;

    private:
        Base m_base;
    };
    Iterator begin() const { return Iterator(m_items.begin()); }
    Iterator end() const { return Iterator(m_items.end()); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

// One of a page's three element lists, bottom to top.
class TFBElementList : public TOwningList<TFBElement>
{
};

// A page: its picture frames, calendar blocks and text/clip-art elements, and its background.
// Pictures are drawn first, then calendars, then text and clip-art.
class TFBPage
{
public:
    explicit TFBPage(TFBDocument *document);

    TFBElementList Piclist;
    TFBElementList Elementlist;
    uint8_t Seitenausrichtung = 0; // 1: landscape, shown turned by ScreenQuerformatWinkel
    TFBElementList Kalenderlist;
    uint32_t Seitenfarbe = 0xFFFFFF;
    TFBDocument *const Document;

    TFBPictureElement *Picture(int index) const;
    // Replaces the page's content by empty frames and default calendars where the source has them.
    void CopyLayoutFrom(const TFBPage &source);
    enum ElementKind { ekPictures = 1, ekElements = 2, ekKalender = 4 };
    // The topmost element of the selected kinds under (x, y), page millimetres.
    TFBElement *ElementAt(int kinds, float x, float y) const;
    bool HasContent() const;
    int Index() const;
    int SpreadOfPage() const;
    bool IsLeftPage() const;
    void LoadFromDataFile(TCustomDataFile &file, const QString &section);
    void SaveToDataFile(TCustomDataFile &file, const QString &section) const;

private:
    friend class TFBDocument;
    // Returns whether the lists named items the file does not hold.
    bool LoadFromDataFile(TCustomDataFile &file, const QString &section, TItemBudget &budget);
    void ClearLists();
};

class TFBPageList : public TOwningList<TFBPage>
{
};

// Picture frames that show one picture together, as windows onto one large picture spanning
// their common box (a panorama across the gutter of a spread). Members are not owned.
class TFBPictureLink
{
public:
    explicit TFBPictureLink(TFBDocument *document);
    ~TFBPictureLink();

    void Add(TFBPictureElement *member);
    int Count() const { return int(Elements.size()); }
    TFBPictureElement *Element(int index) const { return Elements.at(index); }
    // The common box of all members as seen from the page of member, page millimetres.
    TRectF UnionRect(const TFBPictureElement &member) const;
    // Every other member takes source's picture, crop and border.
    void Propagate(const TFBPictureElement &source);
    void Unlink();
    void LoadFromDataFile(TCustomDataFile &file, const QString &section);
    void SaveToDataFile(TCustomDataFile &file, const QString &section) const;

    QList<TFBPictureElement *> Elements;
    TFBDocument *const Document;

private:
    friend class TFBDocument;
    void LoadFromDataFile(TCustomDataFile &file, const QString &section, TItemBudget &budget);
};

// The album: page geometry, print settings, the pages with their elements, the picture links
// and the special days of its calendars. Pictures live in the picture manager.
// What a load found damaged in an album that it still loaded as far as it could.
struct TLoadDamage {
    bool CutShort = false;         // the file ends inside a record
    bool CountsBeyondFile = false; // lists name pages, elements or pictures the file does not hold
    int UndecodablePictures = 0;   // kept as empty 0 x 0 pictures
    std::set<int> Pages;           // pages (from 0) that lost elements or show such pictures
    QStringList Messages;          // what the picture decoders said

    bool Any() const { return CutShort || CountsBeyondFile || UndecodablePictures > 0 || !Pages.empty(); }
};

class TFBDocument
{
public:
    TFBDocument();
    // A second document beside the one being edited, such as a preview of a new album: it shares
    // the picture manager with it, so making and clearing it leave the other pictures alone.
    struct TBeside {};
    explicit TFBDocument(TBeside);
    ~TFBDocument();
    TFBDocument(const TFBDocument &) = delete;
    TFBDocument &operator=(const TFBDocument &) = delete;

    // A new, empty document; the picture manager is emptied as well (not for a document beside).
    void Clear();
    void LoadFromDataFile(TCustomDataFile &file);
    void SaveToDataFile(TCustomDataFile &file);
    // The records of SaveToDataFile, taken quickly and quietly (no progress texts, Modified left
    // alone): the pictures' encoded bytes go to pictureData, shared instead of copied, to be
    // written into the same container later (see document/AlbumSnapshot.h).
    void SaveSnapshot(TCustomDataFile &file, std::vector<TDeferredRecord> &pictureData);

    int SpreadCount() const;
    int LeftPageIndex(int spread) const;
    int RightPageIndex(int spread) const;
    TFBPage *LeftPage(int spread) const;
    TFBPage *RightPage(int spread) const;
    // The pictures the frames and clip-art of the spread show.
    std::set<int> PicturesOfSpread(int spread) const;
    int SpreadOfPage(int pageIndex) const;
    bool IsLeftPage(int pageIndex) const;
    TPointF SpreadSize() const;
    void PlacePageInSpread(TTransformation &transformation, const TFBPage *page) const;
    QString SpreadCaption(int spread) const;
    uint8_t SpreadOrientation(int spread) const;
    void SetSpreadOrientation(int spread, uint8_t orientation);
    bool CanDeleteSpread(int spread) const;
    bool CanInsertSpread(int spread, bool after) const;
    void DeleteSpread(int spread);
    void InsertSpread(int at, int from);
    void MoveSpread(int from, int to);
    int LastUsedPageIndex() const;
    void MoveElementToPage(TFBElement *element, TFBPage *page);
    TFBPictureLink *AddPictureLink();
    void SetShadows(bool on);
    // Every calendar takes the properties, keeping its own month and year.
    void ApplyCalendarPropertiesToAll(const TKalenderData &data);
    void SetCalendarYear(int year);
    // The years the album's calendars show.
    std::set<int> CalendarYears() const;
    QString PaperNameText() const;
    QString PaperTypeText() const;
    bool IsCalendar() const;

    TFBPageList Pages;
    uint8_t ScreenMode = 0; // 0 single pages, 1 book, 2 paired pages
    uint8_t DocType = 0;    // 0 one page per sheet, 1 two pages side by side
    bool PictureShadowsAllowed = true;
    bool Modified = false;
    QString PrintPaperName;
    QString PrintPaperType;
    TOwningList<TFBPictureLink> PictureLinks;
    TKalenderTageListe Feiertage;
    TKalenderTageListe Geburtstage;
    float PageWidth = 0;
    float PageHeight = 0;
    float Stegbreite = 0;
    float Umschlagbreite = 0;
    int PrintPaperSize = 0;
    float PrintPaperWidth = 0;
    float PrintPaperHeight = 0;
    uint8_t PrintSetting = 0;
    QString Dokumentname;
    bool PicturesHaveShadows = true;
    bool PrintBorderless = false;
    int DocVersion = 4;
    QString FileName;
    TFBLayoutTypen Layouttypen;
    QString LayoutSubTyp;
    uint8_t LayoutStil = 0;
    float ScreenQuerformatWinkel = 90;
    // Set by loading, cleared by Clear (and by the window once the user saved the album).
    TLoadDamage LoadDamage;
    // Adds to LoadDamage what the pictures' first decodes found since; whether there was any.
    bool NoteLateDamage();

private:
    bool m_beside = false;

    void LoadDocKeys(TCustomDataFile &file);
    void SaveDocKeys(TCustomDataFile &file) const;
    void LoadPictureLinks(TCustomDataFile &file, TItemBudget &budget);
    void SavePictureLinks(TCustomDataFile &file) const;
    void NoteDamage(TCustomDataFile &file, const TItemBudget &budget, const TBildmanager::TListDamage &pictures);
    // Marks the pages showing a picture for which lost is true as damaged.
    void notePagesShowing(const std::function<bool(int)> &lost);
    void saveRecords(TCustomDataFile &file, std::vector<TDeferredRecord> *pictureData);
    void UpgradeVersion();
    // Each layout or calendar page is a copy of the page at the index; none outside the list.
    std::unique_ptr<TFBPage> CopyOfPage(int index) const;
};
