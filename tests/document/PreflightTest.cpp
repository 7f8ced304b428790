/*
 * Checks PreflightAlbum on a saved and reloaded album, on text boxes near the trim edge with and
 * without bleed, and checks the thresholds of RateResolution. The tests expect findings in page
 * order with unused pictures last, and neither the load nor the check may decode a bitmap. Seen
 * strips the element pointer from each finding, so whole lists can be compared and printed.
 */
#include "DocumentFixture.h"
#include "TestNames.h"
#include "document/Preflight.h"

namespace {

// Adds a T to list, which owns it, sets its centre and size, and returns it.
template <class T> T *place(TFBElementList &list, TFBPage *page, float cx, float cy, float w, float h)
{
    auto *element = static_cast<T *>(list.add(std::make_unique<T>(page)));
    element->CenterX = cx;
    element->CenterY = cy;
    element->Width = w;
    element->Height = h;
    return element;
}

// Wraps plain text in a minimal RTF document set in Arial at 12 point, since \fs counts half
// points.
QString rtf(const char *text)
{
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 %1\\par}").arg(QLatin1String(text));
}

// The finding without its element pointer, for comparing whole lists.
struct Seen {
    TPreflightKind kind;
    int page;
    int index;
    QString name;
    int resolution;
    bool operator==(const Seen &) const = default;
};

// Lets googletest print a Seen when a list comparison fails.
void PrintTo(const Seen &seen, std::ostream *out)
{
    *out << "{kind " << int(seen.kind) << ", page " << seen.page << ", index " << seen.index << ", "
         << seen.name.toStdString() << ", " << seen.resolution << " ppi}";
}

std::vector<Seen> seen(const QList<TPreflightFinding> &findings)
{
    std::vector<Seen> result;
    for (const TPreflightFinding &f : findings)
        result.push_back({f.Kind, f.Page, f.Index, f.Name, f.Resolution});
    return result;
}

class PreflightTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        document.PageWidth = 200;
        document.PageHeight = 200;
        for (int i = 0; i < 2; ++i)
            document.Pages.add(std::make_unique<TFBPage>(&document));
    }
    TFBPage *page(int i) { return document.Pages.at(i); }
    // Places a square frame of the given size at the page centre (100, 100).
    TFBPictureElement *frame(int p, float size)
    {
        return place<TFBPictureElement>(page(p)->Piclist, page(p), 100, 100, size, size);
    }
    TFBTextElement *text(int p, float cx, float cy, float w, float h, const char *content)
    {
        auto *element = place<TFBTextElement>(page(p)->Elementlist, page(p), cx, cy, w, h);
        element->SetRTF(rtf(content));
        return element;
    }

    TFBDocument document;
};

// The sharp picture gives 1000 pixels over 100 mm, 254 ppi, and passes; the blurred one gives 600
// over 100 mm, 152 ppi, and is reported. Frame 2 is empty and reported, while frame 3, a colour
// area, is not. Text 0 fits; text 1 needs more lines than 5 mm hold and text 2 has a word wider
// than 5 mm, so both overflow.
TEST_F(PreflightTest, FindsEachProblemInPageOrderWithoutDecodingAPicture)
{
    frame(0, 100)->SetPictureFile(pictureFile(QStringLiteral("sharp.jpg"), 1000, 1000)); // 254 ppi
    frame(0, 100)->SetPictureFile(pictureFile(QStringLiteral("blurred.jpg"), 600, 600)); // 152 ppi
    frame(0, 100);                                                                       // empty
    frame(0, 100)->SetSolidColor(0x00FF00);                                              // a colour area
    text(1, 100, 100, 100, 30, "Fits easily");
    text(1, 100, 100, 30, 5, "Many words that need more lines than a box five millimetres high holds");
    text(1, 100, 100, 5, 50, "Unbreakablewordwiderthanitsbox");
    // A picture the album keeps although no element shows it.
    const int spare = pictures().AddFile(pictureFile(QStringLiteral("spare.jpg"), 40, 40));

    const QByteArray album = saved(document); // before a new document empties the picture store
    TFBDocument loaded;
    load(loaded, album);
    // The checks run on a fresh load so that every store entry starts undecoded, which the two
    // Bitmap loops assert.
    for (const auto &item : pictures().Items)
        ASSERT_FALSE(item->Bitmap.has_value()) << "a load decodes nothing";
    const QList<TPreflightFinding> findings = PreflightAlbum(loaded);
    for (const auto &item : pictures().Items)
        EXPECT_FALSE(item->Bitmap.has_value()) << "the check decodes nothing either";

    const std::vector<Seen> expected = {
        {TPreflightKind::LowResolution, 0, 1, QStringLiteral("blurred.jpg"), 152},
        {TPreflightKind::EmptyFrame, 0, 2, {}, 0},
        {TPreflightKind::TextOverflow, 1, 1, {}, 0},
        {TPreflightKind::TextOverflow, 1, 2, {}, 0},
        {TPreflightKind::UnusedPicture, -1, -1, QStringLiteral("spare.jpg"), 0},
    };
    EXPECT_EQ(seen(findings), expected);
    EXPECT_EQ(findings.at(1).Element, loaded.Pages.at(0)->Picture(2)) << "a finding leads to its element";
    // An unused picture has no page, index or element, only its store id.
    EXPECT_EQ(findings.last().PictureId, spare);
    EXPECT_EQ(findings.last().Element, nullptr);

    // At 300 ppi the 254 ppi frame at index 0 is reported too, and it comes first in page order.
    TPreflightOptions strict;
    strict.GoodResolution = 300;
    EXPECT_EQ(PreflightAlbum(loaded, strict).first().Index, 0) << "at 300 ppi the sharp picture is lacking too";
}

// One trim case: text box centre and size in mm, angle, the bleed passed to PreflightAlbum, and
// whether a NearTrimEdge finding is expected.
struct TrimCase {
    const char *name;
    float cx, cy, w, h, angle;
    float bleed;
    bool found;
};

class PreflightTrimTest : public PreflightTest, public testing::WithParamInterface<TrimCase>
{
};

TEST_P(PreflightTrimTest, TextNearTheTrimEdgeIsFoundOnlyWithBleed)
{
    const TrimCase &c = GetParam();
    text(0, c.cx, c.cy, c.w, c.h, "Edge")->Angle = c.angle;
    TPreflightOptions options;
    options.Bleed = c.bleed;
    const QList<TPreflightFinding> findings = PreflightAlbum(document, options);
    ASSERT_EQ(findings.size(), c.found ? 1 : 0);
    if (c.found) {
        EXPECT_EQ(findings.first().Kind, TPreflightKind::NearTrimEdge);
    }
}

// On the 200 x 200 page a 40 x 20 box centred at x 22 starts 2 mm from the edge, and at y 186 or
// 188 ends 4 or 2 mm above the bottom; with 3 mm bleed 2 mm is reported and 4 mm is not. Turned 30
// degrees, its half-height grows to about 18.7, taking its lowest corner past 204.
const TrimCase trimCases[] = {
    {"2 mm from the left edge without bleed", 22, 100, 40, 20, 0, 0, false},
    {"2 mm from the left edge with bleed", 22, 100, 40, 20, 0, 3, true},
    {"4 mm from the bottom edge", 100, 186, 40, 20, 0, 3, false},
    {"2 mm from the bottom edge", 100, 188, 40, 20, 0, 3, true},
    {"turned so that its corners reach the edge", 100, 186, 40, 20, 30, 3, true},
    {"in the middle of the page", 100, 100, 40, 20, 0, 3, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PreflightTrimTest, testing::ValuesIn(trimCases),
                         [](const testing::TestParamInfo<TrimCase> &info) {
                             return CaseName(info.param.name, info.index);
                         });

// RateResolution gives None at 0, Poor below half the good value, Low from half up to just under
// it and Good from it on; for 300 the halfway point is 150, so 149 is Poor.
TEST(ResolutionRatingTest, HalfTheGoodResolutionIsPoorAndTheGoodOneItselfIsGood)
{
    const struct {
        int resolution, good;
        TResolutionRating rating;
    } cases[] = {
        {0, 200, TResolutionRating::None}, {99, 200, TResolutionRating::Poor},  {100, 200, TResolutionRating::Low},
        {199, 200, TResolutionRating::Low}, {200, 200, TResolutionRating::Good}, {149, 300, TResolutionRating::Poor},
        {299, 300, TResolutionRating::Low}, {300, 300, TResolutionRating::Good},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RateResolution(c.resolution, c.good), c.rating) << c.resolution << " of " << c.good;
}

} // namespace
