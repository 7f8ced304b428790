/*
 * Saves a richly filled album, loads it into a fresh document, and checks the JSON that
 * AlbumToJson builds from that document and the fixture's picture store. The checks cover the
 * top-level sections and the Doc values. They also cover one page's frame and calendar element,
 * and a page's text and clipart elements. Last come the picture links, the picture entries
 * compared against the store, and the holiday and birthday lists.
 */
#include "document/AlbumJson.h"

#include "DocumentFixture.h"

#include <QJsonArray>

namespace {

QStringList keys(const QJsonValue &object)
{
    // QJsonObject keeps its keys sorted, so the expected lists below are alphabetical, not in the
    // order they were written.
    return object.toObject().keys();
}

} // namespace

TEST_F(DocumentTest, TheAlbumAsJsonShowsEveryStoredKey)
{
    TFBDocument original;
    fillRichAlbum(original);
    const QByteArray album = saved(original);
    TFBDocument document; // a new document empties the picture store
    load(document, album);
    const QJsonObject json = AlbumToJson(document, pictures());

    EXPECT_EQ(keys(json),
              (QStringList{"BildManager", "Doc", "Feiertage", "Geburtstage", "Pages", "PictureLinks"}));
    const QJsonObject doc = json[QStringLiteral("Doc")].toObject();
    // Doc must hold exactly 21 values, so an extra or missing key fails.
    EXPECT_EQ(doc.size(), 21);
    EXPECT_EQ(doc[QStringLiteral("PrintPaperHeight")].toDouble(), 300.1); // the float as written
    EXPECT_EQ(doc[QStringLiteral("PrintPaperType")].toString(), QStringLiteral("Matt „Fine Art“ €"));
    EXPECT_EQ(doc[QStringLiteral("Layouttypen")].toString(),
              QStringLiteral("[ltPhotoBook85,ltDINA4,ltPhotobook10x15B]"));
    EXPECT_EQ(doc[QStringLiteral("ScreenMode")].toInt(), 1);

    const QJsonArray pages = json[QStringLiteral("Pages")].toArray();
    ASSERT_EQ(pages.size(), 3);
    const QJsonObject first = pages[0].toObject();
    EXPECT_EQ(first[QStringLiteral("Seitenfarbe")].toInt(), 0x123456);
    // The first entry of the page's Piclist holds the frame's stored values.
    const QJsonObject frame = first[QStringLiteral("Piclist")][0].toObject();
    EXPECT_EQ(keys(frame),
              (QStringList{"Angle", "BorderColor", "BorderWidth", "CanZoomAndTrack", "CenterX", "CenterY",
                           "Classname", "Height", "OffsetX", "OffsetY", "RefIndex", "Width", "Zoom"}));
    EXPECT_EQ(frame[QStringLiteral("Zoom")].toDouble(), 2.5);
    EXPECT_EQ(frame[QStringLiteral("CenterY")].toDouble(), 100.25);

    const QJsonObject calendar = first[QStringLiteral("Kalenderlist")][0].toObject();
    EXPECT_EQ(calendar[QStringLiteral("Classname")].toString(), QStringLiteral("TFBKalenderElement"));
    const QJsonObject data = calendar[QStringLiteral("KalenderData")].toObject();
    EXPECT_EQ(data.size(), 47); // the keys of the record and "SondertagNamenImRaster"
    EXPECT_EQ(data[QStringLiteral("Jahr")].toInt(), 2027);
    // The font becomes a nested object with lower-case keys, and the padding becomes one with its
    // four sides.
    EXPECT_EQ(keys(data[QStringLiteral("Font")]),
              (QStringList{"charset", "colour", "name", "pitch", "size", "style"}));
    EXPECT_EQ(keys(data[QStringLiteral("CellPadding")]), (QStringList{"Bottom", "Left", "Right", "Top"}));

    const QJsonArray elements = pages[1].toObject()[QStringLiteral("Elementlist")].toArray();
    ASSERT_EQ(elements.size(), 2);
    EXPECT_EQ(elements[0].toObject()[QStringLiteral("Classname")].toString(),
              QStringLiteral("TFBTextElement"));
    EXPECT_TRUE(elements[0].toObject()[QStringLiteral("RTF")].toString().contains(QStringLiteral("Grüße")));
    EXPECT_EQ(elements[0].toObject()[QStringLiteral("HorzAlign")].toInt(), 3);
    EXPECT_EQ(elements[1].toObject()[QStringLiteral("Classname")].toString(),
              QStringLiteral("TFBClipartElement"));

    const QJsonArray links = json[QStringLiteral("PictureLinks")].toArray();
    ASSERT_EQ(links.size(), 1);
    // Each link is an array whose second element holds the page and picture index it points to.
    EXPECT_EQ(links[0].toArray()[1].toObject()[QStringLiteral("PageIndex")].toInt(), 2);
    EXPECT_EQ(links[0].toArray()[1].toObject()[QStringLiteral("PicIndex")].toInt(), 0);

    const QJsonArray entries = json[QStringLiteral("BildManager")].toArray();
    ASSERT_EQ(entries.size(), 2);
    QStringList formats;
    // Entries are matched to the store by RefIndex, so their order does not matter. For the same
    // reason the formats are sorted before they are compared.
    for (const QJsonValue &entry : entries) {
        const TBildManagerListItem *item = pictures().Find(entry[QStringLiteral("RefIndex")].toInt());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(entry[QStringLiteral("DataSize")].toInteger(), item->Data.size());
        EXPECT_EQ(entry[QStringLiteral("RefCount")].toInt(), item->RefCount);
        EXPECT_EQ(entry[QStringLiteral("PicWidth")].toInt(), item->PicWidth);
        EXPECT_FALSE(entry[QStringLiteral("FileDate")].toString().isEmpty());
        formats << entry[QStringLiteral("Format")].toString();
    }
    formats.sort();
    EXPECT_EQ(formats, (QStringList{"jpeg", "png"}));

    const QJsonArray holidays = json[QStringLiteral("Feiertage")].toArray();
    ASSERT_EQ(holidays.size(), 2);
    // Holiday dates come out as ISO date strings.
    EXPECT_EQ(holidays[0].toObject()[QStringLiteral("Datum")].toString(), QStringLiteral("2027-12-25"));
    EXPECT_EQ(holidays[0].toObject()[QStringLiteral("Text")].toString(), QStringLiteral("1. Weihnachtstag"));
    EXPECT_EQ(json[QStringLiteral("Geburtstage")].toArray()[0][QStringLiteral("Text")].toString(),
              QStringLiteral("Änne"));
}
