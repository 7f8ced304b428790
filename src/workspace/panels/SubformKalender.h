#pragma once

#include "workspace/panels/Subform.h"

class QLabel;
class QPushButton;
class TFBElement;
class TFBKalenderElement;
class TFBPage;

// The panel of the "Kalender" tab, shown while a calendar has the focus: the year all calendars
// of the album show, with buttons one year on and back (1900 … 2100), and the buttons that open
// the calendar's properties and the album's holidays and birthdays.
class TSFormKalender : public TSubForm
{
    Q_OBJECT

public:
    explicit TSFormKalender(QWidget *tabPage);

    void ShowElement(TFBElement *element);
    // Follows a change of the shown calendar made elsewhere (an undone year, say).
    void ElementChanged(TFBPage *page, TFBElement *element);
    void UpdateYear();

    static constexpr int kFirstYear = 1900;
    static constexpr int kLastYear = 2100;

protected:
    void AfterTranslate() override;

private:
    void stepYear(int step);
    void showProperties();
    void showSpecialDays();

    TFBKalenderElement *m_element = nullptr;
    QPushButton *BtnBearbeiten;
    QPushButton *BtnFeiertageGeburtstage;
    QLabel *lblKalenderjahr;
    QLabel *lblJahr;
    QPushButton *BtnPlus;
    QPushButton *BtnMinus;
};
