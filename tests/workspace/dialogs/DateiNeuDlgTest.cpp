#include "document/ZereroduDocument.h"
#include "document/ZereroduDocumentHelper.h"
#include "platform/Error.h"
#include "workspace/common/JpegResource.h"
#include "workspace/dialogs/DateiNeuDlg.h"
#include "workspace/dialogs/DateiNeuWizzard.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The wizard on a document, driven through its widgets while it runs.
class DateiNeuDlgTest : public ::testing::Test
{
protected:
    template <typename Name> QPushButton *button(const Name &name) const
    {
        return dialog.findChild<QPushButton *>(QLatin1String(name));
    }
    QListWidget *steps() const { return dialog.findChild<QListWidget *>(QStringLiteral("lbSteps")); }
    QString heading() const
    {
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (label->objectName().isEmpty() && !label->text().isEmpty())
                return label->text();
        return {};
    }
    QStringList captions() const
    {
        QStringList result;
        for (int i = 0; i < steps()->count(); ++i)
            result.append(steps()->item(i)->text());
        return result;
    }
    // Runs the wizard; the steps act on it once it shows.
    int run(const std::function<void()> &steps)
    {
        QTimer::singleShot(0, &dialog, steps);
        return dialog.Execute(document);
    }
    void selectRow(int row)
    {
        steps()->setCurrentRow(row);
    }

    TFBDocument document;
    TDateiNeuDlg dialog;
};

TEST_F(DateiNeuDlgTest, ButtonsAndTextsFollowTheSteps)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Neues Projekt anlegen"));
    EXPECT_EQ(heading(), QStringLiteral("Wählen Sie Ihr Format"));
    EXPECT_EQ(captions(), QStringList({QStringLiteral("DazivEvud A5"), QStringLiteral("DazivEvud A5 Randlos")}));
    EXPECT_FALSE(button("BtnZurueck")->isEnabled());
    EXPECT_EQ(button("BtnWeiter")->text(), QStringLiteral("Weiter >>"));
    EXPECT_TRUE(button("BtnWeiter")->isDefault());

    // Backspace on the root does nothing.
    QTest::keyClick(steps(), Qt::Key_Backspace);
    EXPECT_EQ(heading(), QStringLiteral("Wählen Sie Ihr Format"));

    selectRow(1);
    EXPECT_EQ(button("BtnWeiter")->text(), QStringLiteral("Weiter >>"));
    QTest::mouseClick(button("BtnWeiter"), Qt::LeftButton);
    EXPECT_EQ(heading(), QStringLiteral("DazivEvud A5 Randlos - Wählen Sie Ihr Grundlayout"));
    EXPECT_EQ(captions(), QStringList({QStringLiteral("Fullsize"), QStringLiteral("Tradition"),
                                       QStringLiteral("Horizon"), QStringLiteral("Verticon")}));
    EXPECT_EQ(steps()->currentRow(), 0);
    EXPECT_EQ(button("BtnWeiter")->text(), QStringLiteral("OK"));
    EXPECT_TRUE(button("BtnZurueck")->isEnabled());

    // Back selects the format whose layouts were shown.
    QTest::keyClick(steps(), Qt::Key_Backspace);
    EXPECT_EQ(heading(), QStringLiteral("Wählen Sie Ihr Format"));
    EXPECT_EQ(steps()->currentRow(), 1);
    EXPECT_EQ(button("BtnWeiter")->text(), QStringLiteral("Weiter >>"));
    EXPECT_FALSE(button("BtnZurueck")->isEnabled());
}

TEST_F(DateiNeuDlgTest, EveryPreviewShowsItsPicture)
{
    const QLabel *picture = dialog.findChild<QLabel *>(QStringLiteral("imgWizzard"));
    for (int format = 0; format < 2; ++format) {
        selectRow(format);
        QTest::mouseClick(button("BtnWeiter"), Qt::LeftButton);
        for (int layout = 0; layout < steps()->count(); ++layout) {
            selectRow(layout);
            ASSERT_FALSE(picture->pixmap().isNull()) << picture->text().toStdString();
            EXPECT_EQ(picture->pixmap().size(), QSize(400, 300));
        }
        QTest::mouseClick(button("BtnZurueck"), Qt::LeftButton);
    }
}

struct ActionCase {
    int format;
    int layout;
    int docType;
    const char *name;
};

class DateiNeuActionTest : public DateiNeuDlgTest, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(DateiNeuActionTest, DoubleClicksBuildTheChosenDocument)
{
    const ActionCase &c = GetParam();
    const int result = run([&] {
        selectRow(c.format);
        emit steps()->itemDoubleClicked(steps()->item(c.format));
        selectRow(c.layout);
        emit steps()->itemDoubleClicked(steps()->item(c.layout));
        if (dialog.isVisible())
            dialog.reject(); // the test fails instead of waiting for ever
    });
    ASSERT_EQ(result, TDateiNeuDlg::kBuilt);
    TFBDocument expected;
    SetupDocument(expected, c.docType, 24);
    EXPECT_EQ(document.Dokumentname, QString::fromUtf8(c.name));
    EXPECT_EQ(document.Pages.count(), expected.Pages.count());
    EXPECT_EQ(document.LayoutStil, expected.LayoutStil);
    EXPECT_EQ(document.Layouttypen, expected.Layouttypen);
    EXPECT_EQ(document.Pages.at(1)->Piclist.count(), expected.Pages.at(1)->Piclist.count());
}

INSTANTIATE_TEST_SUITE_P(AllActions, DateiNeuActionTest,
                         ::testing::Values(ActionCase{0, 0, 31, "DazivEvud A5 - Tradition"},
                                           ActionCase{0, 1, 32, "DazivEvud A5 - Horizon"},
                                           ActionCase{0, 2, 33, "DazivEvud A5 - Verticon"},
                                           ActionCase{1, 0, 44, "DazivEvud A5 – Fullsize"},
                                           ActionCase{1, 1, 41, "DazivEvud A5 - Tradition"},
                                           ActionCase{1, 2, 42, "DazivEvud A5 - Horizon"},
                                           ActionCase{1, 3, 43, "DazivEvud A5 - Verticon"}),
                         [](const ::testing::TestParamInfo<ActionCase> &info) {
                             return "Type" + std::to_string(info.param.docType);
                         });

TEST_F(DateiNeuDlgTest, CancelAndOpenLeaveTheDocumentAlone)
{
    SetupStartDocument(document);
    const int pages = document.Pages.count();
    EXPECT_EQ(run([&] { QTest::mouseClick(button("BtnAbbrechen"), Qt::LeftButton); }), TDateiNeuDlg::kCancelled);
    EXPECT_EQ(run([&] { QTest::keyClick(&dialog, Qt::Key_Escape); }), TDateiNeuDlg::kCancelled);
    EXPECT_EQ(run([&] { QTest::mouseClick(button("BtnDateiOeffnen"), Qt::LeftButton); }), TDateiNeuDlg::kOpenInstead);
    EXPECT_EQ(document.Pages.count(), pages);
    EXPECT_TRUE(document.Dokumentname.isEmpty());
}

TEST(WizzardAction, UnknownActionsBuildNothing)
{
    TFBDocument document;
    SetupStartDocument(document);
    const auto same = [](const QString &text) { return text; };
    EXPECT_FALSE(RunWizzardAction(document, 0, same));
    EXPECT_FALSE(RunWizzardAction(document, 34, same));
    EXPECT_EQ(document.Pages.count(), 1);
}

TEST(JpegResource, DecodesTheWizardPicturesAndRefusesBrokenOnes)
{
    for (const char *name : {"WIZ_START", "WIZ_PHOTOBOOK_8_5_TRADITION", "WIZ_PHOTOBOOK_8_5_VERTICON_R"})
        EXPECT_EQ(LoadJpegResource(QLatin1String(name)).size(), QSize(400, 300)) << name;
    EXPECT_THROW(LoadJpegResource(QStringLiteral("WIZ_NONE")), EError);
    EXPECT_THROW(DecodeJpeg(QByteArray("\xFF\xD8\xFF\xE0 not a picture", 20)), EError);
    QFile file(QStringLiteral(":/jpeg/WIZ_START.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_THROW(DecodeJpeg(file.readAll().left(600)), EError);
}

} // namespace
