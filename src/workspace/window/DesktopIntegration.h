#pragma once

#include <QString>

#include <QStringList>

// Makes albums (*.pmp) open with this program on the user's desktop, the freedesktop way: a MIME
// type, a desktop entry, an icon and a thumbnailer entry (file managers' previews) in the user's
// XDG data folder, for a program that was not installed. Where `make install` (or a package) put
// a file of the same name into a system data folder, the program writes none, and removes an
// entry it wrote earlier. The desktop and thumbnailer entries name the program's path; they are
// rewritten when it changed. Errors are ignored: the program works without the association.
void RegisterAlbumFileType();

// The data folders registration looks at: the user's, and the system's (XDG_DATA_DIRS).
struct TDesktopFolders {
    QString user;
    QStringList system;
};
void RegisterAlbumFileType(const TDesktopFolders &folders, const QString &programPath);

// The thumbnailer entry that runs the command-line tool at toolPath for file managers' previews.
QString ThumbnailerEntryText(const QString &toolPath);

// The desktop entry naming the program at programPath.
QString DesktopEntryText(const QString &programPath);
