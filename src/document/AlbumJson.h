#pragma once

#include <QJsonObject>

class TBildmanager;
class TFBDocument;

// The whole album as JSON for scripts and inspection, keyed by the album file's own identifiers:
// {"Doc": {...}, "Pages": [{"Seitenausrichtung", "Seitenfarbe", "Piclist", "Kalenderlist",
// "Elementlist"}], "PictureLinks": [[{"PageIndex", "PicIndex"}]], "BildManager": [...],
// "Feiertage": [{"Datum", "Text"}], "Geburtstage": [...]}. Elements carry "Classname", their
// geometry and their own keys; a calendar its properties under "KalenderData"; fonts are objects
// with name, size, style, colour, charset and pitch. Dates are ISO 8601 texts.
QJsonObject AlbumToJson(const TFBDocument &document, const TBildmanager &pictures);
