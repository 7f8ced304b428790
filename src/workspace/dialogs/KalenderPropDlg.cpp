/*
 * Edits a calendar element's TKalenderData in a fixed-size dialog of four tabs, the fourth kept
 * hidden. Each add helper creates its widgets and pushes a TBinding to m_bindings: a show lambda
 * that copies one field, reached through a pointer to member, into the widgets, and a read lambda
 * that copies it back. LoadControls runs every show against the element's data. apply runs every
 * read on a copy, and only when none throws EError does it record an undo step and store the copy
 * in the element, or in every calendar of the document for OK for all.
 */
#include "workspace/dialogs/KalenderPropDlg.h"

#include "calendar/Kalender.h"
#include "document/ZereroduDocument.h"
#include "platform/Error.h"
#include "workspace/common/ColorPopupButton.h"
#include "workspace/common/FloatEdit.h"
#include "workspace/common/FontBoxes.h"
#include "workspace/common/Multicaster.h"
#include "workspace/history/UndoManager.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

namespace {

// Width in pixels of each padding edit; numberEdit makes its edits 16 pixels wider.
constexpr int kNumberEditWidth = 44;
// The four edits of a padding row, left to right.
constexpr std::array<float TPaddingData::*, 4> kPaddingSides = {&TPaddingData::Left, &TPaddingData::Top,
                                                                &TPaddingData::Right, &TPaddingData::Bottom};

// The no-colour value of the record and the one of the colour buttons.
uint32_t shownColour(uint32_t colour)
{
    // Only the record's no-colour value is mapped; readColour undoes the mapping, so any colour
    // survives a show followed by a read unchanged.
    return colour == KalenderNoColor ? TZQColorPopupButton::kNoColor : colour;
}

uint32_t readColour(uint32_t colour)
{
    return colour == TZQColorPopupButton::kNoColor ? KalenderNoColor : colour;
}

QLabel *namedLabel(QWidget *parent, const QString &name, const char *text)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    return label;
}

// A glyph of lines set as the alignment flag says: left, centred or right (1, 2), or a bar at the
// top, the middle or the bottom of a frame (vertical flags 0, 4, 8 given as 16 + flag).
QIcon alignmentGlyph(int flag)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    if (flag < 16) {
        const int lengths[] = {12, 8, 12, 6, 10};
        for (int i = 0; i < 5; ++i) {
            // Horizontal start of line i: centred for flag 1, ending at x 13 for flag 2, otherwise
            // at x 2; a line of length 8 starts at 4 when centred and at 6 when right-aligned.
            const int x = flag == 1 ? (16 - lengths[i]) / 2 : flag == 2 ? 14 - lengths[i] : 2;
            // Five lines two pixels apart, from y 3 to y 11, with varying lengths so that the
            // alignment shows.
            painter.drawLine(x, 3 + 2 * i, x + lengths[i] - 1, 3 + 2 * i);
        }
    } else {
        painter.drawRect(2, 1, 11, 13);
        // A bar three pixels high inside the frame: at y 3 for 16, y 6 for 20 and y 10 for 24.
        const int y = flag == 16 + 4 ? 6 : flag == 16 + 8 ? 10 : 3;
        painter.fillRect(4, y, 8, 3, Qt::black);
    }
    return QIcon(pixmap);
}

QToolButton *toggleButton(QWidget *parent, const QString &name, const char *hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setToolTip(QString::fromUtf8(hint));
    // The hint is also the text, so the button shows it until it is given an icon and the
    // icon-only style.
    button->setText(QString::fromUtf8(hint));
    button->setAutoRaise(true);
    return button;
}

QLabel *percent(QWidget *parent)
{
    return new QLabel(QStringLiteral("%"), parent);
}

} // namespace

// The dialog keeps a reference to the element, so the element must outlive it.
TKalenderPropDlg::TKalenderPropDlg(QWidget *parent, TFBKalenderElement &element)
    : QDialog(parent), TLocalizerForm(this), m_element(element), pcKalender(new QTabWidget(this))
{
    setObjectName(QStringLiteral("KalenderPropDlg"));
    setWindowTitle(QStringLiteral("Kalendereigenschaften"));
    // A fixed size with only the close button in its title.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    pcKalender->setObjectName(QStringLiteral("pcKalender"));
    createCalendarTab();
    createWeekdayTab();
    createTitleTab();
    createSpecialDaysTab();
    // The settings of the special-days strip stay as they are, out of the user's reach.
    pcKalender->setTabVisible(3, false);
    pcKalender->setCurrentIndex(0);

    auto *buttons = new QDialogButtonBox(this);
    const auto addButton = [&](const char *name, const char *text, QDialogButtonBox::ButtonRole role) {
        QPushButton *button = buttons->addButton(QString::fromUtf8(text), role);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    // Both OK buttons and Apply run apply; OK for all also stores the values in every calendar of
    // the document.
    QPushButton *forAll = addButton("BtnOKfuerAlle", "OK für alle", QDialogButtonBox::AcceptRole);
    QPushButton *ok = addButton("BtnOK", "OK", QDialogButtonBox::AcceptRole);
    QPushButton *cancel = addButton("BtnAbbrechen", "Abbrechen", QDialogButtonBox::RejectRole);
    QPushButton *applyButton = addButton("BtnUebernehmen", "Übernehmen", QDialogButtonBox::ApplyRole);
    ok->setDefault(true);
    // The dialog closes only when apply succeeds; after a read error it stays open with the values
    // as entered.
    connect(forAll, &QPushButton::clicked, this, [this] {
        if (apply(true))
            accept();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        if (apply(false))
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Apply leaves the dialog open, and each press records its own undo step.
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(false); });

    auto *layout = new QVBoxLayout(this);
    // With a fixed size constraint the dialog takes the size its contents ask for and cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(pcKalender);
    layout->addWidget(buttons);
    // LoadControls comes after every tab is built, because only then does m_bindings hold all
    // bindings.
    InitLocalizerForm();
    LoadControls();
}

QVBoxLayout *TKalenderPropDlg::addTab(const char *name, const QString &caption)
{
    // The page is the parent of every widget of its tab; the helpers find it again through
    // tab->parentWidget().
    auto *page = new QWidget(pcKalender);
    page->setObjectName(QString::fromLatin1(name));
    pcKalender->addTab(page, caption);
    auto *layout = new QVBoxLayout(page);
    return layout;
}

void TKalenderPropDlg::createCalendarTab()
{
    QVBoxLayout *tab = addTab("tsKalender", QStringLiteral("Kalender"));
    // Only this font shows its height in full precision; the other sections show theirs with at
    // most two decimals.
    addFontGroup(tab, QStringLiteral("Font"), &TKalenderData::Font, true, true, QStringLiteral("FTextAlign"),
                 &TKalenderData::FTextAlign, QStringLiteral("FontHeight"), &TKalenderData::FontHeight, true);
    addColourGroup(tab, QStringLiteral("Kalender"),
                   {{"Hintergrundfarbe", "Color", &TKalenderData::Color, true},
                    {"Zeilenfarbe", "ColorZeilen", &TKalenderData::ColorZeilen, true},
                    {"Zellenfarbe", "ColorZellen", &TKalenderData::ColorZellen, true},
                    {"Fontfarbe Samstag", "TextColorSamstag", &TKalenderData::TextColorSamstag, false},
                    {"Fontfarbe Sonntag", "TextColorSonntag", &TKalenderData::TextColorSonntag, false}});
    addSpacingGroup(tab, "Zeilenabstände", QStringLiteral("RowSpacing"), &TKalenderData::RowSpacing,
                    QStringLiteral("RowPadding"), &TKalenderData::RowPadding);
    addSpacingGroup(tab, "Zellenabstände", QStringLiteral("CellSpacing"), &TKalenderData::CellSpacing,
                    QStringLiteral("CellPadding"), &TKalenderData::CellPadding);
    tab->addStretch(1);
}

void TKalenderPropDlg::createWeekdayTab()
{
    QVBoxLayout *tab = addTab("tsWochentage", QStringLiteral("Wochentage"));
    addSwitch(tab, "Wochentage anzeigen", QStringLiteral("ShowWochentage"), &TKalenderData::ShowWochentage);
    // The weekday area's size shows with at most two decimals, while the title and special-day
    // sizes show in full.
    addSize(tab, QStringLiteral("WochentagSize"), &TKalenderData::WochentagSize, false);
    addFontGroup(tab, QStringLiteral("WochentagFont"), &TKalenderData::WochentagFont, true, true,
                 QStringLiteral("WochentagTextAlign"), &TKalenderData::WochentagTextAlign,
                 QStringLiteral("WochentagFontHeight"), &TKalenderData::WochentagFontHeight, false);
    addColourGroup(tab, QStringLiteral("Wochentage"),
                   {{"Zeilenfarbe", "WochentagColorZeile", &TKalenderData::WochentagColorZeile, true},
                    {"Zellenfarbe", "WochentagColorZelle", &TKalenderData::WochentagColorZelle, true}});
    addSpacingGroup(tab, "Zeilenabstände", QStringLiteral("WochentagRowSpacing"), &TKalenderData::WochentagRowSpacing,
                    QStringLiteral("WochentagRowPadding"), &TKalenderData::WochentagRowPadding);
    addSpacingGroup(tab, "Zellenabstände", QStringLiteral("WochentagCellSpacing"),
                    &TKalenderData::WochentagCellSpacing, QStringLiteral("WochentagCellPadding"),
                    &TKalenderData::WochentagCellPadding);
    tab->addStretch(1);
}

void TKalenderPropDlg::createTitleTab()
{
    QVBoxLayout *tab = addTab("tsMonatJahr", QStringLiteral("Monat und Jahr"));
    addSwitch(tab, "Monat und Jahr anzeigen", QStringLiteral("ShowMonatJahr"), &TKalenderData::ShowMonatJahr);
    addSize(tab, QStringLiteral("MonatJahrSize"), &TKalenderData::MonatJahrSize, true);
    addSwitch(tab, "Bereich unten anzeigen", QStringLiteral("ShowMonatJahrOnBottom"),
              &TKalenderData::ShowMonatJahrOnBottom);
    addSwitch(tab, "Monat und Jahr zweizeilig", QStringLiteral("MonatJahrZweizeilig"),
              &TKalenderData::MonatJahrZweizeilig);
    addFontGroup(tab, QStringLiteral("MonatJahrFont"), &TKalenderData::MonatJahrFont, true, true,
                 QStringLiteral("MonatJahrTextAlign"), &TKalenderData::MonatJahrTextAlign,
                 QStringLiteral("MonatJahrFontHeight"), &TKalenderData::MonatJahrFontHeight, false);
    addColourGroup(tab, QStringLiteral("MonatJahr"),
                   {{"Zeilenfarbe", "MonatJahrColorZeile", &TKalenderData::MonatJahrColorZeile, true}});
    addSpacingGroup(tab, "Zeilenabstände", QStringLiteral("MonatJahrRowSpacing"), &TKalenderData::MonatJahrRowSpacing,
                    QStringLiteral("MonatJahrRowPadding"), &TKalenderData::MonatJahrRowPadding);
    tab->addStretch(1);
}

void TKalenderPropDlg::createSpecialDaysTab()
{
    QVBoxLayout *tab = addTab("tsFeiertage", QStringLiteral("Feiertage und Geburtstage"));
    addSwitch(tab, "Feiertage und Geburtstage anzeigen", QStringLiteral("ShowSondertage"),
              &TKalenderData::ShowSondertage);
    addSwitch(tab, "Namen im Kalenderblatt unter den Tageszahlen", QStringLiteral("SondertagNamenImRaster"),
              &TKalenderData::NamesInGrid);
    addSize(tab, QStringLiteral("SondertagSize"), &TKalenderData::SondertagSize, true);
    QGroupBox *textColours =
        addColourGroup(tab, QStringLiteral("Sondertage"),
                       {{"Fontfarbe Feiertag", "TextColorFeiertag", &TKalenderData::TextColorFeiertag, false},
                        {"Fontfarbe Geburtstag", "TextColorGeburtstag", &TKalenderData::TextColorGeburtstag, false}});
    // This group loses its title and is drawn flat, unlike the other colour groups.
    textColours->setTitle(QString());
    textColours->setFlat(true);
    // The special-day texts take the holiday and birthday colours, so their font has no colour.
    addFontGroup(tab, QStringLiteral("SondertagFont"), &TKalenderData::SondertagFont, false, false,
                 QStringLiteral("SonderTagTextAlign"), &TKalenderData::SonderTagTextAlign,
                 QStringLiteral("SondertagFontHeight"), &TKalenderData::SondertagFontHeight, false);
    // The suffix Sondertage2 keeps this second colour group's object name apart from
    // gbFarbenSondertage on the same tab.
    addColourGroup(tab, QStringLiteral("Sondertage2"),
                   {{"Zeilenfarbe", "SondertagColorZeile", &TKalenderData::SondertagColorZeile, true}});
    addSpacingGroup(tab, "Zeilenabstände", QStringLiteral("SondertagRowSpacing"), &TKalenderData::SondertagRowSpacing,
                    QStringLiteral("SondertagRowPadding"), &TKalenderData::SondertagRowPadding);
    tab->addStretch(1);
}

// "Schriftart": name, colour and style of a section's font, its alignment in the cell and its
// height in percent of the cell.
void TKalenderPropDlg::addFontGroup(QVBoxLayout *tab, const QString &fontKey, TFontData TKalenderData::*font,
                                    bool withColour, bool glyphs, const QString &alignKey,
                                    int TKalenderData::*align, const QString &heightKey,
                                    float TKalenderData::*height, bool full)
{
    // The font key as suffix keeps the object names of the dialog's several font groups apart.
    auto *group = new QGroupBox(QStringLiteral("Schriftart"), tab->parentWidget());
    group->setObjectName(QStringLiteral("gbSchriftart") + fontKey);
    auto *grid = new QGridLayout(group);

    // Unnamed: the font names are no texts of the language files.
    auto *name = new TFontNameBox(group);
    auto *row = new QHBoxLayout;
    row->addWidget(name, 1);
    // Without withColour, colour stays null; both bindings check it, so the font's colour is then
    // neither shown nor changed.
    TZQColorPopupButton *colour = nullptr;
    if (withColour) {
        colour = new TZQColorPopupButton(group);
        colour->setObjectName(QStringLiteral("cbColor") + fontKey);
        colour->SetColorButtonStyle(TColorButtonStyle::cbsColor);
        row->addWidget(colour);
    }
    // Bold, italic and underline, in this order; the bindings and AfterTranslate rely on it by
    // index.
    const std::array<QToolButton *, 3> style = {toggleButton(group, QStringLiteral("BtnFett") + fontKey, "Fett"),
                                                toggleButton(group, QStringLiteral("BtnKursiv") + fontKey, "Kursiv"),
                                                toggleButton(group, QStringLiteral("BtnUnterstrichen") + fontKey,
                                                             "Unterstrichen")};
    for (QToolButton *button : style)
        row->addWidget(button);
    // Only these rows get the localizer's glyphs in AfterTranslate; the special-day font keeps its
    // text captions.
    if (glyphs)
        m_styleButtons.push_back(style);
    grid->addLayout(row, 0, 0, 1, 3);

    grid->addWidget(namedLabel(group, QStringLiteral("lblAusrichtung") + alignKey, "Ausrichtung in Zelle"), 1, 0);
    // The first three entries set horizontal alignment and the last three vertical; glyphs 20 and
    // 24 are 16 plus the vertical flags 4 and 8.
    const struct {
        const char *name;
        const char *hint;
        int glyph;
    } alignments[] = {{"BtnLinks", "linksbündig", 0},       {"BtnZentriert", "zentriert", 1},
                      {"BtnRechts", "rechtsbündig", 2},     {"BtnOben", "vertikal oben", 16},
                      {"BtnVZentriert", "vertikal zentriert", 20}, {"BtnUnten", "vertikal unten", 24}};
    std::array<QToolButton *, 6> alignButtons{};
    auto *alignRows = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        QToolButton *button = toggleButton(group, QString::fromLatin1(alignments[i].name) + alignKey, alignments[i].hint);
        button->setIcon(alignmentGlyph(alignments[i].glyph));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        alignButtons[i] = button;
        // Two rows of three: the horizontal buttons in row 0, the vertical ones in row 1.
        alignRows->addWidget(button, i / 3, i % 3);
    }
    // Each row is its own exclusive group, so after loading, one horizontal and one vertical
    // button stay checked.
    for (int first : {0, 3}) {
        auto *exclusive = new QButtonGroup(group);
        for (int i = first; i < first + 3; ++i)
            exclusive->addButton(alignButtons[i]);
    }
    grid->addLayout(alignRows, 1, 1, 2, 1, Qt::AlignLeft);

    auto *heightRow = new QHBoxLayout;
    heightRow->addWidget(namedLabel(group, QStringLiteral("lblFonthoehe") + heightKey, "Fonthöhe in Zelle"));
    heightRow->addWidget(numberEdit(group, heightKey, height, full));
    heightRow->addWidget(percent(group));
    heightRow->addStretch(1);
    grid->addLayout(heightRow, 1, 2);
    grid->setColumnStretch(2, 1);
    tab->addWidget(group);

    // The box shows the face drawn in place of one that is not installed; the font keeps its
    // name unless the user chooses another.
    auto shownFamily = std::make_shared<int>(-1);
    // shownFamily is shared because both lambdas capture it by copy: show stores the index the box
    // selected for the record's name, and read compares against it.
    m_bindings.push_back({[=](const TKalenderData &data) {
                              const TFontData &f = data.*font;
                              name->SelectFamily(f.Name);
                              *shownFamily = name->currentIndex();
                              if (colour)
                                  colour->SetColor(shownColour(uint32_t(f.Color)));
                              style[0]->setChecked(f.bold());
                              style[1]->setChecked(f.italic());
                              style[2]->setChecked(f.underline());
                          },
                          [=](TKalenderData &data) {
                              TFontData &f = data.*font;
                              // Name changes only if the user picked another entry: if the
                              // record's font is shown as entry 5, leaving entry 5 keeps the
                              // stored name, while picking entry 7 writes entry 7's text.
                              if (name->currentIndex() >= 0 && name->currentIndex() != *shownFamily)
                                  f.Name = name->currentText();
                              if (colour)
                                  f.Color = qint32(readColour(colour->Color()));
                              // Style is rebuilt from the three buttons alone, so any other bits
                              // it held are cleared.
                              f.Style = (style[0]->isChecked() ? TFontData::fsBold : 0) |
                                        (style[1]->isChecked() ? TFontData::fsItalic : 0) |
                                        (style[2]->isChecked() ? TFontData::fsUnderline : 0);
                          }});
    m_bindings.push_back({[=](const TKalenderData &data) {
                              const int flags = data.*align;
                              // Right (2) wins over centre (1), and bottom (8) over middle (4);
                              // flags 6 check buttons 2 and 4, flags 0 check left and top.
                              alignButtons[(flags & 2) ? 2 : (flags & 1) ? 1 : 0]->setChecked(true);
                              alignButtons[(flags & 8) ? 5 : (flags & 4) ? 4 : 3]->setChecked(true);
                          },
                          [=](TKalenderData &data) {
                              // Left and top add nothing; centred and bottom give 1 | 8 = 9.
                              data.*align = (alignButtons[1]->isChecked() ? 1 : 0) |
                                            (alignButtons[2]->isChecked() ? 2 : 0) |
                                            (alignButtons[4]->isChecked() ? 4 : 0) |
                                            (alignButtons[5]->isChecked() ? 8 : 0);
                          }});
}

QGroupBox *TKalenderPropDlg::addColourGroup(QVBoxLayout *tab, const QString &suffix,
                                            std::initializer_list<TColourRow> rows)
{
    auto *group = new QGroupBox(QStringLiteral("Farben"), tab->parentWidget());
    group->setObjectName(QStringLiteral("gbFarben") + suffix);
    auto *grid = new QGridLayout(group);
    int i = 0;
    for (const TColourRow &row : rows) {
        const QString key = QString::fromLatin1(row.key);
        // Three colours per grid row, each as a label and a button: the fourth entry lands in row
        // 1, columns 0 and 1.
        grid->addWidget(namedLabel(group, QStringLiteral("lbl") + key, row.caption), i / 3, 2 * (i % 3));
        grid->addWidget(colourButton(group, key, row.field, row.withNone), i / 3, 2 * (i % 3) + 1, Qt::AlignLeft);
        ++i;
    }
    // The last button column takes the spare width, and the buttons are aligned left in their
    // cells.
    grid->setColumnStretch(5, 1);
    tab->addWidget(group);
    return group;
}

// "Außenabstand" edits a spacing, "Innenabstand" a padding: left, top, right, bottom.
void TKalenderPropDlg::addSpacingGroup(QVBoxLayout *tab, const char *caption, const QString &outerKey,
                                       TPaddingData TKalenderData::*outer, const QString &innerKey,
                                       TPaddingData TKalenderData::*inner)
{
    auto *group = new QGroupBox(QString::fromUtf8(caption), tab->parentWidget());
    group->setObjectName(QStringLiteral("gb") + outerKey);
    auto *grid = new QGridLayout(group);
    int row = 0;
    // Two rows, the spacing first and the padding second, each with four edits in the order of
    // kPaddingSides.
    for (const auto &[key, field, text] :
         {std::tuple{outerKey, outer, "Außenabstand links, oben, rechts, unten"},
          std::tuple{innerKey, inner, "Innenabstand links, oben, rechts, unten"}}) {
        grid->addWidget(namedLabel(group, QStringLiteral("lbl") + key, text), row, 0);
        std::array<TFloatEdit *, 4> edits{};
        for (int i = 0; i < 4; ++i) {
            edits[i] = new TFloatEdit(group);
            // Object names join the key and the side index, such as edRowSpacing0 for the left
            // spacing.
            edits[i]->setObjectName(QStringLiteral("ed%1%2").arg(key).arg(i));
            edits[i]->setFixedWidth(kNumberEditWidth);
            grid->addWidget(edits[i], row, 1 + i);
        }
        grid->addWidget(percent(group), row, 5);
        // The lambdas copy the edits array, so each row's binding keeps its own four pointers.
        m_bindings.push_back({[=](const TKalenderData &data) {
                                  for (int i = 0; i < 4; ++i)
                                      edits[i]->setText(FormatTrimmed((data.*field).*kPaddingSides[i], 2));
                              },
                              [=](TKalenderData &data) {
                                  // This writes into the copy that apply hands in, so a read that
                                  // fails later leaves the element as it was.
                                  for (int i = 0; i < 4; ++i)
                                      (data.*field).*kPaddingSides[i] = ReadSingle(edits[i]->text());
                              }});
        ++row;
    }
    grid->setColumnStretch(6, 1);
    tab->addWidget(group);
}

void TKalenderPropDlg::addSwitch(QVBoxLayout *tab, const char *caption, const QString &key, bool TKalenderData::*field)
{
    auto *box = new QCheckBox(QString::fromUtf8(caption), tab->parentWidget());
    box->setObjectName(QStringLiteral("chk") + key);
    tab->addWidget(box);
    m_bindings.push_back({[=](const TKalenderData &data) { box->setChecked(data.*field); },
                          [=](TKalenderData &data) { data.*field = box->isChecked(); }});
}

// The size row has no group of its own and sits directly on the tab.
void TKalenderPropDlg::addSize(QVBoxLayout *tab, const QString &key, float TKalenderData::*field, bool full)
{
    QWidget *page = tab->parentWidget();
    auto *row = new QHBoxLayout;
    row->addWidget(namedLabel(page, QStringLiteral("lbl") + key, "Größe des Bereichs"));
    row->addWidget(numberEdit(page, key, field, full));
    row->addWidget(percent(page));
    row->addStretch(1);
    tab->addLayout(row);
}

// A number shown in full (the shortest text of the single) or with at most two decimals.
TFloatEdit *TKalenderPropDlg::numberEdit(QWidget *parent, const QString &key, float TKalenderData::*field, bool full)
{
    auto *edit = new TFloatEdit(parent);
    edit->setObjectName(QStringLiteral("ed") + key);
    edit->setFixedWidth(kNumberEditWidth + 16);
    // full selects FormatSingle for the shown text; the value is read back the same way either
    // way.
    m_bindings.push_back(
        {[=](const TKalenderData &data) { edit->setText(full ? FormatSingle(data.*field) : FormatTrimmed(data.*field, 2)); },
         [=](TKalenderData &data) { data.*field = ReadSingle(edit->text()); }});
    return edit;
}

TZQColorPopupButton *TKalenderPropDlg::colourButton(QWidget *parent, const QString &key,
                                                    uint32_t TKalenderData::*field, bool withNone)
{
    auto *button = new TZQColorPopupButton(parent);
    button->setObjectName(QStringLiteral("cb") + key);
    button->SetColorButtonStyle(TColorButtonStyle::cbsColor);
    // Only buttons with withNone get an option set that includes cpNoColor; the others keep the
    // button's default options.
    if (withNone)
        button->SetColorPopupOptions(cpDefColor | cpCustColor | cpNoColor | cpMoreColor);
    m_bindings.push_back({[=](const TKalenderData &data) { button->SetColor(shownColour(data.*field)); },
                          [=](TKalenderData &data) { data.*field = readColour(button->Color()); }});
    return button;
}

void TKalenderPropDlg::AfterTranslate()
{
    // The glyphs come from the localizer, so they are set again after each translation; glyphs[i]
    // matches the bold, italic, underline order of each style row.
    const TLocalizer &localizer = Localizer();
    const QIcon glyphs[] = {QIcon(QPixmap::fromImage(localizer.BoldGlyph())),
                            QIcon(QPixmap::fromImage(localizer.ItalicGlyph())),
                            QIcon(QPixmap::fromImage(localizer.UnderlineGlyph()))};
    for (const auto &buttons : m_styleButtons) {
        for (int i = 0; i < 3; ++i) {
            buttons[i]->setIcon(glyphs[i]);
            buttons[i]->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    }
}

void TKalenderPropDlg::LoadControls()
{
    // The bindings run in the order they were added, tab by tab.
    for (const TBinding &binding : m_bindings)
        binding.show(*m_element.KalenderData);
}

bool TKalenderPropDlg::readControls(TKalenderData &data)
{
    // The first EError stops the loop; the fields read before it are already written to data.
    try {
        for (const TBinding &binding : m_bindings)
            binding.read(data);
    } catch (const EError &error) {
        // The message appears in a critical box titled with the application name, and apply then
        // changes nothing.
        QMessageBox::critical(this, QApplication::applicationName(), error.message());
        return false;
    }
    return true;
}

bool TKalenderPropDlg::apply(bool toAll)
{
    // The edit works on a copy, so the element keeps its values until every binding has read
    // without error.
    TKalenderData edited = *m_element.KalenderData;
    if (!readControls(edited))
        return false;
    TFBDocument &document = *m_element.Document();
    if (toAll) {
        // The undo step is recorded before the data changes: for the whole document with OK for
        // all, otherwise for this element alone.
        TUndoManager::Instance().RecordCalendarPropertiesForAll(document);
        *m_element.KalenderData = edited;
        document.ApplyCalendarPropertiesToAll(edited);
    } else {
        TUndoManager::Instance().RecordCalendarProperties(m_element);
        *m_element.KalenderData = edited;
    }
    // In both branches, listeners are told of the change and the document is marked modified.
    Multicaster().NotifyElementChanged(this, &m_element);
    document.Modified = true;
    return true;
}

void ShowCalendarDialog(QWidget *parent, TFBKalenderElement &element)
{
    // The dialog is modal and its buttons do the work, so the result of exec is not used.
    TKalenderPropDlg dialog(parent, element);
    dialog.exec();
}
