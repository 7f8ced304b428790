#pragma once

#include "workspace/common/LocalizerForm.h"

#include <array>
#include <cstdint>
#include <functional>
#include <QDialog>
#include <vector>

class QCheckBox;
class QGroupBox;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class TFBKalenderElement;
class TFloatEdit;
class TKalenderData;
class TZQColorPopupButton;
struct TFontData;
struct TPaddingData;

// The properties of a calendar: fonts, colours, alignments, sizes, paddings and spacings of the
// day grid, the weekday strip, the title and the special-days strip (every property but the
// month, the year and the layout). "OK" and "Übernehmen" apply them to the calendar, "OK für
// alle" to every calendar of the album, which keep their months and years; each application is
// one undo step. Nothing is applied while an edit holds no number: the user is told which text,
// and the dialog stays open as it is.
class TKalenderPropDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    TKalenderPropDlg(QWidget *parent, TFBKalenderElement &element);

    // Every control shows its value of the calendar's record.
    void LoadControls();

protected:
    void AfterTranslate() override;

private:
    // How one control shows its value and reads it back.
    struct TBinding {
        std::function<void(const TKalenderData &)> show;
        std::function<void(TKalenderData &)> read;
    };

    void createCalendarTab();
    void createWeekdayTab();
    void createTitleTab();
    void createSpecialDaysTab();
    QVBoxLayout *addTab(const char *name, const QString &caption);

    void addFontGroup(QVBoxLayout *tab, const QString &fontKey, TFontData TKalenderData::*font, bool withColour,
                      bool glyphs, const QString &alignKey, int TKalenderData::*align, const QString &heightKey, float TKalenderData::*height, bool full);
    struct TColourRow {
        const char *caption;
        const char *key;
        uint32_t TKalenderData::*field;
        bool withNone;
    };
    QGroupBox *addColourGroup(QVBoxLayout *tab, const QString &suffix, std::initializer_list<TColourRow> rows);
    void addSpacingGroup(QVBoxLayout *tab, const char *caption, const QString &outerKey,
                         TPaddingData TKalenderData::*outer, const QString &innerKey, TPaddingData TKalenderData::*inner);
    void addSwitch(QVBoxLayout *tab, const char *caption, const QString &key, bool TKalenderData::*field);
    void addSize(QVBoxLayout *tab, const QString &key, float TKalenderData::*field, bool full);
    TFloatEdit *numberEdit(QWidget *parent, const QString &key, float TKalenderData::*field, bool full);
    TZQColorPopupButton *colourButton(QWidget *parent, const QString &key, uint32_t TKalenderData::*field,
                                      bool withNone);

    // Reads every control into the record, tab by tab; false, after telling the user, when an
    // edit holds no number (the record is then read only in part).
    bool readControls(TKalenderData &data);
    // Applies the controls to the calendar, or to all calendars; false when nothing was applied.
    bool apply(bool toAll);

    TFBKalenderElement &m_element;
    QTabWidget *pcKalender;
    std::vector<TBinding> m_bindings;
    // The bold, italic and underline buttons that show the language's glyphs.
    std::vector<std::array<QToolButton *, 3>> m_styleButtons;
};

// Shows the calendar's properties modally.
void ShowCalendarDialog(QWidget *parent, TFBKalenderElement &element);
