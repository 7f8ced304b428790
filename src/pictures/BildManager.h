#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "pictures/PictureCodec.h"

class TCustomDataFile;

// One picture of the store: the encoded bytes an album keeps, the decoded picture while the entry
// is among the most recently used, and a small preview. Elements refer to an entry by RefIndex.
class TBildManagerListItem
{
public:
    int32_t RefCount = 0;
    int32_t RefIndex = -1; // -1 until the manager assigns one
    QString FileName;      // source path ("Clone ", "A ", "B ", "C " prefixed or emptied after edits)
    int32_t Age = 0;
    int32_t FileSize = 0;  // -1 when unknown, 8192 for pictures made in memory
    double FileDate = 0;   // days since 30 December 1899 (local time), -1 when unknown
    int32_t PicHeight = 0; // upright size of the decoded picture (from the header until it is decoded)
    int32_t PicWidth = 0;
    QByteArray Data;              // the encoded picture (JPEG, PNG or the source file's format)
    bool ReducePending = false;   // Data is above the reduction limit: reduced when first decoded or saved
    bool Decoded = false;         // decoded at least once, so any damage in Data is known
    std::optional<QImage> Bitmap; // none until decoded; a null image inside is an undecodable (0 x 0) picture
    QImage Thumbnail;             // null when there is none
    bool ThumbFromData = false;   // the thumbnail was made from Data because no Bitmap was present

    // The image format of Data as Qt names it ("jpeg", "png", ...), empty when it is no picture.
    QByteArray DataFormat() const;
};

// A record whose payload is handed over shared instead of written: the encoded bytes of a picture,
// kept aside while the rest of an album is captured quickly and written later on another thread.
struct TDeferredRecord {
    QString Section;
    QString Ident;
    QByteArray Payload;
};

// The editing dialogs (tone, hue/saturation/lightness, red-eye, black-and-white) live in a widgets
// layer; they register here. A dialog edits the picture in place and returns whether the user confirmed.
enum class TPictureEdit { Tone, HSL, RedEye, BlackWhite };
using TPictureEditDialog = std::function<bool(QImage &picture, int angle)>;

// The turn a picture gets by its upright size while it is decoded: a direction of
// TBildmanager::Rotate, -1 for none.
using TTurnFor = std::function<int(QSize upright)>;

// The one store of pictures of the program. Every picture frame and clip-art element refers to an
// entry by its identifier; entries are reference-counted, shared between equal pictures, reduced to
// ReductionLimit (about 3.87 megapixels unless set) when first decoded, and decoded only when something draws them in full.
// Decoded bitmaps stay while they are among the most recently requested that fit into
// MemoryBudget and are no more than MaxInMemory; the pictures on show always stay. Items is in
// recency order and is also the order of saving.
// Every operation that decodes throws EError ("Bild ... konnte nicht geladen werden.") when a
// picture cannot be decoded for lack of memory four times in a row; a picture that is damaged or
// no picture at all is kept as an empty (0 x 0) picture instead.
//
// Threading: a manager is used from one thread (the user-interface thread of the program; any one
// thread in tests and tools). decodeEntryData() is free of shared state all the same.
class TBildmanager
{
public:
    TBildmanager(); // MaxInMemory from the physical memory of the machine
    virtual ~TBildmanager();
    TBildmanager(const TBildmanager &) = delete;
    TBildmanager &operator=(const TBildmanager &) = delete;

    // The process-wide store, created on first use.
    static TBildmanager &Instance();

    // How many decoded bitmaps fit for a machine with this much physical memory (at least 10).
    static int32_t MaxInMemoryFor(qint64 totalPhysicalBytes);
    // The bytes decoded bitmaps may hold together: an eighth of the physical memory, at least 512 MiB.
    static qint64 MemoryBudgetFor(qint64 totalPhysicalBytes);

    int32_t MaxInMemory = 10;
    qint64 MemoryBudget = qint64(512) << 20;
    // Pictures above this many pixels are reduced when decoded. Changed on the manager's thread
    // only while no file is being prepared.
    qint64 ReductionLimit = ReductionThresholdPixels;
    // The limit the setting "MaxPictureMegapixels" asks for (3.87 unless set, at most 50); the
    // process-wide store takes it when it is made.
    static qint64 ReductionLimitFromSettings();
    static constexpr const char *ReductionLimitSetting = "MaxPictureMegapixels";
    std::vector<std::unique_ptr<TBildManagerListItem>> Items;

    // The entry with this identifier, or nullptr.
    TBildManagerListItem *Find(int id) const;

    int AddFile(const QString &path); // shares an entry of the same path; one reference
    int AddBitmap(QImage bitmap);     // a picture made in memory; one reference
    void AddRef(int id);
    void Release(int id);               // removes the entry at its last reference
    QImage GetBitmap(int id);           // null for an unknown identifier or an undecodable picture
    QImage GetThumbnail(int id);        // null for an unknown identifier or an entry without data
    int MakeUnique(int id);             // an entry of the caller's own (a clone when shared); -1 if unknown
    void Rotate(int id, int direction); // 0 quarter turn clockwise, 1 half turn, 2 counter-clockwise

    // The pictures on show: their decoded bitmaps are never discarded to keep the memory bounds.
    void SetShownPictures(std::set<int> ids);
    // The bytes the decoded bitmaps of the store hold.
    qint64 DecodedBytes() const;
    // Lets go of the entry's decoded bitmap when its bytes can give it again on the next request.
    void DiscardBitmap(int id);
    // Reduces every picture still stored above the reduction limit, as saving does first.
    void ReduceOversized();

    // Runs the registered dialog on the picture; on confirmation its result replaces the picture.
    bool EditTone(int id, int angle);
    bool EditHSL(int id, int angle);
    bool EditRedEye(int id, int angle);
    bool EditBlackWhite(int id, int angle);
    void SetEditDialog(TPictureEdit kind, TPictureEditDialog dialog);
    // Whether a dialog is registered for the edit, so that a command offering it can do something.
    bool HasEditDialog(TPictureEdit kind) const;

    // One entry in clipboard form (no identifier, no reference count).
    void SaveEntry(TCustomDataFile &file, const QString &section, int id);
    int AddFromDataFile(TCustomDataFile &file, const QString &section); // shares an equal entry
    // One entry in list form (undo snapshots).
    void SaveEntryFull(TCustomDataFile &file, const QString &section, int id);
    int FindOrAddFromDataFile(TCustomDataFile &file, const QString &section); // counts no reference
    // The whole list (albums use the section "BildManager").
    void SaveToDataFile(TCustomDataFile &file, const QString &section);
    // What a list load found damaged: entries the count names that the file lacks, and entries
    // whose bytes do not decode (kept as empty 0 x 0 pictures), with what the decoders said.
    struct TListDamage {
        int MissingEntries = 0;
        QList<int> Undecodable; // RefIndex of each
        QStringList Messages;
    };
    // Decodes only the pictures whose header cannot be read; the others are decoded when first drawn.
    TListDamage LoadFromDataFile(TCustomDataFile &file, const QString &section);
    // What the first decode of a picture found damaged after its load, gathered until taken.
    TListDamage TakeLateDamage();
    // Called when a first decode finds damage (not from inside a decode: the damage is noted first).
    void SetLateDamageNotice(std::function<void()> notice);
    // The same as SaveToDataFile, except that each picture's encoded bytes go to deferred (shared,
    // not copied) instead of into the file; writing them to the file afterwards gives the whole list.
    void SaveToDataFile(TCustomDataFile &file, const QString &section, std::vector<TDeferredRecord> &deferred);

    void Clear();

protected:
    // The result of decoding an entry's bytes, before it is applied to the entry.
    struct TDecodedEntry {
        std::optional<QImage> bitmap; // none when the decode ran out of memory
        int status = 0;               // 0 success, 3 out of memory, others failures
        QByteArray reducedData;       // the encoding of an oversized picture's reduction or of a turned picture, else empty
        QImage thumbnail;             // rebuilt together with a reduction
        QStringList diagnostics;      // in the order they arose
        QStringList damage;           // what the decoder said about damage in the bytes
        int turn = -1;                // the direction the picture was turned in, -1 for none
    };

    // Decodes (and reduces when oversized) the bytes of the entry with this identifier, and turns
    // the picture as turnFor asks (not at all without it).
    virtual TDecodedEntry decodeEntryData(const QByteArray &data, int id, const TTurnFor &turnFor) const;
    // Available physical memory in bytes.
    virtual qint64 availablePhysicalMemory() const;

public:
    // A picture file read and decoded away from the store, so that several files can be decoded
    // on worker threads at once: PrepareFile touches no state of the manager and may run on any
    // thread; AddFile then takes the file in on the manager's thread as AddFile(path) would, without
    // decoding it again. A file turned while it was prepared (Turn, a direction of Rotate) is taken
    // in as AddFile(path) followed by Rotate of a picture of its own would leave it.
    struct TPreparedFile {
        QString Path;
        int Turn = -1;
        bool Exists = false;
        int32_t FileSize = -1;
        double FileDate = -1;
        QByteArray Data;
        std::optional<TDecodedEntry> Decoded;
    };
    TPreparedFile PrepareFile(const QString &path, const TTurnFor &turnFor = {}) const;
    int AddFile(TPreparedFile prepared); // shares an entry of the same path; one reference

private:
    int nextIdentifier() const;
    TBildManagerListItem *findEqual(const TBildManagerListItem &entry) const;
    int shareFile(const QString &path); // the entry of the path with one more reference, else -1
    // Returns what the decoder said about damage in the bytes. A first attempt made ahead (on
    // another thread) is taken instead of decoding again.
    QStringList decodeItem(TBildManagerListItem &item, std::optional<TDecodedEntry> firstAttempt = {});
    // Decodes the entry and notes damage found by its first decode as late damage.
    void decodeLate(TBildManagerListItem &item);
    // Takes the entry's size from the header of its bytes instead of decoding them; false when the
    // header cannot be read.
    bool takeHeaderSize(TBildManagerListItem &item) const;
    void reducePending(TBildManagerListItem &item);
    void reencode(TBildManagerListItem &item);
    void updateThumbnail(TBildManagerListItem &item) const;
    void keepBitmapsWithin(int count);
    void applyMemoryLimit();
    void reduceMemoryLimit();
    bool runEdit(TPictureEdit kind, int id, int angle);

    struct Private;
    std::unique_ptr<Private> d;
};
