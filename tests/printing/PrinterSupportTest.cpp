/*
 * Tests TPrinterSupport against the queues DZ_Photo and DZ_Raw of a private CUPS setup found
 * through PrivateCupsFolder. The fixture shares the one object PrinterSupport returns, so state
 * carries between tests. SetUp therefore reselects DZ_Photo and routes Warn into a list, and
 * TearDown clears Warn because the lambda holds the fixture. The tests cover finding papers by
 * size and code, borderless and custom sizes, driver options, settings blocks of several versions,
 * the saved selection stream, and the queue's information.
 */
#include "PrivateCups.h"

#include "platform/Error.h"
#include "printing/PrinterSupport.h"

#include <QBuffer>
#include <QDataStream>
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
        // Warnings are collected so the tests can compare the exact messages a failed load
        // produces.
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

    // A reference, not a copy: every change made here stays in the object PrinterSupport returns.
    TPrinterSupport &support = PrinterSupport();
    QStringList warnings;
};

TEST_F(PrinterSupportTest, PapersAreFoundWithinTwoMillimetresTheFirstInTheDriversOrder)
{
    support.LoadPaperList();
    const struct {
        // Sizes are in tenths of a millimetre, and found is the index into Papers(), with -1 for
        // no match.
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
    // Code 11 selects A5; code 8 is A3, which the test queue does not list, and the refusal leaves
    // A5 in place.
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
    // The custom size's name holds its millimetres formatted by the current locale with two
    // decimals, so the expected text is built the same way.
    EXPECT_EQ(custom.name(), QStringLiteral("VX %1 x %2").arg(QLocale().toString(100.0, 'f', 2), QLocale().toString(150.0, 'f', 2)));
    EXPECT_NEAR(custom.size(QPageSize::Millimeter).width(), 100, 0.1);
    // A custom size has no borderless variant to switch to.
    EXPECT_FALSE(support.SetBorderless(true));
}

TEST_F(PrinterSupportTest, ThePrintersOptionsAreOfferedUnderTheirNamesAndOnlyThoseAreTaken)
{
    using Choices = std::vector<std::pair<QString, QString>>;
    const struct {
        TPrinterOption option;
        Choices offered;
    } cases[] = {
        {TPrinterOption::MediaType,
         {{"stationery", "Normalpapier"}, {"photo-glossy", "Fotopapier glänzend"}, {"photo-matte", "Fotopapier matt"}}},
        {TPrinterOption::Quality, {{"3", "Entwurf"}, {"4", "Normal"}, {"5", "Hoch"}}},
        {TPrinterOption::MediaSource, {{"auto", "Automatisch"}, {"tray-1", "Fach 1"}, {"photo", "Fotofach"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.option));
        Choices offered;
        for (const TPrinterChoice &choice : support.Choices(c.option))
            offered.emplace_back(choice.Value, choice.Name);
        EXPECT_EQ(offered, c.offered);
        // The last offered value is set so the check after the refused value shows it was kept.
        EXPECT_TRUE(support.SetOption(c.option, c.offered.back().first));
        EXPECT_FALSE(support.SetOption(c.option, QStringLiteral("transparency")));
        EXPECT_EQ(support.Option(c.option), c.offered.back().first) << "a refused value changes nothing";
    }
    // An empty value is accepted for any option and clears it to the printer's default.
    EXPECT_TRUE(support.SetOption(TPrinterOption::Quality, QString()));
    EXPECT_EQ(support.Option(TPrinterOption::Quality), QString()) << "back to the printer's default";

    // Another printer starts from its defaults; the raw queue offers no choice at all.
    ASSERT_TRUE(support.SelectPrinter(QStringLiteral("DZ_Raw")));
    for (const auto &c : cases) {
        EXPECT_EQ(support.Option(c.option), QString());
        EXPECT_TRUE(support.Choices(c.option).empty());
        EXPECT_FALSE(support.SetOption(c.option, c.offered.front().first));
    }
}

// A settings block as the program writes it, of the given version.
QByteArray deviceModeBlock(quint16 version, const QString &mediaType)
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // The fields after the magic and version are the printer, paper key, width and height in
    // millimetres, then five integers. The copy count of 2 checked below is expected to come from
    // them.
    out << quint32(0x445A444D) << version << QStringLiteral("DZ_Photo") << QStringLiteral("A5") << 148.0 << 210.0
        << qint32(0) << qint32(2) << qint32(1) << qint32(0) << qint32(600);
    // From version 2 on, the block also carries media type, quality and media source.
    if (version >= 2)
        out << mediaType << QString() << QStringLiteral("photo");
    return block;
}

TEST_F(PrinterSupportTest, SettingsBlocksOfEarlierVersionsAreTakenAndUnofferedOptionsDropped)
{
    const struct {
        quint16 version;
        const char *mediaType;
        bool taken;
        const char *mediaTypeAfter, *sourceAfter;
    } cases[] = {
        {1, "", true, "", ""}, // written before the printer's options were kept
        {2, "photo-matte", true, "photo-matte", "photo"},
        {2, "transparency", true, "", "photo"}, // the printer no longer offers it
        {3, "photo-matte", false, "photo-glossy", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", " << c.mediaType);
        ASSERT_TRUE(support.SelectPrinter(QStringLiteral("DZ_Photo")));
        support.SetOption(TPrinterOption::MediaType, QStringLiteral("photo-glossy"));
        EXPECT_EQ(support.SetDeviceMode(deviceModeBlock(c.version, QString::fromUtf8(c.mediaType))), c.taken);
        EXPECT_EQ(support.Option(TPrinterOption::MediaType), QString::fromUtf8(c.mediaTypeAfter));
        EXPECT_EQ(support.Option(TPrinterOption::MediaSource), QString::fromUtf8(c.sourceAfter));
        if (c.taken) {
            EXPECT_EQ(support.Printer().copyCount(), 2);
        }
    }
}

TEST_F(PrinterSupportTest, TheSelectionStreamRestoresPrinterAndSettings)
{
    support.SetPaperByCode(11);
    support.SetBorderless(true);
    support.SetCopies(4);
    support.SetOption(TPrinterOption::MediaType, QStringLiteral("photo-matte"));
    support.SetOption(TPrinterOption::Quality, QStringLiteral("5"));
    const QByteArray stream = savedSelection();
    // "ZQDEVMODE0001" is 13 bytes, and index 12 is the last digit that the bad-stream test
    // changes.
    EXPECT_TRUE(stream.startsWith("ZQDEVMODE0001"));

    // The load starts from the raw queue, so the printer name checked after it must come from the
    // stream.
    ASSERT_TRUE(support.SelectPrinter(QStringLiteral("DZ_Raw")));
    EXPECT_TRUE(load(stream));
    EXPECT_EQ(support.Printer().printerName(), QStringLiteral("DZ_Photo"));
    EXPECT_EQ(paperKey(), QStringLiteral("A5.Borderless"));
    EXPECT_EQ(support.Printer().copyCount(), 4);
    EXPECT_EQ(support.Option(TPrinterOption::MediaType), QStringLiteral("photo-matte"));
    EXPECT_EQ(support.Option(TPrinterOption::Quality), QStringLiteral("5"));
    // Media source was never set, so it is still empty after the round trip.
    EXPECT_EQ(support.Option(TPrinterOption::MediaSource), QString());
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(PrinterSupportTest, ABadStreamIsRefusedWithItsMessage)
{
    const QByteArray good = savedSelection();
    QByteArray wrongHeader = good;
    // Each damaged copy must fail with exactly one warning and leave the selected printer on
    // DZ_Photo.
    wrongHeader[12] = '2';
    QByteArray otherPrinter = good;
    // The replacement name has the same length, so only the name changes and the rest of the
    // stream stays aligned.
    otherPrinter.replace("DZ_Photo", "DZ_Gone!");
    QByteArray damagedBlock = good;
    // Both overwritten bytes sit in the settings block at the stream's end, so the printer is
    // found but its settings are refused.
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
        // Each string is written as a 4-byte length in host byte order followed by its bytes,
        // without a terminator.
        noBlock.append(reinterpret_cast<const char *>(&size), 4).append(text);
    }
    // The last four zero bytes give the settings block its size of 0; the load succeeds yet the
    // printer stays DZ_Raw.
    noBlock.append(QByteArray(4, '\0'));
    EXPECT_TRUE(load(noBlock));
    EXPECT_EQ(support.Printer().printerName(), QStringLiteral("DZ_Raw"));
}

TEST_F(PrinterSupportTest, TheQueuesInformationAndCopyLimit)
{
    const TPrinterInfo info = support.GetPrinterInfo();
    EXPECT_EQ(info.PrinterName, QStringLiteral("DZ_Photo"));
    // The port names the queue under the private CUPS folder, so the expected text is built from
    // PrivateCupsFolder.
    EXPECT_EQ(info.PortName, QStringLiteral("dzjobs:%1/jobs/DZ_Photo").arg(PrivateCupsFolder()));
    EXPECT_EQ(info.DriverName, QStringLiteral("DZ Photo Test Printer"));
    EXPECT_EQ(info.Location, QStringLiteral("Studio"));
    EXPECT_EQ(info.Comment, QStringLiteral("Photo printer for tests"));
    EXPECT_EQ(info.Attributes, QStringLiteral("Standarddrucker"));
    EXPECT_GE(support.GetMaxCopies(), 99);
}

} // namespace
