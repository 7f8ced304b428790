/*
 * Takes and writes autosave snapshots. CaptureAlbum lets the document save its small records into
 * an in-memory container and hand back the picture payloads separately. WriteAlbumSnapshot then
 * writes those records to the device and appends the payloads as further records.
 */
#include "document/AlbumSnapshot.h"

#include "datafile/DataFile.h"
#include "document/ZereroduDocument.h"

#include <algorithm>
#include <QBuffer>

bool TAlbumSnapshot::SameAs(const TAlbumSnapshot &other) const
{
    return records == other.records &&
           std::equal(pictureData.begin(), pictureData.end(), other.pictureData.begin(),
                      other.pictureData.end(), [](const TDeferredRecord &a, const TDeferredRecord &b) {
                          // The check compares data pointer and size, not bytes, so it costs
                          // nothing per picture; equal bytes held in separate copies count as
                          // different.
                          return a.Section == b.Section && a.Payload.constData() == b.Payload.constData() &&
                                 a.Payload.size() == b.Payload.size();
                      });
}

TAlbumSnapshot CaptureAlbum(TFBDocument &document)
{
    TAlbumSnapshot snapshot;
    QBuffer buffer(&snapshot.records);
    buffer.open(QIODevice::ReadWrite);
    TMemoryDataFile file(&buffer);
    document.SaveSnapshot(file, snapshot.pictureData);
    return snapshot;
}

void WriteAlbumSnapshot(const TAlbumSnapshot &snapshot, QIODevice &device)
{
    if (device.write(snapshot.records) != snapshot.records.size())
        throw EDataFileError(EDataFileError::WriteFailed, device.errorString());
    // The container goes on after the records: it finds the header already there.
    TMemoryDataFile file(&device, true);
    for (const TDeferredRecord &record : snapshot.pictureData)
        file.WriteBytes(record.Section, record.Ident, record.Payload);
    file.Flush();
}
