#pragma once

#include <QString>
#include <QStringList>

// The albums opened or saved last, newest first, at most kRecentAlbums, kept in the settings store
// (section "Recent", values "File1" ...). Each one added is also written to the desktop's list
// of recently used files ($XDG_DATA_HOME/recently-used.xbel), so file dialogs and launchers of
// every program show it.
constexpr int kRecentAlbums = 8;

QStringList RecentAlbums();
// Puts the album first (moving it up when it is listed already) and drops the oldest beyond the
// limit. Errors of the desktop's list are ignored: it belongs to the desktop, not to us.
void AddRecentAlbum(const QString &path);

// Records the file in the recently-used list at xbelPath for this program, keeping every other
// entry as it is; false when the list could not be read or written.
bool AddToRecentlyUsed(const QString &xbelPath, const QString &filePath, const QString &mimeType);
