#pragma once

#include <functional>
#include <QString>

class QIODevice;
class TFBDocument;

// Album files on disk. Saving never risks the album that is already there: the new file is
// written beside it, flushed to the disk and only then renamed over the old one, so a crash, a
// full disk or a write error at any point leaves either the old album or the new one at the path.

// Replaces the file at path by what write puts on the device it is given. When write throws or
// a later step fails, the previous file stays untouched, the temporary file is removed and the
// error reaches the caller (an EError).
void WriteFileSafely(const QString &path, const std::function<void(QIODevice &)> &write);

// The album as a data file container on an empty, writable device.
void WriteAlbum(TFBDocument &document, QIODevice &device);

// Saves the album at path (safely, as above). The document's FileName is left to the caller.
void SaveAlbum(TFBDocument &document, const QString &path);

// Throws an EError unless path names an existing file that starts like an album file.
void CheckAlbumFile(const QString &path);

// Loads the album at path into the document, whose FileName becomes path. A missing or unreadable
// file raises an EError; the document then keeps what was read before the failure.
void LoadAlbum(TFBDocument &document, const QString &path);
