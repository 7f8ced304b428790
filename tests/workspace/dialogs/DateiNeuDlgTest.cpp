/*
 * Drives the new-project wizard through its widgets and checks its step tree, the document each
 * path builds, the names it gives, the recent album menu, the preview pictures and the JPEG
 * loading behind them. The wizard is a tree of steps whose children are built on demand; each leaf
 * carries an action code, and running the dialog on a document applies the chosen code to it.
 * Documents are compared through a text fingerprint, so a built document must match one set up
 * directly from the same code. Execute runs its own loop, so actions on the open dialog are queued
 * to run once it shows.
 */
#include "calendar/Kalender.h"
#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "localization/Localize.h"
#include "pictures/BildManager.h"
#include "platform/Error.h"
#include "workspace/common/JpegResource.h"
#include "workspace/dialogs/DateiNeuDlg.h"
#include "workspace/dialogs/DateiNeuWizzard.h"
#include "workspace/dialogs/WizzardPicture.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <set>

namespace {

// The wizard preselects the year after the current one, so the expectations follow the clock.
const int kComingYear = QDate::currentDate().year() + 1;

// What tells the document types apart: the type's fields and the frames and calendars of the
// first two pages.
QString shapeOf(const TFBDocument &document)
{
    // Joins the type fields and page count with, for each of the first two pages, the centre and
    // size of every picture and calendar element and the month and year of the first calendar. Two
    // documents with equal strings count as the same type.
    QStringList parts = {document.Dokumentname,
                         QStringLiteral("%1x%2").arg(document.PageWidth).arg(document.PageHeight),
                         QString::number(document.PrintSetting),
                         QString::number(document.DocType),
                         QString::number(document.ScreenMode),
                         QString::number(document.PrintBorderless),
                         QString::number(document.LayoutStil),
                         document.LayoutSubTyp,
                         QString::fromStdString(document.Layouttypen.to_string()),
                         QString::number(document.Pages.count())};
    for (int i = 0; i < std::min(2, document.Pages.count()); ++i) {
        const TFBPage &page = *document.Pages.at(i);
        for (const TFBElementList *list : {&page.Piclist, &page.Kalenderlist}) {
            for (int k = 0; k < list->count(); ++k) {
                const TFBElement &element = *list->at(k);
                parts.append(QStringLiteral("%1,%2 %3x%4")
                                 .arg(element.CenterX)
                                 .arg(element.CenterY)
                                 .arg(element.Width)
                                 .arg(element.Height));
            }
        }
        if (page.Kalenderlist.count() > 0) {
            const auto &calendar = static_cast<const TFBKalenderElement &>(*page.Kalenderlist.at(0));
            parts.append(QStringLiteral("%1/%2").arg(calendar.KalenderData->Monat()).arg(calendar.KalenderData->Jahr()));
        }
    }
    return parts.join(QLatin1Char('|'));
}

// The wizard on a document, driven through its widgets while it runs.
class DateiNeuDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { dialog.show(); } // Return clicks the default button of a dialog on show
    template <typename Name> QPushButton *button(const Name &name) const
    {
        return dialog.findChild<QPushButton *>(QLatin1String(name));
    }
    QListWidget *steps() const { return dialog.findChild<QListWidget *>(QStringLiteral("lbSteps")); }
    QString label(const char *name) const { return dialog.findChild<QLabel *>(QLatin1String(name))->text(); }
    QString heading() const { return label("lblCaption"); }
    QString selected() const { return steps()->currentItem()->text(); }
    QStringList captions() const
    {
        QStringList result;
        for (int i = 0; i < steps()->count(); ++i)
            result.append(steps()->item(i)->text());
        return result;
    }
    // Runs the wizard; the steps act on it once it shows, and the test fails instead of waiting
    // for ever when they leave it open.
    int run(const std::function<void()> &steps)
    {
        // The zero-delay timer fires inside the loop Execute starts, so the steps act on the shown
        // dialog. A dialog still open afterwards is rejected so that Execute returns and the test
        // fails on the result. The lambda captures by reference, and run waits for Execute before
        // returning.
        QTimer::singleShot(0, &dialog, [&] {
            steps();
            if (dialog.isVisible())
                dialog.reject();
        });
        return dialog.Execute(document);
    }
    // Presses the keys on the list as a user would: D Down, U Up, H Home, E End, R Return,
    // B Backspace.
    void press(const char *keys)
    {
        for (const char *key = keys; *key; ++key) {
            // at throws std::out_of_range for a letter outside this table, which ends the test
            // with an error.
            const std::map<char, Qt::Key> codes = {{'D', Qt::Key_Down}, {'U', Qt::Key_Up},     {'H', Qt::Key_Home},
                                                   {'E', Qt::Key_End},  {'R', Qt::Key_Return}, {'B', Qt::Key_Backspace}};
            QTest::keyClick(steps(), codes.at(*key));
        }
    }

    TFBDocument document;
    TDateiNeuDlg dialog;
};

TEST_F(DateiNeuDlgTest, ButtonsAndTextsFollowTheSteps)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Neues Projekt anlegen"));
    EXPECT_EQ(heading(), QStringLiteral("Wählen Sie Ihr Format"));
    EXPECT_EQ(captions().mid(0, 3), QStringList({QStringLiteral("DazivEvud A5"), QStringLiteral("DazivEvud A5 Randlos"),
                                                 QStringLiteral("Kalender")}));
    EXPECT_FALSE(button("BtnZurueck")->isEnabled());
    EXPECT_EQ(button("BtnWeiter")->text(), QStringLiteral("Weiter >>"));
    EXPECT_TRUE(button("BtnWeiter")->isDefault());

    // Backspace on the root does nothing.
    press("B");
    EXPECT_EQ(heading(), QStringLiteral("Wählen Sie Ihr Format"));

    steps()->setCurrentRow(1);
    QTest::mouseClick(button("BtnWeiter"), Qt::LeftButton);
    EXPECT_EQ(heading(), QStringLiteral("DazivEvud A5 Randlos - Wählen Sie Ihr Grundlayout"));
    EXPECT_EQ(captions(), QStringList({QStringLiteral("Fullsize"), QStringLiteral("Tradition"),
                                       QStringLiteral("Horizon"), QStringLiteral("Verticon")}));
    EXPECT_EQ(steps()->currentRow(), 0);
    EXPECT_EQ(button("BtnWeiter")->text(), QStringLiteral("OK"));
    EXPECT_TRUE(button("BtnZurueck")->isEnabled());

    // Back selects the format whose layouts were shown.
    press("B");
    EXPECT_EQ(heading(), QStringLiteral("Wählen Sie Ihr Format"));
    EXPECT_EQ(steps()->currentRow(), 1);
    EXPECT_EQ(button("BtnWeiter")->text(), QStringLiteral("Weiter >>"));
    EXPECT_FALSE(button("BtnZurueck")->isEnabled());
}

// A calendar goes on to its year, the coming one preselected, and its first month; going back
// selects the choice that was made on the step before.
TEST_F(DateiNeuDlgTest, ACalendarAsksForItsYearAndFirstMonthAndGoesBackStepByStep)
{
    // Down twice reaches Kalender, Return opens its variants, and Down and Return take the second
    // variant. The year list then runs from 1900 to 2100, 201 rows.
    press("DDRDR");
    EXPECT_EQ(heading(), QStringLiteral("Kalender A4 hoch, Bild oben - Wählen Sie das Jahr"));
    EXPECT_EQ(steps()->count(), 201);
    EXPECT_EQ(captions().first(), QStringLiteral("1900"));
    EXPECT_EQ(captions().last(), QStringLiteral("2100"));
    EXPECT_EQ(selected(), QString::number(kComingYear));
    EXPECT_EQ(button("BtnWeiter")->text(), QStringLiteral("Weiter >>"));

    // End and Return take 2100 and go on to the twelve months with Januar selected; this last step
    // shows OK in place of Weiter.
    press("ER");
    EXPECT_EQ(heading(), QStringLiteral("Kalender 2100 - Wählen Sie den ersten Monat"));
    EXPECT_EQ(captions().size(), 12);
    EXPECT_EQ(selected(), QStringLiteral("Januar"));
    EXPECT_EQ(button("BtnWeiter")->text(), QStringLiteral("OK"));

    // Backspace and the back button each go one step up and select the row that led down.
    press("B");
    EXPECT_EQ(selected(), QStringLiteral("2100"));
    QTest::mouseClick(button("BtnZurueck"), Qt::LeftButton);
    EXPECT_EQ(selected(), QStringLiteral("A4 hoch, Bild oben"));
    press("B");
    EXPECT_EQ(selected(), QStringLiteral("Kalender"));
}

struct PathCase {
    const char *keys; // pressed on the list, see press()
    int code;
    int pages;
    int year = 0; // calendars: the year and month of the first page
    int month = 0;
};

class DateiNeuPathTest : public DateiNeuDlgTest, public ::testing::WithParamInterface<PathCase>
{
};

// Every document type of the catalogue is reached by keys alone; Return on every step takes the
// preselected choice.
TEST_P(DateiNeuPathTest, KeysBuildTheDocumentTypeWithItsPageCount)
{
    const PathCase &c = GetParam();
    ASSERT_EQ(run([&] { press(c.keys); }), TDateiNeuDlg::kBuilt);
    TFBDocument expected;
    // A year of 0 means the preselected coming year, and a month of 0 means January.
    // SetupCalendarDocument gets the year as its third argument for twelve-page calendars and the
    // page count for the others.
    const int year = c.year ? c.year : kComingYear;
    SetupCalendarDocument(expected, c.code, c.pages == 12 ? year : c.pages, c.month ? c.month : 1);
    const QString built = shapeOf(document);
    EXPECT_EQ(document.Pages.count(), c.pages);
    // The wizard gives codes 31 to 44 a name, so the name is copied from the built document and
    // the rest of the fingerprint decides.
    if (c.code >= 31 && c.code <= 44)
        expected.Dokumentname = document.Dokumentname; // the wizard names these books, see below
    EXPECT_EQ(built, shapeOf(expected));
}

// Each path starts on the root's first row. For example DDRERHRER opens Kalender, takes the last
// variant with End, the year 1900 with Home and the last month with End, which gives code 73 from
// December 1900.
const PathCase kPaths[] = {
    {"RR", 31, 24},
    {"RDR", 32, 24},
    {"RDDR", 33, 24},
    {"DRR", 44, 24},
    {"DRDR", 41, 24},
    {"DRDDR", 42, 24},
    {"DRDDDR", 43, 24},
    {"DDRRRR", 61, 12},
    {"DDRDRRR", 62, 12},
    {"DDRDDRRR", 63, 12},
    {"DDRDDDRRR", 64, 12},
    {"DDRDDDDRRR", 71, 12},
    {"DDRDDDDDRRR", 72, 12},
    {"DDRERHRER", 73, 12, 1900, 12},
    {"DDDRR", 51, 24},
    {"DDDRDR", 52, 24},
    {"DDDRDDR", 53, 24},
    {"DDDDRR", 120, 40},
    {"DDDDRDR", 121, 40},
    {"DDDDDRR", 11, 32},
    {"DDDDDRDR", 101, 30},
    {"DDDDDRDDR", 130, 32},
    {"DDDDDRDDDR", 131, 32},
    {"DDDDDRDDDDR", 1, 32},
    {"DDDDDRER", 2, 32},
    {"DDDDDDRR", 21, 50},
    {"DDDDDDRDR", 22, 50},
    {"DDDDDDRDDR", 102, 20},
    {"DDDDDDRER", 103, 20},
    {"ERR", 81, 30},
    {"ERDR", 82, 30},
    {"ERER", 104, 20},
};

// Each case is named by its code, so a failing path shows which type it builds.
INSTANTIATE_TEST_SUITE_P(AllTypes, DateiNeuPathTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<PathCase> &info) {
                             return "Type" + std::to_string(info.param.code);
                         });

TEST(WizzardTree, ReachesEveryDocumentTypeWithRegisteredTexts)
{
    std::set<QString> used;
    const auto tr = [&used](const QString &text) {
        used.insert(text);
        return text;
    };
    // tr records every text the tree asks for; 2027 is the year handed to the calendar steps.
    auto root = BuildWizzardTree(tr, 2027);
    std::set<int> reached;
    std::function<void(TWizzardStep &)> walk = [&](TWizzardStep &step) {
        // Children are built on demand, so each step is expanded before it is checked and walked;
        // every step without children adds its action.
        step.EnsureChildren();
        EXPECT_FALSE(step.Parent && step.Caption.isEmpty());
        if (step.ChildCount() == 0)
            reached.insert(step.Action);
        for (const auto &child : step.Children)
            walk(*child);
    };
    walk(*root);
    std::set<int> types;
    for (const DocumentTypeInfo &type : DocumentTypes())
        types.insert(type.code);
    // The leaves must give exactly the codes of the document type catalogue, and every text passed
    // to tr must appear in kWizzardTexts.
    EXPECT_EQ(reached, types);
    std::set<QString> registered;
    for (const char *text : kWizzardTexts)
        registered.insert(QString::fromUtf8(text));
    for (const QString &text : used)
        EXPECT_TRUE(registered.count(text)) << text.toStdString();
}

TEST(WizzardTree, TheCalendarYearStaysWithinItsList)
{
    // A year outside 1900 to 2100 is moved to the nearer end: 1850 becomes 1900 and 2300 becomes
    // 2100.
    for (const auto &[asked, preselected] : {std::pair(2027, 2027), std::pair(1850, 1900), std::pair(2300, 2100)}) {
        auto root = BuildWizzardTree([](const QString &text) { return text; }, asked);
        // Root row 2 is Kalender; the children of its first variant are the years, and the
        // calendar step keeps the same year.
        TWizzardStep &calendar = *root->Child(2);
        TWizzardStep &variant = *calendar.Child(0);
        variant.EnsureChildren();
        EXPECT_EQ(variant.Child(variant.Preselected)->Year, preselected) << asked;
        EXPECT_EQ(calendar.Year, preselected) << asked; // its picture shows that year
    }
}

// Action 44 names the document with an en dash, the others with a hyphen.
TEST(WizzardAction, NamesTheA5BooksAndBuildsNothingForUnknownTypes)
{
    const auto same = [](const QString &text) { return text; };
    TWizzardStep step;
    TFBDocument document;
    for (const auto &[action, name] : {std::pair(31, "DazivEvud A5 - Tradition"), std::pair(43, "DazivEvud A5 - Verticon"),
                                       std::pair(44, "DazivEvud A5 – Fullsize")}) {
        step.Action = action;
        ASSERT_TRUE(RunWizzardAction(document, step, same));
        EXPECT_EQ(document.Dokumentname, QString::fromUtf8(name));
    }
    SetupStartDocument(document);
    // 0 and 34 are no document types, so the action reports failure and the one-page start
    // document stays as it was.
    for (const int unknown : {0, 34}) {
        step.Action = unknown;
        EXPECT_FALSE(RunWizzardAction(document, step, same));
    }
    EXPECT_EQ(document.Pages.count(), 1);
}

TEST_F(DateiNeuDlgTest, CancelAndOpenLeaveTheDocumentAlone)
{
    // The start document gives a page count to compare. The same dialog is then run three times,
    // and cancel, Escape and open each end it with their own result.
    SetupStartDocument(document);
    const int pages = document.Pages.count();
    EXPECT_EQ(run([&] { QTest::mouseClick(button("BtnAbbrechen"), Qt::LeftButton); }), TDateiNeuDlg::kCancelled);
    EXPECT_EQ(run([&] { QTest::keyClick(&dialog, Qt::Key_Escape); }), TDateiNeuDlg::kCancelled);
    EXPECT_EQ(run([&] { QTest::mouseClick(button("BtnDateiOeffnen"), Qt::LeftButton); }), TDateiNeuDlg::kOpenInstead);
    EXPECT_EQ(document.Pages.count(), pages);
    EXPECT_TRUE(document.Dokumentname.isEmpty());
    EXPECT_FALSE(button("BtnZuletztGeoeffnet")->isEnabled()); // no recent albums
}

TEST(DateiNeuRecentAlbums, AChosenAlbumClosesTheWizardAndAGoneOneIsGreyedOut)
{
    QTemporaryDir folder;
    // Only Urlaub.pmp is created. Weg.pmp never exists, so the menu still lists it but disabled.
    const QString here = folder.filePath(QStringLiteral("Urlaub.pmp"));
    QFile(here).open(QIODevice::WriteOnly);
    const QString gone = folder.filePath(QStringLiteral("Weg.pmp"));
    TDateiNeuDlg dialog(nullptr, {here, gone});
    auto *recent = dialog.findChild<QPushButton *>(QStringLiteral("BtnZuletztGeoeffnet"));
    ASSERT_TRUE(recent->isEnabled());
    // Entries show the file name without its folder.
    const QList<QAction *> albums = recent->menu()->actions();
    ASSERT_EQ(albums.size(), 2);
    EXPECT_EQ(albums[0]->text(), QStringLiteral("Urlaub.pmp"));
    EXPECT_TRUE(albums[0]->isEnabled());
    EXPECT_FALSE(albums[1]->isEnabled());

    TFBDocument document;
    // Triggering an entry ends Execute with kOpenRecent and keeps the full path for ChosenAlbum.
    QTimer::singleShot(0, &dialog, [&] { albums[0]->trigger(); });
    EXPECT_EQ(dialog.Execute(document), TDateiNeuDlg::kOpenRecent);
    EXPECT_EQ(dialog.ChosenAlbum(), here);
}

// Saturated pixels come from the sample photos only: pages, backdrop and shadows are grey.
double photoShare(const QImage &picture)
{
    // Counts pixels whose HSV saturation is above 0.3 and returns their share of all pixels; for
    // example 4800 of 480000 gives 0.01.
    qint64 coloured = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            coloured += QColor(picture.pixel(x, y)).hsvSaturationF() > 0.3;
    return double(coloured) / (qint64(picture.width()) * picture.height());
}

struct PreviewCase {
    const char *name;
    int action, year;
    const char *caption;
};

class WizzardPreviewTest : public ::testing::TestWithParam<PreviewCase>
{
protected:
    // German numbers give the decimal commas in the captions; TearDown sets the C locale
    // afterwards.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(WizzardPreviewTest, ShowsTheFirstSpreadsWithPhotosAndSaysWhatTheAlbumIs)
{
    TWizzardStep step;
    step.Action = GetParam().action;
    step.Year = GetParam().year;
    const TWizzardPreview preview = MakeWizzardPreview(step, QSize(800, 600), [](const QString &text) { return text; });
    EXPECT_EQ(preview.Picture.size(), QSize(800, 600));
    // More than one percent of saturated pixels means photos were drawn, not only grey pages.
    EXPECT_GT(photoShare(preview.Picture), 0.01);
    EXPECT_EQ(preview.Caption, QString::fromUtf8(GetParam().caption));
}

INSTANTIATE_TEST_SUITE_P(
    Types, WizzardPreviewTest,
    ::testing::Values(PreviewCase{"A5", 31, 0, "24 Seiten · 14,85 × 21 cm"},
                      PreviewCase{"A5Randlos", 44, 0, "24 Seiten · 14,85 × 21 cm · randlos gedruckt"},
                      PreviewCase{"Calendar", 61, 2027, "12 Monate ab Januar 2027 · 21 × 29,7 cm · randlos gedruckt"},
                      PreviewCase{"Singles", 21, 0, "50 Seiten · 15,24 × 10,16 cm · randlos gedruckt"},
                      PreviewCase{"Labels", 104, 0, "20 Seiten · 21 × 29,7 cm"}),
    [](const ::testing::TestParamInfo<PreviewCase> &info) { return std::string(info.param.name); });

// The preview's album is made beside the album being edited: its pictures stay, and the preview's
// own ones go with it.
TEST(WizzardPreview, LeavesTheEditedAlbumsPicturesAlone)
{
    TFBDocument edited;
    SetupDocument(edited, 82, 1);
    // The red fill gives the pixel check at the end a known value to compare.
    QImage photo(40, 30, QImage::Format_ARGB32);
    photo.fill(Qt::red);
    const int picture = TBildmanager::Instance().AddBitmap(photo);
    edited.Pages.at(0)->Picture(0)->SetRefIndex(picture);
    TBildmanager::Instance().Release(picture);
    // An equal item count after the preview shows the preview removed every picture it added.
    const size_t before = TBildmanager::Instance().Items.size();

    TWizzardStep step;
    step.Action = 32;
    MakeWizzardPreview(step, QSize(400, 300), [](const QString &text) { return text; });
    EXPECT_EQ(TBildmanager::Instance().Items.size(), before);
    EXPECT_NE(TBildmanager::Instance().Find(picture), nullptr);
    EXPECT_EQ(TBildmanager::Instance().GetBitmap(picture).pixel(0, 0), QColor(Qt::red).rgb());
}

TEST_F(DateiNeuDlgTest, EveryStepShowsThePictureOfItsAlbumAtTheScreensDensity)
{
    const QLabel *picture = dialog.findChild<QLabel *>(QStringLiteral("imgWizzard"));
    QImage before;
    // Keys add up across the loop, and each press moves to another album, so every picture must
    // differ from the one before. Each is 400 by 300 logical pixels at the label's pixel ratio.
    for (const char *keys : {"", "D", "D", "RD", "E", "RE"}) {
        press(keys);
        const QPixmap shown = picture->pixmap();
        ASSERT_FALSE(shown.isNull()) << keys << ": " << label("lblBildText").toStdString();
        EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(400, 300));
        EXPECT_EQ(shown.devicePixelRatio(), picture->devicePixelRatioF());
        EXPECT_NE(shown.toImage(), before) << keys; // another album, another picture
        before = shown.toImage();
        EXPECT_FALSE(label("lblBildText").isEmpty());
    }
}

TEST(JpegResource, DecodesTheStartPictureAndRefusesBrokenOnes)
{
    // The start picture is 400 by 300. A missing resource, a short buffer that is no picture, and
    // the start picture cut to its first 600 bytes all throw EError.
    EXPECT_EQ(LoadJpegResource(QStringLiteral("WIZ_START")).size(), QSize(400, 300));
    EXPECT_THROW(LoadJpegResource(QStringLiteral("WIZ_NONE")), EError);
    EXPECT_THROW(DecodeJpeg(QByteArray("\xFF\xD8\xFF\xE0 not a picture", 20)), EError);
    QFile file(QStringLiteral(":/jpeg/WIZ_START.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_THROW(DecodeJpeg(file.readAll().left(600)), EError);
}

} // namespace
