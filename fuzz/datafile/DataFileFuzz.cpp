// Arbitrary bytes opened as a memory container: every record found is read with every typed read,
// through the scanning lookups of a memory container and through the directory a file builds.
// Besides crashes and hangs, it stops on a read that grows the stream, fills more than its buffer
// or returns more bytes than the input holds.

#include "datafile/DataFile.h"

#include <cstdint>
#include <cstdlib>
#include <QBuffer>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A memory container that indexes its records as a disk file does.
class IndexedMemoryDataFile : public TMemoryDataFile
{
public:
    explicit IndexedMemoryDataFile(QIODevice *stream) : TMemoryDataFile(stream) { BuildCache(); }
};

void readEverything(TCustomDataFile &file, const QList<TDataFileCacheItem> &entries, qint64 inputSize)
{
    for (const TDataFileCacheItem &entry : entries) {
        // Every read may meet a bad record further on in a scan; that error is the expected answer.
        try {
            const QString &s = entry.Section;
            const QString &i = entry.Ident;
            file.ReadInteger(s, i, 0);
            file.ReadFloat(s, i, 0.0);
            file.ReadDateTime(s, i, 0.0);
            file.ReadBool(s, i, false);
            file.ReadString(s, i, QString());
            TFontData font;
            file.ReadFont(s, i, font);
            char buffer[16];
            const int got = file.ReadBuffer(s, i, buffer, sizeof buffer);
            check(got >= -1 && got <= int(sizeof buffer));
            const QByteArray bytes = file.ReadBytes(s, i);
            check(bytes.size() <= inputSize);
            QBuffer target;
            const int streamed = file.ReadStream(s, i, target);
            check(streamed == -1 || (streamed == target.size() && target.pos() == 0));
            TDataFileRecordHeader header;
            file.FindEntry(s.toUpper(), TCustomDataFile::AnyIdent, header);
            file.FindEntry(s.toLower(), i.toUpper(), header);
        } catch (const EDataFileError &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer stream;
    stream.setData(input);
    stream.open(QIODevice::ReadOnly);

    TMemoryDataFile memory(&stream);
    bool complete = false;
    const QList<TDataFileCacheItem> entries = memory.ListEntries(&complete);
    readEverything(memory, entries, input.size());
    // A key changes how every header reads: the same bytes give other records.
    memory.SetKey(QStringLiteral("Zq"));
    bool keyedComplete = false;
    readEverything(memory, memory.ListEntries(&keyedComplete), input.size());
    memory.SetKey(QString());

    try {
        IndexedMemoryDataFile indexed(&stream);
        check(indexed.Cache().size() == entries.size() && complete);
        readEverything(indexed, indexed.Cache(), input.size());
    } catch (const EDataFileError &) {
        check(!complete);
    }
    check(stream.data() == input);
    return 0;
}
