#include "PrivateCups.h"

#include "platform/Error.h"
#include "printing/PrinterSupport.h"

#include <QBuffer>
#include <QLocale>
#include <QPageSize>
#include <QPrinter>
#include <gtest/gtest.h>

namespace {

class PrinterSupportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(PrivateCupsFolder().isEmpty());
        ASSERT_TRUE(support.SelectPrinter(QStringLiteral("DZ_Photo")));
        support.Warn = [this](const QString &text) { warnings << text; };
    }
    void TearDown() override { support.Warn = nullptr; }

    QByteArray savedSelection() const
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        support.SaveToStream(buffer);
        return buffer.data();
    }
    bool load(QByteArray bytes)
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return support.LoadFromStream(buffer);
    }
    QString paperKey() const { return support.Printer().pageLayout().pageSize().key(); }

    TPrinterSupport &support = PrinterSupport();
    QStringList warnings;
};

TEST_F(PrinterSupportTest, PapersAreFoundWithinTwoMillimetresTheFirstInTheDriversOrder)
{
    support.LoadPaperList();
    const struct {
        int width, height, found;
    } cases[] = {
        {2100, 2970, 0}, {2119, 2951, 0}, {2120, 2970, -1}, {2100, 2990, -1}, {1485, 2100, 1}, {1000, 1500, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(support.FindPaper(c.width, c.height), c.found) << c.width << " x " << c.height;
    EXPECT_EQ(support.Papers()[2].Key, QStringLiteral("A4.Borderless"));
}

TEST_F(PrinterSupportTest, PaperByCodeBySizeAndItsBorderlessVariant)
{
    EXPECT_TRUE(support.SetPaperByCode(11));
    EXPECT_EQ(paperKey(), QStringLiteral("A5"));
    EXPECT_FALSE(support.SetPaperByCode(8)) << "A3 is not offered";
    EXPECT_EQ(paperKey(), QStringLiteral("A5"));
    EXPECT_TRUE(support.SetBorderless(true));
    EXPECT_EQ(paperKey(), QStringLiteral("A5.Borderless"));
    EXPECT_TRUE(support.HasBorderlessPaper());
    // A size the printer does not list becomes a custom size of that name.
    EXPECT_TRUE(support.SetPaperSize(100, 150));
    const QPageSize custom = support.Printer().pageLayout().pageSize();
    EXPECT_EQ(custom.name(), QStringLiteral("VX %1 x %2").arg(QLocale().toString(100.0, 'f', 2), QLocale().toString(150.0, 'f', 2)));
    EXPECT_NEAR(custom.size(QPageSize::Millimeter).width(), 100, 0.1);
    EXPECT_FALSE(support.SetBorderless(true));
}

TEST_F(PrinterSupportTest, TheSelectionStreamRestoresPrinterAndSettings)
{
    support.SetPaperByCode(11);
    support.SetBorderless(true);
    support.SetCopies(4);
    const QByteArray stream = savedSelection();
    EXPECT_TRUE(stream.startsWith("ZQDEVMODE0001"));

    ASSERT_TRUE(support.SelectPrinter(QStringLiteral("DZ_Raw")));
    EXPECT_TRUE(load(stream));
    EXPECT_EQ(support.Printer().printerName(), QStringLiteral("DZ_Photo"));
    EXPECT_EQ(paperKey(), QStringLiteral("A5.Borderless"));
    EXPECT_EQ(support.Printer().copyCount(), 4);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(PrinterSupportTest, ABadStreamIsRefusedWithItsMessage)
{
    const QByteArray good = savedSelection();
    QByteArray wrongHeader = good;
    wrongHeader[12] = '2';
    QByteArray otherPrinter = good;
    otherPrinter.replace("DZ_Photo", "DZ_Gone!");
    QByteArray damagedBlock = good;
    damagedBlock[damagedBlock.size() - 30] = char(0x7f);
    damagedBlock[damagedBlock.size() - 2] = char(0x7f);
    const struct {
        const char *name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"header", wrongHeader, QStringLiteral("Stream ist nicht richtig")},
        {"cut short", good.left(20), QStringLiteral("Stream ist nicht richtig")},
        {"printer", otherPrinter,
         QStringLiteral("Der gespeicherte Drucker \"DZ_Gone!\" wurde nicht gefunden. Der Standarddrucker wird geladen")},
        {"block", damagedBlock,
         QStringLiteral("Die gespeicherte Druckereinstellung passt nicht zum Drucker: DZ_Photo. Die Standardeinstellungen "
                        "werden geladen.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        EXPECT_FALSE(load(c.bytes));
        EXPECT_EQ(warnings, QStringList{c.message});
        EXPECT_EQ(support.Printer().printerName(), QStringLiteral("DZ_Photo"));
    }
}

TEST_F(PrinterSupportTest, AnEmptyBlockLeavesThePrinterAsItWas)
{
    ASSERT_TRUE(support.SelectPrinter(QStringLiteral("DZ_Raw")));
    // A stream of the photo printer whose settings block has the size 0.
    QByteArray noBlock("ZQDEVMODE0001");
    for (const char *text : {"DZ_Photo", "DZ_Photo", "", ""}) {
        const qint32 size = qint32(qstrlen(text));
        noBlock.append(reinterpret_cast<const char *>(&size), 4).append(text);
    }
    noBlock.append(QByteArray(4, '\0'));
    EXPECT_TRUE(load(noBlock));
    EXPECT_EQ(support.Printer().printerName(), QStringLiteral("DZ_Raw"));
}

TEST_F(PrinterSupportTest, TheQueuesInformationAndCopyLimit)
{
    const TPrinterInfo info = support.GetPrinterInfo();
    EXPECT_EQ(info.PrinterName, QStringLiteral("DZ_Photo"));
    EXPECT_EQ(info.PortName, QStringLiteral("dzjobs:%1/jobs/DZ_Photo").arg(PrivateCupsFolder()));
    EXPECT_EQ(info.DriverName, QStringLiteral("DZ Photo Test Printer"));
    EXPECT_EQ(info.Location, QStringLiteral("Studio"));
    EXPECT_EQ(info.Comment, QStringLiteral("Photo printer for tests"));
    EXPECT_EQ(info.Attributes, QStringLiteral("Standarddrucker"));
    EXPECT_GE(support.GetMaxCopies(), 99);
}

} // namespace
