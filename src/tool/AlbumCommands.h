#pragma once

#include <QString>

class TFBDocument;
class TFBPage;
class TFBPictureElement;

// What the album subcommands share: reading the album named on the command line, finding a page
// or frame by its index (counted from 0, as the arrays of "info" count them) and writing the
// result safely.

// Loads the album; a file that is no album is an EError. An album loaded with damage is reported
// on stderr (what is damaged, what the picture decoders said), and albumsLoadedWithDamage() counts it;
// so is a picture found damaged only when it is first drawn.
void loadAlbumArgument(TFBDocument &document, const QString &path);
int albumsLoadedWithDamage();
TFBPage &pageArgument(TFBDocument &document, int index);
TFBPictureElement &frameArgument(TFBPage &page, int index);
// The album at path, written beside and renamed over the old file.
void saveAlbumArgument(TFBDocument &document, const QString &path);
