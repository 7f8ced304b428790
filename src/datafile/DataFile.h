#pragma once

// The keyed record container in which albums (".pmp"), clipboard and drag payloads and undo
// snapshots travel.
//
// A container is a 20-byte header ("ZQ DataFile", version 1) followed by records appended back to
// back. Each record is addressed by a section (a path-like text such as "Doc/Pages", opaque to the
// container) and an identifier (such as "Width"), both compared case-insensitively; the first
// record with a key wins, later ones with the same key are never seen. There is no update or
// delete: a container is written once, front to back, and read many times.
//
// Use TDataFile for a file on disk and TMemoryDataFile for a stream the caller owns:
//
//     TDataFile file(path);                       // opens (and indexes) or creates
//     file.WriteInteger("Doc", "Width", 210);
//     int width = file.ReadInteger("Doc", "Width", 0);
//
//     QBuffer buffer;                             // outlives the container
//     { TMemoryDataFile snapshot(&buffer); element.Save(snapshot); }
//
// Typed reads take a default that stands in for a missing or short record. Names and string
// payloads are Windows-1252 bytes on disk; a character the code page lacks is stored as "?".
// Reading never trusts the sizes in the stream: a negative size is a format error, a size that
// runs past the end reads what is there, and nothing allocates more than the stream holds. A
// device that fails while reading (a failing disk, a network folder that drops) is not the end of
// the data: it raises the read error, naming the file and the cause.

#include "platform/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

class QBuffer;
class QFile;
class QIODevice;

// The failures of the container. All carry the text the user sees.
class EDataFileError : public EError
{
public:
    enum Kind {
        InvalidFormat, // a record whose kind is not 1, or whose size is negative
        ReadOnly,      // a write to a container opened read-only
        NameTooLong,   // a section over 127 or an identifier over 31 characters
        OpenFailed,    // the file could not be opened or created
        WriteFailed,   // the stream refused bytes
        ReadFailed,    // the device failed while reading (not the end of the data)
    };

    EDataFileError(Kind kind, QString message) : EError(std::move(message)), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The font description a container stores (10 + n bytes: character set, colour, pitch, size,
// style, face name). A plain value: the render layer turns it into a real font.
struct TFontData {
    enum Style : quint8 { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    enum Pitch : quint8 { fpDefault = 0, fpVariable = 1, fpFixed = 2 };
    // Character sets as the album files carry them.
    static constexpr quint8 ANSI_CHARSET = 0;
    static constexpr quint8 DEFAULT_CHARSET = 1;
    static constexpr quint8 SYMBOL_CHARSET = 2;
    // A colour with the top byte 0xFF names a system colour; this one is the window text colour.
    static constexpr qint32 clWindowText = qint32(0xFF000008u);

    QString Name = QStringLiteral("Arial");
    quint16 Size = 10;                // points
    quint8 Style = 0;                 // fsBold | fsItalic | fsUnderline | fsStrikeOut
    qint32 Color = 0;                 // 0x00BBGGRR, or a system colour (top byte 0xFF)
    quint8 Charset = DEFAULT_CHARSET; // Windows character-set number
    quint8 Pitch = fpDefault;

    bool bold() const { return Style & fsBold; }
    bool italic() const { return Style & fsItalic; }
    bool underline() const { return Style & fsUnderline; }
    bool strikeOut() const { return Style & fsStrikeOut; }

    friend bool operator==(const TFontData &, const TFontData &) = default;
};

// A directory entry: where a record header starts and the key it carries.
struct TDataFileCacheItem {
    qint64 Position = 0; // stream offset of the record header
    QString Section;
    QString Ident;
};

// A decoded record header.
struct TDataFileRecordHeader {
    qint32 Kind = 0;
    QString Section;
    QString Ident;
    qint32 Size = 0; // payload bytes as recorded (never negative once FindEntry accepted it)
};

// Days since 30 December 1899, the fraction being the time of day.
using TDateTime = double;

// The whole format and every operation, on a random-access stream the subclass provides.
class TCustomDataFile
{
public:
    static constexpr char Magic[] = "ZQ DataFile"; // padded with zero bytes to 16
    static constexpr int MagicSize = 16;
    static constexpr qint32 FormatVersion = 1;
    static constexpr int FileHeaderSize = 20;
    static constexpr qint32 RecordKind = 1;
    static constexpr int RecordHeaderSize = 168;
    static constexpr int SectionFieldSize = 128;
    static constexpr int IdentFieldSize = 32;
    static constexpr int MaxSectionLength = SectionFieldSize - 1;
    static constexpr int MaxIdentLength = IdentFieldSize - 1;
    // Matches any identifier of the section (compared case-sensitively).
    static inline const QString AnyIdent = QStringLiteral("$$test");

    virtual ~TCustomDataFile();
    TCustomDataFile(const TCustomDataFile &) = delete;
    TCustomDataFile &operator=(const TCustomDataFile &) = delete;

    bool ReadOnly() const { return m_readOnly; }
    QIODevice *Stream() const { return m_stream; }
    // The scrambling key; empty (plain bytes) unless a caller sets one.
    const QString &Key() const { return m_key; }
    void SetKey(const QString &key);
    // The directory of the records that were in the file when it was opened; empty otherwise.
    const QList<TDataFileCacheItem> &Cache() const { return m_cache; }

    // Positions the stream at the payload of the first matching record and returns its header.
    // Throws the format error when the scan meets a bad record before a match.
    bool FindEntry(const QString &section, const QString &ident, TDataFileRecordHeader &header);

    // -1 if absent; otherwise reads min(payload, bufferSize, bytes left in the stream) bytes and
    // returns how many it read. Never writes past buffer + bufferSize.
    int ReadBuffer(const QString &section, const QString &ident, void *buffer, qint64 bufferSize);
    // The payload (what of it the stream holds); a null array with *found = false if absent.
    QByteArray ReadBytes(const QString &section, const QString &ident, bool *found = nullptr);
    // -1 (stream untouched) if absent; otherwise empties the stream, writes the payload into it,
    // rewinds it to 0 and returns the payload bytes it got.
    int ReadStream(const QString &section, const QString &ident, QIODevice &stream);
    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue);
    qint32 ReadInteger(const QString &section, const QString &ident, qint32 defaultValue);
    double ReadFloat(const QString &section, const QString &ident, double defaultValue);
    TDateTime ReadDateTime(const QString &section, const QString &ident, TDateTime defaultValue);
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue);
    // Sets every field of the font when the payload is longer than 9 bytes and returns true (the
    // caller's cue for one change notification); otherwise leaves the font alone.
    bool ReadFont(const QString &section, const QString &ident, TFontData &font);

    // Appends one record; returns the payload bytes written. The caller's bytes are never changed.
    int WriteBuffer(const QString &section, const QString &ident, qint64 size, const void *buffer);
    int WriteBytes(const QString &section, const QString &ident, const QByteArray &bytes);
    // Appends the whole stream, read from position 0, as one record.
    int WriteStream(const QString &section, const QString &ident, QIODevice &stream);
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, qint32 value);
    void WriteFloat(const QString &section, const QString &ident, double value);
    void WriteDateTime(const QString &section, const QString &ident, TDateTime value);
    void WriteBool(const QString &section, const QString &ident, bool value);
    void WriteFont(const QString &section, const QString &ident, const TFontData &font);

    // Hands every byte written so far to the stream (a TDataFile gathers small records). Throws
    // when the stream refuses them; call it before trusting a saved file.
    void Flush();

    // Whether the stream ends inside a record: in a record header, or before a payload's last byte.
    bool CutShort();

    // Whether any record of the section is there.
    bool HasSection(const QString &section);
    // How many records the container holds: the directory's size for an indexed file, otherwise
    // counted by a scan that stops at a bad record.
    qsizetype RecordCount();

    // Every record from offset 20 to the end, in file order, found by a scan of the stream (not
    // the cache). At a bad record: throws the format error, or, given complete, stops there and
    // sets *complete to false (true when the scan reached the end).
    QList<TDataFileCacheItem> ListEntries(bool *complete = nullptr);

    // Transformations applied to every record header and payload written (Encode) and read
    // (Decode); each buffer is processed on its own. With an empty key they change nothing; with
    // a key of length L byte i >= 1 is XORed with key byte (i - 1) mod L.
    virtual void Encode(char *buffer, qint64 count);
    virtual void Decode(char *buffer, qint64 count);

    static TDateTime toDateTime(const QDateTime &value);
    static QDateTime fromDateTime(TDateTime value);

protected:
    // The stream must be open and random-access. gatherWrites lets small records collect in
    // memory before they reach the stream (for files; a memory stream gets every byte at once).
    TCustomDataFile(QIODevice *stream, bool readOnly, bool gatherWrites);
    TCustomDataFile();
    void Attach(QIODevice *stream, bool readOnly, bool gatherWrites);

    // Reads the directory of the stream's records into Cache.
    void BuildCache();
    // Reads the whole stream into memory at once and reads from that copy from then on, read-only.
    // Large payloads read from it share its memory instead of being copied: it lives while any of
    // them does.
    void ReadWhole();
    // The name read errors give the stream (a file's path); empty for a stream in memory.
    void SetStreamName(const QString &name) { m_streamName = name; }
    // Writes the 20-byte file header at the end of the (empty) stream.
    void WriteFileHeader();

private:
    bool readHeaderAt(qint64 position, TDataFileRecordHeader &header);
    bool scanFor(const QByteArray &section, const QByteArray &ident, bool anyIdent,
                 TDataFileRecordHeader &header);
    qint64 readPayload(const TDataFileRecordHeader &header, char *buffer, qint64 bufferSize);
    qint64 payloadAvailable(const TDataFileRecordHeader &header);
    void readExactly(char *buffer, qint64 size);
    [[noreturn]] void throwReadError() const;
    void writeRaw(const char *data, qint64 size);
    void flushGathered();
    void prepareRead();
    qint64 streamSize();
    bool plainBytes() const;
    void decodeRawHeader(char *raw);
    void decodeHeader(char *raw, TDataFileRecordHeader &header);

    bool m_indexed = false;
    bool m_readOnly = false;
    QIODevice *m_stream = nullptr;
    std::unique_ptr<QBuffer> m_whole; // the stream's bytes after ReadWhole()
    QString m_key;
    QByteArray m_keyBytes;
    QString m_streamName;
    QList<TDataFileCacheItem> m_cache;
    // Folded section bytes + '\0' + identifier bytes -> first cache index; section -> first index.
    QHash<QByteArray, qsizetype> m_byKey;
    QHash<QByteArray, qsizetype> m_bySection;
    bool m_gatherWrites = false;
    QByteArray m_gathered;
    // While gathering: the size of the stream without the gathered bytes (-1 until known) and
    // whether the stream stands at that end.
    qint64 m_size = -1;
    bool m_atEnd = false;
};

// What the list counts of one load may make, whatever the counts claim. A list item with records
// of its own costs one of the container's records, so a file cannot name more of those than it
// holds; an item without any (which loads with its defaults) costs one of a fixed floor, so a small
// file naming such items still loads them and a count of two billion stops after a few thousand.
// Loading stops a list when its item may not be made, and Exhausted() then tells that the file
// promised more than it holds.
class TItemBudget
{
public:
    static constexpr qint64 ItemsWithoutRecords = 4096;

    explicit TItemBudget(TCustomDataFile &file) : m_file(file), m_records(file.RecordCount()) {}
    // Whether the item of this section may be made; takes its cost when it may.
    bool Take(const QString &itemSection);
    bool Exhausted() const { return m_exhausted; }

private:
    TCustomDataFile &m_file;
    qint64 m_records;
    qint64 m_withoutRecords = ItemsWithoutRecords;
    bool m_exhausted = false;
};

// A container in a file on disk. OpenOrCreate opens an existing file (read-only when the file
// carries no owner write permission or refuses to open for writing, e.g. on a read-only mount) or
// creates a new one with the 20-byte header; ReadExisting, for loading, only ever opens an existing
// file for reading, reads it whole with one read and closes it again, so that the pictures of an
// album share the memory of that one read. Either way the records of an existing file are indexed
// at once. Owns and closes
// the file; destruction flushes, but only Flush() can report a failed write.
class TDataFile : public TCustomDataFile
{
public:
    enum Access { OpenOrCreate, ReadExisting };

    explicit TDataFile(const QString &fileName, Access access = OpenOrCreate);
    // The same with a file object of the caller's making (not yet open, name set or not), e.g. one
    // that counts its reads.
    TDataFile(const QString &fileName, std::unique_ptr<QFile> file, Access access = OpenOrCreate);
    ~TDataFile() override;

    const QString &FileName() const { return m_fileName; }

private:
    void open(std::unique_ptr<QFile> file, Access access);
    void openExisting(QFile &file, Access access);

    QString m_fileName;
    std::unique_ptr<QFile> m_file;
};

// A container on a stream the caller owns and frees after the container (a QBuffer for
// clipboard payloads, undo and property snapshots). Opens the stream read-write when it is not open
// yet and writes the 20-byte header when it is empty. Lookups scan the stream each time; a stream
// that is not writable makes the container read-only.
// With gatherWrites (for a file-like device such as a QSaveFile) small records collect in memory
// and reach the stream in large writes: call Flush() before using the stream, and let nobody else
// write to it meanwhile. Without it the stream holds every record as soon as it is written.
class TMemoryDataFile : public TCustomDataFile
{
public:
    explicit TMemoryDataFile(QIODevice *stream, bool gatherWrites = false);
    ~TMemoryDataFile() override;
};
