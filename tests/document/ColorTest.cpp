/*
 * Tests the colour choices. FillColorList supplies fixed named colours. TFBColor::GetColor asks a
 * dialog only for its -1 entry. ChooseColor stores confirmed custom colours in the settings and in
 * CustomColorList. The file shape and Add of TColorList's slots and TFBColor's stream form are
 * also tested. The fixture installs a scripted dialog through TColorDialog::Install, so no real
 * dialog opens.
 */
#include "document/ColorList.h"
#include "document/ZereroduColor.h"
#include "document/ZereroduDocumentHelper.h"
#include "localization/ZQRegistry.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A colour dialog that answers as the test tells it and remembers what it was shown.
class ScriptedColorDialog : public TColorDialog
{
public:
    // When false, Execute returns false without touching color or customColors, as a cancelled
    // dialog does.
    bool confirm = true;
    uint32_t answer = 0;
    QString answerCustomColors;
    QString shownCustomColors;
    uint32_t shownColor = 0;

    // Records what it was offered before deciding, so even a cancelled call shows the starting
    // colour and custom colours.
    bool Execute(uint32_t &color, QString &customColors) override
    {
        shownColor = color;
        shownCustomColors = customColors;
        if (!confirm)
            return false;
        color = answer;
        customColors = answerCustomColors;
        return true;
    }
};

class ColorTest : public testing::Test
{
protected:
    void SetUp() override { TColorDialog::Install(&dialog); }
    // Removes the scripted dialog, which is destroyed with the fixture, so later code cannot reach
    // it.
    void TearDown() override { TColorDialog::Install(nullptr); }

    ScriptedColorDialog dialog;
};

// Lines are joined by '\n' with no final newline and written as Latin-1.
QString writeLines(const QTemporaryDir &dir, const QStringList &lines)
{
    const QString path = dir.filePath(QStringLiteral("custcolo.dat"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(lines.join(QLatin1Char('\n')).toLatin1());
    return path;
}

} // namespace

TEST(FillColorList, HoldsTheFourteenNamedColours)
{
    TOwningList<TFBColor> list;
    FillColorList(list);
    ASSERT_EQ(list.count(), 14);
    EXPECT_EQ(list.at(4)->Name, QStringLiteral("hellgelb"));
    EXPECT_EQ(list.at(4)->Color, 0x00B8F0FF);
    EXPECT_EQ(list.at(13)->Name, QStringLiteral("Eigene Farbe"));
    // -1 marks the one entry that asks the user for a colour instead of giving one.
    EXPECT_EQ(list.at(13)->Color, -1);
}

TEST_F(ColorTest, AFixedColourNeedsNoDialogAndEigeneFarbeAsksTheUser)
{
    uint32_t color = 0x123456;
    EXPECT_TRUE(TFBColor(QStringLiteral("grau"), 0xB1B1B1).GetColor(color));
    EXPECT_EQ(color, 0xB1B1B1u);

    const TFBColor own(QStringLiteral("Eigene Farbe"), -1);
    dialog.confirm = false;
    EXPECT_FALSE(own.GetColor(color));
    EXPECT_EQ(color, 0xB1B1B1u) << "a cancelled dialog changes nothing";
    EXPECT_EQ(dialog.shownColor, 0xFFFFFFu) << "the dialog starts at white";

    dialog.confirm = true;
    dialog.answer = 0x00FF00;
    EXPECT_TRUE(own.GetColor(color));
    EXPECT_EQ(color, 0x00FF00u);
}

TEST_F(ColorTest, ConfirmedCustomColoursReachTheSettingsAndTheList)
{
    // ColorB is not hexadecimal. The settings keep the text exactly as given, but CustomColorList
    // gets only the two valid colours, in their order.
    dialog.answerCustomColors = QStringLiteral("ColorA=ff8040\nColorB=zz\nColorC=102030");
    uint32_t color = 0;
    ASSERT_TRUE(ChooseColor(color));
    EXPECT_EQ(Settings().ReadString(QStringLiteral("CustomColors"), QStringLiteral("Colors"), QString()),
              dialog.answerCustomColors);
    EXPECT_EQ(CustomColorList().Count(), 2);
    EXPECT_EQ(CustomColorList().Get(0), 0xFF8040);
    EXPECT_EQ(CustomColorList().Get(1), 0x102030);

    dialog.confirm = false;
    ChooseColor(color);
    EXPECT_EQ(dialog.shownCustomColors, dialog.answerCustomColors) << "the dialog starts with the stored colours";
}

TEST(ColorList, LoadsAtMostThirtyTwoColoursAndSkipsWhatIsNoColour)
{
    QTemporaryDir dir;
    // Two lines that hold no colour come first, then forty eight-digit hex lines from $00000000 to
    // $00000027. Only the first 32 colours are kept, so slot 31 holds 31.
    QStringList lines = {QStringLiteral("abc"), QStringLiteral("$-0000001")};
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("$%1").arg(i, 8, 16, QLatin1Char('0'));
    TColorList list;
    list.LoadFromFile(writeLines(dir, lines));
    EXPECT_EQ(list.Count(), 32);
    EXPECT_EQ(list.Get(0), 0);
    EXPECT_EQ(list.Get(31), 31);

    // A missing file leaves the list empty rather than keeping the 32 colours loaded before.
    list.LoadFromFile(dir.filePath(QStringLiteral("missing.dat")));
    EXPECT_EQ(list.Count(), 0);
}

TEST(ColorList, SavesOneDollarLinePerColourAndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("custcolo.dat"));
    TColorList list;
    // Slots 3 and 7 are filled, yet the file holds two lines and reading them back fills slots 0
    // and 1. Saving writes the filled slots in slot order, a stored 0 included, and loading packs
    // them from the start.
    list.Put(3, 0x00ABCDEF);
    list.Put(7, 0);
    list.SaveToFile(path);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), QByteArray("$00abcdef\r\n$00000000\r\n"));

    TColorList again;
    again.LoadFromFile(path);
    EXPECT_EQ(again.Get(0), 0x00ABCDEF);
    EXPECT_EQ(again.Get(1), 0);
}

TEST(ColorList, AddingAColourThatIsThereChangesNothing)
{
    TColorList list;
    // Add returns the slot it used. While there is room the preferred slot 5 is not taken: the
    // first two colours land in 0 and 1, and a colour already present returns its own slot.
    EXPECT_EQ(list.Add(0x112233, 5), 0);
    EXPECT_EQ(list.Add(0x445566, 5), 1);
    EXPECT_EQ(list.Add(0x112233, 9), 0);
    EXPECT_EQ(list.Count(), 2);
    for (int slot = 2; slot < TColorList::kSlots; ++slot)
        list.Put(slot, 0x1000 + slot);
    EXPECT_EQ(list.Add(0xABCDEF, 5), 5) << "a full list takes the preferred slot";
    EXPECT_EQ(list.Get(5), 0xABCDEF);
}

TEST(NamedColor, TravelsThroughItsStream)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TFBColor(QStringLiteral("hellgrün"), 0x00D8F4E7).SaveToStream(buffer);
    // The stream holds a four-byte field, one byte per character of the eight-character name (ü
    // included), and another four-byte field.
    EXPECT_EQ(buffer.data().size(), 4 + 8 + 4);
    buffer.seek(0);
    TFBColor copy;
    copy.LoadFromStream(buffer);
    EXPECT_EQ(copy.Name, QStringLiteral("hellgrün"));
    EXPECT_EQ(copy.Color, 0x00D8F4E7);

    // Ten bytes end inside the name; the load throws EError and Name keeps the value from the
    // earlier load.
    QByteArray cut = buffer.data().left(10);
    QBuffer in(&cut);
    in.open(QIODevice::ReadOnly);
    EXPECT_THROW(copy.LoadFromStream(in), EError);
    EXPECT_EQ(copy.Name, QStringLiteral("hellgrün"));
}
