/*
 * Holds a document's pictures as reference-counted entries identified by RefIndex. Each entry
 * keeps its encoded bytes and, while memory allows, a decoded bitmap and a thumbnail. Items is
 * kept in recency order: GetBitmap moves the requested entry to the front, and applyMemoryLimit
 * drops bitmaps of entries beyond the first MaxInMemory or beyond MemoryBudget, to be decoded
 * again from Data on the next request. Decoding goes through decodeEntryData and decodeItem, which
 * retry with a lower limit when memory runs out and may replace Data by a reduced or turned
 * encoding. Entries are written to and read from one TCustomDataFile section per picture, in full
 * list form or shorter clipboard form, and damage found by later decodes is collected for
 * TakeLateDamage.
 */
#include "pictures/BildManager.h"

#include "datafile/DataFile.h"
#include "localization/Debug.h"
#include "localization/Infoausgabe.h"
#include "localization/Localize.h"
#include "localization/ZQRegistry.h"
#include "pictures/PictureCodec.h"
#include "pictures/PictureTurn.h"
#include "platform/Error.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <chrono>
#include <fcntl.h>
#include <limits>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

constexpr int BitmapThumbnailSide = 192;
constexpr int DataThumbnailSide = 128;
// When decoding runs out of memory it is tried up to this many times; the last failure throws.
constexpr int DecodeAttempts = 4;
// The FileSize recorded for a picture that came from a bitmap rather than from a file.
constexpr int32_t MemoryPictureFileSize = 8192;
// While less than this much memory is available, applyMemoryLimit lowers MaxInMemory step by step.
constexpr qint64 LowMemoryBytes = 10'000'000;
// The floor applyMemoryLimit restores after its low-memory loop, which itself may go down to 2.
constexpr int32_t MinMaxInMemory = 8;

// Format texts registered for translation in the constructor; FormatText fills in their %d and %s.
const QString TextLoading = QStringLiteral("Bild %d von %d wird geladen");
const QString TextSaving = QStringLiteral("Bild %d wird gespeichert");
const QString TextCannotLoad = QStringLiteral("Bild %s konnte nicht geladen werden.");

// Keys of a picture entry's records; KeyCount sits in the list section itself.
const QString KeyCount = QStringLiteral("Anzahl");
const QString KeyFileName = QStringLiteral("FileName");
const QString KeyAge = QStringLiteral("Age");
const QString KeyFileSize = QStringLiteral("FileSize");
const QString KeyRefCount = QStringLiteral("RefCount");
const QString KeyFileDate = QStringLiteral("FileDate");
const QString KeyRefIndex = QStringLiteral("RefIndex");
const QString KeyPicWidth = QStringLiteral("PicWidth");
const QString KeyPicHeight = QStringLiteral("PicHeight");
const QString KeyFile = QStringLiteral("File");

// A field of /proc/meminfo in bytes, or -1 when it cannot be read. The file goes into a buffer on
// the stack and is searched in place.
qint64 memInfoBytes(std::string_view field)
{
    std::array<char, 16384> buffer;
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t size = 0;
    // Reads until the buffer is full, the file ends or a read fails, so only the first 16 KiB are
    // searched.
    while (size < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + size, buffer.size() - size);
        if (got <= 0)
            break;
        size += size_t(got);
    }
    ::close(fd);
    const std::string_view text(buffer.data(), size);
    for (size_t line = 0; line < text.size();) {
        const size_t end = std::min(text.find('\n', line), text.size());
        const std::string_view entry = text.substr(line, end - line);
        // The colon check stops a field name from matching a longer field that merely starts with
        // it.
        if (entry.size() > field.size() && entry.starts_with(field) && entry[field.size()] == ':') {
            // Values are padded with spaces, and from_chars stops at the " kB" suffix. Since the
            // unit is KiB, "MemAvailable:    8000000 kB" gives 8,192,000,000 bytes.
            const size_t digits = entry.find_first_not_of(' ', field.size() + 1);
            qint64 kib = 0;
            if (digits == std::string_view::npos ||
                std::from_chars(entry.data() + digits, entry.data() + entry.size(), kib).ec != std::errc())
                return -1;
            return kib * 1024;
        }
        // When the last line has no newline, end is text.size() and the loop ends.
        line = end + 1;
    }
    return -1;
}

// The kernel's figure of available memory in bytes, or -1. Reading it costs microseconds and a paint
// asks for every picture several times, so a figure a hundred times above the low-memory mark is
// taken to hold for a tenth of a second. Used by the user-interface thread only.
qint64 availableMemoryBytes()
{
    constexpr qint64 plenty = 100 * LowMemoryBytes;
    constexpr auto holds = std::chrono::milliseconds(100);
    // plentyUntil starts at the clock's epoch, so the first call always reads the file.
    static std::chrono::steady_clock::time_point plentyUntil;
    static qint64 plentyFigure = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now < plentyUntil)
        return plentyFigure;
    const qint64 available = memInfoBytes("MemAvailable");
    // Only a plentiful figure is cached. Near the low-memory mark every call reads afresh, and a
    // failed read (-1) is never cached.
    if (available >= plenty) {
        plentyUntil = now + holds;
        plentyFigure = available;
    }
    return available;
}

// Shows the busy cursor while it lives, where there is a window system and this is its thread.
class BusyCursor
{
public:
    BusyCursor()
    {
        const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        // Without a QGuiApplication, or off its thread, no cursor is set, and the destructor then
        // restores none, so the override stack stays balanced.
        m_shown = app && QThread::currentThread() == app->thread();
        if (m_shown)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor()
    {
        if (m_shown)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_shown = false;
};

void sleepMilliseconds(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Any format other than PNG is logged as JPG.
QString encodeDiagnostic(int id, const QByteArray &encoded)
{
    return FormatText(pictureFormat(encoded) == "png" ? QStringLiteral("SaveGPBitmapToStream %d -> PNG")
                                                      : QStringLiteral("SaveGPBitmapToStream %d -> JPG"),
                      id);
}

// The turns of Rotate by its direction.
constexpr std::array<int, 3> TurnDegrees = {90, 180, 270};

// A quarter or half turn onto an opaque white picture without alpha.
QImage rotatedOnWhite(const QImage &picture, int degrees)
{
    QImage rotated = turnedPicture(picture, degrees);
    if (rotated.format() == QImage::Format_RGB32)
        return rotated; // opaque already: white would not show
    // Transparent parts end up white because the turned picture is painted over a white fill.
    QImage result(rotated.size(), QImage::Format_RGB32);
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(0, 0, rotated);
    return result;
}

// List form also writes RefCount and RefIndex. Clipboard form leaves them out, and readEntry gives
// such an entry a count of 1 and the id -1.
enum class EntryForm { List, Clipboard };

void writeEntry(TCustomDataFile &file, const QString &section, const TBildManagerListItem &item,
                EntryForm form, std::vector<TDeferredRecord> *deferred = nullptr)
{
    file.WriteString(section, KeyFileName, item.FileName);
    file.WriteInteger(section, KeyAge, item.Age);
    file.WriteInteger(section, KeyFileSize, item.FileSize);
    if (form == EntryForm::List)
        file.WriteInteger(section, KeyRefCount, item.RefCount);
    file.WriteDateTime(section, KeyFileDate, item.FileDate);
    if (form == EntryForm::List)
        file.WriteInteger(section, KeyRefIndex, item.RefIndex);
    file.WriteInteger(section, KeyPicWidth, item.PicWidth);
    file.WriteInteger(section, KeyPicHeight, item.PicHeight);
    // An entry without encoded bytes gets no File record; readEntry then leaves its Data empty.
    if (item.Data.isEmpty())
        return;
    // With a deferred list, the bytes are queued for the caller to write later instead of being
    // written here.
    if (deferred)
        deferred->push_back(TDeferredRecord{section, KeyFile, item.Data});
    else
        file.WriteBytes(section, KeyFile, item.Data);
}

std::unique_ptr<TBildManagerListItem> readEntry(TCustomDataFile &file, const QString &section, EntryForm form)
{
    auto item = std::make_unique<TBildManagerListItem>();
    item->FileName = file.ReadString(section, KeyFileName, QString());
    item->Age = file.ReadInteger(section, KeyAge, 0);
    item->FileSize = file.ReadInteger(section, KeyFileSize, 0);
    // A missing date defaults to the current time.
    item->FileDate =
        file.ReadDateTime(section, KeyFileDate, TCustomDataFile::toDateTime(QDateTime::currentDateTime()));
    item->PicWidth = file.ReadInteger(section, KeyPicWidth, 0);
    item->PicHeight = file.ReadInteger(section, KeyPicHeight, 0);
    if (form == EntryForm::List) {
        item->RefCount = file.ReadInteger(section, KeyRefCount, 0);
        item->RefIndex = file.ReadInteger(section, KeyRefIndex, 0);
    } else {
        item->RefCount = 1;
        item->RefIndex = -1;
    }
    // Data is only replaced when the record exists, so a missing File leaves the array empty.
    bool found = false;
    QByteArray data = file.ReadBytes(section, KeyFile, &found);
    if (found)
        item->Data = std::move(data);
    return item;
}

// Any record under the section name counts; LoadFromDataFile uses this to detect entries that are
// missing.
bool hasSection(TCustomDataFile &file, const QString &section)
{
    TDataFileRecordHeader header;
    return file.FindEntry(section, TCustomDataFile::AnyIdent, header);
}

using ItemList = std::vector<std::unique_ptr<TBildManagerListItem>>;

// Callers pass items taken from Items, so the result is never end() where they erase or rotate
// with it.
ItemList::iterator positionOf(ItemList &items, const TBildManagerListItem *item)
{
    return std::find_if(items.begin(), items.end(),
                        [item](const auto &entry) { return entry.get() == item; });
}

// For section "List" and index 3 the name is "List/Bild3".
QString entrySection(const QString &section, int index)
{
    return section + QStringLiteral("/Bild") + QString::number(index);
}

} // namespace

QByteArray TBildManagerListItem::DataFormat() const
{
    return pictureFormat(Data);
}

// editDialogs is indexed by TPictureEdit. shown holds the ids given to SetShownPictures, whose
// bitmaps keepBitmapsWithin never drops. lateDamage collects what decodeLate finds until
// TakeLateDamage takes it.
struct TBildmanager::Private {
    std::array<TPictureEditDialog, 4> editDialogs;
    std::set<int> shown;
    TListDamage lateDamage;
    std::function<void()> lateDamageNotice;
};

// The limits are sized from total memory. When /proc/meminfo cannot be read, physical is -1, which
// gives the floors of 10 pictures and 512 MiB.
TBildmanager::TBildmanager() : d(std::make_unique<Private>())
{
    for (const QString &text : {TextLoading, TextSaving, TextCannotLoad})
        RegisterString(text);
    const qint64 physical = memInfoBytes("MemTotal");
    MaxInMemory = MaxInMemoryFor(physical);
    MemoryBudget = MemoryBudgetFor(physical);
    Debug().LogFmt(QStringLiteral("%d Bilder maximal gleichzeitig im Speicher"), MaxInMemory);
    Debug().LogFmt(QStringLiteral("%d MB für Bilder im Speicher"), int(MemoryBudget >> 20));
}

TBildmanager::~TBildmanager() = default;

// The comma expression runs ReductionLimitFromSettings once, after the manager exists; as a
// separate static it is set on the first call only.
TBildmanager &TBildmanager::Instance()
{
    static TBildmanager manager;
    static const bool limited = (manager.ReductionLimit = ReductionLimitFromSettings(), true);
    Q_UNUSED(limited);
    return manager;
}

// A missing or unparsable setting reads as 0, and anything under the default threshold gives the
// default. The setting can therefore only raise the limit, at most to 50 megapixels; for 12.5 the
// limit is 12,500,000 pixels.
qint64 TBildmanager::ReductionLimitFromSettings()
{
    constexpr double largestMegapixels = 50;
    const double megapixels = Settings().ReadFloat(QString(), QLatin1String(ReductionLimitSetting), 0);
    if (!std::isfinite(megapixels))
        return ReductionThresholdPixels;
    // 3.87 stands for the default threshold of 3,873,488 pixels, which it rounds.
    const double pixels = std::clamp(megapixels, 0.0, largestMegapixels) * 1e6;
    return std::max(ReductionThresholdPixels, qint64(std::llround(pixels)));
}

// For 16 GiB: 16384 MiB / 25 gives 655 pictures. At 250 MiB or less the result is the floor of 10.
int32_t TBildmanager::MaxInMemoryFor(qint64 totalPhysicalBytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    constexpr qint64 mebibytesPerPicture = 25;
    const qint64 pictures = totalPhysicalBytes / mebibyte / mebibytesPerPicture;
    return int32_t(std::clamp<qint64>(pictures, 10, std::numeric_limits<int32_t>::max()));
}

// An eighth of total memory, but at least 512 MiB; 8 GiB gives 1 GiB.
qint64 TBildmanager::MemoryBudgetFor(qint64 totalPhysicalBytes)
{
    constexpr qint64 smallest = qint64(512) << 20;
    return std::max(smallest, totalPhysicalBytes / 8);
}

// A linear search by RefIndex rather than by position, since Items is reordered by recency; -1 is
// the id for no picture.
TBildManagerListItem *TBildmanager::Find(int id) const
{
    if (id == -1)
        return nullptr;
    for (const auto &item : Items) {
        if (item->RefIndex == id)
            return item.get();
    }
    return nullptr;
}

// One above the largest id in use, so an empty store starts at 0 and no two live entries share an
// id.
int TBildmanager::nextIdentifier() const
{
    int largest = -1;
    for (const auto &item : Items)
        largest = std::max(largest, item->RefIndex);
    return largest + 1;
}

// Equal pictures are shared when elements are pasted or restored.
TBildManagerListItem *TBildmanager::findEqual(const TBildManagerListItem &entry) const
{
    // FileSize and RefCount do not take part; the bytes themselves must match.
    for (const auto &item : Items) {
        if (item->FileName == entry.FileName && item->Age == entry.Age && item->FileDate == entry.FileDate &&
            item->PicWidth == entry.PicWidth && item->PicHeight == entry.PicHeight &&
            item->Data == entry.Data)
            return item.get();
    }
    return nullptr;
}

// A file already in the store under the same path is shared with one more reference; otherwise it
// is read and decoded.
int TBildmanager::AddFile(const QString &path)
{
    const int shared = shareFile(path);
    return shared >= 0 ? shared : AddFile(PrepareFile(path));
}

// An empty path never matches, so pictures without a file name are not shared here.
int TBildmanager::shareFile(const QString &path)
{
    for (const auto &item : Items) {
        if (!path.isEmpty() && item->FileName == path) {
            AddRef(item->RefIndex);
            return item->RefIndex;
        }
    }
    return -1;
}

TBildmanager::TPreparedFile TBildmanager::PrepareFile(const QString &path, const TTurnFor &turnFor) const
{
    TPreparedFile prepared;
    prepared.Path = path;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return prepared;
    prepared.Exists = true;
    // A size beyond int32 is stored as -1, as is a modification date the file system does not
    // give.
    prepared.FileSize = info.size() <= std::numeric_limits<int32_t>::max() ? int32_t(info.size()) : -1;
    const QDateTime modified = info.lastModified();
    prepared.FileDate = modified.isValid() ? TCustomDataFile::toDateTime(modified) : -1;
    QFile file(path);
    // A file that cannot be opened leaves Data empty; the entry then exists but holds no picture.
    if (file.open(QIODevice::ReadOnly))
        prepared.Data = file.readAll();
    if (!prepared.Data.isEmpty()) {
        // Decoding here, apart from the store, lets turnFor choose a turn by the picture's size,
        // which AddFile then takes into account.
        prepared.Decoded = decodeEntryData(prepared.Data, -1, turnFor);
        prepared.Turn = prepared.Decoded->turn;
    }
    return prepared;
}

int TBildmanager::AddFile(TPreparedFile prepared)
{
    const bool turned = prepared.Turn >= 0;
    // A turned picture gets new bytes, so it is not shared with an entry of the same path and
    // keeps no file name.
    const int shared = turned ? -1 : shareFile(prepared.Path);
    if (shared >= 0)
        return shared;
    auto owned = std::make_unique<TBildManagerListItem>();
    TBildManagerListItem &item = *owned;
    item.RefIndex = nextIdentifier();
    item.RefCount = 1;
    if (prepared.Exists) {
        item.FileName = turned ? QString() : prepared.Path;
        item.FileSize = prepared.FileSize;
        item.FileDate = prepared.FileDate;
        item.Data = std::move(prepared.Data);
    }
    // The entry goes to the front, the most recent place, before decoding. If decoding throws, the
    // entry is removed again and the exception passes on.
    Items.insert(Items.begin(), std::move(owned));
    try {
        if (!item.Data.isEmpty())
            decodeItem(item, std::move(prepared.Decoded));
    } catch (...) {
        Items.erase(positionOf(Items, &item));
        throw;
    }
    applyMemoryLimit();
    return item.RefIndex;
}

// reencode turns the bitmap into Data and decodes that again, so the entry ends up like one read
// from a file. It is appended at the back, and no memory limit is applied here.
int TBildmanager::AddBitmap(QImage bitmap)
{
    auto item = std::make_unique<TBildManagerListItem>();
    item->FileSize = MemoryPictureFileSize;
    item->FileDate = TCustomDataFile::toDateTime(QDateTime::currentDateTime());
    item->RefCount = 1;
    item->RefIndex = nextIdentifier();
    item->Bitmap = std::move(bitmap);
    reencode(*item);
    Items.push_back(std::move(item));
    return Items.back()->RefIndex;
}

void TBildmanager::AddRef(int id)
{
    if (TBildManagerListItem *item = Find(id)) {
        ++item->RefCount;
        Debug().LogFmt(QStringLiteral("IncRefCount %d"), id);
    }
}

void TBildmanager::Release(int id)
{
    // The entry is removed once its count falls to 0 or below; an unknown id is ignored.
    TBildManagerListItem *item = Find(id);
    if (!item || --item->RefCount > 0)
        return;
    Items.erase(positionOf(Items, item));
}

QImage TBildmanager::GetBitmap(int id)
{
    const TBildManagerListItem *requested = Find(id);
    if (!requested)
        return QImage();
    const auto found = positionOf(Items, requested);
    // std::rotate moves the entry to the front and shifts the ones before it back one place,
    // keeping their order; keepBitmapsWithin counts in this order.
    std::rotate(Items.begin(), found, found + 1);
    TBildManagerListItem &item = *Items.front();
    if (!item.Bitmap && !item.Data.isEmpty())
        decodeLate(item);
    // The image is taken before applyMemoryLimit, which may still drop the entry's own bitmap when
    // it exceeds the budget and is not shown.
    QImage bitmap = item.Bitmap.value_or(QImage());
    applyMemoryLimit();
    return bitmap;
}

// Only a bitmap that can be decoded again from Data is dropped. A null bitmap marks an undecodable
// picture and is kept, so its damage is not reported again.
void TBildmanager::DiscardBitmap(int id)
{
    TBildManagerListItem *item = Find(id);
    if (item && item->Bitmap && !item->Bitmap->isNull() && !item->Data.isEmpty())
        item->Bitmap.reset();
}

QImage TBildmanager::GetThumbnail(int id)
{
    TBildManagerListItem *item = Find(id);
    if (!item)
        return QImage();
    // The thumbnail is rebuilt when it is missing, or when it came from the data at the smaller
    // size and a full bitmap is now at hand.
    if (item->Thumbnail.isNull() || (item->ThumbFromData && item->Bitmap))
        updateThumbnail(*item);
    return item->Thumbnail;
}

// A shared entry is split: the caller's reference moves to a copy with its own id, and the
// original keeps the rest. For a count of 3, the original ends with 2 and the clone with 1.
int TBildmanager::MakeUnique(int id)
{
    TBildManagerListItem *item = Find(id);
    if (!item)
        return -1;
    if (item->RefCount <= 1)
        return id;
    auto clone = std::make_unique<TBildManagerListItem>();
    clone->FileName = QStringLiteral("Clone ") + item->FileName;
    clone->Age = item->Age;
    clone->FileSize = item->FileSize;
    clone->FileDate = item->FileDate;
    clone->PicWidth = item->PicWidth;
    clone->PicHeight = item->PicHeight;
    clone->Data = item->Data;
    clone->RefIndex = nextIdentifier();
    clone->RefCount = 1;
    if (!clone->Data.isEmpty())
        decodeItem(*clone);
    updateThumbnail(*clone);
    --item->RefCount;
    Items.push_back(std::move(clone));
    return Items.back()->RefIndex;
}

void TBildmanager::Rotate(int id, int direction)
{
    TBildManagerListItem *item = Find(id);
    if (!item || direction < 0 || direction >= int(TurnDegrees.size()))
        return;
    BusyCursor busy;
    if (!item->Bitmap && !item->Data.isEmpty())
        decodeLate(*item);
    // An undecodable picture is left as it is.
    if (!item->Bitmap || item->Bitmap->isNull())
        return;
    const QImage turned = rotatedOnWhite(*item->Bitmap, TurnDegrees[size_t(direction)]);
    // The turned picture no longer matches its file, so the name is cleared and shareFile will not
    // match it.
    item->FileName.clear();
    // A lossless picture stays lossless (see encodeTurnedPicture); a JPEG is stored as the album
    // stores its JPEGs.
    item->Data = pictureFormat(item->Data) == "jpeg" ? encodePicture(turned) : encodeTurnedPicture(turned, item->Data);
    Debug().Log(encodeDiagnostic(item->RefIndex, item->Data));
    // Dropping the bitmap and decoding Data again makes Bitmap match exactly what is stored.
    item->Bitmap.reset();
    if (!item->Data.isEmpty())
        decodeItem(*item);
    updateThumbnail(*item);
}

bool TBildmanager::EditTone(int id, int angle)
{
    return runEdit(TPictureEdit::Tone, id, angle);
}

bool TBildmanager::EditHSL(int id, int angle)
{
    return runEdit(TPictureEdit::HSL, id, angle);
}

bool TBildmanager::EditRedEye(int id, int angle)
{
    return runEdit(TPictureEdit::RedEye, id, angle);
}

bool TBildmanager::EditBlackWhite(int id, int angle)
{
    return runEdit(TPictureEdit::BlackWhite, id, angle);
}

void TBildmanager::SetEditDialog(TPictureEdit kind, TPictureEditDialog dialog)
{
    d->editDialogs[size_t(kind)] = std::move(dialog);
}

bool TBildmanager::HasEditDialog(TPictureEdit kind) const
{
    return bool(d->editDialogs[size_t(kind)]);
}

bool TBildmanager::runEdit(TPictureEdit kind, int id, int angle)
{
    TBildManagerListItem *item = Find(id);
    const TPictureEditDialog &dialog = d->editDialogs[size_t(kind)];
    // Without a registered dialog nothing happens and false is returned.
    if (!item || !dialog)
        return false;
    if (kind == TPictureEdit::Tone)
        Debug().LogFmt(QStringLiteral("TBildmanager.ShowHKIGDlg Bildwinkel: %d"), angle);
    if (!item->Bitmap && !item->Data.isEmpty())
        decodeLate(*item);
    // The red-eye tool works on the picture as the page shows it.
    const bool turnsForDialog = kind == TPictureEdit::RedEye && angle != 0;
    QImage picture = item->Bitmap.value_or(QImage());
    // The dialog gets the picture turned by angle. The result is turned back by -angle before it
    // is stored, so the stored picture keeps its own orientation.
    if (turnsForDialog)
        picture = turnedPicture(picture, angle);
    // A cancelled dialog leaves the picture unchanged.
    if (!dialog(picture, angle))
        return false;
    item->Bitmap = turnsForDialog ? turnedPicture(picture, -angle) : picture;
    static const std::array<QString, 4> prefixes = {QStringLiteral("A "), QStringLiteral("B "),
                                                    QStringLiteral("C "), QStringLiteral("C ")};
    // The name prefix marks the picture as edited, so it no longer matches a file path in
    // shareFile.
    item->FileName.prepend(prefixes[size_t(kind)]);
    reencode(*item);
    return true;
}

void TBildmanager::SetShownPictures(std::set<int> ids)
{
    d->shown = std::move(ids);
}

qint64 TBildmanager::DecodedBytes() const
{
    qint64 bytes = 0;
    for (const auto &item : Items)
        bytes += item->Bitmap ? item->Bitmap->sizeInBytes() : 0;
    return bytes;
}

// Called before saving, so every entry writes its reduced bytes.
void TBildmanager::ReduceOversized()
{
    for (const auto &item : Items)
        reducePending(*item);
}

void TBildmanager::reducePending(TBildManagerListItem &item)
{
    // Only entries whose header showed a size above ReductionLimit are decoded here; decodeItem
    // then replaces their Data with the reduced encoding.
    if (!item.ReducePending)
        return;
    decodeLate(item);
    applyMemoryLimit();
}

TBildmanager::TListDamage TBildmanager::TakeLateDamage()
{
    // Hands the collected damage to the caller and leaves an empty one behind.
    return std::exchange(d->lateDamage, {});
}

void TBildmanager::SetLateDamageNotice(std::function<void()> notice)
{
    d->lateDamageNotice = std::move(notice);
}

void TBildmanager::decodeLate(TBildManagerListItem &item)
{
    const bool first = !item.Decoded;
    const QStringList messages = decodeItem(item);
    const bool undecodable = item.Bitmap->isNull();
    // Damage is reported only on an entry's first decode, so decoding a dropped bitmap again does
    // not repeat it. A clean first decode sends no notice.
    if (!first || (messages.isEmpty() && !undecodable))
        return;
    d->lateDamage.Messages += messages;
    if (undecodable)
        d->lateDamage.Undecodable.append(item.RefIndex);
    if (d->lateDamageNotice)
        d->lateDamageNotice();
}

// Reads the size from the header without decoding. A size above ReductionLimit marks the entry
// ReducePending and records the size it will have after reduction; false means the header gives no
// size and the caller must decode.
bool TBildmanager::takeHeaderSize(TBildManagerListItem &item) const
{
    const QSize size = pictureHeaderSize(item.Data);
    if (!size.isValid())
        return false;
    const QSize reduced = reducedPictureSizeAbove(size, ReductionLimit);
    item.ReducePending = reduced.isValid();
    item.PicWidth = item.ReducePending ? reduced.width() : size.width();
    item.PicHeight = item.ReducePending ? reduced.height() : size.height();
    return true;
}

TBildmanager::TDecodedEntry TBildmanager::decodeEntryData(const QByteArray &data, int id, const TTurnFor &turnFor) const
{
    TDecodedEntry entry;
    // failed keeps the decoder's messages or adds a general one. An out-of-memory status adds no
    // damage and leaves the bitmap alone, since decodeItem retries it.
    const auto failed = [&entry](int status) {
        entry.status = status;
        if (status != PictureOutOfMemory && entry.damage.isEmpty())
            entry.damage << QStringLiteral("the picture does not decode");
        entry.diagnostics << FormatText(QStringLiteral("Status Fehler bei LoadGPBitmap: %d"), status);
        if (status != PictureOutOfMemory)
            entry.bitmap = QImage();
        return entry;
    };
    bool reduced = false;
    // The callback gets the full size and returns either the reduced size or an invalid one;
    // reduced records which, for the steps below.
    TDecodedPicture picture = decodePicture(data, TColourProfiles::Apply, [&reduced, limit = ReductionLimit](QSize size) {
        const QSize reducedSize = reducedPictureSizeAbove(size, limit);
        reduced = reducedSize.isValid();
        return reducedSize;
    });
    entry.damage = picture.messages;
    if (picture.status != PictureOk)
        return failed(picture.status);
    // What the decoder made up for a file cut short is kept to show, with a status of damage.
    if (picture.madeUpForDamage)
        entry.status = PictureInvalidParameter;
    // turnFor, when given, chooses a turn by the picture's size; -1 means no turn.
    const int turn = turnFor ? turnFor(picture.image.size()) : -1;
    if (!reduced && turn < 0) {
        entry.bitmap = std::move(picture.image);
        return entry;
    }
    // The reduction (or the turn) replaces the stored encoding for good: the album keeps the new one.
    // The bitmap in hand is the decoded picture; its encoding is not decoded again.
    if (reduced)
        entry.diagnostics << QStringLiteral("Resize in LoadGPBitmap");
    if (turn >= 0) {
        picture.image = rotatedOnWhite(picture.image, TurnDegrees[size_t(turn)]);
        entry.reducedData = encodeTurnedPicture(picture.image, data);
    } else {
        entry.reducedData = encodePicture(picture.image);
    }
    entry.diagnostics << encodeDiagnostic(id, entry.reducedData);
    // An encoding that fails is treated as a general error, which leaves a null bitmap.
    if (entry.reducedData.isEmpty())
        return failed(PictureGenericError);
    entry.thumbnail = makeThumbnail(picture.image, BitmapThumbnailSide);
    entry.bitmap = std::move(picture.image);
    entry.turn = turn;
    return entry;
}

QStringList TBildmanager::decodeItem(TBildManagerListItem &item, std::optional<TDecodedEntry> firstAttempt)
{
    item.Bitmap.reset();
    for (int attempt = 1;; ++attempt) {
        // An entry decoded ahead by PrepareFile stands in for the first attempt only; any retry
        // decodes Data again.
        TDecodedEntry entry = attempt == 1 && firstAttempt ? std::move(*firstAttempt)
                                                           : decodeEntryData(item.Data, item.RefIndex, {});
        for (const QString &text : std::as_const(entry.diagnostics))
            Debug().Log(text);
        // Running out of memory lowers MaxInMemory, which frees bitmaps, and then tries again. The
        // fourth such failure throws with the file name.
        if (entry.status == PictureOutOfMemory) {
            if (attempt == DecodeAttempts)
                throw EError(FormatText(Translate(TextCannotLoad), item.FileName));
            reduceMemoryLimit();
            continue;
        }
        // A reduced or turned encoding replaces Data, together with the thumbnail made from it.
        if (!entry.reducedData.isEmpty()) {
            item.Data = std::move(entry.reducedData);
            item.Thumbnail = std::move(entry.thumbnail);
            item.ThumbFromData = false;
        }
        // Bitmap is set even when it is null, which marks the picture as undecodable; its sizes
        // are then 0.
        item.Bitmap = std::move(entry.bitmap);
        item.PicWidth = item.Bitmap->width();
        item.PicHeight = item.Bitmap->height();
        item.ReducePending = false;
        item.Decoded = true;
        return entry.damage;
    }
}

// Requires a bitmap. An encoding that fails leaves Data empty with no bitmap, and the thumbnail
// then ends up empty too.
void TBildmanager::reencode(TBildManagerListItem &item)
{
    BusyCursor busy;
    item.Data = encodePicture(*item.Bitmap);
    Debug().Log(encodeDiagnostic(item.RefIndex, item.Data));
    item.Bitmap.reset();
    if (!item.Data.isEmpty())
        decodeItem(item);
    updateThumbnail(item);
}

void TBildmanager::updateThumbnail(TBildManagerListItem &item) const
{
    item.Thumbnail = QImage();
    item.ThumbFromData = false;
    if (item.Bitmap) {
        item.Thumbnail = makeThumbnail(*item.Bitmap, BitmapThumbnailSide);
    } else if (!item.Data.isEmpty()) {
        // Without a bitmap, the data is decoded only at thumbnail size and without colour
        // profiles. ThumbFromData lets GetThumbnail replace this thumbnail once a bitmap exists.
        const TDecodedPicture picture = decodePicture(item.Data, TColourProfiles::Ignore, [](QSize size) {
            return thumbnailSize(size, DataThumbnailSide);
        });
        item.Thumbnail = makeThumbnail(picture.image, DataThumbnailSide);
        item.ThumbFromData = true;
    }
}

// The entries among the first count whose bitmaps fit into the budget, in recency order, keep them;
// the pictures on show keep theirs whatever they hold. An undecodable picture holds nothing and
// keeps its empty bitmap, so that its damage is not found again.
void TBildmanager::keepBitmapsWithin(int count)
{
    const auto shown = [this](const TBildManagerListItem &item) { return d->shown.count(item.RefIndex) > 0; };
    qint64 held = 0;
    // Shown bitmaps are counted into the budget first, so the other entries share what remains.
    for (const auto &item : Items) {
        if (item->Bitmap && shown(*item))
            held += item->Bitmap->sizeInBytes();
    }
    for (size_t i = 0; i < Items.size(); ++i) {
        TBildManagerListItem &item = *Items[i];
        if (!item.Bitmap || item.Bitmap->isNull() || shown(item))
            continue;
        const qint64 bytes = item.Bitmap->sizeInBytes();
        // A negative count counts as 0. With count 8, the ninth entry loses its bitmap however
        // small it is. An earlier entry loses it when it would take the total past MemoryBudget,
        // yet a later, smaller one may still fit.
        if (i < size_t(std::max(count, 0)) && held + bytes <= MemoryBudget) {
            held += bytes;
            continue;
        }
        Debug().LogFmt(QStringLiteral("RemoveGPBitmap %d"), item.RefIndex);
        item.Bitmap.reset();
    }
}

// While less than LowMemoryBytes is available, the limit drops by one and bitmaps are freed, with
// a short pause before memory is read again, down to 2. Afterwards the limit is raised back to at
// least 8, so a lowering below 8 lasts only for this call.
void TBildmanager::applyMemoryLimit()
{
    keepBitmapsWithin(MaxInMemory);
    while (MaxInMemory > 2 && availablePhysicalMemory() < LowMemoryBytes) {
        --MaxInMemory;
        keepBitmapsWithin(MaxInMemory);
        sleepMilliseconds(10);
    }
    MaxInMemory = std::max(MinMaxInMemory, MaxInMemory);
}

// Cuts the limit to nine tenths, rounded down: 100 becomes 90 and 9 becomes 8. At 3 or below
// nothing changes, and applyMemoryLimit raises anything under 8 back to 8.
void TBildmanager::reduceMemoryLimit()
{
    if (MaxInMemory <= 3)
        return;
    MaxInMemory = MaxInMemory * 9 / 10;
    applyMemoryLimit();
    sleepMilliseconds(200);
}

qint64 TBildmanager::availablePhysicalMemory() const
{
    const qint64 available = availableMemoryBytes();
    // An unreadable figure counts as unlimited, so the low-memory loop never runs on it.
    return available >= 0 ? available : std::numeric_limits<qint64>::max();
}

void TBildmanager::SaveEntry(TCustomDataFile &file, const QString &section, int id)
{
    if (TBildManagerListItem *item = Find(id)) {
        // A pending reduction is done before writing, so the written bytes are the reduced ones.
        reducePending(*item);
        writeEntry(file, section, *item, EntryForm::Clipboard);
    }
}

void TBildmanager::SaveEntryFull(TCustomDataFile &file, const QString &section, int id)
{
    if (TBildManagerListItem *item = Find(id)) {
        reducePending(*item);
        writeEntry(file, section, *item, EntryForm::List);
    }
}

// Equal entries are found by their bytes, so an oversized picture is reduced before it is compared.
int TBildmanager::AddFromDataFile(TCustomDataFile &file, const QString &section)
{
    std::unique_ptr<TBildManagerListItem> item = readEntry(file, section, EntryForm::Clipboard);
    // Entries with no header size or with a pending reduction are decoded now, so their Data has
    // the form the store would hold.
    if (!item->Data.isEmpty() && (!takeHeaderSize(*item) || item->ReducePending))
        decodeItem(*item);
    if (TBildManagerListItem *equal = findEqual(*item)) {
        // An equal entry gains the reference, and the copy just read is dropped.
        AddRef(equal->RefIndex);
        return equal->RefIndex;
    }
    item->RefIndex = nextIdentifier();
    Items.push_back(std::move(item));
    return Items.back()->RefIndex;
}

int TBildmanager::FindOrAddFromDataFile(TCustomDataFile &file, const QString &section)
{
    std::unique_ptr<TBildManagerListItem> item = readEntry(file, section, EntryForm::List);
    // A picture still in the store is shared as it is, without decoding the copy.
    if (const TBildManagerListItem *equal = findEqual(*item))
        return equal->RefIndex;
    if (!item->Data.isEmpty() && (!takeHeaderSize(*item) || item->ReducePending))
        decodeItem(*item);
    item->RefIndex = nextIdentifier();
    // The entry starts with no references, so the first Release removes it.
    item->RefCount = 0;
    Items.push_back(std::move(item));
    return Items.back()->RefIndex;
}

// Entry sections follow the current recency order, not RefIndex; each entry writes its RefIndex
// itself.
void TBildmanager::SaveToDataFile(TCustomDataFile &file, const QString &section)
{
    ReduceOversized();
    file.WriteInteger(section, KeyCount, int32_t(Items.size()));
    for (size_t i = 0; i < Items.size(); ++i) {
        ShowProgressFmt(Translate(TextSaving), int(i + 1));
        writeEntry(file, entrySection(section, int(i)), *Items[i], EntryForm::List);
    }
}

// Writes the same records, but hands the picture bytes to deferred instead of writing them, and
// shows no progress.
void TBildmanager::SaveToDataFile(TCustomDataFile &file, const QString &section,
                                  std::vector<TDeferredRecord> &deferred)
{
    ReduceOversized();
    file.WriteInteger(section, KeyCount, int32_t(Items.size()));
    for (size_t i = 0; i < Items.size(); ++i)
        writeEntry(file, entrySection(section, int(i)), *Items[i], EntryForm::List, &deferred);
}

// Entries whose header gives their size are left encoded; the others are decoded now, so that
// bytes which are no picture at all are reported with the list.
TBildmanager::TListDamage TBildmanager::LoadFromDataFile(TCustomDataFile &file, const QString &section)
{
    TListDamage damage;
    const int count = file.ReadInteger(section, KeyCount, 0);
    for (int i = 0; i < count; ++i) {
        // A count beyond the entries present is damage; stop rather than make empty entries.
        const QString entry = entrySection(section, i);
        if (!hasSection(file, entry)) {
            damage.MissingEntries = count - i;
            break;
        }
        ShowProgressStep(FormatText(Translate(TextLoading), i + 1, count), i + 1, count);
        // Entries are appended in file order, after any already present, with the RefIndex the
        // file gives.
        Items.push_back(readEntry(file, entry, EntryForm::List));
        TBildManagerListItem &item = *Items.back();
        if (item.Data.isEmpty() || !takeHeaderSize(item)) {
            if (!item.Data.isEmpty())
                damage.Messages += decodeItem(item);
            // An entry without any bytes counts as undecodable too.
            if (!item.Bitmap || item.Bitmap->isNull())
                damage.Undecodable.append(item.RefIndex);
            // The limit is applied after each decode, so loading a long list never holds every
            // bitmap at once.
            applyMemoryLimit();
        }
    }
    return damage;
}

void TBildmanager::Clear()
{
    // Any entry left at this point is logged as orphaned and dropped, whatever its count.
    if (!Items.empty())
        Debug().LogFmt(QStringLiteral("Verwaiste Elemente: %d"), int(Items.size()));
    Items.clear();
}
