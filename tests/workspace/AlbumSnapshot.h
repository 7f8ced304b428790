#pragma once

#include <QString>
#include <string>

class TFBDocument;

// The album as indented JSON text, every field of the document, its pages and elements, with each picture
// named by a digest of its stored bytes instead of its number in the picture store (undo and redo
// may give a picture a new number). Two snapshots are equal exactly when the albums are.
std::string AlbumSnapshot(const TFBDocument &doc);

// Empty when every picture store entry is referenced by exactly as many elements as its count
// says; otherwise a line per entry that is not.
QString ReferenceCountErrors(const TFBDocument &doc);
