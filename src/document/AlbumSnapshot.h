#pragma once

#include "pictures/BildManager.h"

#include <QByteArray>
#include <vector>

class QIODevice;
class TFBDocument;

// A copy of an album taken on the user-interface thread and written to disk on another, for the
// recovery copies of autosave. Taking it is one pass over the album's small records; the pictures'
// encoded bytes, nearly all of an album's size, are shared with the picture manager instead of
// copied (implicit sharing keeps the snapshot's bytes unchanged when a picture is edited later).
struct TAlbumSnapshot {
    QByteArray records;                       // a data file container of every other record
    std::vector<TDeferredRecord> pictureData; // the pictures' encoded bytes, in saving order

    // True when both hold the same records and the very same picture bytes (compared by identity,
    // which the snapshots' shares keep apart from any newer picture).
    bool SameAs(const TAlbumSnapshot &other) const;
};

// Captures the album without touching its Modified flag and without progress texts.
TAlbumSnapshot CaptureAlbum(TFBDocument &document);

// Writes the snapshot as a complete album file onto an empty, writable device. Touches nothing
// but the snapshot and the device, so it may run on any thread. Throws an EError when the device
// refuses bytes.
void WriteAlbumSnapshot(const TAlbumSnapshot &snapshot, QIODevice &device);
