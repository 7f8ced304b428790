#pragma once

#include "datafile/DataFile.h"
#include "draw/Fontcache.h"
#include "draw/VectorLib.h"

#include <cstdint>
#include <memory>
#include <QDate>
#include <QString>

class TDrawContext;
class TKalenderTageListe;

// The colour value of a calendar section that is not filled at all.
constexpr uint32_t KalenderNoColor = 0x7FFFFFFF;

// Insets of a rectangle in percent of its own width (Left, Right) and height (Top, Bottom).
struct TPaddingData {
    float Right = 0;
    float Bottom = 0;
    float Top = 0;
    float Left = 0;

    // Moves the edges inwards, each measured on the rectangle as it was; returns whether the
    // result still has room (right >= left and bottom >= top). The rectangle changes either way.
    bool ApplyPadding(TRectF &r) const;

    bool operator==(const TPaddingData &) const = default;
};

// The appearance of one calendar element and the month it shows. Every size is a percentage (of
// the calendar's height or width for sections, of a cell's or row's height for fonts, of the
// rectangle for paddings and spacings), so a calendar scales with its element. Colours are
// 0x00BBGGRR or KalenderNoColor; alignments are the DT_ flags of DrawTextInRect.
//
// The fields carry the names of their keys in the album file. VisitFields hands every stored key
// to a visitor in the order of the key table, which is how loading and saving walk the record
// (saving writes "Typ" ahead of the others); the visitor offers Integer, Colour, Float, Bool,
// Byte, Font and Padding(key, field).
class TKalenderData
{
public:
    // Today's month and year, every other field at its default.
    TKalenderData();

    // Back to the defaults, except the month, the year, the layout, the title's position and
    // form, and whether the special-days strip shows with which size, font and alignment.
    void ResetDefaults();

    int Monat() const { return m_monat; }
    int Jahr() const { return m_jahr; }
    void SetMonat(int month); // clamped to 1..12
    void SetJahr(int year);   // clamped to 1700..2500
    QDate FirstDay() const;
    QDate LastDay() const;
    // The Monday-to-Sunday weeks the month touches: 4, 5 or 6.
    int WeeksInMonth() const;

    void LoadFromDataFile(TCustomDataFile &file, const QString &section);
    void SaveToDataFile(TCustomDataFile &file, const QString &section) const;

    template <class Visitor> void VisitFields(Visitor &visitor);
    template <class Visitor> void VisitFields(Visitor &visitor) const;

    bool operator==(const TKalenderData &) const = default;

private:
    int m_monat;
    int m_jahr;

public:
    TFontData WochentagFont;
    TFontData Font;
    uint32_t TextColorSonntag = 0x0000FF;
    uint32_t TextColorSamstag = 0x808080;
    uint32_t Color = KalenderNoColor;
    uint32_t ColorZeilen = KalenderNoColor;
    uint32_t ColorZellen = KalenderNoColor;
    TPaddingData CellPadding;
    TPaddingData RowPadding;
    TPaddingData CellSpacing;
    TPaddingData RowSpacing;
    float FontHeight = 50;
    int FTextAlign = 5;
    bool ShowWochentage = true;
    float WochentagSize = 15;
    TPaddingData WochentagCellPadding;
    TPaddingData WochentagRowPadding;
    TPaddingData WochentagCellSpacing;
    uint32_t WochentagColorZeile = KalenderNoColor;
    int WochentagTextAlign = 5;
    float WochentagFontHeight = 50;
    TPaddingData WochentagRowSpacing;
    uint32_t WochentagColorZelle = KalenderNoColor;
    bool ShowMonatJahr = true;
    int MonatJahrTextAlign = 5;
    float MonatJahrFontHeight = 50;
    float MonatJahrSize = 15;
    uint32_t MonatJahrColorZeile = KalenderNoColor;
    TFontData MonatJahrFont;
    TPaddingData MonatJahrRowPadding;
    TPaddingData MonatJahrRowSpacing;
    bool ShowMonatJahrOnBottom = false;
    bool MonatJahrZweizeilig = false;
    uint8_t Typ = 0; // 0 grid of weeks, 1 horizontal, 2 vertical
    uint32_t TextColorFeiertag = 0x0000FF;
    uint32_t TextColorGeburtstag = 0x800000;
    bool ShowSondertage = false;
    float SondertagFontHeight = 0;
    TFontData SondertagFont;
    float SondertagSize = 0;
    uint32_t SondertagColorZeile = KalenderNoColor;
    TPaddingData SondertagRowSpacing;
    TPaddingData SondertagRowPadding;
    int SonderTagTextAlign = 0;
    // The grid of weeks writes the names of holidays and birthdays under their day numbers.
    bool NamesInGrid = false;

private:
    template <class Self, class Visitor> static void visitFields(Self &self, Visitor &visitor);
};

// The month's name in the current language ("Januar" … "Dezember"); empty outside 1..12.
QString MonthName(int month);
// The short weekday name for 1 Monday … 7 Sunday ("Mo" … "So"); empty otherwise.
QString WeekdayName(int weekday);

// Draws a calendar record into a box in document millimetres. The painter borrows the record and
// the document's holiday and birthday lists; it keeps no state between drawings.
class TKalenderPainter
{
public:
    TKalenderPainter(const TKalenderData &data, TKalenderTageListe &holidays, TKalenderTageListe &birthdays);
    virtual ~TKalenderPainter();
    TKalenderPainter(const TKalenderPainter &) = delete;
    TKalenderPainter &operator=(const TKalenderPainter &) = delete;

    virtual void Paint(TDrawContext &ctx, float left, float top, float w, float h);

protected:
    // A solid fill without outline; nothing for KalenderNoColor.
    static void FillRect(TDrawContext &ctx, const TRectF &r, uint32_t colour);
    // Insets the strip by its spacing, fills it and insets it by its padding; returns the
    // rectangle left for the strip's content.
    static TRectF FilledStrip(TDrawContext &ctx, TRectF r, const TPaddingData &spacing, uint32_t colour,
                              const TPaddingData &padding);
    // The drawing font for a section: percent of height in points when percent > 0, else the
    // font's own size.
    static TFont SizedFont(const TFontData &font, float percent, float height);
    // The colour of a day number: holiday over Sunday over Saturday over birthday over "Font".
    uint32_t DayColour(QDate date) const;

    const TKalenderData &m_data;
    TKalenderTageListe &m_holidays;
    TKalenderTageListe &m_birthdays;
};

// A month as a grid of Monday-to-Sunday weeks under a row of weekday names.
class TKalenderPainter4x7 : public TKalenderPainter
{
public:
    using TKalenderPainter::TKalenderPainter;

    void Paint(TDrawContext &ctx, float left, float top, float w, float h) override;
    virtual void PaintWeekdays(TDrawContext &ctx, float left, float top, float w, float h);
    virtual void PaintTitle(TDrawContext &ctx, float left, float top, float w, float h);
    virtual void PaintDays(TDrawContext &ctx, float left, float top, float w, float h);
    virtual void PaintSpecialDays(TDrawContext &ctx, float left, float top, float w, float h);

protected:
    // Lays out the title strip at the top or bottom of the box; returns the height left for the rest
    // and moves top below the title when it is at the top.
    float PaintTitleStrip(TDrawContext &ctx, float left, float &top, float w, float h);

    // One cell per day of the month along the strip r, as the horizontal and vertical layouts
    // show them: the weekday names and the day numbers.
    void paintWeekdayList(TDrawContext &ctx, const TRectF &r, Qt::Orientation direction, int align,
                          bool weekendColours);
    void paintDayList(TDrawContext &ctx, const TRectF &r, Qt::Orientation direction);

private:
    void paintTwoLineTitle(TDrawContext &ctx, const TRectF &r);
    TRectF paintDayName(TDrawContext &ctx, QDate date, const TRectF &cell);
};

// All days of the month side by side in one row.
class TKalenderPainterHorizontal : public TKalenderPainter4x7
{
public:
    using TKalenderPainter4x7::TKalenderPainter4x7;

    void PaintWeekdays(TDrawContext &ctx, float left, float top, float w, float h) override;
    void PaintDays(TDrawContext &ctx, float left, float top, float w, float h) override;
};

// All days of the month one below the other, the weekday names in a column to their left.
class TKalenderPainterVertical : public TKalenderPainter4x7
{
public:
    using TKalenderPainter4x7::TKalenderPainter4x7;

    void Paint(TDrawContext &ctx, float left, float top, float w, float h) override;
    void PaintWeekdays(TDrawContext &ctx, float left, float top, float w, float h) override;
    void PaintDays(TDrawContext &ctx, float left, float top, float w, float h) override;
};

// The painter for the record's layout: 1 horizontal, 2 vertical, anything else the grid of weeks.
std::unique_ptr<TKalenderPainter>
CreateKalenderPainter(const TKalenderData &data, TKalenderTageListe &holidays, TKalenderTageListe &birthdays);

// The drawing font for a stored font description at a size in points; system colours (the
// window text colour of older files) come out black.
TFont KalenderDrawFont(const TFontData &font, float size);

template <class Self, class Visitor> void TKalenderData::visitFields(Self &self, Visitor &v)
{
    v.Integer("Monat", self.m_monat);
    v.Integer("Jahr", self.m_jahr);
    v.Font("WochentagFont", self.WochentagFont);
    v.Font("Font", self.Font);
    v.Colour("TextColorSonntag", self.TextColorSonntag);
    v.Colour("TextColorSamstag", self.TextColorSamstag);
    v.Colour("Color", self.Color);
    v.Colour("ColorZeilen", self.ColorZeilen);
    v.Colour("ColorZellen", self.ColorZellen);
    v.Padding("CellPadding", self.CellPadding);
    v.Padding("RowPadding", self.RowPadding);
    v.Padding("CellSpacing", self.CellSpacing);
    v.Padding("RowSpacing", self.RowSpacing);
    v.Float("FontHeight", self.FontHeight);
    v.Integer("FTextAlign", self.FTextAlign);
    v.Bool("ShowWochentage", self.ShowWochentage);
    v.Float("WochentagSize", self.WochentagSize);
    v.Padding("WochentagCellPadding", self.WochentagCellPadding);
    v.Padding("WochentagRowPadding", self.WochentagRowPadding);
    v.Padding("WochentagCellSpacing", self.WochentagCellSpacing);
    v.Colour("WochentagColorZeile", self.WochentagColorZeile);
    v.Integer("WochentagTextAlign", self.WochentagTextAlign);
    v.Float("WochentagFontHeight", self.WochentagFontHeight);
    v.Padding("WochentagRowSpacing", self.WochentagRowSpacing);
    v.Colour("WochentagColorZelle", self.WochentagColorZelle);
    v.Bool("ShowMonatJahr", self.ShowMonatJahr);
    v.Integer("MonatJahrTextAlign", self.MonatJahrTextAlign);
    v.Float("MonatJahrFontHeight", self.MonatJahrFontHeight);
    v.Float("MonatJahrSize", self.MonatJahrSize);
    v.Colour("MonatJahrColorZeile", self.MonatJahrColorZeile);
    v.Font("MonatJahrFont", self.MonatJahrFont);
    v.Padding("MonatJahrRowPadding", self.MonatJahrRowPadding);
    v.Padding("MonatJahrRowSpacing", self.MonatJahrRowSpacing);
    v.Bool("ShowMonatJahrOnBottom", self.ShowMonatJahrOnBottom);
    v.Bool("MonatJahrZweizeilig", self.MonatJahrZweizeilig);
    v.Byte("Typ", self.Typ);
    v.Colour("TextColorFeiertag", self.TextColorFeiertag);
    v.Colour("TextColorGeburtstag", self.TextColorGeburtstag);
    v.Bool("ShowSondertage", self.ShowSondertage);
    v.Float("SondertagFontHeight", self.SondertagFontHeight);
    v.Font("SondertagFont", self.SondertagFont);
    v.Float("SondertagSize", self.SondertagSize);
    v.Colour("SondertagColorZeile", self.SondertagColorZeile);
    v.Padding("SondertagRowSpacing", self.SondertagRowSpacing);
    v.Padding("SondertagRowPadding", self.SondertagRowPadding);
    v.Integer("SonderTagTextAlign", self.SonderTagTextAlign);
    v.Bool("SondertagNamenImRaster", self.NamesInGrid);
}

template <class Visitor> void TKalenderData::VisitFields(Visitor &visitor)
{
    visitFields(*this, visitor);
}

template <class Visitor> void TKalenderData::VisitFields(Visitor &visitor) const
{
    visitFields(*this, visitor);
}
