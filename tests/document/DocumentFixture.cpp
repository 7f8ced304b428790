/*
 * Implements the shared document fixture. It makes picture files and saves or loads a TFBDocument
 * through a TMemoryDataFile over a QBuffer. It also builds a rich album that sets every stored
 * field and compares two documents field by field. FieldChanger and FieldTexts are both handed to
 * TKalenderData::VisitFields: the first gives each calendar field a value of its own, and the
 * second renders each field as a key=value line. ExpectSameDocument walks the document fields,
 * then the pages and their three element lists, then the picture links, then the day lists.
 */
#include "DocumentFixture.h"

#include <QPainter>
#include <QRandomGenerator>

namespace {

// Casts to the concrete element type and records a failure naming T when the element is of another
// type.
template <class T> const T &as(const TFBElement *element)
{
    const T *typed = dynamic_cast<const T *>(element);
    EXPECT_NE(typed, nullptr) << "not a " << typeid(T).name();
    return *typed;
}

// Sets each stored field of a calendar record to a value of its own.
struct FieldChanger {
    // A shared counter: each field that draws on it gets the next number, so those fields end up
    // different from one another. Font and Padding each draw several numbers.
    int next = 1;
    void Integer(const char *key, int &value)
    {
        // Month and year stay in their ranges.
        if (qstrcmp(key, "Monat") == 0)
            value = 3;
        else if (qstrcmp(key, "Jahr") == 0)
            value = 2027;
        else
            value = next++;
    }
    // The n-th value is 0x010203 times n; for example, n = 2 gives 0x020406.
    void Colour(const char *, uint32_t &value) { value = 0x010203u * uint32_t(next++); }
    void Float(const char *, float &value) { value = 0.25f * float(next++); }
    // Flipping makes the value differ from what it held, whatever its default.
    void Bool(const char *, bool &value) { value = !value; }
    // Every byte field gets 2 and none draws on the counter.
    void Byte(const char *, uint8_t &value) { value = uint8_t(2); }
    void Font(const char *, TFontData &font)
    {
        font.Name = QStringLiteral("Liberation Serif %1").arg(next++);
        font.Size = quint16(next++);
        font.Style = TFontData::fsBold | TFontData::fsUnderline;
        font.Color = qint32(0x00112233 + next++);
        font.Charset = 0;
        font.Pitch = TFontData::fpVariable;
    }
    void Padding(const char *, TPaddingData &padding)
    {
        padding.Left = 0.5f * float(next++);
        padding.Top = 0.5f * float(next++);
        padding.Right = 0.5f * float(next++);
        padding.Bottom = 0.5f * float(next++);
    }
};

// Each field of a calendar record as text under its key, for readable differences.
struct FieldTexts {
    QStringList lines;
    // Produces lines such as "Monat=3".
    void add(const char *key, const QString &text) { lines << QLatin1String(key) + QLatin1Char('=') + text; }
    void Integer(const char *key, int value) { add(key, QString::number(value)); }
    void Colour(const char *key, uint32_t value) { add(key, QString::number(value, 16)); }
    void Float(const char *key, float value) { add(key, QString::number(value)); }
    void Bool(const char *key, bool value)
    {
        add(key, value ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void Byte(const char *key, uint8_t value) { add(key, QString::number(value)); }
    void Font(const char *key, const TFontData &f)
    {
        add(key, QStringLiteral("%1/%2/%3/%4/%5/%6")
                     .arg(f.Name)
                     .arg(f.Size)
                     .arg(f.Style)
                     .arg(f.Color)
                     .arg(f.Charset)
                     .arg(f.Pitch));
    }
    void Padding(const char *key, const TPaddingData &p)
    {
        add(key, QStringLiteral("%1/%2/%3/%4").arg(p.Left).arg(p.Top).arg(p.Right).arg(p.Bottom));
    }
};

// Comparing these lists instead of the records lets a mismatch name the key that differs.
QStringList texts(const TKalenderData &data)
{
    FieldTexts texts;
    data.VisitFields(texts);
    return texts.lines;
}

void expectSameElement(const TFBElement *e, const TFBElement *a)
{
    // Asserted first, so on a class mismatch the test stops before the casts below.
    ASSERT_EQ(e->ClassName(), a->ClassName());
    EXPECT_EQ(e->CenterX, a->CenterX);
    EXPECT_EQ(e->CenterY, a->CenterY);
    EXPECT_EQ(e->Width, a->Width);
    EXPECT_EQ(e->Height, a->Height);
    EXPECT_EQ(e->Angle, a->Angle);
    // The branch is chosen by e's type; the class names already matched, so a has the same type.
    if (dynamic_cast<const TFBPictureElement *>(e)) {
        const auto &ep = as<TFBPictureElement>(e);
        const auto &ap = as<TFBPictureElement>(a);
        EXPECT_EQ(ep.CanZoomAndTrack(), ap.CanZoomAndTrack());
        EXPECT_EQ(ep.Zoom(), ap.Zoom());
        EXPECT_EQ(ep.OffsetX(), ap.OffsetX());
        EXPECT_EQ(ep.OffsetY(), ap.OffsetY());
        EXPECT_EQ(ep.RefIndex(), ap.RefIndex());
        EXPECT_EQ(ep.BorderWidth(), ap.BorderWidth());
        EXPECT_EQ(ep.BorderColor(), ap.BorderColor());
        // Links belong to different documents, so here only whether each frame has one is
        // compared; ExpectSameDocument checks the links themselves.
        EXPECT_EQ(ep.Link() == nullptr, ap.Link() == nullptr);
    } else if (dynamic_cast<const TFBTextElement *>(e)) {
        const auto &et = as<TFBTextElement>(e);
        const auto &at = as<TFBTextElement>(a);
        EXPECT_EQ(et.RTF(), at.RTF());
        EXPECT_EQ(et.HasShadow(), at.HasShadow());
        EXPECT_EQ(et.HorzAlign, at.HorzAlign);
        EXPECT_EQ(et.VertAlign, at.VertAlign);
    } else if (dynamic_cast<const TFBClipartElement *>(e)) {
        EXPECT_EQ(as<TFBClipartElement>(e).RefIndex(), as<TFBClipartElement>(a).RefIndex());
    } else if (dynamic_cast<const TFBKalenderElement *>(e)) {
        // Calendar records are compared field by field through their key=value lines.
        EXPECT_EQ(texts(*as<TFBKalenderElement>(e).KalenderData),
                  texts(*as<TFBKalenderElement>(a).KalenderData));
    }
}

void expectSameList(const TFBElementList &expected, const TFBElementList &actual)
{
    ASSERT_EQ(expected.count(), actual.count());
    for (int i = 0; i < expected.count(); ++i) {
        SCOPED_TRACE(i);
        expectSameElement(expected.at(i), actual.at(i));
    }
}

void expectSameDays(const TKalenderTageListe &expected, const TKalenderTageListe &actual)
{
    // Days are compared by position, so a round trip must keep the order of the list.
    ASSERT_EQ(expected.Count(), actual.Count());
    for (int i = 0; i < expected.Count(); ++i) {
        EXPECT_EQ(expected.Item(i).Datum, actual.Item(i).Datum);
        EXPECT_EQ(expected.Item(i).Text, actual.Item(i).Text);
    }
}

} // namespace

void ChangeEveryField(TKalenderData &data)
{
    FieldChanger changer;
    data.VisitFields(changer);
}

void ExpectSameDocument(const TFBDocument &e, const TFBDocument &a)
{
    EXPECT_EQ(e.ScreenMode, a.ScreenMode);
    EXPECT_EQ(e.DocType, a.DocType);
    EXPECT_EQ(e.PictureShadowsAllowed, a.PictureShadowsAllowed);
    EXPECT_EQ(e.PrintPaperName, a.PrintPaperName);
    EXPECT_EQ(e.PrintPaperType, a.PrintPaperType);
    EXPECT_EQ(e.PageWidth, a.PageWidth);
    EXPECT_EQ(e.PageHeight, a.PageHeight);
    EXPECT_EQ(e.Stegbreite, a.Stegbreite);
    EXPECT_EQ(e.Umschlagbreite, a.Umschlagbreite);
    EXPECT_EQ(e.PrintPaperSize, a.PrintPaperSize);
    EXPECT_EQ(e.PrintPaperWidth, a.PrintPaperWidth);
    EXPECT_EQ(e.PrintPaperHeight, a.PrintPaperHeight);
    EXPECT_EQ(e.PrintSetting, a.PrintSetting);
    EXPECT_EQ(e.Dokumentname, a.Dokumentname);
    EXPECT_EQ(e.PicturesHaveShadows, a.PicturesHaveShadows);
    EXPECT_EQ(e.PrintBorderless, a.PrintBorderless);
    EXPECT_EQ(e.DocVersion, a.DocVersion);
    EXPECT_EQ(e.Layouttypen, a.Layouttypen);
    EXPECT_EQ(e.LayoutSubTyp, a.LayoutSubTyp);
    EXPECT_EQ(e.LayoutStil, a.LayoutStil);
    EXPECT_EQ(e.ScreenQuerformatWinkel, a.ScreenQuerformatWinkel);

    // Pages are paired by index, which needs equal counts.
    ASSERT_EQ(e.Pages.count(), a.Pages.count());
    for (int p = 0; p < e.Pages.count(); ++p) {
        SCOPED_TRACE(QStringLiteral("page %1").arg(p).toStdString());
        const TFBPage &ep = *e.Pages.at(p);
        const TFBPage &ap = *a.Pages.at(p);
        EXPECT_EQ(ep.Seitenausrichtung, ap.Seitenausrichtung);
        EXPECT_EQ(ep.Seitenfarbe, ap.Seitenfarbe);
        expectSameList(ep.Piclist, ap.Piclist);
        expectSameList(ep.Kalenderlist, ap.Kalenderlist);
        expectSameList(ep.Elementlist, ap.Elementlist);
    }

    ASSERT_EQ(e.PictureLinks.count(), a.PictureLinks.count());
    for (int k = 0; k < e.PictureLinks.count(); ++k) {
        const TFBPictureLink &el = *e.PictureLinks.at(k);
        const TFBPictureLink &al = *a.PictureLinks.at(k);
        ASSERT_EQ(el.Count(), al.Count());
        for (int j = 0; j < el.Count(); ++j) {
            // Linked elements are matched by page index and position in the page because the
            // element objects differ between documents. The last check makes sure each loaded
            // element points back to the loaded link.
            EXPECT_EQ(el.Element(j)->Page->Index(), al.Element(j)->Page->Index());
            EXPECT_EQ(el.Element(j)->IndexInPage(), al.Element(j)->IndexInPage());
            EXPECT_EQ(al.Element(j)->Link(), &al);
        }
    }
    expectSameDays(e.Feiertage, a.Feiertage);
    expectSameDays(e.Geburtstage, a.Geburtstage);
}

QString DocumentTest::pictureFile(const QString &name, int width, int height)
{
    // Draws a colour ramp, with red rising along x and green along y, on blue 128. A .png also
    // gets alpha, with its left half fully transparent; for example, in a 64-wide picture columns
    // 0 to 31 are transparent.
    const bool alpha = name.endsWith(QLatin1String(".png"));
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int a = alpha && x < width / 2 ? 0 : 255;
            image.setPixel(x, y, qRgba(x * 255 / width, y * 255 / height, 128, a));
        }
    }
    // Paints a red block over the top-left eighth, at least one pixel each way; for 320 by 200 the
    // block is 40 by 25.
    QPainter(&image).fillRect(0, 0, std::max(1, width / 8), std::max(1, height / 8), Qt::red);
    const QString file = path(name);
    EXPECT_TRUE(image.save(file));
    return file;
}

// Each pixel comes from a generator seeded with seed, so the same seed gives the same picture.
// Alpha is forced opaque, and the picture is saved as JPEG at quality 90.
QString DocumentTest::noisyJpeg(const QString &name, int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    const QString file = path(name);
    EXPECT_TRUE(image.save(file, "JPEG", 90));
    return file;
}

QByteArray DocumentTest::saved(TFBDocument &document)
{
    QBuffer buffer;
    {
        // The inner block ends the data file before buffer.data() is read, so whatever it writes
        // when it is destroyed lands in the returned bytes.
        TMemoryDataFile file(&buffer);
        document.SaveToDataFile(file);
    }
    return buffer.data();
}

void DocumentTest::load(TFBDocument &document, const QByteArray &bytes)
{
    // QBuffer takes a pointer to a modifiable array, so the const bytes are copied.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TMemoryDataFile file(&buffer);
    document.LoadFromDataFile(file);
}

// Gives each stored document field a chosen value, including text with typographic quotes, the
// euro sign and a dash, so a round trip has something to lose in every field.
void DocumentTest::fillRichAlbum(TFBDocument &doc)
{
    doc.ScreenMode = 1;
    doc.DocType = 1;
    doc.PictureShadowsAllowed = false;
    doc.PrintPaperName = QStringLiteral("ID_A5");
    doc.PrintPaperType = QStringLiteral("Matt „Fine Art“ €");
    doc.PageWidth = 148.5f;
    doc.PageHeight = 210;
    doc.Stegbreite = 3.25f;
    doc.Umschlagbreite = 5.5f;
    doc.PrintPaperSize = -1;
    doc.PrintPaperWidth = 200.5f;
    doc.PrintPaperHeight = 300.1f;
    doc.PrintSetting = 6;
    doc.Dokumentname = QStringLiteral("Photobook 8:5 – Horizon");
    doc.PicturesHaveShadows = false;
    doc.PrintBorderless = true;
    // Cleared first so the set holds exactly these three layout types.
    doc.Layouttypen.reset();
    doc.Layouttypen.set(ltPhotoBook85).set(ltDINA4).set(ltPhotobook10x15B);
    doc.LayoutSubTyp = QStringLiteral("Horizon");
    doc.LayoutStil = 2;
    doc.ScreenQuerformatWinkel = -90;

    const QString photo = pictureFile(QStringLiteral("photo.jpg"), 320, 200);
    const QString clipart = pictureFile(QStringLiteral("clipart.png"), 64, 32);
    // Page 0 holds a framed photo and a calendar. Pages 1 and 2 form the spread with the linked
    // panorama, a text element and a clip-art element.
    for (int p = 0; p < 3; ++p)
        doc.Pages.add(std::make_unique<TFBPage>(&doc));
    TFBPage &first = *doc.Pages.at(0);
    first.Seitenausrichtung = 1;
    first.Seitenfarbe = 0x123456;
    auto *frame =
        static_cast<TFBPictureElement *>(first.Piclist.add(std::make_unique<TFBPictureElement>(&first)));
    frame->CenterX = 70.5f;
    frame->CenterY = 100.25f;
    frame->Width = 120;
    frame->Height = 80.75f;
    frame->Angle = 12.5f;
    frame->SetPictureFile(photo);
    frame->SetZoom(2.5f);
    frame->SetOffsetX(0.25f);
    frame->SetOffsetY(0.75f);
    frame->SetBorderWidth(1.5f);
    frame->SetBorderColor(0xABCDEF);
    auto *calendar = static_cast<TFBKalenderElement *>(
        first.Kalenderlist.add(std::make_unique<TFBKalenderElement>(&first)));
    calendar->CenterX = 74;
    calendar->CenterY = 180;
    calendar->Width = 130;
    calendar->Height = 40;
    // Gives every calendar field a value of its own, so the round trip checks each of them.
    ChangeEveryField(*calendar->KalenderData);

    // A panorama across the gutter of spread 1 (pages 1 and 2).
    TFBPage &left = *doc.Pages.at(1);
    TFBPage &right = *doc.Pages.at(2);
    auto *leftFrame =
        static_cast<TFBPictureElement *>(left.Piclist.add(std::make_unique<TFBPictureElement>(&left)));
    auto *rightFrame =
        static_cast<TFBPictureElement *>(right.Piclist.add(std::make_unique<TFBPictureElement>(&right)));
    auto *emptyFrame =
        static_cast<TFBPictureElement *>(right.Piclist.add(std::make_unique<TFBPictureElement>(&right)));
    // All three frames share this geometry; the third then moves down and gets no picture, so an
    // empty frame is saved as well.
    for (TFBPictureElement *f : {leftFrame, rightFrame, emptyFrame}) {
        f->CenterX = 100;
        f->CenterY = 60;
        f->Width = 97;
        f->Height = 70;
    }
    emptyFrame->CenterY = 150;
    // The link joins the left and right frames, and the picture is then set on the left frame
    // only.
    TFBPictureLink *link = doc.AddPictureLink();
    link->Add(leftFrame);
    link->Add(rightFrame);
    leftFrame->SetPictureFile(photo);
    leftFrame->SetZoom(1.75f);

    auto *text = static_cast<TFBTextElement *>(left.Elementlist.add(std::make_unique<TFBTextElement>(&left)));
    text->CenterX = 50;
    text->CenterY = 170;
    text->Width = 80;
    text->Height = 30;
    text->Angle = -7.5f;
    text->SetRTF(QStringLiteral("{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0 Grüße aus K\\'f6ln \\u8364? }"));
    text->SetHasShadow(true);
    text->HorzAlign = 3;
    text->VertAlign = 2;
    auto *art =
        static_cast<TFBClipartElement *>(left.Elementlist.add(std::make_unique<TFBClipartElement>(&left)));
    art->CenterX = 30;
    art->CenterY = 30;
    // Width and Height are not set here, so the clip-art keeps whatever sizes it already has.
    art->SetClipartFile(clipart);
    art->Angle = 45;

    // The later date goes in first, and expectSameDays compares by position, so loading must keep
    // the list's order.
    doc.Feiertage.Add(QDate(2027, 12, 25), QStringLiteral("1. Weihnachtstag"));
    doc.Feiertage.Add(QDate(2027, 1, 1), QStringLiteral("Neujahr"));
    doc.Geburtstage.Add(QDate(2027, 3, 14), QStringLiteral("Änne"));
}
