#pragma once

#include <functional>
#include <memory>
#include <QString>

class TFBDocument;

// Opens another album in place of the one on show, without risking it: the album is loaded into
// a new document, and only once it has loaded completely does it take the place of current.
// turnViews is called with the new document while the old one still exists, so that everything
// that points to the old document can turn to the new one; then the old document goes.
//
// The picture manager serves the whole program, so the pictures of current are set aside while
// the other album loads. When loading fails, the error (an EError) reaches the caller and current,
// its pictures and everything pointing to it stay exactly as they were.
void ReplaceByAlbumFile(std::unique_ptr<TFBDocument> &current, const QString &path,
                        const std::function<void(TFBDocument &)> &turnViews);
