/*
 * Turns a document into text for comparing albums, and checks the picture store's reference counts
 * against the elements that use them. The snapshot takes the JSON form of the album, drops the
 * store section and replaces each element's picture number with a SHA-1 digest of the stored
 * bytes. The count check tallies frames and cliparts per picture number and compares the tallies
 * with every store entry.
 */
#include "AlbumSnapshot.h"

#include "document/AlbumJson.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

namespace {

// -1 gives "none" and a number absent from the store "missing N"; anything else gives the hex
// SHA-1 of the entry's bytes, so equal bytes give equal text whatever their number.
QString pictureDigest(int id)
{
    const TBildManagerListItem *entry = TBildmanager::Instance().Find(id);
    if (id == -1)
        return QStringLiteral("none");
    if (!entry)
        return QStringLiteral("missing %1").arg(id);
    return QString::fromLatin1(QCryptographicHash::hash(entry->Data, QCryptographicHash::Sha1).toHex());
}

QJsonArray withDigests(QJsonArray list)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject element = list.at(i).toObject();
        if (element.contains(QStringLiteral("RefIndex")))
            element.insert(QStringLiteral("RefIndex"), pictureDigest(element.value(QStringLiteral("RefIndex")).toInt()));
        list.replace(i, element);
    }
    return list;
}

void countReferences(const TFBElementList &list, std::map<int, int> &counts)
{
    for (TFBElement *element : list) {
        if (const auto *frame = dynamic_cast<const TFBPictureElement *>(element); frame && frame->HasPicture())
            ++counts[frame->RefIndex()];
        if (const auto *clipart = dynamic_cast<const TFBClipartElement *>(element); clipart && clipart->RefIndex() != -1)
            ++counts[clipart->RefIndex()];
    }
}

} // namespace

std::string AlbumSnapshot(const TFBDocument &doc)
{
    QJsonObject album = AlbumToJson(doc, TBildmanager::Instance());
    // The store section holds the picture numbers themselves, which can differ between equal
    // albums.
    album.remove(QStringLiteral("BildManager"));
    QJsonArray pages = album.value(QStringLiteral("Pages")).toArray();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QJsonObject page = pages.at(i).toObject();
        // A page lacking a list gets an empty array, the same way in every snapshot.
        for (const char *list : {"Piclist", "Elementlist"})
            page.insert(QLatin1String(list), withDigests(page.value(QLatin1String(list)).toArray()));
        pages.replace(i, page);
    }
    album.insert(QStringLiteral("Pages"), pages);
    return QJsonDocument(album).toJson().toStdString();
}

QString ReferenceCountErrors(const TFBDocument &doc)
{
    std::map<int, int> counts;
    for (const TFBPage *page : doc.Pages) {
        countReferences(page->Piclist, counts);
        countReferences(page->Elementlist, counts);
    }
    QString errors;
    for (const auto &entry : TBildmanager::Instance().Items) {
        // operator[] adds a zero for an unreferenced entry, and after the erase counts holds only
        // numbers no entry has. For example, entry 5 with RefCount 2 used by one frame gives
        // "entry 5 counts 2, referenced 1".
        const int referenced = counts[entry->RefIndex];
        if (entry->RefCount != referenced)
            errors += QStringLiteral("entry %1 counts %2, referenced %3\n").arg(entry->RefIndex).arg(entry->RefCount).arg(referenced);
        counts.erase(entry->RefIndex);
    }
    for (const auto &[id, referenced] : counts) {
        if (referenced > 0)
            errors += QStringLiteral("entry %1 referenced %2 times but not in the store\n").arg(id).arg(referenced);
    }
    return errors;
}
