/*
 * Holds the settings of one calendar month on a page and draws that month in one of three layouts.
 * TKalenderData keeps its month and year in range, and is loaded and saved by handing its fields
 * through VisitFields to FieldReader or FieldWriter, so reading and writing share one walk over
 * the keys. CreateKalenderPainter chooses a painter by Typ. Each painter splits its rectangle into
 * title, weekday, day and special-day strips sized as percentages of the whole, and colours days
 * from the holiday and birthday lists it is given. A strip or cell is shrunk by its spacing before
 * its background is filled and by its padding afterwards, and its font size follows the height
 * that is left.
 */
#include "calendar/Kalender.h"

#include "calendar/KalenderBesondereTage.h"
#include "localization/Localize.h"
#include "draw/DrawContext.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Index 0 is January, so MonthName looks up month m at m - 1.
constexpr std::array<const char *, 12> kMonthNames = {"Januar",    "Februar", "März",     "April",
                                                      "Mai",       "Juni",    "Juli",     "August",
                                                      "September", "Oktober", "November", "Dezember"};
// Index 0 is Monday, the same order as QDate::dayOfWeek (1 is Monday, 7 is Sunday), so WeekdayName
// looks up weekday d at d - 1.
constexpr std::array<const char *, 7> kWeekdayNames = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};

// The German names are the keys of their translations; registering them lets a language file
// leave one out and still show German. Registered on first use, when the localizer is surely up.
QString translatedName(const char *germanName)
{
    // A function-local static is initialised once, even under concurrent first calls, so the names
    // are registered only on the first translation.
    static const bool registered = [] {
        for (const char *name : kMonthNames)
            RegisterString(QString::fromUtf8(name));
        for (const char *name : kWeekdayNames)
            RegisterString(QString::fromUtf8(name));
        return true;
    }();
    Q_UNUSED(registered);
    return Translate(QString::fromUtf8(germanName));
}

// The range both the constructor and SetJahr clamp the year to, so FirstDay and LastDay always get
// a year that QDate can represent.
constexpr int kFirstYear = 1700;
constexpr int kLastYear = 2500;
// The share of a day cell its special days' names take when the grid shows them.
constexpr float kDayNameShare = 0.4f;

float heightOf(const TRectF &r)
{
    return r.Bottom - r.Top;
}

// Column i of n equal columns of r, and row i of n equal rows.
TRectF columnOf(const TRectF &r, int i, int n)
{
    // Each column is the same width. For example, with a width of 70, n = 7 and i = 2, the column
    // spans Left + 20 to Left + 30.
    const float width = (r.Right - r.Left) / float(n);
    return RectF(r.Left + float(i) * width, r.Top, r.Left + float(i + 1) * width, r.Bottom);
}

// The same equal split as columnOf, but down the height, so row k of n is (k..k+1) × height / n
// from Top.
TRectF rowOf(const TRectF &r, int i, int n)
{
    const float height = heightOf(r) / float(n);
    return RectF(r.Left, r.Top + float(i) * height, r.Right, r.Top + float(i + 1) * height);
}

// Stored fonts carry their colour as 0x00BBGGRR, or with the top byte set as a system colour,
// which is the (black) window text colour in the files that use it.
uint32_t fontColour(const TFontData &font)
{
    // Example: 0xFF000008 has its top byte set and gives 0 (black). 0x000000FF has a clear top
    // byte, passes through unchanged and means red.
    return (quint32(font.Color) & 0xFF000000u) ? 0 : quint32(font.Color);
}

// The year of a two-line title uses 0.66 of the title font's height in screen pixels (96 dpi).
float reducedFontSize(float points)
{
    // Worked for 12 pt: 16 px, times 0.66 gives 10.56, which rounds to 11 px. 11 × 72 / 96 is
    // 8.25, which rounds to 8 pt.
    const long pixels = std::lround(points * 96.0f / 72.0f);
    const long reducedPixels = std::lrint(double(pixels) * 0.66);
    return float(std::lround(double(reducedPixels) * 72.0 / 96.0));
}

// Reads every key with the field's current value as default. A float that is not finite keeps
// the default: sizes feed straight into the geometry of the drawing.
struct FieldReader {
    // The file and section are held by reference, so a reader must not outlive the call to
    // VisitFields it serves.
    TCustomDataFile &file;
    const QString &section;

    void Integer(const char *key, int &value)
    {
        value = file.ReadInteger(section, QLatin1String(key), value);
    }
    // The value is read as a signed 32-bit integer and cast back, which matches how
    // FieldWriter::Colour stores it. Values with the top bit set, such as system colours,
    // therefore come back unchanged.
    void Colour(const char *key, uint32_t &value)
    {
        value = quint32(file.ReadInteger(section, QLatin1String(key), qint32(value)));
    }
    void Float(const char *key, float &value)
    {
        value = StoredRange::Percent.Clamp(file.ReadFloat(section, QLatin1String(key), value), value);
    }
    void Bool(const char *key, bool &value) { value = file.ReadBool(section, QLatin1String(key), value); }
    void Byte(const char *key, uint8_t &value)
    {
        // Unlike the other readers, this one falls back to 0 rather than to the field's current
        // value when the key is missing.
        value = uint8_t(file.ReadInteger(section, QLatin1String(key), 0));
    }
    void Font(const char *key, TFontData &font)
    {
        // The size is limited only when a font was actually read. A font left at its default keeps
        // its size.
        if (file.ReadFont(section, QLatin1String(key), font))
            font.Size = quint16(StoredRange::FontPoints.Clamp(font.Size, font.Size));
    }
    void Padding(const char *key, TPaddingData &padding)
    {
        const QString paddingSection = section + QLatin1String(key);
        const auto read = [&](const char *side) {
            return StoredRange::Percent.Clamp(file.ReadFloat(paddingSection, QLatin1String(side), 0), 0);
        };
        // Opposite sides take at most the whole rectangle, so that what is left never has a
        // negative width or height.
        padding.Left = read("Left");
        padding.Top = read("Top");
        padding.Right = std::min(read("Right"), 100 - padding.Left);
        padding.Bottom = std::min(read("Bottom"), 100 - padding.Top);
    }
};

// Mirrors FieldReader key for key, so whatever SaveToDataFile writes is what LoadFromDataFile
// reads back.
struct FieldWriter {
    TCustomDataFile &file;
    const QString &section;

    void Integer(const char *key, int value) { file.WriteInteger(section, QLatin1String(key), value); }
    // Written signed so that a colour above 0x7FFFFFFF fits the integer key.
    void Colour(const char *key, uint32_t value)
    {
        file.WriteInteger(section, QLatin1String(key), qint32(value));
    }
    void Float(const char *key, float value) { file.WriteFloat(section, QLatin1String(key), value); }
    void Bool(const char *key, bool value) { file.WriteBool(section, QLatin1String(key), value); }
    // The layout goes first of all (SaveToDataFile), not at its place in the table.
    void Byte(const char *, uint8_t) {}
    void Font(const char *key, const TFontData &font) { file.WriteFont(section, QLatin1String(key), font); }
    // Each padding gets its own section, named by the owning section plus the key, with one float
    // per side.
    void Padding(const char *key, const TPaddingData &padding)
    {
        const QString paddingSection = section + QLatin1String(key);
        file.WriteFloat(paddingSection, QStringLiteral("Left"), padding.Left);
        file.WriteFloat(paddingSection, QStringLiteral("Top"), padding.Top);
        file.WriteFloat(paddingSection, QStringLiteral("Right"), padding.Right);
        file.WriteFloat(paddingSection, QStringLiteral("Bottom"), padding.Bottom);
    }
};

// Used by the constructor for the weekday, day and title fonts. The special-day font starts from
// platformDefaultFont instead.
TFontData defaultDayFont()
{
    TFontData font;
    font.Name = QStringLiteral("Arial");
    font.Size = 8;
    font.Color = 0;
    return font;
}

// What a new font of the platform looks like: the size and window text colour every toolkit font
// starts with.
TFontData platformDefaultFont()
{
    TFontData font = defaultDayFont();
    font.Color = TFontData::clWindowText;
    return font;
}

} // namespace

// Shrinks r by percentages of its own width and height. For example, with a width of 200 and Left
// = 10, r.Left moves in by 20. Returns false when the sides cross, and r is still changed in that
// case.
bool TPaddingData::ApplyPadding(TRectF &r) const
{
    const float width = r.Right - r.Left;
    const float height = r.Bottom - r.Top;
    r.Left += Left * width / 100;
    r.Top += Top * height / 100;
    r.Right -= Right * width / 100;
    r.Bottom -= Bottom * height / 100;
    return r.Right >= r.Left && r.Bottom >= r.Top;
}

// Starts on the current month. The current year is clamped to 1700..2500, so the dates stay valid.
TKalenderData::TKalenderData()
    : m_monat(QDate::currentDate().month()),
      m_jahr(std::clamp(QDate::currentDate().year(), kFirstYear, kLastYear)), WochentagFont(defaultDayFont()),
      Font(defaultDayFont()), MonatJahrFont(defaultDayFont()), SondertagFont(platformDefaultFont())
{
}

// Everything except the month, year, layout type and the title and special-day settings copied
// below returns to the constructor's defaults.
void TKalenderData::ResetDefaults()
{
    // A full copy is taken before *this is overwritten, because the kept fields are restored from
    // it.
    const TKalenderData kept = *this;
    *this = TKalenderData();
    m_monat = kept.m_monat;
    m_jahr = kept.m_jahr;
    Typ = kept.Typ;
    ShowMonatJahrOnBottom = kept.ShowMonatJahrOnBottom;
    MonatJahrZweizeilig = kept.MonatJahrZweizeilig;
    ShowSondertage = kept.ShowSondertage;
    SondertagFontHeight = kept.SondertagFontHeight;
    SondertagFont = kept.SondertagFont;
    SondertagSize = kept.SondertagSize;
    SonderTagTextAlign = kept.SonderTagTextAlign;
    NamesInGrid = kept.NamesInGrid;
}

// A month out of range is pulled to the nearest end. For example, 13 becomes 12 and 0 becomes 1.
void TKalenderData::SetMonat(int month)
{
    m_monat = std::clamp(month, 1, 12);
}

void TKalenderData::SetJahr(int year)
{
    m_jahr = std::clamp(year, kFirstYear, kLastYear);
}

QDate TKalenderData::FirstDay() const
{
    return QDate(m_jahr, m_monat, 1);
}

// The day count comes from the first of the month, so leap years give 29 days in February.
QDate TKalenderData::LastDay() const
{
    const QDate first = FirstDay();
    return QDate(m_jahr, m_monat, first.daysInMonth());
}

// Counts the rows a Monday-first grid needs. It walks from the Monday on or before the 1st, one
// week at a time, while that Monday is not past the last day. A 31-day month that starts on a
// Sunday starts the walk six days before the 1st and counts 6 Mondays, so 6 rows.
int TKalenderData::WeeksInMonth() const
{
    const QDate last = LastDay();
    int weeks = 0;
    for (QDate monday = FirstDay().addDays(1 - FirstDay().dayOfWeek()); monday <= last;
         monday = monday.addDays(7))
        ++weeks;
    return weeks;
}

void TKalenderData::LoadFromDataFile(TCustomDataFile &file, const QString &section)
{
    // Resets first, so keys missing from the file take default values instead of whatever the
    // object held before. The fields ResetDefaults keeps are the exception and keep their earlier
    // values.
    ResetDefaults();
    FieldReader reader{file, section};
    VisitFields(reader);
    // A month or year out of range would leave the calendar without dates to draw.
    SetMonat(m_monat);
    SetJahr(m_jahr);
}

void TKalenderData::SaveToDataFile(TCustomDataFile &file, const QString &section) const
{
    // The layout type is written first and on its own, because FieldWriter::Byte writes nothing.
    file.WriteInteger(section, QStringLiteral("Typ"), Typ);
    FieldWriter writer{file, section};
    VisitFields(writer);
}

// An out-of-range month gives an empty string rather than reading past the table.
QString MonthName(int month)
{
    if (month < 1 || month > 12)
        return QString();
    return translatedName(kMonthNames[month - 1]);
}

QString WeekdayName(int weekday)
{
    if (weekday < 1 || weekday > 7)
        return QString();
    return translatedName(kWeekdayNames[weekday - 1]);
}

// Builds a drawing font from stored font data, taking the style flags and charset as stored and
// the colour through fontColour. The size is the one passed in, not font.Size.
TFont KalenderDrawFont(const TFontData &font, float size)
{
    TFont result;
    result.Name = font.Name;
    result.Size = size;
    result.Bold = font.bold();
    result.Italic = font.italic();
    result.Underline = font.underline();
    result.StrikeOut = font.strikeOut();
    result.Color = fontColour(font);
    result.Charset = font.Charset;
    return result;
}

// ---- TKalenderPainter ----

TKalenderPainter::TKalenderPainter(const TKalenderData &data, TKalenderTageListe &holidays,
                                   TKalenderTageListe &birthdays)
    : m_data(data), m_holidays(holidays), m_birthdays(birthdays)
{
}

TKalenderPainter::~TKalenderPainter() = default;

// The base painter draws nothing. CreateKalenderPainter returns only the three layout painters.
void TKalenderPainter::Paint(TDrawContext &, float, float, float, float)
{
}

// KalenderNoColor means "no background", so nothing is drawn and the area underneath shows
// through.
void TKalenderPainter::FillRect(TDrawContext &ctx, const TRectF &r, uint32_t colour)
{
    if (colour == KalenderNoColor)
        return;
    ctx.Brush().Style = TBrushStyle::Solid;
    ctx.Brush().Color = colour;
    ctx.Rectangle(r);
}

// The spacing is taken off before the fill and the padding after it, so the spacing stays unfilled
// around the colour and the padding sits between the colour and the content. The result of
// ApplyPadding is ignored here, so a padding with no room can leave a rectangle with negative
// size.
TRectF TKalenderPainter::FilledStrip(TDrawContext &ctx, TRectF r, const TPaddingData &spacing,
                                     uint32_t colour, const TPaddingData &padding)
{
    spacing.ApplyPadding(r);
    FillRect(ctx, r, colour);
    padding.ApplyPadding(r);
    return r;
}

// A percent of zero or less keeps the stored point size.
TFont TKalenderPainter::SizedFont(const TFontData &font, float percent, float height)
{
    if (percent <= 0)
        return KalenderDrawFont(font, font.Size);
    // A padding without room gives a negative height, and the text shrinks to nothing; a size from
    // a damaged file stops where a stored font's size does.
    const float points = std::nearbyint(percent * height / 100.0f / 25.4f * 72.0f);
    // The formula takes percent of the height and converts millimetres to points (25.4 mm = 72
    // pt). For example, 50 % of 20 gives 10 mm, which is 28.35 pt and rounds to 28.
    return KalenderDrawFont(font, std::clamp(points, 0.0f, float(std::numeric_limits<quint16>::max())));
}

// Later checks override earlier ones, so the order of precedence is holiday, then Sunday, then
// Saturday, then birthday, then the day font's colour. A birthday on a Saturday is therefore drawn
// in the Saturday colour.
uint32_t TKalenderPainter::DayColour(QDate date) const
{
    uint32_t colour = fontColour(m_data.Font);
    if (m_birthdays.ContainsDate(date))
        colour = m_data.TextColorGeburtstag;
    if (date.dayOfWeek() == Qt::Saturday)
        colour = m_data.TextColorSamstag;
    if (date.dayOfWeek() == Qt::Sunday)
        colour = m_data.TextColorSonntag;
    if (m_holidays.ContainsDate(date))
        colour = m_data.TextColorFeiertag;
    return colour;
}

// ---- TKalenderPainter4x7 ----

void TKalenderPainter4x7::Paint(TDrawContext &ctx, float left, float top, float w, float h)
{
    // The pen is cleared so that filled rectangles have no outline, and it is set back to solid at
    // the end. Any early return added here must restore it.
    ctx.SetPenStyle(TPenStyle::Clear);
    FillRect(ctx, RectF(left, top, left + w, top + h), m_data.Color);
    // Passing top by reference moves it below a title placed at the top. The return value is the
    // height left for everything else.
    float remaining = PaintTitleStrip(ctx, left, top, w, h);
    if (m_data.ShowWochentage) {
        const float weekdaysHeight = h * m_data.WochentagSize / 100;
        PaintWeekdays(ctx, left, top, w, weekdaysHeight);
        remaining -= weekdaysHeight;
        top += weekdaysHeight;
    }
    // The special-day strip takes its height from the bottom of what remains, so the day grid ends
    // just above it.
    if (m_data.ShowSondertage) {
        const float specialHeight = h * m_data.SondertagSize / 100;
        remaining -= specialHeight;
        PaintSpecialDays(ctx, left, top + remaining, w, specialHeight);
    }
    PaintDays(ctx, left, top, w, remaining);
    ctx.SetPenStyle(TPenStyle::Solid);
}

// With the title shown at the bottom, top is not moved. The title still takes MonatJahrSize
// percent of h off the remaining height.
float TKalenderPainter4x7::PaintTitleStrip(TDrawContext &ctx, float left, float &top, float w, float h)
{
    if (!m_data.ShowMonatJahr)
        return h;
    const float titleHeight = h * m_data.MonatJahrSize / 100;
    if (m_data.ShowMonatJahrOnBottom) {
        PaintTitle(ctx, left, top + h - titleHeight, w, titleHeight);
    } else {
        PaintTitle(ctx, left, top, w, titleHeight);
        top += titleHeight;
    }
    return h - titleHeight;
}

void TKalenderPainter4x7::PaintTitle(TDrawContext &ctx, float left, float top, float w, float h)
{
    const TRectF r = FilledStrip(ctx, RectF(left, top, left + w, top + h), m_data.MonatJahrRowSpacing,
                                 m_data.MonatJahrColorZeile, m_data.MonatJahrRowPadding);
    // The font is sized from the title strip after spacing and padding have been applied, so the
    // text grows with the strip.
    ctx.SetFont(SizedFont(m_data.MonatJahrFont, m_data.MonatJahrFontHeight, heightOf(r)));
    if (m_data.MonatJahrZweizeilig)
        paintTwoLineTitle(ctx, r);
    else
        ctx.DrawTextInRect(QStringLiteral("%1 %2").arg(MonthName(m_data.Monat())).arg(m_data.Jahr()),
                           m_data.MonatJahrTextAlign, r.Left, r.Top, r.Right, r.Bottom);
}

// The month name over the smaller year, aligned in the strip as one block.
void TKalenderPainter4x7::paintTwoLineTitle(TDrawContext &ctx, const TRectF &r)
{
    // The month font is the one PaintTitle has just set. The year is measured and drawn in a font
    // about two thirds of its size.
    const TFont monthFont = ctx.Font();
    TFont yearFont = monthFont;
    yearFont.Size = reducedFontSize(monthFont.Size);
    const QString month = MonthName(m_data.Monat());
    const QString year = QString::number(m_data.Jahr());
    const float monthWidth = ctx.TextWidth(month);
    const float monthHeight = ctx.TextHeight(month);
    ctx.SetFont(yearFont);
    const float yearWidth = ctx.TextWidth(year);
    const float yearHeight = ctx.TextHeight(year);

    // Each line is aligned on its own horizontally, while the two lines are placed vertically as
    // one block of monthHeight + yearHeight.
    const int align = m_data.MonatJahrTextAlign;
    const auto alignedX = [&](float width) {
        if (align & DT_RIGHT)
            return r.Right - width;
        if (align & DT_CENTER)
            return (r.Left + r.Right - width) / 2;
        return r.Left;
    };
    float y = r.Top;
    if (align & DT_BOTTOM)
        y = r.Bottom - monthHeight - yearHeight;
    else if (align & DT_VCENTER)
        y = (r.Top + r.Bottom - monthHeight - yearHeight) / 2;

    ctx.SetFont(monthFont);
    ctx.DrawText(month, 0, alignedX(monthWidth), y);
    ctx.SetFont(yearFont);
    ctx.DrawText(year, 0, alignedX(yearWidth), y + monthHeight);
}

void TKalenderPainter4x7::PaintSpecialDays(TDrawContext &ctx, float left, float top, float w, float h)
{
    const QString holidays = m_holidays.TextForMonth(m_data.Jahr(), m_data.Monat(), QStringLiteral(", "));
    const QString birthdays = m_birthdays.TextForMonth(m_data.Jahr(), m_data.Monat(), QStringLiteral(", "));

    const TRectF r = FilledStrip(ctx, RectF(left, top, left + w, top + h), m_data.SondertagRowSpacing,
                                 m_data.SondertagColorZeile, m_data.SondertagRowPadding);
    TFont font = SizedFont(m_data.SondertagFont, m_data.SondertagFontHeight, heightOf(r));
    ctx.SetFont(font);

    // DT_CALCRECT measures the height the wrapped text would need without drawing it. Empty lists
    // count as 0 so they take no space.
    const auto measure = [&](const QString &text) {
        return text.isEmpty()
                   ? 0.0f
                   : ctx.DrawTextInRect(text, DT_WORDBREAK | DT_CALCRECT, r.Left, r.Top, r.Right, r.Bottom);
    };
    // Holidays and birthdays are drawn as two blocks in different colours, so vertical alignment
    // is worked out here for their combined height.
    const float total = measure(holidays) + measure(birthdays);
    const int align = m_data.SonderTagTextAlign;
    float y = r.Top;
    if (align & DT_BOTTOM)
        y = r.Bottom - total;
    else if (align & DT_VCENTER)
        y = r.Top + (heightOf(r) - total) / 2;
    // When the text is taller than the strip, it starts at the top rather than above it.
    y = std::max(r.Top, y);

    // The vertical flags are removed because y already carries the alignment. Each block is drawn
    // from its own top, with birthdays directly below the holidays' measured height.
    const int flags = (align | DT_WORDBREAK) & ~(DT_VCENTER | DT_BOTTOM);
    if (!holidays.isEmpty()) {
        font.Color = m_data.TextColorFeiertag;
        ctx.SetFont(font);
        y += ctx.DrawTextInRect(holidays, flags, r.Left, y, r.Right, r.Bottom);
    }
    if (!birthdays.isEmpty()) {
        font.Color = m_data.TextColorGeburtstag;
        ctx.SetFont(font);
        ctx.DrawTextInRect(birthdays, flags, r.Left, y, r.Right, r.Bottom);
    }
}

void TKalenderPainter4x7::PaintWeekdays(TDrawContext &ctx, float left, float top, float w, float h)
{
    const TRectF inner = FilledStrip(ctx, RectF(left, top, left + w, top + h), m_data.WochentagRowSpacing,
                                     m_data.WochentagColorZeile, m_data.WochentagRowPadding);
    const auto cellAt = [&](int i) {
        TRectF cell = columnOf(inner, i, 7);
        m_data.WochentagCellSpacing.ApplyPadding(cell);
        return cell;
    };

    // All seven names share one size, taken from the first cell's padded height, since every
    // column has the same height.
    TRectF firstText = cellAt(0);
    m_data.WochentagCellPadding.ApplyPadding(firstText);
    ctx.SetFont(SizedFont(m_data.WochentagFont, m_data.WochentagFontHeight, heightOf(firstText)));
    for (int i = 0; i < 7; ++i) {
        TRectF cell = cellAt(i);
        FillRect(ctx, cell, m_data.WochentagColorZelle);
        m_data.WochentagCellPadding.ApplyPadding(cell);
        ctx.DrawTextInRect(WeekdayName(i + 1), m_data.WochentagTextAlign, cell.Left, cell.Top, cell.Right,
                           cell.Bottom);
    }
}

void TKalenderPainter4x7::PaintDays(TDrawContext &ctx, float left, float top, float w, float h)
{
    const TRectF r = RectF(left, top, left + w, top + h);
    // The number of rows follows the month (4 to 6), so rows get taller in months that need fewer
    // weeks.
    const int rows = m_data.WeeksInMonth();
    const auto rowAt = [&](int k) {
        TRectF row = rowOf(r, k, rows);
        m_data.RowSpacing.ApplyPadding(row);
        return row;
    };
    // All row backgrounds are filled before any cell, so cells are painted over their rows.
    for (int k = 0; k < rows; ++k)
        FillRect(ctx, rowAt(k), m_data.ColorZeilen);

    const QDate first = m_data.FirstDay();
    // Monday-first column of the 1st: Monday gives 0 and Sunday gives 6. Each day moves one column
    // and wraps to the next row after Sunday.
    int column = first.dayOfWeek() - 1;
    int row = 0;
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        TRectF cells = rowAt(row);
        m_data.RowPadding.ApplyPadding(cells);
        TRectF cell = columnOf(cells, column, 7);
        m_data.CellSpacing.ApplyPadding(cell);
        TRectF text = cell;
        // ApplyPadding moves the text rectangle even when it reports no room, so the fallback
        // below starts again from the unpadded cell.
        const bool roomy = m_data.CellPadding.ApplyPadding(text);

        FillRect(ctx, cell, m_data.ColorZellen);
        if (!roomy)
            text = cell;
        const QDate date = first.addDays(day - 1);
        // With names in the grid, the number is drawn only in the upper part of the cell that
        // paintDayName returns.
        if (m_data.NamesInGrid)
            text = paintDayName(ctx, date, text);
        TFont font = SizedFont(m_data.Font, m_data.FontHeight, heightOf(text));
        font.Color = DayColour(date);
        ctx.SetFont(font);
        ctx.DrawTextInRect(QString::number(day), m_data.FTextAlign, text.Left, text.Top, text.Right,
                           text.Bottom);

        if (++column > 6) {
            column = 0;
            ++row;
        }
    }
}

// The names of the day's holidays and birthdays along the lower edge of its cell, in the day's
// colour and the special-days font; returns the part of the cell above them for the number.
TRectF TKalenderPainter4x7::paintDayName(TDrawContext &ctx, QDate date, const TRectF &cell)
{
    // The number keeps the upper 60 % (1 − 0.4) whether or not the day has names, so numbers line
    // up across all cells.
    TRectF number = cell;
    number.Bottom = cell.Top + heightOf(cell) * (1 - kDayNameShare);
    QStringList names;
    QString name;
    if (m_holidays.TextOfDate(date, name))
        names.append(name);
    if (m_birthdays.TextOfDate(date, name))
        names.append(name);
    if (names.isEmpty())
        return number;
    TRectF lower = cell;
    lower.Top = number.Bottom;
    // The names use the special-day font at 80 % of the lower band's height, coloured like the
    // day's number.
    TFont font = SizedFont(m_data.SondertagFont, 80, heightOf(lower));
    font.Color = DayColour(date);
    ctx.SetFont(font);
    ctx.DrawTextInRect(names.join(QStringLiteral(", ")), DT_CENTER | DT_VCENTER, lower.Left, lower.Top, lower.Right,
                       lower.Bottom);
    return number;
}

// Lays out one cell per day of the month, divided equally along the given direction. For example,
// a 30-day month in a width of 300 gives cells 10 wide.
void TKalenderPainter4x7::paintDayList(TDrawContext &ctx, const TRectF &r, Qt::Orientation direction)
{
    const QDate first = m_data.FirstDay();
    const int days = first.daysInMonth();
    for (int j = 0; j < days; ++j) {
        TRectF cell = direction == Qt::Horizontal ? columnOf(r, j, days) : rowOf(r, j, days);
        m_data.CellSpacing.ApplyPadding(cell);
        FillRect(ctx, cell, m_data.ColorZellen);
        m_data.CellPadding.ApplyPadding(cell);
        TFont font = SizedFont(m_data.Font, m_data.FontHeight, heightOf(cell));
        font.Color = DayColour(first.addDays(j));
        ctx.SetFont(font);
        ctx.DrawTextInRect(QString::number(j + 1), m_data.FTextAlign, cell.Left, cell.Top, cell.Right,
                           cell.Bottom);
    }
}

// Gives one weekday name per day of the month, in the same equal cells as paintDayList, so each
// name lines up with its day. Saturday and Sunday take their text colours only when weekendColours
// is set.
void TKalenderPainter4x7::paintWeekdayList(TDrawContext &ctx, const TRectF &r, Qt::Orientation direction,
                                           int align, bool weekendColours)
{
    const QDate first = m_data.FirstDay();
    const int days = first.daysInMonth();
    for (int j = 0; j < days; ++j) {
        TRectF cell = direction == Qt::Horizontal ? columnOf(r, j, days) : rowOf(r, j, days);
        m_data.WochentagCellSpacing.ApplyPadding(cell);
        FillRect(ctx, cell, m_data.WochentagColorZelle);
        m_data.WochentagCellPadding.ApplyPadding(cell);
        TFont font = SizedFont(m_data.WochentagFont, m_data.WochentagFontHeight, heightOf(cell));
        const int weekday = first.addDays(j).dayOfWeek();
        if (weekendColours && weekday == Qt::Saturday)
            font.Color = m_data.TextColorSamstag;
        if (weekendColours && weekday == Qt::Sunday)
            font.Color = m_data.TextColorSonntag;
        ctx.SetFont(font);
        ctx.DrawTextInRect(WeekdayName(weekday), align, cell.Left, cell.Top, cell.Right, cell.Bottom);
    }
}

// ---- TKalenderPainterHorizontal ----

void TKalenderPainterHorizontal::PaintWeekdays(TDrawContext &ctx, float left, float top, float w, float h)
{
    // The strip here is shrunk by the weekday cell spacing and padding, and each cell is then
    // shrunk by them again inside paintWeekdayList.
    const TRectF r = FilledStrip(ctx, RectF(left, top, left + w, top + h), m_data.WochentagCellSpacing,
                                 m_data.WochentagColorZeile, m_data.WochentagCellPadding);
    paintWeekdayList(ctx, r, Qt::Horizontal, m_data.FTextAlign, false);
}

void TKalenderPainterHorizontal::PaintDays(TDrawContext &ctx, float left, float top, float w, float h)
{
    const TRectF r = FilledStrip(ctx, RectF(left, top, left + w, top + h), m_data.CellSpacing,
                                 m_data.ColorZeilen, m_data.CellPadding);
    paintDayList(ctx, r, Qt::Horizontal);
}

// ---- TKalenderPainterVertical ----

void TKalenderPainterVertical::Paint(TDrawContext &ctx, float left, float top, float w, float h)
{
    // Same order as the grid layout, except the weekday names form a column on the left,
    // WochentagSize percent of the width, beside the day column.
    ctx.SetPenStyle(TPenStyle::Clear);
    FillRect(ctx, RectF(left, top, left + w, top + h), m_data.Color);
    float remaining = PaintTitleStrip(ctx, left, top, w, h);
    // The special-day strip is taken off the bottom before the columns, so both columns share the
    // height that is left.
    if (m_data.ShowSondertage) {
        const float specialHeight = h * m_data.SondertagSize / 100;
        remaining -= specialHeight;
        PaintSpecialDays(ctx, left, top + remaining, w, specialHeight);
    }
    float daysLeft = left;
    float daysWidth = w;
    if (m_data.ShowWochentage) {
        const float weekdaysWidth = w * m_data.WochentagSize / 100;
        PaintWeekdays(ctx, left, top, weekdaysWidth, remaining);
        daysLeft += weekdaysWidth;
        daysWidth -= weekdaysWidth;
    }
    PaintDays(ctx, daysLeft, top, daysWidth, remaining);
    ctx.SetPenStyle(TPenStyle::Solid);
}

void TKalenderPainterVertical::PaintWeekdays(TDrawContext &ctx, float left, float top, float w, float h)
{
    const TRectF r = FilledStrip(ctx, RectF(left, top, left + w, top + h), m_data.WochentagRowSpacing,
                                 m_data.WochentagColorZeile, m_data.WochentagRowPadding);
    paintWeekdayList(ctx, r, Qt::Vertical, m_data.WochentagTextAlign, true);
}

void TKalenderPainterVertical::PaintDays(TDrawContext &ctx, float left, float top, float w, float h)
{
    const TRectF r = FilledStrip(ctx, RectF(left, top, left + w, top + h), m_data.RowSpacing,
                                 m_data.ColorZeilen, m_data.RowPadding);
    paintDayList(ctx, r, Qt::Vertical);
}

// Typ 1 gives the horizontal painter and Typ 2 the vertical one. Any other value, including a
// damaged one from a file, gives the grid.
std::unique_ptr<TKalenderPainter>
CreateKalenderPainter(const TKalenderData &data, TKalenderTageListe &holidays, TKalenderTageListe &birthdays)
{
    switch (data.Typ) {
    case 1:
        return std::make_unique<TKalenderPainterHorizontal>(data, holidays, birthdays);
    case 2:
        return std::make_unique<TKalenderPainterVertical>(data, holidays, birthdays);
    default:
        return std::make_unique<TKalenderPainter4x7>(data, holidays, birthdays);
    }
}
