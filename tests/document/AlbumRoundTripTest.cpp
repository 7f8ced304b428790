/*
 * Checks that the album format neither loses nor adds anything. A rich album saved to bytes
 * through the fixture's in-memory data file loads back equal field by field, leaves the picture
 * manager's entries as they were, and saves again to the same bytes. A second test pins the exact
 * order of the section and ident keys that a small document writes, read back through keysOf. A
 * third checks how a set of layout types becomes a bracketed list of names and is parsed back.
 */
#include "DocumentFixture.h"

namespace {

// A comparable snapshot of one picture-manager item. The defaulted operator== compares every
// member, so any change in a count, size, date, name or the raw Data bytes makes two snapshots
// differ.
struct EntryFields {
    int RefIndex, RefCount, Age, FileSize, PicWidth, PicHeight;
    QString FileName;
    double FileDate;
    QByteArray Data;
    bool operator==(const EntryFields &) const = default;
};

// Copies the items in the manager's own order, so comparing two results also checks that each
// entry keeps its position.
std::vector<EntryFields> entries(const TBildmanager &manager)
{
    std::vector<EntryFields> result;
    for (const auto &item : manager.Items)
        result.push_back({item->RefIndex, item->RefCount, item->Age, item->FileSize, item->PicWidth,
                          item->PicHeight, item->FileName, item->FileDate, item->Data});
    return result;
}

QStringList keysOf(const QByteArray &album)
{
    // QBuffer takes a pointer to a modifiable array, so the const album is copied before it is
    // opened for reading.
    QByteArray copy = album;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TMemoryDataFile file(&buffer);
    QStringList keys;
    // Each entry becomes "Section|Ident", for example "Doc|DocVersion", and the list keeps the
    // order that ListEntries returns.
    for (const TDataFileCacheItem &item : file.ListEntries())
        keys << item.Section + QLatin1Char('|') + item.Ident;
    return keys;
}

} // namespace

TEST_F(DocumentTest, AnAlbumSavedAndLoadedAgainIsEqualFieldByField)
{
    TFBDocument original;
    fillRichAlbum(original);
    // Set first so that the check after saving shows that saving clears the flag.
    original.Modified = true;
    const QByteArray album = saved(original);
    EXPECT_FALSE(original.Modified);
    const std::vector<EntryFields> pictureEntries = entries(pictures());
    ASSERT_EQ(pictureEntries.size(), 2u);
    EXPECT_EQ(pictureEntries[0].RefCount + pictureEntries[1].RefCount, 4); // three frames, one clip-art

    TFBDocument loaded;
    load(loaded, album);
    ExpectSameDocument(original, loaded);
    EXPECT_EQ(entries(pictures()), pictureEntries);
    EXPECT_FALSE(loaded.Modified);
    // fillRichAlbum never sets DocVersion, so this checks the version that the save and load path
    // leaves on the document.
    EXPECT_EQ(loaded.DocVersion, 4);

    // Nothing is lost or added on the way: the loaded album saves to the same bytes.
    EXPECT_EQ(saved(loaded), album);
}

TEST_F(DocumentTest, KeysAreWrittenInTheirFileOrder)
{
    TFBDocument document;
    TFBPage &page = *document.Pages.add(std::make_unique<TFBPage>(&document));
    page.Piclist.add(std::make_unique<TFBPictureElement>(&page));
    page.Elementlist.add(std::make_unique<TFBClipartElement>(&page));
    document.Feiertage.Add(QDate(2020, 1, 1), QStringLiteral("Neujahr"));

    const QString doc = QStringLiteral("Doc|");
    const QString p0 = QStringLiteral("Doc/Pages/Page0");
    // Every element writes these keys first, in this order, before the keys of its own type; both
    // the frame and the clip-art element below start with them.
    const QStringList geometry = {QStringLiteral("Classname"), QStringLiteral("CenterX"),
                                  QStringLiteral("CenterY"),   QStringLiteral("Width"),
                                  QStringLiteral("Height"),    QStringLiteral("Angle")};
    QStringList expected;
    for (const char *key : {"DocVersion",
                            "PageWidth",
                            "PageHeight",
                            "Stegbreite",
                            "Umschlagbreite",
                            "PrintPaperName",
                            "PrintPaperSize",
                            "PrintPaperWidth",
                            "PrintPaperHeight",
                            "PrintPaperType",
                            "Dokumentname",
                            "PicturesHaveShadows",
                            "PrintBorderless",
                            "PictureShadowsAllowed",
                            "ScreenMode",
                            "DocType",
                            "PrintSetting",
                            "Layouttypen",
                            "LayoutSubTyp",
                            "LayoutStil",
                            "ScreenQuerformatWinkel"})
        expected << doc + QLatin1String(key);
    // Page keys follow the document's own keys. Each list writes its Anzahl count before its
    // items, and Kalenderlist writes one even though the page has no calendar.
    expected << QStringLiteral("Doc/Pages|Anzahl") << p0 + QStringLiteral("|Seitenausrichtung")
             << p0 + QStringLiteral("|Seitenfarbe") << p0 + QStringLiteral("/Piclist|Anzahl");
    for (const QString &key : geometry)
        expected << p0 + QStringLiteral("/Piclist/Pic0|") + key;
    for (const char *key :
         {"CanZoomAndTrack", "Zoom", "OffsetX", "OffsetY", "RefIndex", "BorderWidth", "BorderColor"})
        expected << p0 + QStringLiteral("/Piclist/Pic0|") + QLatin1String(key);
    expected << p0 + QStringLiteral("/Kalenderlist|Anzahl") << p0 + QStringLiteral("/Elementlist|Anzahl");
    for (const QString &key : geometry)
        expected << p0 + QStringLiteral("/Elementlist/Element0|") + key;
    expected << p0 + QStringLiteral("/Elementlist/Element0|RefIndex");
    // Lists with no items, such as the picture links and Geburtstage, still write their Anzahl
    // key. The single Feiertage item writes Datum before Text.
    expected << QStringLiteral("Doc/PictureLinkList|Anzahl") << QStringLiteral("BildManager|Anzahl")
             << QStringLiteral("Feiertage|Anzahl") << QStringLiteral("Feiertage/Item0|Datum")
             << QStringLiteral("Feiertage/Item0|Text") << QStringLiteral("Geburtstage|Anzahl");

    // Whole-list equality, so a key that is added, dropped or moved fails the test.
    EXPECT_EQ(keysOf(saved(document)), expected);
}

TEST_F(DocumentTest, LayoutTypenAreStoredAsTheirNames)
{
    TFBLayoutTypen set;
    EXPECT_EQ(LayoutTypenToString(set), QStringLiteral("[]"));
    set.set(ltDINA4).set(ltPhotoBook86);
    // ltPhotoBook86 comes out first although ltDINA4 was set first, so the text order does not
    // follow the order of the set() calls.
    EXPECT_EQ(LayoutTypenToString(set), QStringLiteral("[ltPhotoBook86,ltDINA4]"));
    EXPECT_EQ(LayoutTypenFromString(QStringLiteral("[ ltPhotoBook86 , ltDINA4]")), set);
    // Setting every bit gives 0x3FFF, so the set holds fourteen layout types, and all fourteen
    // must survive a trip through their names.
    EXPECT_EQ(TFBLayoutTypen().set().to_ulong(), 0x3FFFu);
    EXPECT_EQ(LayoutTypenFromString(LayoutTypenToString(TFBLayoutTypen().set())), TFBLayoutTypen().set());
}
