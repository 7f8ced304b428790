#include "document/AlbumSwap.h"

#include "document/AlbumFile.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"

#include <utility>

void ReplaceByAlbumFile(std::unique_ptr<TFBDocument> &current, const QString &path,
                        const std::function<void(TFBDocument &)> &turnViews)
{
    TBildmanager &pictures = TBildmanager::Instance();
    auto shown = std::exchange(pictures.Items, {});
    auto next = std::make_unique<TFBDocument>();
    try {
        LoadAlbum(*next, path);
    } catch (...) {
        next.reset(); // its frames release what was read of the other album's pictures
        pictures.Items = std::move(shown);
        throw;
    }
    turnViews(*next);
    std::unique_ptr<TFBDocument> old = std::exchange(current, std::move(next));
    // The old frames release their pictures among their own entries: the identifiers of the two
    // albums overlap.
    auto loaded = std::exchange(pictures.Items, std::move(shown));
    old.reset();
    pictures.Items = std::move(loaded);
}
