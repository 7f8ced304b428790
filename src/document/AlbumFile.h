#pragma once

#include "platform/Error.h"

#include <functional>
#include <QString>

class QIODevice;
class TFBDocument;

// Album files on disk. Saving never risks the album that is already there: the new file is
// written beside it, synced to the disk and only then renamed over the old one (and the folder
// synced after that), so a crash, a full disk or a write error at any point leaves either the old
// album or the new one at the path.
//
// A rename would give a file with other names (hard links) a new identity, and it needs the right
// to write in the folder. So a file with more than one name, and a writable file in a folder we
// may not write to, are written in place instead: the new content goes completely into a copy
// first (beside the file, or in the temporary folder when the folder is closed to us), is synced,
// and only then copied over the file, which is synced again. Should that last step fail, the
// complete copy stays where it is and the error names it.

// How a file or folder is synced to the disk (fsync); 0 on success, -1 with errno set otherwise.
using TSyncFunction = int (*)(int fileDescriptor);

// A file without any write permission is only replaced when the caller says so.
class EWriteProtected : public EError
{
public:
    using EError::EError;
};
enum class TWriteProtection { Refuse, Replace };

// Replaces the file at path (or the file a symbolic link at path points to) by what write puts on
// the device it is given. The new file keeps the old one's permission bits and, where the process
// may set them, its owner and group. When write throws or a later step fails (the sync included),
// the previous file stays untouched, the temporary file is removed and an EError naming the file
// and the cause in the user's language reaches the caller; a write-protected file is refused with
// an EWriteProtected unless protection is Replace. Returns a warning for the user when the file
// was saved but its folder could not be synced afterwards, an empty text otherwise.
QString WriteFileSafely(const QString &path, const std::function<void(QIODevice &)> &write,
                        TSyncFunction sync = nullptr, TWriteProtection protection = TWriteProtection::Refuse);

// The album as a data file container on an empty, writable device.
void WriteAlbum(TFBDocument &document, QIODevice &device);

// Saves the album at path (safely, as above) and returns the warning of WriteFileSafely. The
// document's FileName is left to the caller.
QString SaveAlbum(TFBDocument &document, const QString &path,
                  TWriteProtection protection = TWriteProtection::Refuse);

// Throws an EError unless path names an existing file that starts like an album file.
void CheckAlbumFile(const QString &path);

// Loads the album at path into the document, whose FileName becomes path. The file is only ever
// opened for reading. A missing or unreadable file raises an EError; the document then keeps what
// was read before the failure.
void LoadAlbum(TFBDocument &document, const QString &path);
