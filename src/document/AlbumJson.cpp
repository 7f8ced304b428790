/*
 * Turns an album document and the picture manager into one JSON object. AlbumToJson builds the
 * page array itself and leaves the rest to helpers: docObject for the document settings,
 * linksArray for the picture links, picturesArray for the picture list and daysArray for the two
 * day lists. Each page's three element lists go through listArray and elementObject, which add the
 * keys of the element's own class, and a calendar's keys come through its field visitor. Every
 * single-precision value passes through number. Nothing in the document or the manager is changed.
 */
#include "document/AlbumJson.h"

#include "calendar/Kalender.h"
#include "datafile/DataFile.h"
#include "document/ZereroduDocument.h"
#include "pictures/BildManager.h"

#include <charconv>
#include <cstdlib>
#include <QJsonArray>

namespace {

// A single-precision value as the shortest decimal that reads back as it, so 300.1 shows as
// 300.1 and not as the double nearest to the float.
QJsonValue number(float value)
{
    char text[32];
    // The output limit is one byte short of the buffer, so the terminator written next always
    // fits; the shortest text of a float stays far below 31 characters.
    const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end = '\0';
    // Parsing the short text gives the double nearest to that decimal, which is what QJsonValue
    // stores and prints.
    return std::strtod(text, nullptr);
}

// A font becomes a nested object with lowercase keys, unlike the capitalised element keys.
QJsonObject fontObject(const TFontData &font)
{
    return {{QStringLiteral("name"), font.Name},       {QStringLiteral("size"), font.Size},
            {QStringLiteral("style"), font.Style},     {QStringLiteral("colour"), font.Color},
            {QStringLiteral("charset"), font.Charset}, {QStringLiteral("pitch"), font.Pitch}};
}

// Collects a calendar record through its field visitor.
struct KalenderJson {
    // Filled field by field while VisitFields calls the methods below, each field under the key
    // the visitor passes.
    QJsonObject object;
    void Integer(const char *key, int value) { object.insert(QLatin1String(key), value); }
    // A colour goes in as qint64, which holds every 32-bit value exactly; as an int, 0xFF000000
    // (4278190080) would turn negative.
    void Colour(const char *key, uint32_t value) { object.insert(QLatin1String(key), qint64(value)); }
    void Float(const char *key, float value) { object.insert(QLatin1String(key), number(value)); }
    void Bool(const char *key, bool value) { object.insert(QLatin1String(key), value); }
    // A byte appears as a plain number from 0 to 255.
    void Byte(const char *key, uint8_t value) { object.insert(QLatin1String(key), value); }
    void Font(const char *key, const TFontData &font) { object.insert(QLatin1String(key), fontObject(font)); }
    // The four sides of a padding form one nested object, each side a float put through number.
    void Padding(const char *key, const TPaddingData &padding)
    {
        object.insert(QLatin1String(key), QJsonObject{{QStringLiteral("Left"), number(padding.Left)},
                                                      {QStringLiteral("Top"), number(padding.Top)},
                                                      {QStringLiteral("Right"), number(padding.Right)},
                                                      {QStringLiteral("Bottom"), number(padding.Bottom)}});
    }
};

// The geometry keys come first. After them come the keys of the first of the four element classes
// the element turns out to be, and an element of none of them keeps only the geometry keys.
QJsonObject elementObject(const TFBElement &element)
{
    QJsonObject object{{QStringLiteral("Classname"), element.ClassName()},
                       {QStringLiteral("CenterX"), number(element.CenterX)},
                       {QStringLiteral("CenterY"), number(element.CenterY)},
                       {QStringLiteral("Width"), number(element.Width)},
                       {QStringLiteral("Height"), number(element.Height)},
                       {QStringLiteral("Angle"), number(element.Angle)}};
    if (const auto *frame = dynamic_cast<const TFBPictureElement *>(&element)) {
        object.insert(QStringLiteral("CanZoomAndTrack"), frame->CanZoomAndTrack());
        object.insert(QStringLiteral("Zoom"), number(frame->Zoom()));
        object.insert(QStringLiteral("OffsetX"), number(frame->OffsetX()));
        object.insert(QStringLiteral("OffsetY"), number(frame->OffsetY()));
        // This is the same key that the entries under "BildManager" carry.
        object.insert(QStringLiteral("RefIndex"), frame->RefIndex());
        object.insert(QStringLiteral("BorderWidth"), number(frame->BorderWidth()));
        // Widened to qint64 for the same reason as the calendar colours.
        object.insert(QStringLiteral("BorderColor"), qint64(frame->BorderColor()));
    } else if (const auto *text = dynamic_cast<const TFBTextElement *>(&element)) {
        object.insert(QStringLiteral("RTF"), text->RTF());
        object.insert(QStringLiteral("HasShadow"), text->HasShadow());
        object.insert(QStringLiteral("HorzAlign"), text->HorzAlign);
        object.insert(QStringLiteral("VertAlign"), text->VertAlign);
    } else if (const auto *clipart = dynamic_cast<const TFBClipartElement *>(&element)) {
        object.insert(QStringLiteral("RefIndex"), clipart->RefIndex());
    } else if (const auto *calendar = dynamic_cast<const TFBKalenderElement *>(&element)) {
        KalenderJson data;
        // VisitFields calls back Integer, Colour, Float and the others once per field, so the
        // calendar's keys are those the visitor names.
        calendar->KalenderData->VisitFields(data);
        object.insert(QStringLiteral("KalenderData"), data.object);
    }
    return object;
}

// The array keeps the list's order, so an element's index in the JSON is its index in the list.
QJsonArray listArray(const TFBElementList &list)
{
    QJsonArray array;
    for (const auto &element : list)
        array.append(elementObject(*element));
    return array;
}

// Layouttypen goes through LayoutTypenToString and so appears as text, not in its stored form.
QJsonObject docObject(const TFBDocument &d)
{
    return {{QStringLiteral("DocVersion"), d.DocVersion},
            {QStringLiteral("PageWidth"), number(d.PageWidth)},
            {QStringLiteral("PageHeight"), number(d.PageHeight)},
            {QStringLiteral("Stegbreite"), number(d.Stegbreite)},
            {QStringLiteral("Umschlagbreite"), number(d.Umschlagbreite)},
            {QStringLiteral("PrintPaperName"), d.PrintPaperName},
            {QStringLiteral("PrintPaperSize"), d.PrintPaperSize},
            {QStringLiteral("PrintPaperWidth"), number(d.PrintPaperWidth)},
            {QStringLiteral("PrintPaperHeight"), number(d.PrintPaperHeight)},
            {QStringLiteral("PrintPaperType"), d.PrintPaperType},
            {QStringLiteral("Dokumentname"), d.Dokumentname},
            {QStringLiteral("PicturesHaveShadows"), d.PicturesHaveShadows},
            {QStringLiteral("PrintBorderless"), d.PrintBorderless},
            {QStringLiteral("PictureShadowsAllowed"), d.PictureShadowsAllowed},
            {QStringLiteral("ScreenMode"), d.ScreenMode},
            {QStringLiteral("DocType"), d.DocType},
            {QStringLiteral("PrintSetting"), d.PrintSetting},
            {QStringLiteral("Layouttypen"), LayoutTypenToString(d.Layouttypen)},
            {QStringLiteral("LayoutSubTyp"), d.LayoutSubTyp},
            {QStringLiteral("LayoutStil"), d.LayoutStil},
            {QStringLiteral("ScreenQuerformatWinkel"), number(d.ScreenQuerformatWinkel)}};
}

// Each link becomes an array of its frames' positions, the page index and the index within that
// page, so a script can find the frames under "Pages" without pointers.
QJsonArray linksArray(const TFBDocument &document)
{
    QJsonArray links;
    for (const auto &link : document.PictureLinks) {
        QJsonArray members;
        for (const TFBPictureElement *member : link->Elements)
            members.append(QJsonObject{{QStringLiteral("PageIndex"), member->Page->Index()},
                                       {QStringLiteral("PicIndex"), member->IndexInPage()}});
        links.append(members);
    }
    return links;
}

// A negative value gives JSON null. Any other value becomes ISO text through the data file's own
// date conversion.
QJsonValue dateTimeText(double dateTime)
{
    if (dateTime < 0)
        return QJsonValue::Null;
    return TCustomDataFile::fromDateTime(dateTime).toString(Qt::ISODate);
}

// The encoded bytes themselves are left out; DataSize gives only their count, which keeps the JSON
// small even for large albums. Format is the DataFormat text read as Latin-1.
QJsonArray picturesArray(const TBildmanager &pictures)
{
    QJsonArray entries;
    for (const auto &item : pictures.Items)
        entries.append(QJsonObject{{QStringLiteral("RefIndex"), item->RefIndex},
                                   {QStringLiteral("RefCount"), item->RefCount},
                                   {QStringLiteral("FileName"), item->FileName},
                                   {QStringLiteral("Age"), item->Age},
                                   {QStringLiteral("FileSize"), item->FileSize},
                                   {QStringLiteral("FileDate"), dateTimeText(item->FileDate)},
                                   {QStringLiteral("PicWidth"), item->PicWidth},
                                   {QStringLiteral("PicHeight"), item->PicHeight},
                                   {QStringLiteral("DataSize"), item->Data.size()},
                                   {QStringLiteral("Format"), QString::fromLatin1(item->DataFormat())}});
    return entries;
}

// Each Datum is stored as a day count; DayCountToDate turns it into a date, written as YYYY-MM-DD.
QJsonArray daysArray(const TKalenderTageListe &days)
{
    QJsonArray entries;
    for (int i = 0; i < days.Count(); ++i)
        entries.append(
            QJsonObject{{QStringLiteral("Datum"), DayCountToDate(days.Item(i).Datum).toString(Qt::ISODate)},
                        {QStringLiteral("Text"), days.Item(i).Text}});
    return entries;
}

} // namespace

// Pages keep document order. Seitenfarbe is widened to qint64 like the other colours.
QJsonObject AlbumToJson(const TFBDocument &document, const TBildmanager &pictures)
{
    QJsonArray pages;
    for (const auto &page : document.Pages)
        pages.append(QJsonObject{{QStringLiteral("Seitenausrichtung"), page->Seitenausrichtung},
                                 {QStringLiteral("Seitenfarbe"), qint64(page->Seitenfarbe)},
                                 {QStringLiteral("Piclist"), listArray(page->Piclist)},
                                 {QStringLiteral("Kalenderlist"), listArray(page->Kalenderlist)},
                                 {QStringLiteral("Elementlist"), listArray(page->Elementlist)}});
    return {{QStringLiteral("Doc"), docObject(document)},
            {QStringLiteral("Pages"), pages},
            {QStringLiteral("PictureLinks"), linksArray(document)},
            {QStringLiteral("BildManager"), picturesArray(pictures)},
            {QStringLiteral("Feiertage"), daysArray(document.Feiertage)},
            {QStringLiteral("Geburtstage"), daysArray(document.Geburtstage)}};
}
