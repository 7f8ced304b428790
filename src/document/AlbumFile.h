#pragma once

#include <functional>
#include <QString>

class QIODevice;
class TFBDocument;

// Album files on disk. Saving never risks the album that is already there: the new file is
// written beside it, synced to the disk and only then renamed over the old one (and the folder
// synced after that), so a crash, a full disk or a write error at any point leaves either the old
// album or the new one at the path.

// How a file or folder is synced to the disk (fsync); 0 on success, -1 with errno set otherwise.
using TSyncFunction = int (*)(int fileDescriptor);

// Replaces the file at path (or the file a symbolic link at path points to) by what write puts on
// the device it is given. The new file keeps the old one's permission bits and, where the process
// may set them, its owner and group. When write throws or a later step fails (the sync included),
// the previous file stays untouched, the temporary file is removed and an EError naming the file
// and the cause in the user's language reaches the caller.
void WriteFileSafely(const QString &path, const std::function<void(QIODevice &)> &write,
                     TSyncFunction sync = nullptr);

// The album as a data file container on an empty, writable device.
void WriteAlbum(TFBDocument &document, QIODevice &device);

// Saves the album at path (safely, as above). The document's FileName is left to the caller.
void SaveAlbum(TFBDocument &document, const QString &path);

// Throws an EError unless path names an existing file that starts like an album file.
void CheckAlbumFile(const QString &path);

// Loads the album at path into the document, whose FileName becomes path. The file is only ever
// opened for reading. A missing or unreadable file raises an EError; the document then keeps what
// was read before the failure.
void LoadAlbum(TFBDocument &document, const QString &path);
