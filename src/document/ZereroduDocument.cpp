/*
 * Implements the album model. A document owns pages, each page owns three element lists (picture
 * frames, calendars, other sizeable elements), and picture links tie frames together so that a
 * panorama shares one picture and its framing. Every object stores itself as keyed sections of a
 * data file, such as "Doc/Pages/Page0/Piclist/Pic0". Loading clamps stored values into ranges,
 * charges each item against one TItemBudget and records what was lost in LoadDamage. Frames and
 * clipart hold pictures as reference indices in the shared picture manager: SetRefIndex adds a
 * reference before releasing the old one, and destruction releases the last. Spread methods map
 * spread numbers to page indices according to ScreenMode.
 */
#include "document/ZereroduDocument.h"

#include "calendar/Kalender.h"
#include "datafile/DataFile.h"
#include "localization/Infoausgabe.h"
#include "localization/Localize.h"
#include "pictures/BildManager.h"
#include "pictures/PictureCodec.h"
#include "platform/Error.h"
#include "draw/Transformation.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QBuffer>
#include <QScopeGuard>

namespace {

// Key holding the item count of each stored list.
const QString kAnzahl = QStringLiteral("Anzahl");
const QString kClassname = QStringLiteral("Classname");
const QString kDoc = QStringLiteral("Doc");
const QString kPages = QStringLiteral("Doc/Pages");
const QString kLinks = QStringLiteral("Doc/PictureLinkList");
const QString kBildManager = QStringLiteral("BildManager");
const QString kFeiertage = QStringLiteral("Feiertage");
const QString kGeburtstage = QStringLiteral("Geburtstage");
// Default for a missing Classname key; reading it back tells that the key was not there.
const QString kMissingClass = QStringLiteral("##gg##");

// Fallback for geometry that is missing or out of range, in the same units as PageWidth.
constexpr float kDefaultElementSize = 10;
// Zoom 1 shows the largest part of the picture that fits the box; zoom 4 shows a quarter of its
// width and height.
constexpr float kMinZoom = 1;
constexpr float kMaxZoom = 4;

// The array position is the bit index in TFBLayoutTypen and the name used in the stored text.
const char *const kLayoutTypNames[kLayoutTypCount] = {
    "ltPhotoBook86",  "ltPhotoBook85",         "ltPhotoBook46",     "ltPhotoBooklet43",  "ltSingles10x15",
    "ltPhotoBook88",  "ltPhotoBook85Randlos",  "ltDINA4",           "ltDINA4Randlos",    "ltSingles13x18",
    "ltPhotoBookPro", "ltPhotoBookProRandlos", "ltPhotobook10x15A", "ltPhotobook10x15B",
};

// Example: ("Doc/Pages", "/Page", 3) gives "Doc/Pages/Page3".
QString ItemSection(const QString &listSection, const char *fragment, int index)
{
    return listSection + QLatin1String(fragment) + QString::number(index);
}

// Round to nearest, ties to even; values no int can hold (and NaN from a zero-sized box) give the
// nearest int or 0 instead of undefined behaviour.
int RoundToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // Example: 2.5 rounds to 2 and 3.5 to 4.
    const float rounded = std::nearbyint(value);
    // float(INT_MAX) rounds up to 2^31, so the checks use <= and >= to catch values the int
    // conversion could not represent.
    if (rounded <= float(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (rounded >= float(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(rounded);
}

float ClampedZoom(float zoom)
{
    // NaN is caught first because std::clamp passes NaN through unchanged.
    return std::isnan(zoom) ? kMinZoom : std::clamp(zoom, kMinZoom, kMaxZoom);
}

float ClampedOffset(float offset)
{
    // NaN falls back to 0.5, which centres the visible part of the picture.
    return std::isnan(offset) ? 0.5f : std::clamp(offset, 0.0f, 1.0f);
}

TBildmanager &Pictures()
{
    return TBildmanager::Instance();
}

// The unit's messages, registered before the first one is translated so a language file that
// lacks one shows the German text. The paper keys albums store show their German names then.
QString Tr(const QString &text)
{
    // The lambda runs only once, on the first call, under the language's thread-safe
    // initialisation of function statics.
    static const bool registered = [] {
        for (const char *message :
             {"Dokument wird gespeichert", "Dokument wird geladen", "Seitenlayout %d wird geladen",
              "Bilder werden gespeichert", "Bilder werden geladen", "Seite"})
            RegisterString(QString::fromUtf8(message));
        RegisterDefault(QStringLiteral("Default"), QStringLiteral("ID_DINA4"), QStringLiteral("DIN A4"));
        RegisterDefault(QStringLiteral("Default"), QStringLiteral("ID_10x15"), QStringLiteral("10 x 15 cm"));
        RegisterDefault(QStringLiteral("Default"), QStringLiteral("ID_Legal"), QStringLiteral("Legal"));
        RegisterDefault(QStringLiteral("Default"), QStringLiteral("ID_Photopapier_glänzend"),
                        QStringLiteral("Fotopapier glänzend"));
        return true;
    }();
    Q_UNUSED(registered);
    return Translate(text);
}

// Whether a copied element brought its picture along (the entry's keys in the element's section).
bool HasEmbeddedPicture(TCustomDataFile &file, const QString &section)
{
    // Only whether the entry exists matters; the header is discarded.
    TDataFileRecordHeader header;
    return file.FindEntry(section, QStringLiteral("FileName"), header);
}

} // namespace

// --- Layout types and the name tables ---------------------------------------------------------

QString LayoutTypenToString(const TFBLayoutTypen &set)
{
    // Example: bits 0 and 7 set give "[ltPhotoBook86,ltDINA4]"; an empty set gives "[]".
    QStringList names;
    for (int i = 0; i < kLayoutTypCount; ++i) {
        if (set.test(size_t(i)))
            names << QLatin1String(kLayoutTypNames[i]);
    }
    return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
}

TFBLayoutTypen LayoutTypenFromString(const QString &text)
{
    TFBLayoutTypen set;
    // Spaces, brackets and commas only separate names, so "[a, b]" and "a b" read the same.
    const auto isSeparator = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
               c == QLatin1Char(',');
    };
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (isSeparator(text.at(pos))) {
            ++pos;
            continue;
        }
        const qsizetype start = pos;
        while (pos < text.size() && !isSeparator(text.at(pos)))
            ++pos;
        const QStringView name = QStringView(text).mid(start, pos - start);
        const auto known = std::find_if(std::begin(kLayoutTypNames), std::end(kLayoutTypNames),
                                        [&](const char *n) { return name == QLatin1String(n); });
        // An unknown name ends parsing and keeps only the names before it. Example:
        // "[ltDINA4,foo,ltPhotoBook88]" yields just ltDINA4.
        if (known == std::end(kLayoutTypNames))
            break;
        set.set(size_t(known - std::begin(kLayoutTypNames)));
    }
    return set;
}

const QStringList &LayoutStilNames()
{
    // The position is the LayoutStil value. Position 0, "None", is never matched by
    // UpgradeVersion.
    static const QStringList names = {
        QStringLiteral("None"),       QStringLiteral("Tradition"),  QStringLiteral("Horizon"),
        QStringLiteral("Verticon"),   QStringLiteral("Fullicon"),   QStringLiteral("Tradition R"),
        QStringLiteral("Horizon R"),  QStringLiteral("Verticon R"), QStringLiteral("Spezial"),
        QStringLiteral("TorvaExtra"),
    };
    return names;
}

const QStringList &PrintSettingNames()
{
    // The position is the PrintSetting value. UpgradeVersion relies on 1 PocketBooklet, 2
    // PhotoBook86 and 3 10x15.
    static const QStringList names = {
        QString(),
        QStringLiteral("PocketBooklet"),
        QStringLiteral("PhotoBook86"),
        QStringLiteral("10x15"),
        QStringLiteral("PhotoBook46"),
        QStringLiteral("PhotoBook85Randlos"),
        QStringLiteral("PhotoBook85Normal"),
        QStringLiteral("KalenderA4Randlos"),
        QStringLiteral("KalenderA5Randlos"),
        QStringLiteral("DINA4"),
        QStringLiteral("DINA4Randlos"),
        QStringLiteral("13x18"),
        QStringLiteral("Photobinding10x15"),
        QStringLiteral("PhotobookPro"),
        QStringLiteral("PhotobookProRandlos"),
        QStringLiteral("PhotoBook46Beidseitig"),
    };
    return names;
}

// --- TFBElement -------------------------------------------------------------------------------

TFBElement::TFBElement(TFBPage *page) : Page(page)
{
}

TFBElement::~TFBElement() = default;

TFBDocument *TFBElement::Document() const
{
    // Null for an element that has no page yet.
    return Page ? Page->Document : nullptr;
}

void TFBElement::SaveGeometry(TCustomDataFile &file, const QString &section) const
{
    file.WriteFloat(section, QStringLiteral("CenterX"), CenterX);
    file.WriteFloat(section, QStringLiteral("CenterY"), CenterY);
    file.WriteFloat(section, QStringLiteral("Width"), Width);
    file.WriteFloat(section, QStringLiteral("Height"), Height);
    file.WriteFloat(section, QStringLiteral("Angle"), Angle);
}

void TFBElement::LoadGeometry(TCustomDataFile &file, const QString &section)
{
    const auto read = [&](const char *ident, const TStoredRange &range) {
        // A missing or out-of-range value becomes kDefaultElementSize, so a damaged record never
        // yields a box of zero or unlimited size.
        return range.Clamp(file.ReadFloat(section, QLatin1String(ident), kDefaultElementSize),
                           kDefaultElementSize);
    };
    CenterX = read("CenterX", StoredRange::Position);
    CenterY = read("CenterY", StoredRange::Position);
    Width = read("Width", StoredRange::Length);
    Height = read("Height", StoredRange::Length);
    Angle = StoredAngle(file.ReadFloat(section, QStringLiteral("Angle"), 0), 0);
}

void TFBElement::SaveToDataFile(TCustomDataFile &file, const QString &section) const
{
    // CreateElement reads this class name to pick the type on load; LoadFromDataFile does not read
    // it again.
    file.WriteString(section, kClassname, ClassName());
    SaveGeometry(file, section);
}

void TFBElement::LoadFromDataFile(TCustomDataFile &file, const QString &section)
{
    LoadGeometry(file, section);
}

void TFBElement::SaveForClipboard(TCustomDataFile &file, const QString &section) const
{
    // The base clipboard form holds only the class. The position comes from where the element is
    // pasted unless a subclass adds geometry.
    file.WriteString(section, kClassname, ClassName());
}

void TFBElement::LoadForClipboard(TCustomDataFile &, const QString &)
{
}

bool TFBElement::HitTest(float x, float y) const
{
    // x and y are local to the element: centred and unrotated, as ElementAt supplies them.
    return -Width / 2 <= x && x <= Width / 2 && -Height / 2 <= y && y <= Height / 2;
}

int TFBElement::IndexInPage() const
{
    const TFBElementList *list = Page ? ListOn(*Page) : nullptr;
    // -1 when the element has no page or is not in the list its type belongs to.
    return list ? list->indexOf(this) : -1;
}

TRectF TFBElement::BoundingRect() const
{
    // At 180° the box covers the same rectangle as unrotated, so no corners need turning.
    if (Angle == 0 || Angle == 180)
        return RectF(Left(), Top(), Right(), Bottom());
    TTransformation turn;
    turn.Translate(CenterX, CenterY);
    turn.Rotate(Angle);
    // The corners, taken relative to the centre, are turned by Angle and moved to the centre. The
    // bounds are their minimum and maximum. Example: a 20x10 box at 90° gives a 10x20 rectangle.
    const TPointF corners[4] = {
        turn.TransformPoint(-Width / 2, -Height / 2), turn.TransformPoint(Width / 2, -Height / 2),
        turn.TransformPoint(Width / 2, Height / 2), turn.TransformPoint(-Width / 2, Height / 2)};
    TRectF bounds = RectF(corners[0].X, corners[0].Y, corners[0].X, corners[0].Y);
    for (const TPointF &corner : corners) {
        bounds.Left = std::min(bounds.Left, corner.X);
        bounds.Top = std::min(bounds.Top, corner.Y);
        bounds.Right = std::max(bounds.Right, corner.X);
        bounds.Bottom = std::max(bounds.Bottom, corner.Y);
    }
    return bounds;
}

TPointF TFBElement::RotatedSize() const
{
    // Example: a 10x10 square at 45° gives about 14.1 x 14.1.
    if (Angle == 0 || Angle == 180)
        return PointF(Width, Height);
    const TRectF bounds = BoundingRect();
    return PointF(bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
}

// --- TFBPictureElement ------------------------------------------------------------------------

TFBPictureElement::TFBPictureElement(TFBPage *page) : TFBElement(page)
{
}

TFBPictureElement::~TFBPictureElement()
{
    // Deleting one frame of a panorama dissolves the whole group.
    if (TFBPictureLink *link = m_link) {
        // Unlink clears m_link on every member, so the other frames no longer point at the link
        // when it leaves the document's list.
        link->Unlink();
        link->Document->PictureLinks.remove(link);
    }
    // The frame's own picture reference goes last.
    Pictures().Release(m_refIndex);
}

TFBElementList *TFBPictureElement::ListOn(TFBPage &page) const
{
    // Tells which page list holds this kind. IndexInPage, MoveElementToPage and the type check on
    // load all rely on it.
    return &page.Piclist;
}

void TFBPictureElement::SavePictureSettings(TCustomDataFile &file, const QString &section) const
{
    file.WriteBool(section, QStringLiteral("CanZoomAndTrack"), m_canZoomAndTrack);
    file.WriteFloat(section, QStringLiteral("Zoom"), m_zoom);
    file.WriteFloat(section, QStringLiteral("OffsetX"), m_offsetX);
    file.WriteFloat(section, QStringLiteral("OffsetY"), m_offsetY);
    // RefIndex is written for the album. The clipboard load ignores it and takes a fresh index
    // from the embedded picture.
    file.WriteInteger(section, QStringLiteral("RefIndex"), m_refIndex);
    file.WriteFloat(section, QStringLiteral("BorderWidth"), m_borderWidth);
    file.WriteInteger(section, QStringLiteral("BorderColor"), qint32(m_borderColor));
}

void TFBPictureElement::SaveToDataFile(TCustomDataFile &file, const QString &section) const
{
    TFBElement::SaveToDataFile(file, section);
    SavePictureSettings(file, section);
}

void TFBPictureElement::LoadFromDataFile(TCustomDataFile &file, const QString &section)
{
    TFBElement::LoadFromDataFile(file, section);
    // Fields are set directly instead of through the setters, so loading neither adds references
    // nor propagates to links, which are loaded only after all pages.
    m_canZoomAndTrack = file.ReadBool(section, QStringLiteral("CanZoomAndTrack"), true);
    m_zoom = ClampedZoom(float(file.ReadFloat(section, QStringLiteral("Zoom"), 1)));
    m_offsetX = ClampedOffset(float(file.ReadFloat(section, QStringLiteral("OffsetX"), 0.5)));
    m_offsetY = ClampedOffset(float(file.ReadFloat(section, QStringLiteral("OffsetY"), 0.5)));
    // The picture list stored with the album already counts this reference.
    m_refIndex = file.ReadInteger(section, QStringLiteral("RefIndex"), -1);
    m_borderWidth =
        StoredRange::BorderWidth.Clamp(file.ReadFloat(section, QStringLiteral("BorderWidth"), 0), 0);
    m_borderColor = uint32_t(file.ReadInteger(section, QStringLiteral("BorderColor"), 0));
}

void TFBPictureElement::SaveForClipboard(TCustomDataFile &file, const QString &section) const
{
    TFBElement::SaveForClipboard(file, section);
    SavePictureSettings(file, section);
    if (HasPicture())
        Pictures().SaveEntry(file, section, m_refIndex);
}

void TFBPictureElement::LoadForClipboard(TCustomDataFile &file, const QString &section)
{
    // The frame's current picture is released first. Without an embedded picture the frame stays
    // empty.
    SetRefIndex(-1);
    SetCanZoomAndTrack(file.ReadBool(section, QStringLiteral("CanZoomAndTrack"), true));
    SetZoom(float(file.ReadFloat(section, QStringLiteral("Zoom"), 1)));
    SetOffsetX(float(file.ReadFloat(section, QStringLiteral("OffsetX"), 0.5)));
    SetOffsetY(float(file.ReadFloat(section, QStringLiteral("OffsetY"), 0.5)));
    SetBorderWidth(
        StoredRange::BorderWidth.Clamp(file.ReadFloat(section, QStringLiteral("BorderWidth"), 0), 0));
    SetBorderColor(uint32_t(file.ReadInteger(section, QStringLiteral("BorderColor"), 0)));
    if (HasEmbeddedPicture(file, section))
        m_refIndex = Pictures().AddFromDataFile(file, section);
    // The setters above propagate as well. This last call makes sure linked frames see the final
    // picture.
    Propagate();
}

void TFBPictureElement::SetZoom(float zoom)
{
    m_zoom = ClampedZoom(zoom);
    // Each setter propagates, so linked frames always share zoom, offsets, border and picture.
    Propagate();
}

void TFBPictureElement::SetOffsetX(float offset)
{
    m_offsetX = ClampedOffset(offset);
    Propagate();
}

void TFBPictureElement::SetOffsetY(float offset)
{
    m_offsetY = ClampedOffset(offset);
    Propagate();
}

void TFBPictureElement::SetBorderWidth(float width)
{
    // Not clamped here: the loaders clamp the border width before calling this.
    m_borderWidth = width;
    Propagate();
}

void TFBPictureElement::SetBorderColor(uint32_t color)
{
    m_borderColor = color;
    Propagate();
}

void TFBPictureElement::SetCanZoomAndTrack(bool can)
{
    m_canZoomAndTrack = can;
    Propagate();
}

void TFBPictureElement::SetRefIndex(int refIndex)
{
    const int old = m_refIndex;
    m_refIndex = refIndex;
    // The new reference is added before the old one is released. Setting the same index again
    // therefore never lets its count fall to zero in between.
    Pictures().AddRef(refIndex);
    Pictures().Release(old);
}

void TFBPictureElement::ClearPicture()
{
    if (!HasPicture())
        return;
    Pictures().Release(m_refIndex);
    m_refIndex = -1;
    // An empty frame is again allowed to zoom and track.
    m_canZoomAndTrack = true;
    Propagate();
}

void TFBPictureElement::SetPictureFile(const QString &path)
{
    takeFile(Pictures().AddFile(path), path);
}

// A file cut short or corrupt, which would show only what its decoder made up for it, is refused
// like one that does not decode; the error adds what the decoder found.
void TFBPictureElement::SetPictureFile(TBildmanager::TPreparedFile file)
{
    const QString path = file.Path;
    // Kept before the file is moved into the manager, so the error can still name the decoder's
    // findings.
    const QStringList damage = file.Decoded ? file.Decoded->damage : QStringList();
    // Made up: the decoder reported a problem but still produced a non-empty bitmap, which would
    // show invented pixels.
    const bool madeUp = file.Decoded && file.Decoded->status != PictureOk && file.Decoded->bitmap && !file.Decoded->bitmap->isNull();
    if (madeUp) {
        // Registered before translating, so a language file without this text shows the German
        // one.
        RegisterString(QStringLiteral("Bild %s ist beschädigt und wurde nicht eingefügt."));
        throw EError(FormatText(Translate(QStringLiteral("Bild %s ist beschädigt und wurde nicht eingefügt.")), path) +
                     QLatin1Char(' ') + damage.join(QStringLiteral("; ")));
    }
    try {
        takeFile(Pictures().AddFile(std::move(file)), path);
    } catch (const EError &error) {
        // With no decoder findings the original error is passed on unchanged; otherwise the
        // findings are appended to its message.
        if (damage.isEmpty())
            throw;
        throw EError(error.message() + QLatin1Char(' ') + damage.join(QStringLiteral("; ")));
    }
}

// Decoded before anything changes: a file that is missing or does not decode leaves the frame as
// it was.
void TFBPictureElement::takeFile(int picture, const QString &path)
{
    if (const TBildManagerListItem *item = Pictures().Find(picture); !item || item->PicWidth <= 0 || item->PicHeight <= 0) {
        // The new picture's reference is dropped on failure, so nothing is added to the store.
        Pictures().Release(picture);
        throw EError(FormatText(Translate(QStringLiteral("Bild %s konnte nicht geladen werden.")), path));
    }
    m_zoom = 1;
    m_offsetX = 0.5f;
    m_offsetY = 0.5f;
    // The old picture is released. The new index is then assigned directly, since it already
    // carries this frame's reference, as the Release above on failure shows.
    SetRefIndex(-1);
    m_refIndex = picture;
    m_canZoomAndTrack = true;
    Propagate();
}

void TFBPictureElement::SetSolidColor(uint32_t color)
{
    ClearPicture();
    QImage bitmap(48, 48, QImage::Format_RGB32);
    // The low byte is red, the next green, the third blue. Example: 0x0000FF fills red and
    // 0xFF0000 fills blue.
    bitmap.fill(QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)));
    SetRefIndex(-1);
    m_refIndex = Pictures().AddBitmap(std::move(bitmap));
    // A solid fill has nothing to frame, so zoom and tracking are switched off.
    m_canZoomAndTrack = false;
    Propagate();
}

void TFBPictureElement::CopyPictureFrom(const TFBPictureElement &other)
{
    // The reference is counted through SetRefIndex. The offsets and zoom go through the setters,
    // which clamp them again.
    SetRefIndex(other.m_refIndex);
    m_canZoomAndTrack = other.m_canZoomAndTrack;
    SetOffsetY(other.m_offsetY);
    SetOffsetX(other.m_offsetX);
    SetZoom(other.m_zoom);
    Propagate();
}

void TFBPictureElement::SwapPictures(TFBPictureElement &a, TFBPictureElement &b)
{
    // Swapping indices moves both references without changing any count. Borders stay with their
    // frames.
    std::swap(a.m_refIndex, b.m_refIndex);
    std::swap(a.m_canZoomAndTrack, b.m_canZoomAndTrack);
    std::swap(a.m_offsetX, b.m_offsetX);
    std::swap(a.m_offsetY, b.m_offsetY);
    std::swap(a.m_zoom, b.m_zoom);
    a.Propagate();
    b.Propagate();
}

TRect TFBPictureElement::SourceRect(bool preview) const
{
    if (!HasPicture())
        return {};
    // With preview the rectangle is in thumbnail pixels, otherwise in full-picture pixels.
    const QImage bitmap = preview ? Pictures().GetThumbnail(m_refIndex) : Pictures().GetBitmap(m_refIndex);
    if (bitmap.isNull())
        return {};
    return sourceRectIn(bitmap.size());
}

TRect TFBPictureElement::sourceRectIn(QSize pictureSize) const
{
    const float bw = float(pictureSize.width());
    const float bh = float(pictureSize.height());
    // The largest part of the picture with the aspect of the box it fills, shrunk by the zoom.
    const auto fit = [&](float boxW, float boxH, float &w, float &h) {
        w = bw;
        h = boxH * bw / boxW;
        if (bh < h) {
            h = bh;
            w = boxW * bh / boxH;
        }
        w = w / m_zoom;
        h = h / m_zoom;
    };
    TRect r;
    float w = 0;
    float h = 0;
    if (!m_link) {
        // Example: picture 4000x3000, box 100x50, zoom 1 gives 4000x2000. With offsets of 0.5 that
        // is (0,500)-(4000,2500); at zoom 2 it is 2000x1000 at (1000,1000).
        fit(Width, Height, w, h);
        r.Left = RoundToInt((bw - w) * m_offsetX);
        r.Top = RoundToInt((bh - h) * m_offsetY);
        r.Right = r.Left + RoundToInt(w);
        r.Bottom = r.Top + RoundToInt(h);
    } else {
        // A linked frame first fits the whole group's box, then takes the slice of it that this
        // frame covers. Example: two equal frames side by side get the left and the right half of
        // the same region.
        const TRectF u = m_link->UnionRect(*this);
        const float uw = u.Right - u.Left;
        const float uh = u.Bottom - u.Top;
        fit(uw, uh, w, h);
        const float x0 = (bw - w) * m_offsetX;
        const float y0 = (bh - h) * m_offsetY;
        r.Left = RoundToInt(x0 + w * (Left() - u.Left) / uw);
        r.Top = RoundToInt(y0 + h * (Top() - u.Top) / uh);
        r.Right = RoundToInt(x0 + w * (Right() - u.Left) / uw);
        r.Bottom = RoundToInt(y0 + h * (Bottom() - u.Top) / uh);
    }
    // Clipped to the picture, since rounding and linked slices can stray past its edges.
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, pictureSize.width());
    r.Bottom = std::min(r.Bottom, pictureSize.height());
    return r;
}

// The size the store knows the picture by, so that no picture is decoded for it.
int TFBPictureElement::EffectiveResolution() const
{
    const TBildManagerListItem *item = Pictures().Find(m_refIndex);
    if (!item || item->PicWidth <= 0 || item->PicHeight <= 0)
        return 0;
    const TRect r = sourceRectIn(QSize(item->PicWidth, item->PicHeight));
    // Pixels per inch along the longer side of the box. Example: 1200 pixels over a 101.6 mm wide
    // box is 4 inches, so 300.
    if (Width > Height)
        return RoundToInt(float(r.Right - r.Left) / (Width / 25.4f));
    return RoundToInt(float(r.Bottom - r.Top) / (Height / 25.4f));
}

int TFBPictureElement::ScreenRotation() const
{
    // Pages with orientation 0 show the picture unturned; others use the document's landscape
    // angle.
    if (!Page || Page->Seitenausrichtung == 0)
        return 0;
    return RoundToInt(Page->Document->ScreenQuerformatWinkel);
}

TFBPictureElement *TFBPictureElement::NextPictureElement() const
{
    if (!Page)
        return nullptr;
    const int index = IndexInPage();
    // The next frame on the same page comes first, otherwise the first frame of the next page that
    // has any frames.
    if (index >= 0 && index + 1 < Page->Piclist.count())
        return Page->Picture(index + 1);
    const TFBPageList &pages = Page->Document->Pages;
    // A page not in the document gives indexOf -1, so p starts at 0 and the loop does not run.
    for (int p = pages.indexOf(Page) + 1; p > 0 && p < pages.count(); ++p) {
        if (!pages.at(p)->Piclist.isEmpty())
            return pages.at(p)->Picture(0);
    }
    return nullptr;
}

void TFBPictureElement::MakePictureUnique()
{
    // The manager counts our reference over to the copy it hands back.
    m_refIndex = Pictures().MakeUnique(m_refIndex);
}

void TFBPictureElement::RotatePicture(int direction)
{
    if (!HasPicture())
        return;
    // Made unique first, so frames elsewhere that share the picture are not rotated with it;
    // Propagate then hands the new picture to linked frames.
    MakePictureUnique();
    Pictures().Rotate(m_refIndex, direction);
    Propagate();
}

bool TFBPictureElement::EditPicture(TPictureEdit kind)
{
    if (!HasPicture())
        return false;
    MakePictureUnique();
    bool confirmed = false;
    switch (kind) {
    case TPictureEdit::Tone:
        confirmed = Pictures().EditTone(m_refIndex, ScreenRotation());
        break;
    case TPictureEdit::HSL:
        confirmed = Pictures().EditHSL(m_refIndex, ScreenRotation());
        break;
    case TPictureEdit::RedEye:
        confirmed = Pictures().EditRedEye(m_refIndex, ScreenRotation());
        break;
    case TPictureEdit::BlackWhite:
        confirmed = Pictures().EditBlackWhite(m_refIndex, ScreenRotation());
        break;
    }
    // Propagates even after a cancel; the return value tells the caller whether anything was
    // confirmed.
    Propagate();
    return confirmed;
}

void TFBPictureElement::Propagate()
{
    if (m_link)
        m_link->Propagate(*this);
}

// --- TFBSizeableElement -----------------------------------------------------------------------

TFBElementList *TFBSizeableElement::ListOn(TFBPage &page) const
{
    return &page.Elementlist;
}

bool TFBSizeableElement::IsOnLeftPage() const
{
    return Page && Page->IsLeftPage();
}

void TFBSizeableElement::SaveForClipboard(TCustomDataFile &file, const QString &section) const
{
    TFBElement::SaveForClipboard(file, section);
    SaveGeometry(file, section);
    // The left-page flag is written for the reader of the clipboard; LoadForClipboard here reads
    // only the geometry.
    file.WriteBool(section, QStringLiteral("IsLeftPage"), IsOnLeftPage());
}

void TFBSizeableElement::LoadForClipboard(TCustomDataFile &file, const QString &section)
{
    LoadGeometry(file, section);
}

// --- TFBTextElement ---------------------------------------------------------------------------

TFBTextElement::TFBTextElement(TFBPage *page) : TFBSizeableElement(page)
{
}

void TFBTextElement::SetRTF(const QString &rtf)
{
    m_rtf = rtf;
    // Any change to text or shadow sets ShadowDirty.
    ShadowDirty = true;
}

void TFBTextElement::SetHasShadow(bool hasShadow)
{
    m_hasShadow = hasShadow;
    ShadowDirty = true;
}

void TFBTextElement::SaveText(TCustomDataFile &file, const QString &section) const
{
    file.WriteString(section, QStringLiteral("RTF"), m_rtf);
    file.WriteBool(section, QStringLiteral("HasShadow"), m_hasShadow);
    file.WriteInteger(section, QStringLiteral("HorzAlign"), HorzAlign);
    file.WriteInteger(section, QStringLiteral("VertAlign"), VertAlign);
}

void TFBTextElement::LoadText(TCustomDataFile &file, const QString &section)
{
    // Read through the setters, so a loaded text also sets ShadowDirty.
    SetRTF(file.ReadString(section, QStringLiteral("RTF"), QString()));
    SetHasShadow(file.ReadBool(section, QStringLiteral("HasShadow"), false));
    // Alignments are kept as single bytes; larger stored values are cut to their low byte.
    HorzAlign = uint8_t(file.ReadInteger(section, QStringLiteral("HorzAlign"), 0));
    VertAlign = uint8_t(file.ReadInteger(section, QStringLiteral("VertAlign"), 0));
}

void TFBTextElement::SaveToDataFile(TCustomDataFile &file, const QString &section) const
{
    TFBSizeableElement::SaveToDataFile(file, section);
    SaveText(file, section);
}

void TFBTextElement::LoadFromDataFile(TCustomDataFile &file, const QString &section)
{
    TFBSizeableElement::LoadFromDataFile(file, section);
    LoadText(file, section);
}

void TFBTextElement::SaveForClipboard(TCustomDataFile &file, const QString &section) const
{
    TFBSizeableElement::SaveForClipboard(file, section);
    SaveText(file, section);
}

void TFBTextElement::LoadForClipboard(TCustomDataFile &file, const QString &section)
{
    TFBSizeableElement::LoadForClipboard(file, section);
    LoadText(file, section);
}

// --- TFBClipartElement ------------------------------------------------------------------------

TFBClipartElement::TFBClipartElement(TFBPage *page) : TFBSizeableElement(page)
{
}

TFBClipartElement::~TFBClipartElement()
{
    Pictures().Release(m_refIndex);
}

void TFBClipartElement::SaveToDataFile(TCustomDataFile &file, const QString &section) const
{
    TFBSizeableElement::SaveToDataFile(file, section);
    file.WriteInteger(section, QStringLiteral("RefIndex"), m_refIndex);
}

void TFBClipartElement::LoadFromDataFile(TCustomDataFile &file, const QString &section)
{
    TFBSizeableElement::LoadFromDataFile(file, section);
    m_refIndex = file.ReadInteger(section, QStringLiteral("RefIndex"), -1);
}

void TFBClipartElement::SaveForClipboard(TCustomDataFile &file, const QString &section) const
{
    TFBSizeableElement::SaveForClipboard(file, section);
    // -1 marks clipart without a picture, which carries nothing but its box.
    if (m_refIndex != -1)
        Pictures().SaveEntry(file, section, m_refIndex);
}

void TFBClipartElement::LoadForClipboard(TCustomDataFile &file, const QString &section)
{
    TFBSizeableElement::LoadForClipboard(file, section);
    SetRefIndex(-1);
    if (HasEmbeddedPicture(file, section))
        m_refIndex = Pictures().AddFromDataFile(file, section);
}

bool TFBClipartElement::HitTest(float x, float y) const
{
    if (!TFBElement::HitTest(x, y))
        return false;
    // Without a picture, or without an alpha channel below, the whole box counts as a hit.
    if (m_refIndex == -1)
        return true;
    const QImage bitmap = Pictures().GetBitmap(m_refIndex);
    if (bitmap.isNull() ||
        (bitmap.format() != QImage::Format_ARGB32 && bitmap.format() != QImage::Format_ARGB32_Premultiplied))
        return true;
    // A point on the right or bottom edge samples the last column or row.
    const int column =
        std::clamp(RoundToInt(float(bitmap.width()) * (x + Width / 2) / Width), 0, bitmap.width() - 1);
    const int row =
        std::clamp(RoundToInt(float(bitmap.height()) * (y + Height / 2) / Height), 0, bitmap.height() - 1);
    // Only pixels more than half opaque catch the click, so clicks through transparent parts fall
    // to elements beneath. Example: a box 100 wide over a 200-pixel bitmap maps x = 0, the centre,
    // to column 100.
    return qAlpha(bitmap.pixel(column, row)) > 128;
}

void TFBClipartElement::SetRefIndex(int refIndex)
{
    const int old = m_refIndex;
    m_refIndex = refIndex;
    Pictures().AddRef(refIndex);
    Pictures().Release(old);
}

void TFBClipartElement::SetClipartFile(const QString &path)
{
    // The old picture goes first. If the new one has no size, or the element has no document yet,
    // the box keeps its size.
    SetRefIndex(-1);
    m_refIndex = Pictures().AddFile(path);
    const TBildManagerListItem *entry = Pictures().Find(m_refIndex);
    const TFBDocument *document = Document();
    if (!entry || entry->PicWidth <= 0 || entry->PicHeight <= 0 || !document)
        return;
    // The natural size at 300 dpi, scaled to fill a quarter page.
    const float naturalW = float(entry->PicWidth) / 300 * 25.4f;
    const float naturalH = float(entry->PicHeight) / 300 * 25.4f;
    float w = document->PageWidth / 2;
    // Example: 1500x1000 pixels give about 127x84.7 mm. On a 210x297 page the width becomes 105
    // and the height 70, below the 148.5 limit.
    float h = naturalH * w / naturalW;
    if (h > document->PageHeight / 2) {
        h = document->PageHeight / 2;
        w = naturalW * h / naturalH;
    }
    Width = w;
    Height = h;
}

// --- TFBKalenderElement -----------------------------------------------------------------------

TFBKalenderElement::TFBKalenderElement(TFBPage *page)
    : TFBElement(page), KalenderData(std::make_unique<TKalenderData>())
{
}

TFBKalenderElement::~TFBKalenderElement() = default;

TFBElementList *TFBKalenderElement::ListOn(TFBPage &page) const
{
    return &page.Kalenderlist;
}

void TFBKalenderElement::SaveToDataFile(TCustomDataFile &file, const QString &section) const
{
    TFBElement::SaveToDataFile(file, section);
    // Calendar settings live in their own subsection, "<section>/KalenderData".
    KalenderData->SaveToDataFile(file, section + QStringLiteral("/KalenderData"));
}

void TFBKalenderElement::LoadFromDataFile(TCustomDataFile &file, const QString &section)
{
    TFBElement::LoadFromDataFile(file, section);
    KalenderData->LoadFromDataFile(file, section + QStringLiteral("/KalenderData"));
}

void TFBKalenderElement::SaveForClipboard(TCustomDataFile &file, const QString &section) const
{
    TFBElement::SaveForClipboard(file, section);
    KalenderData->SaveToDataFile(file, section + QStringLiteral("/KalenderData"));
}

void TFBKalenderElement::LoadForClipboard(TCustomDataFile &file, const QString &section)
{
    // Calendars carry no geometry on the clipboard; only their settings are replaced.
    KalenderData->LoadFromDataFile(file, section + QStringLiteral("/KalenderData"));
}

std::unique_ptr<TFBElement> CreateElement(const QString &className, TFBPage *page)
{
    if (className == QLatin1String("TFBElement"))
        return std::make_unique<TFBElement>(page);
    if (className == QLatin1String("TFBPictureElement"))
        return std::make_unique<TFBPictureElement>(page);
    if (className == QLatin1String("TFBSizeableElement"))
        return std::make_unique<TFBSizeableElement>(page);
    if (className == QLatin1String("TFBKalenderElement"))
        return std::make_unique<TFBKalenderElement>(page);
    if (className == QLatin1String("TFBTextElement"))
        return std::make_unique<TFBTextElement>(page);
    if (className == QLatin1String("TFBClipartElement"))
        return std::make_unique<TFBClipartElement>(page);
    // Unknown names give null. Page loading skips such items.
    return nullptr;
}

// --- TFBPage ----------------------------------------------------------------------------------

TFBPage::TFBPage(TFBDocument *document) : Document(document)
{
}

TFBPictureElement *TFBPage::Picture(int index) const
{
    // The static_cast relies on Piclist holding only TFBPictureElement, which the ListOn check
    // during loading keeps true.
    return static_cast<TFBPictureElement *>(Piclist.at(index));
}

void TFBPage::ClearLists()
{
    Piclist.clear();
    Kalenderlist.clear();
    Elementlist.clear();
}

void TFBPage::CopyLayoutFrom(const TFBPage &source)
{
    struct Box {
        float x, y, w, h;
    };
    const auto boxesOf = [](const TFBElementList &list) {
        std::vector<Box> boxes;
        for (const auto &element : list)
            boxes.push_back({element->CenterX, element->CenterY, element->Width, element->Height});
        return boxes;
    };
    // Taken before clearing, so a page may copy its own layout.
    const std::vector<Box> frames = boxesOf(source.Piclist);
    const std::vector<Box> calendars = boxesOf(source.Kalenderlist);
    ClearLists();
    const auto place = [](TFBElement &element, const Box &box) {
        element.CenterX = box.x;
        element.CenterY = box.y;
        element.Width = box.w;
        element.Height = box.h;
    };
    for (const Box &box : frames)
        place(*Piclist.add(std::make_unique<TFBPictureElement>(this)), box);
    for (const Box &box : calendars)
        place(*Kalenderlist.add(std::make_unique<TFBKalenderElement>(this)), box);
}

TFBElement *TFBPage::ElementAt(int kinds, float x, float y) const
{
    const std::pair<int, const TFBElementList *> order[] = {
        {ekElements, &Elementlist}, {ekKalender, &Kalenderlist}, {ekPictures, &Piclist}};
    for (const auto &[kind, list] : order) {
        if (!(kinds & kind))
            continue;
        for (int i = list->count() - 1; i >= 0; --i) {
            TFBElement *element = list->at(i);
            TTransformation toElement;
            toElement.Reset();
            toElement.Translate(element->CenterX, element->CenterY);
            toElement.Rotate(element->Angle);
            // The point is turned back into the element's local, centred frame before HitTest.
            const TPointF p = toElement.InverseTransformPoint(x, y);
            if (element->HitTest(p.X, p.Y))
                return element;
        }
    }
    return nullptr;
}

bool TFBPage::HasContent() const
{
    if (!Elementlist.isEmpty() || !Kalenderlist.isEmpty())
        return true;
    for (int i = 0; i < Piclist.count(); ++i) {
        // Empty frames do not count as content.
        if (Picture(i)->HasPicture())
            return true;
    }
    return false;
}

int TFBPage::Index() const
{
    // -1 for a page not in its document.
    return Document->Pages.indexOf(this);
}

int TFBPage::SpreadOfPage() const
{
    return Document->SpreadOfPage(Index());
}

bool TFBPage::IsLeftPage() const
{
    return Document->IsLeftPage(Index());
}

void TFBPage::SaveToDataFile(TCustomDataFile &file, const QString &section) const
{
    file.WriteInteger(section, QStringLiteral("Seitenausrichtung"), Seitenausrichtung);
    file.WriteInteger(section, QStringLiteral("Seitenfarbe"), qint32(Seitenfarbe));
    const auto saveList = [&](const TFBElementList &list, const char *listName, const char *itemName) {
        const QString listSection = section + QLatin1String(listName);
        file.WriteInteger(listSection, kAnzahl, list.count());
        for (int i = 0; i < list.count(); ++i)
            list.at(i)->SaveToDataFile(file, ItemSection(listSection, itemName, i));
    };
    // Each list stores its count under "<section>/<list>" and its items under "<list>/<item><i>",
    // for example "…/Piclist/Pic0".
    saveList(Piclist, "/Piclist", "/Pic");
    saveList(Kalenderlist, "/Kalenderlist", "/Kalender");
    saveList(Elementlist, "/Elementlist", "/Element");
}

void TFBPage::LoadFromDataFile(TCustomDataFile &file, const QString &section)
{
    TItemBudget budget(file);
    // The damage flag is dropped; the budget covers this page alone.
    LoadFromDataFile(file, section, budget);
}

bool TFBPage::LoadFromDataFile(TCustomDataFile &file, const QString &section, TItemBudget &budget)
{
    // Lists are emptied first, so a page can be loaded again.
    ClearLists();
    bool lost = false;
    Seitenausrichtung = uint8_t(file.ReadInteger(section, QStringLiteral("Seitenausrichtung"), 0));
    Seitenfarbe = uint32_t(file.ReadInteger(section, QStringLiteral("Seitenfarbe"), 0xFFFFFF));
    const auto loadList = [&](TFBElementList &list, const char *listName, const char *itemName) {
        const QString listSection = section + QLatin1String(listName);
        const int count = file.ReadInteger(listSection, kAnzahl, 0);
        for (int i = 0; i < count; ++i) {
            const QString itemSection = ItemSection(listSection, itemName, i);
            // An item the budget refuses ends this list and marks the page as lost.
            if (!budget.Take(itemSection)) {
                lost = true;
                break;
            }
            const QString className = file.ReadString(itemSection, kClassname, kMissingClass);
            // Only a missing Classname counts as lost; a present name of an unknown class is
            // skipped without a mark.
            lost = lost || className == kMissingClass;
            std::unique_ptr<TFBElement> element = CreateElement(className, this);
            // An element of a class that does not belong in this list would be taken for one
            // that does by everything that walks the list; such an item is skipped.
            if (!element || element->ListOn(*this) != &list)
                continue;
            element->LoadFromDataFile(file, itemSection);
            list.add(std::move(element));
        }
    };
    loadList(Piclist, "/Piclist", "/Pic");
    loadList(Kalenderlist, "/Kalenderlist", "/Kalender");
    loadList(Elementlist, "/Elementlist", "/Element");
    return lost;
}

// --- TFBPictureLink ---------------------------------------------------------------------------

TFBPictureLink::TFBPictureLink(TFBDocument *document) : Document(document)
{
}

TFBPictureLink::~TFBPictureLink()
{
    Unlink();
}

void TFBPictureLink::Add(TFBPictureElement *member)
{
    // Adding a frame twice changes nothing.
    if (Elements.contains(member))
        return;
    Elements.append(member);
    member->m_link = this;
}

void TFBPictureLink::Unlink()
{
    for (TFBPictureElement *member : std::as_const(Elements))
        member->m_link = nullptr;
    Elements.clear();
}

TRectF TFBPictureLink::UnionRect(const TFBPictureElement &member) const
{
    const auto boxOf = [](const TFBElement &e) { return RectF(e.Left(), e.Top(), e.Right(), e.Bottom()); };
    TRectF united = boxOf(member);
    // Frames on the other page of the spread are moved by a page width plus the gap, so both pages
    // form one coordinate space. Example: PageWidth 210 and Stegbreite 2 shift a right-page frame
    // by +212 when seen from the left page.
    const float shift = Document->PageWidth + Document->Stegbreite;
    const bool fromLeftPage = member.Page && member.Page->IsLeftPage();
    for (const TFBPictureElement *element : Elements) {
        TRectF box = boxOf(*element);
        if (element->Page != member.Page)
            box = OffsetRectF(box, fromLeftPage ? shift : -shift, 0);
        united = UnionRectF(united, box);
    }
    return united;
}

void TFBPictureLink::Propagate(const TFBPictureElement &source)
{
    for (TFBPictureElement *member : std::as_const(Elements)) {
        if (member == &source)
            continue;
        // The reference goes through SetRefIndex for counting. The rest is written directly, since
        // the setters would call Propagate again and recurse.
        member->SetRefIndex(source.m_refIndex);
        member->m_offsetX = source.m_offsetX;
        member->m_offsetY = source.m_offsetY;
        member->m_zoom = source.m_zoom;
        member->m_canZoomAndTrack = source.m_canZoomAndTrack;
        member->m_borderWidth = source.m_borderWidth;
        member->m_borderColor = source.m_borderColor;
    }
}

void TFBPictureLink::SaveToDataFile(TCustomDataFile &file, const QString &section) const
{
    const QString listSection = section + QStringLiteral("/List");
    file.WriteInteger(listSection, kAnzahl, Count());
    for (int j = 0; j < Count(); ++j) {
        const QString memberSection = ItemSection(listSection, "/Pic", j);
        const TFBPictureElement *member = Elements.at(j);
        // Members are stored by page index and position in Piclist, so links can only be loaded
        // after the pages.
        file.WriteInteger(memberSection, QStringLiteral("PageIndex"), member->Page->Index());
        file.WriteInteger(memberSection, QStringLiteral("PicIndex"), member->IndexInPage());
    }
}

void TFBPictureLink::LoadFromDataFile(TCustomDataFile &file, const QString &section)
{
    TItemBudget budget(file);
    LoadFromDataFile(file, section, budget);
}

void TFBPictureLink::LoadFromDataFile(TCustomDataFile &file, const QString &section, TItemBudget &budget)
{
    const QString listSection = section + QStringLiteral("/List");
    const int count = file.ReadInteger(listSection, kAnzahl, 0);
    for (int j = 0; j < count; ++j) {
        const QString memberSection = ItemSection(listSection, "/Pic", j);
        if (!budget.Take(memberSection))
            break;
        const int pageIndex = file.ReadInteger(memberSection, QStringLiteral("PageIndex"), -1);
        const int picIndex = file.ReadInteger(memberSection, QStringLiteral("PicIndex"), -1);
        // Positions outside the loaded pages or lists are skipped, so a damaged link keeps
        // whatever members it can.
        if (pageIndex < 0 || pageIndex >= Document->Pages.count())
            continue;
        const TFBPage *page = Document->Pages.at(pageIndex);
        if (picIndex < 0 || picIndex >= page->Piclist.count())
            continue;
        // A frame belongs to one group at most; a second claim on it is skipped.
        TFBPictureElement *member = page->Picture(picIndex);
        if (member->Link() && member->Link() != this)
            continue;
        Add(member);
    }
}

// --- TFBDocument ------------------------------------------------------------------------------

TFBDocument::TFBDocument()
{
    Clear();
}

TFBDocument::TFBDocument(TBeside) : m_beside(true)
{
    Clear();
}

TFBDocument::~TFBDocument()
{
    // Links go before pages: their destructors unlink every frame, so the frames' destructors
    // later find no link and leave PictureLinks alone.
    PictureLinks.clear();
    Pages.clear();
}

void TFBDocument::Clear()
{
    LoadDamage = {};
    PictureLinks.clear();
    Pages.clear();
    ScreenMode = 0;
    DocType = 0;
    Umschlagbreite = 4;
    Stegbreite = 2;
    PageWidth = 210;
    PageHeight = 297;
    PrintPaperName = QStringLiteral("ID_DINA4");
    PrintPaperSize = 9;
    PrintPaperWidth = 210;
    PrintPaperHeight = 297;
    PrintPaperType = QStringLiteral("ID_Photopapier_glänzend");
    PrintSetting = 0;
    PrintBorderless = false;
    PictureShadowsAllowed = true;
    PicturesHaveShadows = true;
    DocVersion = 4;
    FileName.clear();
    Layouttypen.set();
    LayoutSubTyp.clear();
    LayoutStil = 0;
    ScreenQuerformatWinkel = 90;
    Modified = false;
    // A document built with TBeside leaves the shared picture manager untouched, so the pictures
    // of another document survive its Clear.
    if (!m_beside)
        Pictures().Clear();
    Feiertage.Clear();
    Geburtstage.Clear();
}

void TFBDocument::SaveDocKeys(TCustomDataFile &file) const
{
    file.WriteInteger(kDoc, QStringLiteral("DocVersion"), DocVersion);
    file.WriteFloat(kDoc, QStringLiteral("PageWidth"), PageWidth);
    file.WriteFloat(kDoc, QStringLiteral("PageHeight"), PageHeight);
    file.WriteFloat(kDoc, QStringLiteral("Stegbreite"), Stegbreite);
    file.WriteFloat(kDoc, QStringLiteral("Umschlagbreite"), Umschlagbreite);
    file.WriteString(kDoc, QStringLiteral("PrintPaperName"), PrintPaperName);
    file.WriteInteger(kDoc, QStringLiteral("PrintPaperSize"), PrintPaperSize);
    file.WriteFloat(kDoc, QStringLiteral("PrintPaperWidth"), PrintPaperWidth);
    file.WriteFloat(kDoc, QStringLiteral("PrintPaperHeight"), PrintPaperHeight);
    file.WriteString(kDoc, QStringLiteral("PrintPaperType"), PrintPaperType);
    file.WriteString(kDoc, QStringLiteral("Dokumentname"), Dokumentname);
    file.WriteBool(kDoc, QStringLiteral("PicturesHaveShadows"), PicturesHaveShadows);
    file.WriteBool(kDoc, QStringLiteral("PrintBorderless"), PrintBorderless);
    file.WriteBool(kDoc, QStringLiteral("PictureShadowsAllowed"), PictureShadowsAllowed);
    file.WriteInteger(kDoc, QStringLiteral("ScreenMode"), ScreenMode);
    file.WriteInteger(kDoc, QStringLiteral("DocType"), DocType);
    file.WriteInteger(kDoc, QStringLiteral("PrintSetting"), PrintSetting);
    file.WriteString(kDoc, QStringLiteral("Layouttypen"), LayoutTypenToString(Layouttypen));
    file.WriteString(kDoc, QStringLiteral("LayoutSubTyp"), LayoutSubTyp);
    file.WriteInteger(kDoc, QStringLiteral("LayoutStil"), LayoutStil);
    file.WriteFloat(kDoc, QStringLiteral("ScreenQuerformatWinkel"), ScreenQuerformatWinkel);
}

void TFBDocument::LoadDocKeys(TCustomDataFile &file)
{
    const auto readFloat = [&](const char *ident, double defaultValue, const TStoredRange &range) {
        return range.Clamp(file.ReadFloat(kDoc, QLatin1String(ident), defaultValue), defaultValue);
    };
    const auto readByte = [&](const char *ident, int defaultValue) {
        return uint8_t(file.ReadInteger(kDoc, QLatin1String(ident), defaultValue));
    };
    // A file without DocVersion reads as 0 and so goes through every step of UpgradeVersion.
    DocVersion = file.ReadInteger(kDoc, QStringLiteral("DocVersion"), 0);
    // Missing page sizes fall back to 148.5x210, while Clear starts a new document at 210x297.
    PageWidth = readFloat("PageWidth", 148.5, StoredRange::PageLength);
    PageHeight = readFloat("PageHeight", 210, StoredRange::PageLength);
    Stegbreite = readFloat("Stegbreite", 2, StoredRange::Margin);
    Umschlagbreite = readFloat("Umschlagbreite", 4, StoredRange::Margin);
    PrintPaperName = file.ReadString(kDoc, QStringLiteral("PrintPaperName"), QStringLiteral("ID_DINA4"));
    PrintPaperSize = file.ReadInteger(kDoc, QStringLiteral("PrintPaperSize"), 9);
    PrintPaperWidth = readFloat("PrintPaperWidth", 210, StoredRange::PageLength);
    PrintPaperHeight = readFloat("PrintPaperHeight", 297, StoredRange::PageLength);
    PrintPaperType = file.ReadString(kDoc, QStringLiteral("PrintPaperType"), PaperTypeText());
    Dokumentname = file.ReadString(kDoc, QStringLiteral("Dokumentname"), QString());
    PicturesHaveShadows = file.ReadBool(kDoc, QStringLiteral("PicturesHaveShadows"), true);
    PrintBorderless = file.ReadBool(kDoc, QStringLiteral("PrintBorderless"), false);
    PictureShadowsAllowed = file.ReadBool(kDoc, QStringLiteral("PictureShadowsAllowed"), true);
    ScreenMode = readByte("ScreenMode", 1);
    DocType = readByte("DocType", 1);
    PrintSetting = readByte("PrintSetting", 0);
    // Every layout type stays allowed when the key is missing or empty.
    Layouttypen.set();
    const QString layoutTypen = file.ReadString(kDoc, QStringLiteral("Layouttypen"), QString());
    if (!layoutTypen.isEmpty())
        Layouttypen = LayoutTypenFromString(layoutTypen);
    LayoutSubTyp = file.ReadString(kDoc, QStringLiteral("LayoutSubTyp"), QString());
    LayoutStil = readByte("LayoutStil", 0);
    ScreenQuerformatWinkel =
        StoredAngle(file.ReadFloat(kDoc, QStringLiteral("ScreenQuerformatWinkel"), 90), 90);
}

void TFBDocument::SavePictureLinks(TCustomDataFile &file) const
{
    file.WriteInteger(kLinks, kAnzahl, PictureLinks.count());
    for (int k = 0; k < PictureLinks.count(); ++k)
        PictureLinks.at(k)->SaveToDataFile(file, ItemSection(kLinks, "/Link", k));
}

void TFBDocument::LoadPictureLinks(TCustomDataFile &file, TItemBudget &budget)
{
    const int count = file.ReadInteger(kLinks, kAnzahl, 0);
    for (int k = 0; k < count; ++k) {
        const QString linkSection = ItemSection(kLinks, "/Link", k);
        // The link's member list is charged to the budget before the link is created.
        if (!budget.Take(linkSection + QStringLiteral("/List")))
            break;
        auto link = std::make_unique<TFBPictureLink>(this);
        link->LoadFromDataFile(file, linkSection, budget);
        PictureLinks.add(std::move(link));
    }
}

void TFBDocument::SaveToDataFile(TCustomDataFile &file)
{
    saveRecords(file, nullptr);
    // Only a real save clears Modified; a snapshot leaves it as it is.
    Modified = false;
}

void TFBDocument::SaveSnapshot(TCustomDataFile &file, std::vector<TDeferredRecord> &pictureData)
{
    saveRecords(file, &pictureData);
}

// A snapshot (pictureData given) is taken while the user works: it shows no progress.
void TFBDocument::saveRecords(TCustomDataFile &file, std::vector<TDeferredRecord> *pictureData)
{
    const auto progress = [pictureData](const QString &text) {
        if (!pictureData)
            ShowProgress(text);
    };
    progress(Tr(QStringLiteral("Dokument wird gespeichert")));
    // A save that fails part way closes the progress window as well.
    const auto closeProgress = qScopeGuard([&progress] { progress(QString()); });
    SaveDocKeys(file);
    file.WriteInteger(kPages, kAnzahl, Pages.count());
    for (int n = 0; n < Pages.count(); ++n) {
        progress(FormatText(QStringLiteral("Seite %d wird gespeichert"), n + 1));
        Pages.at(n)->SaveToDataFile(file, ItemSection(kPages, "/Page", n));
    }
    progress(QStringLiteral("Picturelinks werden gespeichert"));
    SavePictureLinks(file);
    progress(Tr(QStringLiteral("Bilder werden gespeichert")));
    if (pictureData)
        Pictures().SaveToDataFile(file, kBildManager, *pictureData);
    else
        Pictures().SaveToDataFile(file, kBildManager);
    Feiertage.SaveToDataFile(file, kFeiertage);
    Geburtstage.SaveToDataFile(file, kGeburtstage);
}

void TFBDocument::LoadFromDataFile(TCustomDataFile &file)
{
    // Clear also empties the picture manager unless the document was made with TBeside.
    Clear();
    ShowProgress(Tr(QStringLiteral("Dokument wird geladen")));
    const auto closeProgress = qScopeGuard([] { ShowProgress(QString()); });
    LoadDocKeys(file);
    TItemBudget budget(file);
    TDataFileRecordHeader countRecord;
    const bool pageCountStored = file.FindEntry(kPages, kAnzahl, countRecord);
    // With no stored count one page is read. A missing page section counts as damage only when a
    // count was stored.
    const int pageCount = file.ReadInteger(kPages, kAnzahl, 1);
    for (int n = 0; n < pageCount; ++n) {
        const QString pageSection = ItemSection(kPages, "/Page", n);
        if (!budget.Take(pageSection))
            break;
        ShowProgressFmt(Tr(QStringLiteral("Seitenlayout %d wird geladen")), n + 1);
        TFBPage *page = Pages.add(std::make_unique<TFBPage>(this));
        const bool missing = pageCountStored && !file.HasSection(pageSection);
        if (page->LoadFromDataFile(file, pageSection, budget) || missing)
            LoadDamage.Pages.insert(n);
    }
    ShowProgress(QStringLiteral("Picturelinks werden geladen"));
    // Links are loaded after the pages, which their member positions refer to, and before the
    // pictures.
    LoadPictureLinks(file, budget);
    ShowProgress(Tr(QStringLiteral("Bilder werden geladen")));
    const TBildmanager::TListDamage pictures = Pictures().LoadFromDataFile(file, kBildManager);
    Feiertage.LoadFromDataFile(file, kFeiertage);
    Geburtstage.LoadFromDataFile(file, kGeburtstage);
    NoteDamage(file, budget, pictures);
    UpgradeVersion();
    // Every loaded document counts as version 4 once upgraded, and a save writes it as such.
    DocVersion = 4;
    Modified = false;
}

void TFBDocument::NoteDamage(TCustomDataFile &file, const TItemBudget &budget,
                             const TBildmanager::TListDamage &pictures)
{
    LoadDamage.CutShort = file.CutShort();
    // Set when the budget ran out, picture entries were missing, or any page was marked damaged.
    LoadDamage.CountsBeyondFile = budget.Exhausted() || pictures.MissingEntries > 0 || !LoadDamage.Pages.empty();
    LoadDamage.UndecodablePictures = int(pictures.Undecodable.size());
    LoadDamage.Messages = pictures.Messages;
    // Pages showing a picture that does not decode or is not there at all.
    notePagesShowing([&](int ref) { return pictures.Undecodable.contains(ref) || !Pictures().Find(ref); });
}

bool TFBDocument::NoteLateDamage()
{
    // Damage the picture manager reports after loading is added to LoadDamage. Returns whether
    // there was any.
    const TBildmanager::TListDamage late = Pictures().TakeLateDamage();
    if (late.Undecodable.isEmpty() && late.Messages.isEmpty())
        return false;
    LoadDamage.UndecodablePictures += int(late.Undecodable.size());
    LoadDamage.Messages += late.Messages;
    notePagesShowing([&](int ref) { return late.Undecodable.contains(ref); });
    return true;
}

void TFBDocument::notePagesShowing(const std::function<bool(int)> &lost)
{
    for (int n = 0; n < Pages.count(); ++n) {
        const TFBPage &page = *Pages.at(n);
        for (const auto &frame : page.Piclist) {
            const int ref = static_cast<const TFBPictureElement &>(*frame).RefIndex();
            // A page is marked when any of its frames or clipart shows a picture the predicate
            // calls lost; empty ones (-1) are skipped.
            if (ref != -1 && lost(ref))
                LoadDamage.Pages.insert(n);
        }
        for (const auto &element : page.Elementlist) {
            const auto *clipart = dynamic_cast<const TFBClipartElement *>(element.get());
            if (clipart && clipart->RefIndex() != -1 && lost(clipart->RefIndex()))
                LoadDamage.Pages.insert(n);
        }
    }
}

std::set<int> TFBDocument::PicturesOfSpread(int spread) const
{
    std::set<int> shown;
    for (const TFBPage *page : {LeftPage(spread), RightPage(spread)}) {
        if (!page)
            continue;
        for (const TFBElement *element : page->Piclist)
            shown.insert(static_cast<const TFBPictureElement *>(element)->RefIndex());
        for (const TFBElement *element : page->Elementlist)
            if (const auto *clipart = dynamic_cast<const TFBClipartElement *>(element))
                shown.insert(clipart->RefIndex());
    }
    return shown;
}

void TFBDocument::UpgradeVersion()
{
    if (DocVersion < 2) {
        // "Photobook" is tested first, so a name holding more than one of the words gets
        // PrintSetting 2.
        if (Dokumentname.contains(QLatin1String("Photobook")))
            PrintSetting = 2;
        else if (Dokumentname.contains(QLatin1String("PocketBooklet")))
            PrintSetting = 1;
        else if (Dokumentname.contains(QLatin1String("10x15")))
            PrintSetting = 3;
    }
    if (DocVersion < 3) {
        const QStringList &styles = LayoutStilNames();
        for (int i = 1; i < styles.size(); ++i) {
            // The first style name in table order that LayoutSubTyp contains sets LayoutStil.
            if (LayoutSubTyp.contains(styles.at(i))) {
                LayoutStil = uint8_t(i);
                break;
            }
        }
    }
}

// --- Spreads ----------------------------------------------------------------------------------

int TFBDocument::SpreadCount() const
{
    const int n = Pages.count();
    switch (ScreenMode) {
    case 1:
        // Mode 1 starts with a lone right page. Example: 6 pages give 4 spreads: (-,0), (1,2),
        // (3,4), (5,-).
        return n / 2 + 1;
    case 2:
        return n / 2;
    default:
        // Any other mode shows one page per spread, and left and right are the same index.
        return n;
    }
}

int TFBDocument::LeftPageIndex(int spread) const
{
    switch (ScreenMode) {
    case 1:
        // Spread 0 gives -1 here, and LeftPage then returns null.
        return 2 * spread - 1;
    case 2:
        return 2 * spread;
    default:
        return spread;
    }
}

int TFBDocument::RightPageIndex(int spread) const
{
    switch (ScreenMode) {
    case 1:
        return 2 * spread;
    case 2:
        return 2 * spread + 1;
    default:
        return spread;
    }
}

TFBPage *TFBDocument::LeftPage(int spread) const
{
    const int index = LeftPageIndex(spread);
    // Indices past either end give null, so a lone first or last page of a spread comes back as
    // one page.
    return index >= 0 && index < Pages.count() ? Pages.at(index) : nullptr;
}

TFBPage *TFBDocument::RightPage(int spread) const
{
    const int index = RightPageIndex(spread);
    return index >= 0 && index < Pages.count() ? Pages.at(index) : nullptr;
}

int TFBDocument::SpreadOfPage(int pageIndex) const
{
    switch (ScreenMode) {
    case 1:
        return (pageIndex + 1) / 2;
    case 2:
        return pageIndex / 2;
    default:
        return pageIndex;
    }
}

bool TFBDocument::IsLeftPage(int pageIndex) const
{
    switch (ScreenMode) {
    case 1:
        // In mode 1 odd indices are left pages; in mode 2 even ones are; single-page mode has
        // none.
        return pageIndex % 2 != 0;
    case 2:
        return pageIndex % 2 == 0;
    default:
        return false;
    }
}

TPointF TFBDocument::SpreadSize() const
{
    switch (ScreenMode) {
    case 0:
        return PointF(PageWidth, PageHeight);
    case 1:
        // Mode 1 adds the gap between the pages and the cover width on every side.
        return PointF(2 * PageWidth + Stegbreite + 2 * Umschlagbreite, PageHeight + 2 * Umschlagbreite);
    case 2:
        return PointF(2 * PageWidth, PageHeight);
    default:
        return PointF(10, 10);
    }
}

void TFBDocument::PlacePageInSpread(TTransformation &transformation, const TFBPage *page) const
{
    if (!page)
        return;
    const bool left = page->IsLeftPage();
    switch (ScreenMode) {
    case 1:
        // The transformation is moved to the page's origin inside the spread; single-page mode
        // needs no move.
        if (left)
            transformation.Translate(Umschlagbreite, Umschlagbreite);
        else
            transformation.Translate(Umschlagbreite + PageWidth + Stegbreite, Umschlagbreite);
        break;
    case 2:
        transformation.Translate(left ? 0 : PageWidth, 0);
        break;
    default:
        break;
    }
}

QString TFBDocument::SpreadCaption(int spread) const
{
    const QString seite = Tr(QStringLiteral("Seite")) + QLatin1Char(' ');
    if (ScreenMode != 0) {
        const int left = LeftPageIndex(spread);
        const int right = RightPageIndex(spread);
        // Example in mode 1: spread 0 gives "Seite 1", spread 1 "Seite 2 - 3", and with 6 pages
        // spread 3 gives "Seite 6".
        QString numbers = left >= 0 ? QString::number(left + 1) : QString();
        if (left != right && right < Pages.count()) {
            if (!numbers.isEmpty())
                numbers += QStringLiteral(" - ");
            numbers += QString::number(right + 1);
        }
        return seite + numbers;
    }
    if (!IsCalendar())
        return seite + QString::number(spread + 1);
    const TFBPage *page = spread >= 0 && spread < Pages.count() ? Pages.at(spread) : nullptr;
    if (page && !page->Kalenderlist.isEmpty()) {
        const auto *calendar = static_cast<const TFBKalenderElement *>(page->Kalenderlist.first());
        // Calendars are named by the month of the page's first calendar, or by spread + 1 when the
        // page has none.
        return MonthName(calendar->KalenderData->Monat());
    }
    return MonthName(spread + 1);
}

uint8_t TFBDocument::SpreadOrientation(int spread) const
{
    // The left page decides when it exists; otherwise the right one does.
    if (const TFBPage *left = LeftPage(spread))
        return left->Seitenausrichtung;
    if (const TFBPage *right = RightPage(spread))
        return right->Seitenausrichtung;
    return 0;
}

void TFBDocument::SetSpreadOrientation(int spread, uint8_t orientation)
{
    if (TFBPage *left = LeftPage(spread))
        left->Seitenausrichtung = orientation;
    if (TFBPage *right = RightPage(spread))
        right->Seitenausrichtung = orientation;
}

bool TFBDocument::IsCalendar() const
{
    return PrintSetting == kPrintSettingKalenderA4 || PrintSetting == kPrintSettingKalenderA5;
}

bool TFBDocument::CanDeleteSpread(int spread) const
{
    if (IsCalendar())
        return false;
    // In the paired modes the first and last spreads are fixed.
    if (ScreenMode == 1 || ScreenMode == 2)
        return spread > 0 && spread < SpreadCount() - 1;
    // In single-page mode the last page cannot be deleted.
    return Pages.count() > 1;
}

bool TFBDocument::CanInsertSpread(int spread, bool /*after*/) const
{
    if (IsCalendar())
        return false;
    if (ScreenMode == 1 || ScreenMode == 2)
        return spread > 0 && spread < SpreadCount() - 1;
    return true;
}

void TFBDocument::DeleteSpread(int spread)
{
    const int left = LeftPageIndex(spread);
    const int right = RightPageIndex(spread);
    if (right >= 0 && right < Pages.count())
        Pages.removeAt(right);
    if (left != right && left >= 0 && left < Pages.count())
        Pages.removeAt(left);
    Modified = true;
}

std::unique_ptr<TFBPage> TFBDocument::CopyOfPage(int index) const
{
    // The page keeps a non-const document pointer, hence the const_cast. An index out of range
    // gives a blank page.
    auto page = std::make_unique<TFBPage>(const_cast<TFBDocument *>(this));
    if (index >= 0 && index < Pages.count()) {
        page->Seitenausrichtung = Pages.at(index)->Seitenausrichtung;
        page->CopyLayoutFrom(*Pages.at(index));
    }
    return page;
}

void TFBDocument::InsertSpread(int at, int from)
{
    if (ScreenMode != 1 && ScreenMode != 2) {
        Pages.insert(std::clamp(at, 0, Pages.count()), CopyOfPage(from));
        return;
    }
    // Both copies are made before inserting, so the indices of the source spread do not shift
    // under them.
    std::unique_ptr<TFBPage> left = CopyOfPage(LeftPageIndex(from));
    std::unique_ptr<TFBPage> right = CopyOfPage(RightPageIndex(from));
    // Clamped because spread 0 in mode 1 gives -1.
    const int index = std::clamp(LeftPageIndex(at), 0, Pages.count());
    Pages.insert(index, std::move(left));
    Pages.insert(index + 1, std::move(right));
}

void TFBDocument::MoveSpread(int from, int to)
{
    const int count = Pages.count();
    if (ScreenMode != 1 && ScreenMode != 2) {
        if (from >= 0 && from < count && to >= 0 && to < count)
            Pages.move(from, to);
        return;
    }
    // A spread moves only as a whole pair, and only to a place that has room for one.
    const int left = LeftPageIndex(from);
    const int right = RightPageIndex(from);
    const int newLeft = LeftPageIndex(to);
    // A spread missing either page, or a target without room for a full pair, leaves the order
    // unchanged.
    if (left < 0 || right >= count || newLeft < 0 || RightPageIndex(to) > count - 1)
        return;
    // The right page goes first, so the left index is still correct when it is taken.
    std::unique_ptr<TFBPage> rightPage = Pages.takeAt(right);
    std::unique_ptr<TFBPage> leftPage = Pages.takeAt(left);
    Pages.insert(newLeft, std::move(leftPage));
    Pages.insert(RightPageIndex(to), std::move(rightPage));
}

int TFBDocument::LastUsedPageIndex() const
{
    for (int i = Pages.count() - 1; i >= 0; --i) {
        if (Pages.at(i)->HasContent())
            return i;
    }
    // -1 when no page has content.
    return -1;
}

void TFBDocument::MoveElementToPage(TFBElement *element, TFBPage *page)
{
    TFBElementList *from = element->Page ? element->ListOn(*element->Page) : nullptr;
    const int index = from ? from->indexOf(element) : -1;
    // Throws when the element's page does not hold it in its own list.
    if (index < 0)
        throw EError(QStringLiteral("MoveElementToPage: el ist nicht zuordbar"));
    TFBElementList *to = element->ListOn(*page);
    std::unique_ptr<TFBElement> moving = from->takeAt(index);
    moving->Page = page;
    // Appended at the end of the target list, so it ends up above that page's earlier elements.
    to->add(std::move(moving));
    Modified = true;
}

TFBPictureLink *TFBDocument::AddPictureLink()
{
    // The document owns the new link; the caller adds frames to it.
    return PictureLinks.add(std::make_unique<TFBPictureLink>(this));
}

void TFBDocument::SetShadows(bool on)
{
    PictureShadowsAllowed = on;
    PicturesHaveShadows = on;
}

void TFBDocument::ApplyCalendarPropertiesToAll(const TKalenderData &data)
{
    QBuffer buffer;
    {
        // The writer is scoped and flushed so all data is in the buffer before reading starts.
        TMemoryDataFile writer(&buffer);
        data.SaveToDataFile(writer, QStringLiteral("data"));
        writer.Flush();
    }
    buffer.seek(0);
    TMemoryDataFile reader(&buffer);
    for (const auto &page : Pages) {
        for (const auto &element : page->Kalenderlist) {
            TKalenderData &calendar = *static_cast<TFBKalenderElement *>(element.get())->KalenderData;
            const int month = calendar.Monat();
            const int year = calendar.Jahr();
            // One serialised copy is read into every calendar. Month and year are saved beforehand
            // and put back, so each calendar keeps its place in the year.
            calendar.LoadFromDataFile(reader, QStringLiteral("data"));
            calendar.SetMonat(month);
            calendar.SetJahr(year);
        }
    }
}

void TFBDocument::SetCalendarYear(int year)
{
    for (const auto &page : Pages) {
        for (const auto &element : page->Kalenderlist)
            static_cast<TFBKalenderElement *>(element.get())->KalenderData->SetJahr(year);
    }
}

std::set<int> TFBDocument::CalendarYears() const
{
    std::set<int> years;
    for (const auto &page : Pages) {
        for (const auto &element : page->Kalenderlist)
            years.insert(static_cast<TFBKalenderElement *>(element.get())->KalenderData->Jahr());
    }
    return years;
}

QString TFBDocument::PaperNameText() const
{
    // "ID_" keys are translated; with no translation Tr shows the German default registered for
    // them. Other names are shown as stored.
    return PrintPaperName.startsWith(QLatin1String("ID_")) ? Tr(PrintPaperName) : PrintPaperName;
}

QString TFBDocument::PaperTypeText() const
{
    return PrintPaperType.startsWith(QLatin1String("ID_")) ? Tr(PrintPaperType) : PrintPaperType;
}
