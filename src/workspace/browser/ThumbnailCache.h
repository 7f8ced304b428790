#pragma once

#include <QImage>
#include <QString>

// The desktop's shared thumbnail cache ($XDG_CACHE_HOME/thumbnails, the freedesktop.org thumbnail
// rules): PNGs of at most 128 pixels in normal/ and 256 in large/, named after the MD5 of the
// file's URI as GLib writes it and carrying the URI and the file's modification time, so that
// every program that shows pictures (GNOME's among them) makes each thumbnail once. Safe to use
// from any thread.
namespace ThumbnailCache {

constexpr int NormalSize = 128;
constexpr int LargeSize = 256;

// The size of thumbnails kept for a box of that many pixels: NormalSize or LargeSize.
int FlavourSize(int boxSize);

// The file's URI as GLib's g_filename_to_uri makes it: "file://" and the absolute path, every
// byte outside letters, digits and !$&'()*+,-./:=@_~ written as %XX.
QString FileUri(const QString &absolutePath);

// The cache file of the URI for thumbnails of that flavour size.
QString CacheFile(const QString &uri, int flavourSize);

// The cached thumbnail of the file for the flavour size, null when there is none or it belongs to
// another version of the file; pictureSize gets the picture's size when the thumbnail records it.
QImage Find(const QString &path, QSize &pictureSize, int flavourSize = NormalSize);
// Stores the thumbnail of the file with its keys: in large/ when it is bigger than NormalSize,
// and reduced to NormalSize in normal/ always; written beside and renamed, readable by the user
// only. Failures are ignored: the cache is only a help.
void Store(const QString &path, const QImage &thumbnail, QSize pictureSize);

} // namespace ThumbnailCache
