/*
 * Tests the calendar panel's year buttons and the special-days dialog on a twelve-month calendar
 * album for 2027. Helpers walk each page's calendar list in document order to find the nth
 * calendar and collect all years or months. The fixture clears the undo history and counts element
 * change notices from the Multicaster, undoing both in TearDown. Several tests move the last six
 * calendars to 2028 to check that birthdays and holidays are entered for every year the calendars
 * show, and that each edit or import is exactly one undo step. Other tests check that broken or
 * repeated imports change nothing.
 */
#include "calendar/Kalender.h"
#include "localization/Localize.h"
#include "ModalAnswers.h"
#include "PageViewFixture.h"
#include "workspace/common/Multicaster.h"
#include "workspace/dialogs/ICalendarImportDlg.h"
#include "workspace/dialogs/SondertageDlg.h"
#include "workspace/history/UndoManager.h"
#include "workspace/panels/SubformKalender.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace PageViewFixture;

namespace {

// Shorthand for the undo manager singleton that every test here inspects.
TUndoManager &History()
{
    return TUndoManager::Instance();
}

// Counts n down across all pages' calendar lists in document order. It returns nullptr once fewer
// than n + 1 calendars exist, which is what ends the loops in years and months.
TFBKalenderElement *calendar(const TFBDocument &doc, int n)
{
    for (TFBPage *page : doc.Pages) {
        for (TFBElement *element : page->Kalenderlist) {
            if (n-- == 0)
                return static_cast<TFBKalenderElement *>(element);
        }
    }
    return nullptr;
}

std::vector<int> years(const TFBDocument &doc)
{
    std::vector<int> result;
    // The declaration in the loop condition stops the loop at the first nullptr, so the vectors
    // hold one value per calendar.
    for (int n = 0; TFBKalenderElement *c = calendar(doc, n); ++n)
        result.push_back(c->KalenderData->Jahr());
    return result;
}

std::vector<int> months(const TFBDocument &doc)
{
    std::vector<int> result;
    for (int n = 0; TFBKalenderElement *c = calendar(doc, n); ++n)
        result.push_back(c->KalenderData->Monat());
    return result;
}

// A calendar album of twelve months, its changes counted as the views would hear of them.
class CalendarAlbumTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakeAlbum(doc, kCalendarA4, 2027);
        ASSERT_EQ(years(doc).size(), 12u);
        // Clearing the history makes UndoCount count only the steps taken by the test itself.
        History().Clear();
        // The lambda captures this, so TearDown must reset the callback before the fixture is
        // destroyed.
        Multicaster().OnElementChanged = [this](QObject *, TFBPage *, TFBElement *) { ++notices; };
    }
    void TearDown() override
    {
        Multicaster().OnElementChanged = {};
        History().Clear();
    }

    TFBDocument doc;
    int notices = 0;
};

// --- the panel's year ----------------------------------------------------------------------------

struct YearCase {
    const char *name;
    // Year given to the first calendar only, after otherYear has been set on all of them with
    // SetCalendarYear.
    int shownYear;
    int otherYear;
    const char *button;
    int expectedYear;
    bool plusEnabled;
    bool minusEnabled;
};

class CalendarYearTest : public CalendarAlbumTest, public ::testing::WithParamInterface<YearCase>
{
};

// For the first case, all calendars show 2011 except the first at 2010. Plus on the panel showing
// 2010 gives 2011 to all twelve calendars, with one change notice and one undo step. Undo must
// then restore 2010 for the first calendar and 2011 for the others. The panel is owned by the
// stack widget page and is deleted with it.
TEST_P(CalendarYearTest, ButtonSetsEveryCalendarAndStopsAtTheLimits)
{
    const YearCase &c = GetParam();
    doc.SetCalendarYear(c.otherYear);
    calendar(doc, 0)->KalenderData->SetJahr(c.shownYear);
    const std::vector<int> before = years(doc);
    doc.Modified = false;
    QWidget page;
    TSFormKalender &panel = *new TSFormKalender(&page);
    panel.ShowElement(calendar(doc, 0));
    panel.findChild<QPushButton *>(QString::fromLatin1(c.button))->click();

    EXPECT_EQ(years(doc), std::vector<int>(12, c.expectedYear));
    EXPECT_TRUE(doc.Modified) << "closing asks to save the new year";
    EXPECT_EQ(panel.findChild<QLabel *>(QStringLiteral("lblJahr"))->text(), QString::number(c.expectedYear));
    EXPECT_EQ(panel.findChild<QPushButton *>(QStringLiteral("BtnPlus"))->isEnabled(), c.plusEnabled);
    EXPECT_EQ(panel.findChild<QPushButton *>(QStringLiteral("BtnMinus"))->isEnabled(), c.minusEnabled);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(months(doc), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    ASSERT_EQ(History().UndoCount(), 1);
    History().Undo(doc);
    EXPECT_EQ(years(doc), before) << "undo gives every calendar back its own year";
    History().Redo(doc);
    EXPECT_EQ(years(doc), std::vector<int>(12, c.expectedYear));
}

// The lambda names each instance after its case. At 2099, Plus reaches 2100 and disables itself;
// at 1901, Minus reaches 1900 and disables itself.
INSTANTIATE_TEST_SUITE_P(Years, CalendarYearTest,
                         ::testing::Values(YearCase{"PlusTakesTheOthersAlong", 2010, 2011, "BtnPlus", 2011, true, true},
                                           YearCase{"PlusUpTo2100", 2099, 2099, "BtnPlus", 2100, false, true},
                                           YearCase{"MinusDownTo1900", 1901, 1901, "BtnMinus", 1900, true, false}),
                         [](const ::testing::TestParamInfo<YearCase> &info) { return info.param.name; });

// At the limits 1900 and 2100 the panel must come up with the matching button already disabled,
// not only after a click.
TEST_F(CalendarAlbumTest, YearButtonsAtTheLimitsAreDisabled)
{
    QWidget page;
    TSFormKalender &panel = *new TSFormKalender(&page);
    for (int year : {1900, 2100}) {
        doc.SetCalendarYear(year);
        panel.ShowElement(calendar(doc, 3));
        EXPECT_EQ(panel.findChild<QPushButton *>(QStringLiteral("BtnPlus"))->isEnabled(), year < 2100);
        EXPECT_EQ(panel.findChild<QPushButton *>(QStringLiteral("BtnMinus"))->isEnabled(), year > 1900);
    }
}

// The year buttons show icons; what they do is told by their tool tips and to screen readers by
// their names, in the language on show also after a switch.
TEST_F(CalendarAlbumTest, YearButtonsShowIconsAndSayWhatTheyDoInTheLanguageOnShow)
{
    QWidget page;
    TSFormKalender &panel = *new TSFormKalender(&page);
    const struct {
        int language;
        const char *plus, *minus;
    } cases[] = {{1, "All calendars of the album one year later", "All calendars of the album one year earlier"},
                 {0, "Alle Kalender des Albums ein Jahr später", "Alle Kalender des Albums ein Jahr früher"}};
    // Language 1 is checked first and language 0 second, so the German texts also prove that the
    // tool tips and accessible names follow a language switch.
    for (const auto &c : cases) {
        Localizer().SetLanguage(c.language);
        for (const auto &[name, says] : {std::pair{"BtnPlus", c.plus}, std::pair{"BtnMinus", c.minus}}) {
            const auto *button = panel.findChild<QPushButton *>(QLatin1String(name));
            EXPECT_FALSE(button->icon().isNull()) << name;
            EXPECT_TRUE(button->text().isEmpty()) << name;
            EXPECT_EQ(button->toolTip(), QString::fromUtf8(says)) << name;
            EXPECT_EQ(button->accessibleName(), QString::fromUtf8(says)) << name;
        }
    }
}

// --- holidays and birthdays ----------------------------------------------------------------------

class SpecialDaysTest : public CalendarAlbumTest
{
protected:
    QString writeFile(const QByteArray &content)
    {
        // The same file name every time, so a second call in one test overwrites the first file.
        const QString path = dir.filePath(QStringLiteral("feiertage.ics"));
        QFile file(path);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function
        // returning a value; the path comes back even if the write fails.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    QTemporaryDir dir;
};

// With calendars in both 2027 and 2028, one birthday on 12 March becomes two dated entries but a
// single list row naming both years. Add, change, holiday and removal are four undo steps. Undoing
// three of them brings back the birthday as it was before the change.
TEST_F(SpecialDaysTest, BirthdayShowsInEveryYearTheCalendarsShowAndEachChangeIsOneStep)
{
    for (int n = 6; n < 12; ++n)
        calendar(doc, n)->KalenderData->SetJahr(2028);
    TSondertageDlg dialog(nullptr, *calendar(doc, 0));

    dialog.AddBirthday(3, 12, QStringLiteral("Oma"));
    EXPECT_TRUE(doc.Geburtstage.ContainsDate(QDate(2027, 3, 12)));
    EXPECT_TRUE(doc.Geburtstage.ContainsDate(QDate(2028, 3, 12)));
    EXPECT_EQ(doc.Geburtstage.Count(), 2);
    EXPECT_EQ(dialog.BirthdayList()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.BirthdayList()->topLevelItem(0)->text(2), QStringLiteral("2027, 2028"));
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(notices, 1);

    // Row 0 is moved to 1 April and renamed; both yearly entries move, so the count stays 2.
    dialog.ChangeBirthday(0, 4, 1, QStringLiteral("Opa"));
    EXPECT_FALSE(doc.Geburtstage.ContainsDate(QDate(2027, 3, 12)));
    EXPECT_TRUE(doc.Geburtstage.ContainsDate(QDate(2028, 4, 1)));
    EXPECT_EQ(doc.Geburtstage.Count(), 2);

    dialog.AddHoliday(QDate(2027, 10, 3), QStringLiteral("Tag der Einheit"));
    dialog.RemoveBirthday(0);
    EXPECT_EQ(doc.Geburtstage.Count(), 0);
    EXPECT_EQ(History().UndoCount(), 4);

    History().Undo(doc); // the removal
    EXPECT_EQ(doc.Geburtstage.Count(), 2);
    History().Undo(doc); // the holiday
    EXPECT_EQ(doc.Feiertage.Count(), 0);
    History().Undo(doc); // the change
    EXPECT_TRUE(doc.Geburtstage.ContainsDate(QDate(2028, 3, 12)));
    EXPECT_FALSE(doc.Geburtstage.ContainsDate(QDate(2028, 4, 1)));
}

TEST_F(SpecialDaysTest, ImportShowsTheEventsAndTakesThemAsChosenInOneStep)
{
    // Four events: a yearly all-day event from 2000, a single all-day date in 2027, a yearly
    // all-day event from 1980, and an appointment with a time of day.
    const QString path = writeFile("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                                   "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20001003\r\nRRULE:FREQ=YEARLY\r\n"
                                   "SUMMARY:Tag der Deutschen Einheit\r\nEND:VEVENT\r\n"
                                   "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20271225\r\nSUMMARY:Weihnachten\r\nEND:VEVENT\r\n"
                                   "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:19800312\r\nRRULE:FREQ=YEARLY\r\n"
                                   "SUMMARY:Oma\r\nEND:VEVENT\r\n"
                                   "BEGIN:VEVENT\r\nDTSTART:20270610T140000\r\nSUMMARY:Zahnarzt\r\nEND:VEVENT\r\n"
                                   "END:VCALENDAR\r\n");
    for (int n = 6; n < 12; ++n)
        calendar(doc, n)->KalenderData->SetJahr(2028);
    doc.Feiertage.Add(QDate(2027, 12, 25), QStringLiteral("Weihnachten"));
    TSondertageDlg dialog(nullptr, *calendar(doc, 0));
    ModalAnswers answers;
    answers.add(chooseFile(path));
    // Filled by the preview callback while the import button's click runs, which is why the lambda
    // captures by reference.
    QList<TSpecialDayKind> preselected;
    int rows = 0;
    answers.add([&](QWidget *modal) {
        auto *preview = qobject_cast<TICalendarImportDlg *>(modal);
        ASSERT_TRUE(preview);
        rows = preview->EventList()->topLevelItemCount();
        preselected = preview->Kinds();
        // The preview preselects yearly events as birthdays, single dates as holidays and timed
        // events as skipped; row 0 is switched to a holiday here.
        preview->SetKind(0, TSpecialDayKind::Holiday); // the yearly holiday is no birthday
        preview->accept();
    });
    dialog.findChild<QPushButton *>(QStringLiteral("BtnImportieren"))->click();

    EXPECT_EQ(rows, 4);
    EXPECT_EQ(preselected, (QList<TSpecialDayKind>{TSpecialDayKind::Birthday, TSpecialDayKind::Holiday,
                                                   TSpecialDayKind::Birthday, TSpecialDayKind::Skip}));
    // Three holidays: 3 October in 2027 and 2028, plus the Christmas entry that was already there
    // and is not duplicated.
    EXPECT_EQ(doc.Feiertage.Count(), 3) << "the day already there is not added twice";
    EXPECT_TRUE(doc.Feiertage.ContainsDate(QDate(2027, 10, 3)));
    EXPECT_TRUE(doc.Feiertage.ContainsDate(QDate(2028, 10, 3)));
    EXPECT_FALSE(doc.Feiertage.ContainsDate(QDate(2027, 6, 10))) << "the appointment is skipped";
    EXPECT_TRUE(doc.Geburtstage.ContainsDate(QDate(2027, 3, 12)));
    EXPECT_TRUE(doc.Geburtstage.ContainsDate(QDate(2028, 3, 12)));
    EXPECT_EQ(dialog.HolidayList()->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.BirthdayList()->topLevelItemCount(), 1);
    EXPECT_EQ(History().UndoCount(), 1);
    EXPECT_EQ(notices, 1);

    // The second import makes the same choice; with nothing new, a message box is expected and
    // accepted, the call returns 0 and no undo step is added.
    answers.add([](QWidget *modal) { // the same choices again
        auto *preview = qobject_cast<TICalendarImportDlg *>(modal);
        preview->SetKind(0, TSpecialDayKind::Holiday);
        preview->accept();
    });
    answers.add([](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->accept(); });
    EXPECT_EQ(dialog.ImportCalendarFile(path), 0) << "importing again finds nothing missing";
    EXPECT_EQ(History().UndoCount(), 1);

    // Undoing the single import step leaves only the Christmas entry added before the dialog was
    // opened.
    History().Undo(doc);
    EXPECT_EQ(doc.Feiertage.Count(), 1);
    EXPECT_EQ(doc.Geburtstage.Count(), 0);
}

TEST_F(SpecialDaysTest, PublicHolidaysOfTheCalendarsYearsAreAddedOnceAsOneStep)
{
    for (int n = 6; n < 12; ++n)
        calendar(doc, n)->KalenderData->SetJahr(2028);
    TSondertageDlg dialog(nullptr, *calendar(doc, 0));
    // The calendars show 2027 and 2028, so the region's days are added for each of the two years
    // in one undo step.
    EXPECT_EQ(dialog.AddPublicHolidays(QStringLiteral("DE-BY")), 2 * 13);
    EXPECT_TRUE(doc.Feiertage.Contains(QDate(2028, 6, 15), QStringLiteral("Fronleichnam")));
    EXPECT_EQ(History().UndoCount(), 1);
    ModalAnswers answers;
    answers.add([](QWidget *modal) { qobject_cast<QMessageBox *>(modal)->accept(); });
    // Every day for "DE" is already present, so nothing is added. A message box comes up instead
    // of a new undo step.
    EXPECT_EQ(dialog.AddPublicHolidays(QStringLiteral("DE")), 0);
    EXPECT_EQ(History().UndoCount(), 1);
}

TEST_F(SpecialDaysTest, BrokenFileIsReportedAndChangesNothing)
{
    // An event with no date makes the file unreadable. The message must name the file, and the
    // holiday list, history, Modified flag and change notices must all stay untouched.
    const QString path = writeFile("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:ohne Datum\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    doc.Feiertage.Add(QDate(2027, 1, 1), QStringLiteral("Neujahr"));
    TSondertageDlg dialog(nullptr, *calendar(doc, 0));
    QString message;
    ModalAnswers answers;
    answers.add([&message](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        message = box->text();
        box->accept();
    });
    EXPECT_EQ(dialog.ImportCalendarFile(path), 0);
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_EQ(doc.Feiertage.Count(), 1);
    EXPECT_EQ(History().UndoCount(), 0);
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(notices, 0);
}

// Rows are sorted by date, so the 26 December holiday added first ends up in row 1. The remove
// button stays disabled until a row is selected.
TEST_F(SpecialDaysTest, RowsFollowTheDateOrderAndRemoveActsOnTheSelectedOne)
{
    TSondertageDlg dialog(nullptr, *calendar(doc, 0));
    dialog.AddHoliday(QDate(2027, 12, 26), QStringLiteral("2. Weihnachtstag"));
    dialog.AddHoliday(QDate(2027, 1, 1), QStringLiteral("Neujahr"));
    auto *remove = dialog.findChild<QPushButton *>(QStringLiteral("BtnFeiertagEntfernen"));
    EXPECT_FALSE(remove->isEnabled()) << "nothing selected to remove";
    dialog.HolidayList()->setCurrentItem(dialog.HolidayList()->topLevelItem(1)); // the 26th December
    ASSERT_TRUE(remove->isEnabled());
    remove->click();
    ASSERT_EQ(doc.Feiertage.Count(), 1);
    EXPECT_EQ(doc.Feiertage.Item(0).Text, QStringLiteral("Neujahr"));
}


} // namespace
