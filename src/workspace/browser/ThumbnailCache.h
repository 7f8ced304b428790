#pragma once

#include <QImage>
#include <QString>

// The desktop's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails/normal, the freedesktop.org
// thumbnail rules): PNGs of at most 128 pixels named after the MD5 of the file's URI and carrying
// the URI and the file's modification time, so that every program that shows pictures makes each
// thumbnail once. Safe to use from any thread.
namespace ThumbnailCache {

constexpr int NormalSize = 128;

// The cached thumbnail of the file, null when there is none or it belongs to another version of
// the file; pictureSize gets the picture's size when the thumbnail records it.
QImage Find(const QString &path, QSize &pictureSize);
// Stores the thumbnail (at most NormalSize) of the file with its keys, written beside and renamed,
// readable by the user only. Failures are ignored: the cache is only a help.
void Store(const QString &path, const QImage &thumbnail, QSize pictureSize);

} // namespace ThumbnailCache
