/*
 * Tests the settings dialog's megapixel box: it shows the stored reduction limit, or the default
 * when none is stored, and OK writes the chosen value to the settings and to the picture store's
 * limit.
 */
#include "workspace/dialogs/EinstellungenDlg.h"

#include "localization/ZQRegistry.h"
#include "pictures/BildManager.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const QString kSetting = QLatin1String(TBildmanager::ReductionLimitSetting);

TEST(EinstellungenDlgTest, ShowsTheStoredLimitAndOkHandsTheNewOneToThePictureStore)
{
    // The stored value is removed first, so the box has to fall back to its default.
    Settings().DeleteValue(QString(), kSetting);
    {
        TEinstellungenDlg dialog;
        EXPECT_DOUBLE_EQ(dialog.MegapixelBox()->value(), 3.87) << "the default";
        EXPECT_DOUBLE_EQ(dialog.MegapixelBox()->maximum(), 50);
    }
    Settings().WriteFloat(QString(), kSetting, 12);
    TEinstellungenDlg dialog;
    EXPECT_DOUBLE_EQ(dialog.MegapixelBox()->value(), 12);
    dialog.MegapixelBox()->setValue(20.5);
    dialog.findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(Settings().ReadFloat(QString(), kSetting, 0), 20.5);
    // The value 20.5 from the box becomes 20'500'000, so the store's limit is the box value times
    // one million.
    EXPECT_EQ(TBildmanager::Instance().ReductionLimit, 20'500'000);

    // Removing the value and reading the limit from the settings again puts the shared picture
    // store back as it was for later tests.
    Settings().DeleteValue(QString(), kSetting);
    TBildmanager::Instance().ReductionLimit = TBildmanager::ReductionLimitFromSettings();
}

} // namespace
