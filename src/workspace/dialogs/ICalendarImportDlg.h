#pragma once

#include "calendar/ICalendarImport.h"
#include "workspace/common/LocalizerForm.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QTreeWidget;

// What an iCalendar file holds, shown before it is taken: each event with its date and name and a
// choice of holiday, birthday or skip, preselected by what the event is, and one choice for all.
class TICalendarImportDlg : public QDialog, public TLocalizerForm
{
    Q_OBJECT

public:
    TICalendarImportDlg(QWidget *parent, const TICalendarReading &reading);

    // The choice of each event, in the order of the reading.
    QList<TSpecialDayKind> Kinds() const;
    void SetKind(int row, TSpecialDayKind kind);
    void SetKindForAll(TSpecialDayKind kind);
    QTreeWidget *EventList() const { return lvTermine; }

protected:
    void RegisterStrings() override;
    void AfterTranslate() override;

private:
    QComboBox *kindBox(int row) const;
    void fillKindBox(QComboBox *box) const;

    QList<TICalendarEvent> m_events;
    int m_skipped;
    QLabel *lblUebersprungen;
    QComboBox *cbAlle;
    QTreeWidget *lvTermine;
};

// Reads the file on a thread of the pool while a progress window with a cancel button is shown.
// An error is shown as a message; then, and when the user cancels, there is no reading.
std::optional<TICalendarReading> ReadICalendarFileShowingProgress(QWidget *parent, const QString &fileName,
                                                                  const std::set<int> &years);
