#include "document/AlbumPreview.h"

#include "datafile/DataFile.h"
#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"

#include <QBuffer>
#include <set>

namespace {

const QString kPictureList = QStringLiteral("BildManager");
const QString kPictureData = QStringLiteral("File");

QString pictureSection(int index)
{
    return kPictureList + QStringLiteral("/Bild") + QString::number(index);
}

// A container in memory with a directory of its records, so that each lookup of the load is one
// hash lookup instead of a scan of the whole stream.
class TIndexedMemoryDataFile : public TCustomDataFile
{
public:
    explicit TIndexedMemoryDataFile(QIODevice &stream) : TCustomDataFile(&stream, true, false)
    {
        BuildCache();
    }
};

bool isPictureData(const TDataFileCacheItem &record)
{
    return record.Ident.compare(kPictureData, Qt::CaseInsensitive) == 0 &&
           record.Section.startsWith(kPictureList + QLatin1Char('/'), Qt::CaseInsensitive);
}

// Every record but the pictures' bytes, as a container in memory: the file's header and the runs
// of records between two picture payloads, copied as they are in a few large reads (the directory
// gives each record's start, so a record ends where the next one starts).
QByteArray recordsWithoutPictureData(TDataFile &file)
{
    QIODevice &stream = *file.Stream();
    const qint64 end = stream.size();
    stream.seek(0);
    QByteArray skeleton = stream.read(TCustomDataFile::FileHeaderSize);
    qint64 runStart = -1;
    const auto copyRun = [&](qint64 runEnd) {
        if (runStart >= 0 && stream.seek(runStart))
            skeleton += stream.read(runEnd - runStart);
        runStart = -1;
    };
    for (const TDataFileCacheItem &record : file.Cache()) {
        if (isPictureData(record))
            copyRun(record.Position);
        else if (runStart < 0)
            runStart = record.Position;
    }
    copyRun(end);
    return skeleton;
}

} // namespace

void LoadAlbumForSpread(TFBDocument &document, const QString &path, int spread)
{
    CheckAlbumFile(path);
    TDataFile file(path);
    QByteArray skeleton = recordsWithoutPictureData(file);
    QBuffer buffer(&skeleton);
    buffer.open(QIODevice::ReadOnly);
    TIndexedMemoryDataFile copy(buffer);
    document.LoadFromDataFile(copy);
    document.FileName = path;

    // The list was read in file order: entry i came from the section of index i.
    const std::set<int> shown = document.PicturesOfSpread(spread);
    std::vector<std::unique_ptr<TBildManagerListItem>> &items = TBildmanager::Instance().Items;
    for (size_t i = 0; i < items.size(); ++i)
        if (shown.count(items[i]->RefIndex))
            items[i]->Data = file.ReadBytes(pictureSection(int(i)), kPictureData);
}
