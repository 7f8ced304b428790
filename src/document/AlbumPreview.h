#pragma once

#include <QString>

class TFBDocument;

// Loads an album for a preview of one spread (the file manager's thumbnail): the whole document,
// but of its pictures only the encoded bytes of those the spread shows are read from the file, so
// nothing else is decoded. The other pictures keep their sizes and no data; a drawing from the
// pictures' thumbnails (RenderSpreadPicture with thumbnails) then decodes the spread's pictures
// only, once each. Errors as LoadAlbum.
void LoadAlbumForSpread(TFBDocument &document, const QString &path, int spread);
