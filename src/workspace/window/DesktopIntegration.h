#pragma once

#include <QString>

// Makes albums (*.pmp) open with this program on the user's desktop, the freedesktop way: a MIME
// type, a desktop entry, an icon and a thumbnailer entry (file managers' previews) in the user's
// XDG data folder, written only where they are missing. `make install` puts the same files into
// the system folders. Errors are ignored: the program works without the association.
void RegisterAlbumFileType();

// The thumbnailer entry that runs the command-line tool at toolPath for file managers' previews.
QString ThumbnailerEntryText(const QString &toolPath);

// The desktop entry naming the program at programPath.
QString DesktopEntryText(const QString &programPath);
